// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "calfile/TestSupport.h"
#include "cli/DeviceCommands.h"
#include "platform/hid/sim/SimHidBackend.h"
#include "simdevice/ThrottleModel.h"

namespace {

// Catches a dump that does not show the EEPROM, takes the lines the EEPROM
// does not hold from anywhere but the defaults file, or reports success
// without a device or after a failed open.
TEST(VyrncalDumpTest, SavesTheCalibrationAreaAsTheToolDoes) {
    TempFolder folder;
    ScopedWorkingDirectory cwd(folder.Path());
    WriteFileBytes(folder.File("vyrn_calibration.txt"),
                   "TestPrgStatus = 0x5A; nIdle_Btn_Start_Ratio = 40; SerialNum = 7;");
    SimHidBackend backend;
    auto model = std::make_shared<ThrottleModel>();
    std::array<uint8_t, 63> memory{};
    for (size_t i = 0; i < memory.size(); ++i) {
        memory[i] = static_cast<uint8_t>(0x30 + i);
    }
    model->PresetEeprom(0, memory);
    const auto id = backend.Attach(model);

    const std::string out = folder.File("dump.txt");
    ASSERT_EQ(DumpCalibration(backend, "throttle", out.c_str()), kExitDone);
    ThrottleCalibrationData expected{};
    uint16_t x = 0, y = 0;
    LoadThrottleFile("vyrn_calibration.txt", expected, x, y);
    DecodeThrottleImage(memory, expected);
    EXPECT_EQ(expected.TestPrgStatus, 0x5A);
    EXPECT_EQ(expected.SerialNum, 0x33343536u);  // from the EEPROM, not the file
    const std::string reference = folder.File("expected.txt");
    ASSERT_EQ(SaveThrottleFile(reference, expected), 1);
    EXPECT_EQ(ReadFileBytes(out), ReadFileBytes(reference));

    backend.SetOpenError(id, EACCES);
    EXPECT_EQ(DumpCalibration(backend, "throttle", folder.File("denied.txt").c_str()), kExitFailed);
    backend.Unplug(id);
    EXPECT_EQ(DumpCalibration(backend, "throttle", folder.File("none.txt").c_str()), kExitFailed);
    EXPECT_FALSE(std::filesystem::exists(folder.File("denied.txt")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("none.txt")));
    EXPECT_EQ(DumpCalibration(backend, "plane", out.c_str()), kExitUsage);
}

}  // namespace
