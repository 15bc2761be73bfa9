// Toolbar themes chosen by name.
#include <gtest/gtest.h>

#include <QToolBar>

#include "platform/ToolbarThemes.h"

TEST(ToolbarThemes, ARegisteredNameRestylesEveryToolbarAndAnUnknownOneChangesNothing) {
    platform::RegisterStandardToolbarThemes();
    ASSERT_TRUE(platform::IsToolbarThemeRegistered(QStringLiteral("Mac Style")));
    QToolBar first, second;
    platform::AddThemedToolbar(&first);
    const QString before = first.styleSheet();

    EXPECT_TRUE(platform::SelectToolbarTheme(QStringLiteral("Mac Style")));
    EXPECT_EQ(platform::CurrentToolbarTheme(), QStringLiteral("Mac Style"));
    EXPECT_NE(first.styleSheet(), before);
    platform::AddThemedToolbar(&second);
    EXPECT_EQ(second.styleSheet(), first.styleSheet()) << "a toolbar added later follows the theme";

    const QString themed = first.styleSheet();
    EXPECT_FALSE(platform::SelectToolbarTheme(QStringLiteral("No Such Theme")));
    EXPECT_EQ(platform::CurrentToolbarTheme(), QStringLiteral("Mac Style"));
    EXPECT_EQ(first.styleSheet(), themed);
}

TEST(ToolbarThemes, NamesAreMatchedExactly) {
    EXPECT_FALSE(platform::SelectToolbarTheme(QStringLiteral("mac style")));
}
