// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtTestEnvironment.h"
#include "TestDialog.h"

#include "platform/ui/DialogUnits.h"

#include <QFontInfo>
#include <QLabel>

namespace {

struct ScaleCase {
    int nValue;
    int nNumerator;
    int nDenominator;
    int nExpected;
};

TEST(DialogUnits, ScaleRoundsToNearestWithHalvesAwayFromZero) {
    // Catches truncating, rounding halves to even or a 32-bit product: a control one
    // pixel off in every other position.
    const ScaleCase cases[] = {
        {306, 13, 8, 497},  // 497.25
        {244, 6, 4, 366},   // exact
        {1, 6, 4, 2},       // 1.5
        {17, 6, 4, 26},     // 25.5
        {14, 13, 8, 23},    // 22.75
        {3, 13, 8, 5},      // 4.875
        {5, 13, 8, 8},      // 8.125
        {-1, 6, 4, -2},     // -1.5
        {1, -6, 4, -2},
        {-3, 13, -8, 5},
        {0, 13, 8, 0},
        {338, 1, 52, 7},  // 6.5
        {2000000000, 3, 4, 1500000000},
    };
    for (const ScaleCase& c : cases) {
        EXPECT_EQ(ui::ScaleRounded(c.nValue, c.nNumerator, c.nDenominator), c.nExpected)
            << c.nValue << " * " << c.nNumerator << " / " << c.nDenominator;
    }
}

TEST(DialogUnits, DialogFontIsLiberationSansWithBaseUnitsSixByThirteen) {
    // Catches a font other than the metric-compatible one, or base units measured
    // another way (Qt's rounded height gives 12): every position and size of both
    // layouts, and the pixel positions the joystick dialog moves its pictures to, are
    // made for these units.
    const QFont font = ui::MakeDialogFont("Liberation Sans", 8);
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(QFontInfo(font).pixelSize(), 11);
    EXPECT_EQ(ui::MeasureBaseUnits(font), (ui::DialogBaseUnits{6, 13}));
}

TEST(DialogUnits, DialogAndControlsTakeTheirPlacesInPixels) {
    // Catches a dialog that can be resized or is sized in pixels, and controls placed
    // from the wrong base unit or with the size converted as right and bottom edges.
    ui::ScriptedUserPrompts prompts;
    uitest::TestDialog dialog(prompts);
    EXPECT_EQ(dialog.BaseUnits(), (ui::DialogBaseUnits{6, 13}));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("TestDialog"));
    EXPECT_EQ(dialog.size(), QSize(366, 497));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());

    struct Expected {
        int nId;
        QRect pixels;
    };
    const Expected expected[] = {
        {uitest::kStepOne, QRect(26, 23, 317, 26)},      // 17,14 211x16
        {uitest::kStepTwo, QRect(26, 60, 314, 29)},      // 17,37 209x18
        {uitest::kListBox, QRect(11, 336, 345, 101)},    // 7,207 230x62
        {uitest::kButton, QRect(257, 460, 99, 26)},      // 171,283 66x16
        {uitest::kEdgePicture, QRect(11, 284, 60, 40)},  // 7,175, the drawing's size
        {uitest::kWidePicture, QRect(11, 284, 90, 30)},
    };
    for (const Expected& e : expected) {
        ASSERT_NE(dialog.Control(e.nId), nullptr) << e.nId;
        EXPECT_EQ(dialog.Control(e.nId)->geometry(), e.pixels) << e.nId;
    }
}

TEST(DialogUnits, StaticTextKeepsItsLinesAndWrapsAtItsWidth) {
    // Catches labels that drop the typographic quotes or the blanks of the indentation,
    // interpret the text as markup, or run past their control instead of wrapping.
    ui::ScriptedUserPrompts prompts;
    uitest::TestDialog dialog(prompts);
    auto* stepOne = qobject_cast<QLabel*>(dialog.Control(uitest::kStepOne));
    ASSERT_NE(stepOne, nullptr);
    EXPECT_EQ(stepOne->text(), QString::fromUtf8(uitest::kControls[0].pszText));
    EXPECT_EQ(stepOne->textFormat(), Qt::PlainText);

    auto* longText = qobject_cast<QLabel*>(dialog.Control(uitest::kLongText));
    ASSERT_NE(longText, nullptr);
    const int nLine = longText->fontMetrics().lineSpacing();
    EXPECT_TRUE(longText->wordWrap());
    EXPECT_GE(longText->heightForWidth(longText->width()), 2 * nLine);
}

}  // namespace
