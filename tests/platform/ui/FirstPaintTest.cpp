// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtTestEnvironment.h"

#include "platform/ui/Application.h"

#include <QWidget>

namespace {

// A window that counts its paints.
class CountingWindow : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* /*event*/) override { ++paints; }
};

TEST(RunAfterFirstPaint, RunsOnceAfterTheWindowsFirstPaintAndNeverForAWindowNotPainted) {
    // Catches a deferred start step (the simulated device's panel) that runs before
    // the window is on screen, and so holds it back, that runs again on each
    // repaint, or that runs for a window already gone.
    CountingWindow window;
    int runs = 0;
    int paintsAtRun = -1;
    ui::RunAfterFirstPaint(window, [&] {
        ++runs;
        paintsAtRun = window.paints;
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);

    window.show();
    ASSERT_TRUE(WaitUntil([&] { return runs == 1; }));
    EXPECT_GE(paintsAtRun, 1);
    window.repaint();
    window.update();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);

    int gone = 0;
    {
        CountingWindow never;
        ui::RunAfterFirstPaint(never, [&] { ++gone; });
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(gone, 0);
}

TEST(RunAfterShow, RunsOnceAfterTheWindowIsShownAndNeverForAWindowNotShown) {
    // Catches a start step made while the window waits for the screen (the
    // simulated device's panel) that runs inside the show, and so holds the
    // window back, that runs before the window is shown or again on each show,
    // or that runs for a window already gone.
    CountingWindow window;
    int runs = 0;
    bool bVisibleAtRun = false;
    ui::RunAfterShow(window, [&] {
        ++runs;
        bVisibleAtRun = window.isVisible();
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);

    window.show();
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(WaitUntil([&] { return runs == 1; }));
    EXPECT_TRUE(bVisibleAtRun);
    window.hide();
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);

    int gone = 0;
    {
        CountingWindow never;
        ui::RunAfterShow(never, [&] { ++gone; });
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(gone, 0);
}

}  // namespace
