// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtTestEnvironment.h"
#include "TestDialog.h"

#include <QTimer>

#include <algorithm>

namespace {

int Ticks(const uitest::TestDialog& dialog, int nIdEvent) {
    return static_cast<int>(
        std::count(dialog.timerTicks.begin(), dialog.timerTicks.end(), nIdEvent));
}

TEST(Timers, EachTimerTicksWithItsOwnId) {
    // Catches ticks reported with Qt's timer id instead of the program's, and a second
    // timer that replaces the first.
    ui::ScriptedUserPrompts prompts;
    uitest::TestDialog dialog(prompts);
    ASSERT_TRUE(dialog.SetTimer(1, 5));
    ASSERT_TRUE(dialog.SetTimer(7, 5));
    EXPECT_TRUE(WaitUntil([&] { return Ticks(dialog, 1) >= 2 && Ticks(dialog, 7) >= 2; }));
    for (int nId : dialog.timerTicks) {
        EXPECT_TRUE(nId == 1 || nId == 7) << nId;
    }
}

TEST(Timers, SettingAnIdAgainKeepsOneTimerThatKillStops) {
    // Catches a second SetTimer of one id that starts a second timer, which KillTimer
    // then leaves running: the unplug watch would go on after it was stopped.
    ui::ScriptedUserPrompts prompts;
    uitest::TestDialog dialog(prompts);
    ASSERT_TRUE(dialog.SetTimer(1, 5));
    ASSERT_TRUE(dialog.SetTimer(1, 5));
    EXPECT_TRUE(dialog.KillTimer(1));
    EXPECT_FALSE(dialog.KillTimer(1));

    // Timer 2 is the clock: by its third tick timer 1 would have ticked many times.
    ASSERT_TRUE(dialog.SetTimer(2, 20));
    EXPECT_TRUE(WaitUntil([&] { return Ticks(dialog, 2) >= 3; }));
    EXPECT_EQ(Ticks(dialog, 1), 0);
}

TEST(Timers, EndingTheDialogStopsItsTimers) {
    // Catches timers that outlive the dialog's end and tick into a program that has
    // already closed its device.
    ui::ScriptedUserPrompts prompts;
    uitest::TestDialog dialog(prompts);
    dialog.StartModeless();
    ASSERT_TRUE(dialog.SetTimer(1, 5));
    dialog.reject();
    EXPECT_FALSE(dialog.KillTimer(1));

    int nClockTicks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&] { ++nClockTicks; });
    clock.start(20);
    EXPECT_TRUE(WaitUntil([&] { return nClockTicks >= 3; }));
    EXPECT_EQ(Ticks(dialog, 1), 0);
}

TEST(Close, CloseRunsOnCloseWhoseStandardHandlingEndsTheDialog) {
    // Catches a close that ends the dialog past OnClose (the device would stay open) or
    // that OnClose cannot refuse.
    ui::ScriptedUserPrompts prompts;
    uitest::TestDialog dialog(prompts);
    dialog.StartModeless();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.onClose = [] {};  // does its own work and does not end the dialog
    EXPECT_FALSE(dialog.close());
    EXPECT_EQ(dialog.nCloseCalls, 1);
    EXPECT_TRUE(dialog.isVisible());

    dialog.onClose = [&] { dialog.StandardCloseHandling(); };
    EXPECT_TRUE(dialog.close());
    EXPECT_EQ(dialog.nCloseCalls, 2);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST(Close, DoModalInitialisesThenRunsUntilTheCloseAndItsMessageAfterTheEnd) {
    // Catches OnInitDialog run after the dialog is on screen or not at all, and a
    // message shown after the standard close handling that finds the dialog still open
    // or keeps DoModal from returning.
    ui::ScriptedUserPrompts prompts;
    uitest::TestDialog dialog(prompts);
    dialog.onClose = [&] {
        dialog.StandardCloseHandling();
        dialog.ShowMessage(QStringLiteral("You have completed calibration."),
                           QStringLiteral("Caption"), ui::MessageIcon::Information);
    };
    bool bEndedWhileBoxShown = false;
    prompts.OnMessage([&](const ui::ShownMessage&) { bEndedWhileBoxShown = !dialog.isVisible(); });
    QTimer::singleShot(0, &dialog, [&] { dialog.close(); });

    EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
    EXPECT_EQ(dialog.nInitCalls, 1);
    EXPECT_FALSE(dialog.bVisibleAtInit);
    EXPECT_EQ(dialog.nCloseCalls, 1);
    EXPECT_TRUE(bEndedWhileBoxShown);
    EXPECT_EQ(prompts.Messages().size(), 1u);
}

}  // namespace
