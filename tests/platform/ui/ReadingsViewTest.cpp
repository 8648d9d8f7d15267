// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtTestEnvironment.h"
#include "TestDialog.h"

#include <atomic>
#include <thread>

#include "platform/ui/ReadingsView.h"

namespace {

// Catches a view that does not follow values another thread keeps writing
// (it must redraw from its own refresh, without being told), one that keeps
// showing a step's readings after the step has none, and one that does not
// make room for itself below the line it is placed under.
TEST(ReadingsView, FollowsTheValuesTheReaderKeeps) {
    ui::ScriptedUserPrompts prompts;
    uitest::TestDialog dialog(prompts);
    const int heightBefore = dialog.height();
    ui::ReadingsView view(dialog, uitest::kLongText);
    EXPECT_GT(view.y(), dialog.Control(uitest::kLongText)->geometry().bottom());
    EXPECT_GE(dialog.height(), heightBefore + view.height());
    EXPECT_LE(view.geometry().bottom(), dialog.height());
    dialog.StartModeless();

    std::atomic<uint16_t> current{0x8000}, low{0xFFFF}, high{0};
    view.SetSource([&] {
        ui::AxisBar bar{QStringLiteral("Left lever"), current.load()};
        if (low <= high) {
            bar.captured = ui::ReadingSpan{low, high};
        }
        return ui::Readings{{bar}};
    });
    EXPECT_TRUE(view.isVisible());
    EXPECT_FALSE(view.Shown().bars.at(0).captured);

    std::thread reader([&] {
        for (uint16_t reading : {0x4000, 0x2000, 0xE000}) {
            current = reading;
            low = std::min<uint16_t>(low, reading);
            high = std::max<uint16_t>(high, reading);
        }
    });
    reader.join();
    EXPECT_TRUE(WaitUntil([&] {
        const ui::AxisBar& bar = view.Shown().bars.at(0);
        return bar.reading == 0xE000 && bar.captured == ui::ReadingSpan{0x2000, 0xE000};
    }));

    view.SetSource({});
    EXPECT_FALSE(view.isVisible());
    EXPECT_TRUE(view.Shown().bars.empty());
}

// Catches a result that a screen reader cannot read: numbers left out, or
// given as raw readings instead of parts of the full scale.
TEST(ReadingsView, TellsAResultInWords) {
    ui::AxisBar lever{QStringLiteral("Left lever"), std::nullopt, ui::ReadingSpan{0x0500, 0xFA00},
                      0xE000};
    lever.centreWord = QStringLiteral("idle");
    lever.deadZone = ui::ReadingSpan{0x0500, 0x0800};
    ui::StickSquare stick;
    stick.x = 0x8000;
    stick.y = 0x7000;
    stick.capturedX = ui::ReadingSpan{0, 0xFFFF};
    stick.capturedY = ui::ReadingSpan{0x1000, 0xF000};
    stick.centreAreaX = ui::ReadingSpan{0x7C00, 0x8400};
    stick.centreAreaY = ui::ReadingSpan{0x6C00, 0x7400};
    EXPECT_EQ(ui::DescribeReadings({{lever}, stick, true}),
              QStringLiteral("Calibration: Left lever: captured 2 to 98 %, idle at 88 %, dead "
                             "zone 2 to 3 %; Stick: centre at 50 % across, 44 % down, reached 0 "
                             "to 100 % across and 6 to 94 % down, centre area 48 to 52 % across "
                             "and 42 to 45 % down."));
    EXPECT_EQ(ui::DescribeReadings({{lever}}), QStringLiteral("Live readings: Left lever."));
    EXPECT_EQ(ui::DescribeReadings({}), QString());
}

}  // namespace
