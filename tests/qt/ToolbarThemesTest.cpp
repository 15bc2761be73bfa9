// Toolbar themes chosen by name.
#include <gtest/gtest.h>

#include <QToolBar>

#include "frontend/qt/ToolbarThemes.h"

TEST(ToolbarThemes, ARegisteredNameRestylesEveryToolbarAndAnyOtherChangesNothing) {
    RegisterStandardToolbarThemes();
    ASSERT_TRUE(IsToolbarThemeRegistered(QStringLiteral("Mac Style")));
    QToolBar first, second;
    AddThemedToolbar(&first);
    const QString before = first.styleSheet();

    EXPECT_TRUE(SelectToolbarTheme(QStringLiteral("Mac Style")));
    EXPECT_EQ(CurrentToolbarTheme(), QStringLiteral("Mac Style"));
    EXPECT_NE(first.styleSheet(), before);
    AddThemedToolbar(&second);
    EXPECT_EQ(second.styleSheet(), first.styleSheet()) << "a toolbar added later follows the theme";

    // Names are matched exactly; an unknown one leaves the theme as it is.
    const QString themed = first.styleSheet();
    for (const char* name : {"No Such Theme", "mac style", "Mac Style "}) {
        EXPECT_FALSE(SelectToolbarTheme(QLatin1String(name))) << name;
        EXPECT_EQ(CurrentToolbarTheme(), QStringLiteral("Mac Style")) << name;
        EXPECT_EQ(first.styleSheet(), themed) << name;
    }
}

// The look is the window's teal, as the Windows toolbar draws it.
TEST(ToolbarThemes, MacStyleLightsButtonsInTheWindowsTeal) {
    RegisterStandardToolbarThemes();
    QToolBar bar;
    AddThemedToolbar(&bar);
    ASSERT_TRUE(SelectToolbarTheme(QStringLiteral("Mac Style")));
    EXPECT_TRUE(bar.styleSheet().contains(QStringLiteral("rgba(38, 147, 170, 40)"))) << bar.styleSheet().toStdString();
    EXPECT_TRUE(bar.styleSheet().contains(QStringLiteral("rgba(27, 111, 129, 255)")));
    EXPECT_EQ(RgbaText(0x2693AA, 90), QStringLiteral("rgba(38, 147, 170, 90)"));
}
