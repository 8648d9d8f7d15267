// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "ThrottleDialogFixture.h"
#include "platform/ui/AccessibleEvents.h"

namespace {

// Catches a step label or picture that screen readers cannot read (no name,
// no words for the picture, the layout's line breaks read aloud), a step
// change they are not told of or told with another step's text, and a step
// change that takes the keyboard focus away.
TEST_F(ThrottleDialogTest, StepsAreReadAndEachStepChangeIsTold) {
    const bool bListens = ScreenReaderListens();
    Plug();
    Start();
    ExpectStepsAndPicturesDescribed(*m_dialog, kLabels, kPictures);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get()));
    const QString stepOne = AccessibleTextsOf(m_dialog->Control(IDC_STEP1_TEXT)).name;
    EXPECT_EQ(AccessibleTextsOf(m_dialog.get()).description, stepOne);
    QWidget* const focused = QApplication::focusWidget();
    for (size_t step = 1; step < std::size(kLabels); ++step) {
        SCOPED_TRACE(step + 1);
        const QString shown = AccessibleTextsOf(m_dialog->Control(kLabels[step])).name;
        // Readings over the whole range, so that the last step writes
        // instead of asking about an axis that did not move.
        MoveForStep(static_cast<int>(step));
        AccessibleEventRecorder events;
        Space();
        if (bListens) {
            EXPECT_EQ(events.AlertNames(m_dialog->Control(IDC_STATUS_TEXT)),
                      std::vector<QString>{shown});
        }
        EXPECT_EQ(AccessibleTextsOf(m_dialog.get()).description, shown);
        EXPECT_EQ(QApplication::focusWidget(), focused);
    }
}

}  // namespace
