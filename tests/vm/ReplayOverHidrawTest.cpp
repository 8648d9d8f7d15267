// SPDX-License-Identifier: GPL-3.0-or-later
// In the test guest: a recorded dump played behind uhid, read by vyrncal's
// dump through hidraw.

#include <gtest/gtest.h>

#include "UhidReplayBench.h"
#include "calfile/TestSupport.h"
#include "cli/DeviceCommands.h"

namespace {

// Catches a recording that the kernel's hidraw does not carry as the replay
// backend does (report IDs, lengths, the device's identity): the dump must
// save the file it saved when the recording was made.
TEST(ReplayOverHidrawTest, RecordedDumpReadsBackThroughHidraw) {
    TempFolder folder;
    ScopedWorkingDirectory cwd(folder.Path());
    UhidReplayBench bench(kRecordingsDir + "/throttle-dump.rec");
    const std::string out = folder.File("dump.txt");
    ASSERT_EQ(DumpCalibration(bench.Backend(), "throttle", out.c_str()), kExitDone);
    EXPECT_EQ(ReadFileBytes(out), ReadFileBytes(kRecordingsDir + "/throttle-dump.txt"));
    EXPECT_EQ(bench.Player().Commands(), bench.RecordedCommands());
}

}  // namespace
