// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtTestEnvironment.h"
#include "TestDialog.h"

#include <QPushButton>

#include <atomic>
#include <thread>

namespace {

TEST(Controls, ShowHideAndVisibilityTestAgreeBeforeAndAfterTheDialogIsShown) {
    // Catches a visibility test that asks the widget (false for every control while the
    // dialog is not on screen) or a mirror that show and hide forget to update.
    ui::ScriptedUserPrompts prompts;
    uitest::TestDialog dialog(prompts);
    EXPECT_TRUE(dialog.IsControlVisible(uitest::kStepTwo));

    EXPECT_TRUE(dialog.HideControl(uitest::kStepTwo));
    EXPECT_FALSE(dialog.IsControlVisible(uitest::kStepTwo));
    EXPECT_TRUE(dialog.Control(uitest::kStepTwo)->isHidden());
    EXPECT_TRUE(dialog.IsControlVisible(uitest::kStepOne));

    dialog.StartModeless();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_FALSE(dialog.Control(uitest::kStepTwo)->isVisible());
    EXPECT_TRUE(dialog.Control(uitest::kStepOne)->isVisible());

    EXPECT_TRUE(dialog.ShowControl(uitest::kStepTwo));
    EXPECT_TRUE(dialog.IsControlVisible(uitest::kStepTwo));
    EXPECT_TRUE(dialog.Control(uitest::kStepTwo)->isVisible());

    dialog.hide();
    EXPECT_TRUE(dialog.IsControlVisible(uitest::kStepTwo));
}

TEST(Controls, UnknownIdsAndKindsFailWithoutEffect) {
    // Catches a lookup that crashes or acts on some other control for an id the
    // template lacks, and list box calls that act on a control of another kind.
    ui::ScriptedUserPrompts prompts;
    uitest::TestDialog dialog(prompts);
    EXPECT_FALSE(dialog.ShowControl(4711));
    EXPECT_FALSE(dialog.HideControl(4711));
    EXPECT_FALSE(dialog.MoveControl(4711, 1, 1));
    EXPECT_FALSE(dialog.IsControlVisible(4711));
    EXPECT_EQ(dialog.Control(4711), nullptr);
    EXPECT_EQ(dialog.ControlKindOf(4711), std::nullopt);
    EXPECT_FALSE(dialog.AddListBoxLine(uitest::kStepOne, QStringLiteral("x")));
    EXPECT_FALSE(dialog.ClearListBox(uitest::kButton));
    EXPECT_EQ(dialog.ListBoxLineCount(uitest::kStepOne), 0);

    EXPECT_EQ(dialog.ControlKindOf(uitest::kStepOne), ui::ControlKind::StaticText);
    EXPECT_EQ(dialog.ControlKindOf(uitest::kEdgePicture), ui::ControlKind::Picture);
    EXPECT_EQ(dialog.ControlKindOf(uitest::kListBox), ui::ControlKind::ListBox);
    EXPECT_EQ(dialog.ControlKindOf(uitest::kButton), ui::ControlKind::PushButton);
}

TEST(Controls, MoveKeepsSizeAndStackingOrder) {
    // Catches a move that resizes the picture or raises it over the others, which
    // would change which of the pictures at one place is seen.
    ui::ScriptedUserPrompts prompts;
    uitest::TestDialog dialog(prompts);
    QWidget* picture = dialog.Control(uitest::kEdgePicture);
    const QSize size = picture->size();
    const QObjectList stacking = dialog.children();

    EXPECT_TRUE(dialog.MoveControl(uitest::kEdgePicture, 95, 216));
    EXPECT_EQ(picture->geometry(), QRect(QPoint(95, 216), size));
    EXPECT_EQ(dialog.children(), stacking);
}

TEST(Controls, ListBoxKeepsLinesInTheOrderAdded) {
    // Catches a sorted list box or a clear that leaves lines: the summary must hold
    // exactly the lines of the last calibration, in order.
    ui::ScriptedUserPrompts prompts;
    uitest::TestDialog dialog(prompts);
    EXPECT_TRUE(dialog.AddListBoxLine(uitest::kListBox, QStringLiteral("old")));
    EXPECT_TRUE(dialog.ClearListBox(uitest::kListBox));
    for (const char* line : {"LT_Max = 0xFF00", "DZ = 0x02", "Center = 0x8000"}) {
        EXPECT_TRUE(dialog.AddListBoxLine(uitest::kListBox, QString::fromLatin1(line)));
    }
    EXPECT_EQ(dialog.ListBoxLineCount(uitest::kListBox), 3);
    EXPECT_EQ(dialog.ListBoxLines(uitest::kListBox),
              QStringList({"LT_Max = 0xFF00", "DZ = 0x02", "Center = 0x8000"}));
}

TEST(Controls, HiddenButtonStillRoutesItsClick) {
    // Catches a click handler bound only while the button is shown: the programs hide
    // their buttons for good and still handle a click that reaches them.
    ui::ScriptedUserPrompts prompts;
    uitest::TestDialog dialog(prompts);
    dialog.HideControl(uitest::kButton);
    auto* button = qobject_cast<QPushButton*>(dialog.Control(uitest::kButton));
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(dialog.clickedButtons, std::vector<int>{uitest::kButton});
}

TEST(Controls, VisibilityIsReadSafelyFromAnotherThread) {
    // Catches a visibility test that touches the widget or an unsynchronised flag from
    // the reader thread (ThreadSanitizer reports it), and a reader that never sees the
    // user-interface thread's changes.
    ui::ScriptedUserPrompts prompts;
    uitest::TestDialog dialog(prompts);
    dialog.StartModeless();

    std::atomic<bool> bStop{false};
    std::atomic<int> nSeenVisible{0};
    std::atomic<int> nSeenHidden{0};
    std::thread reader([&] {
        while (!bStop.load()) {
            if (dialog.IsControlVisible(uitest::kStepTwo)) {
                nSeenVisible.fetch_add(1);
            } else {
                nSeenHidden.fetch_add(1);
            }
            std::this_thread::yield();
        }
    });

    bool bAllSeen = true;
    for (int i = 0; i < 20 && bAllSeen; ++i) {
        dialog.HideControl(uitest::kStepTwo);
        const int nHidden = nSeenHidden.load();
        bAllSeen = WaitUntil([&] { return nSeenHidden.load() > nHidden + 1; });
        dialog.ShowControl(uitest::kStepTwo);
        const int nVisible = nSeenVisible.load();
        bAllSeen = bAllSeen && WaitUntil([&] { return nSeenVisible.load() > nVisible + 1; });
    }
    bStop.store(true);
    reader.join();
    EXPECT_TRUE(bAllSeen);
}

}  // namespace
