// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The walk of a program through a replayed calibration, the same for both
// programs: SPACE where the recording's walk pressed it, then the write.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

#include "RecordingBenches.h"
#include "platform/ui/QtTestEnvironment.h"

// Presses SPACE (space) each time the dialog has taken (lastReport) the
// report the recording marks, then expects the recorded commands from the
// dialog, after those it sends first that the recording lacks (unrecorded),
// and the EEPROM they leave on a Model.
template <class Model>
void ExpectReplayedWalkWritesTheRecordedBytes(
    ReplayBench& bench, const std::function<int64_t()>& lastReport,
    const std::function<void()>& space, const std::vector<std::vector<uint8_t>>& unrecorded = {}) {
    std::vector<std::vector<uint8_t>> recorded = unrecorded;
    for (std::vector<uint8_t>& command : bench.RecordedCommands()) {
        recorded.push_back(std::move(command));
    }
    ASSERT_FALSE(recorded.empty());
    for (const int64_t mark : bench.SpaceMarks()) {
        ASSERT_TRUE(WaitUntil([&] { return lastReport() >= mark; }, std::chrono::seconds(10)))
            << mark;
        space();
    }
    ASSERT_TRUE(WaitUntil([&] { return bench.Player().Commands().size() >= recorded.size(); },
                          std::chrono::seconds(10)));
    EXPECT_EQ(bench.Player().Commands(), recorded);
    EXPECT_EQ(EepromAfter<Model>(bench.Player().Commands()), EepromAfter<Model>(recorded));
}
