// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "JoystickDialogFixture.h"
#include "platform/ui/AccessibleEvents.h"

namespace {

// Catches a step label or picture that screen readers cannot read, a step
// change they are not told of (a step that did not pass its check told as
// one that did; the return to step 1 for the next joystick untold), and a
// step change that takes the keyboard focus away.
TEST_F(JoystickDialogTest, StepsAreReadAndEachStepChangeIsTold) {
    const bool bListens = ScreenReaderListens();
    Plug();
    Start();
    ExpectStepsAndPicturesDescribed(*m_dialog, kLabels, kPictures);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get()));
    QWidget* const focused = QApplication::focusWidget();
    const auto told = [&](int nLabel) {
        return std::vector<QString>{AccessibleTextsOf(m_dialog->Control(nLabel)).name};
    };
    struct Press {
        uint16_t x, y;
        int nShown;  // the step label shown after the SPACE
        bool bNew;   // whether it is a step the dialog did not show before
    };
    const Press presses[] = {
        {0x8000, 0x8000, IDC_STEP2_TEXT, true}, {0x8000, 0x8000, IDC_STEP2_TEXT, false},
        {0x8000, 0x0800, IDC_STEP3_TEXT, true}, {0xF800, 0x8000, IDC_STEP4_TEXT, true},
        {0x8000, 0xF800, IDC_STEP5_TEXT, true}, {0x0800, 0x8000, IDC_STEP6_TEXT, true},
    };
    for (const Press& press : presses) {
        SCOPED_TRACE(press.nShown);
        Stick(press.x, press.y);
        AccessibleEventRecorder events;
        Space();
        ASSERT_TRUE(m_dialog->IsControlVisible(press.nShown));
        if (bListens) {
            EXPECT_EQ(events.AlertNames(m_dialog->Control(IDC_STATUS_TEXT)),
                      press.bNew ? told(press.nShown) : std::vector<QString>{});
        }
        EXPECT_EQ(AccessibleTextsOf(m_dialog.get()).description, told(press.nShown)[0]);
        EXPECT_EQ(QApplication::focusWidget(), focused);
    }
    AccessibleEventRecorder events;
    ASSERT_TRUE(m_bench->Unplug());
    ASSERT_TRUE(WaitUntil([&] { return StepsShown() == 1; }));
    if (bListens) {
        EXPECT_EQ(events.AlertNames(m_dialog->Control(IDC_STATUS_TEXT)), told(IDC_STEP1_TEXT));
    }
    EXPECT_EQ(AccessibleTextsOf(m_dialog.get()).description, told(IDC_STEP1_TEXT)[0]);
}

}  // namespace
