// The help text of Wayland sessions: the X11 text with one line for F5.
#include <gtest/gtest.h>

#include "core/Sampling.h"
#include "core/ScreenShare.h"

TEST(ShareHelp, OneLineForF5AfterTheCopyKeysAndNothingElseChanged) {
    const std::string& plain = core::HelpText();
    const std::string& shared = core::HelpTextWithShare();
    const std::string line = "Share the screen again - F5\r\n";
    const std::string::size_type at = shared.find(line);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(shared.substr(0, at) + shared.substr(at + line.size()), plain);
    EXPECT_EQ(shared.rfind("Copy Lab - Ctrl+F4\r\n", at) + 20, at);
    EXPECT_EQ(core::kShareAgainKey, core::kVkF1 + 4);
}
