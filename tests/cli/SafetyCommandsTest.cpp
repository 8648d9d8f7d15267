// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "StateHome.h"
#include "calfile/TestSupport.h"
#include "cli/DeviceCommands.h"
#include "cli/Devices.h"
#include "cli/SafetyCommands.h"
#include "device/Backup.h"
#include "device/GuardedWrite.h"
#include "device/StatePaths.h"
#include "devicelink/DeviceProtocol.h"
#include "platform/hid/sim/SimHidBackend.h"
#include "simdevice/JoystickModel.h"
#include "simdevice/ThrottleModel.h"

namespace {

// A device plugged into a simulated backend with an EEPROM whose every byte
// differs from its neighbours', and the state folder in a folder of the test.
struct Bench {
    explicit Bench(const std::string& device) {
        model = device == "throttle"
                    ? std::shared_ptr<FirmwareModel>(std::make_shared<ThrottleModel>())
                    : std::make_shared<JoystickModel>();
        for (size_t i = 0; i < original.size(); ++i) {
            original[i] = static_cast<uint8_t>(i * 13 + 1);
        }
        model->PresetEeprom(0, original);
        backend.Attach(model);
    }

    TempFolder folder;
    ScopedWorkingDirectory cwd{folder.Path()};
    ScopedStateHome stateHome{folder.Path()};
    SimHidBackend backend;
    std::shared_ptr<FirmwareModel> model;
    std::array<uint8_t, kEepromSize> original{};
};

struct DeviceCase {
    const char* name;
    const char* other;
    EepromArea write;
    const char* defaults;         // a defaults file of this device
    size_t dumpAreaReadCommands;  // one read of the dump area in 64-byte reports
};

const DeviceCase kDevices[] = {
    {"throttle",
     "joystick",
     {18, 45},
     "TrimCenDZ = 0x11; Initial_Min_SX = 0x1234; Initial_Min_SY = 0x5678; Center_BM = 0xA5;"
     "SerialNum = 0x99;",
     2},
    {"joystick", "throttle", {110, 18}, "Initial_Pos_X = 0x4000; Center_BM = 0xA5;", 1},
};

class RestoreTest : public ::testing::TestWithParam<DeviceCase> {};

// Catches a restore that does not put back a backup's bytes exactly, writes
// outside the calibration write area (all 256 bytes compared), makes no
// backup of what it replaced, writes on --dry-run, takes a backup of the
// other device or a damaged backup, or whose verify does not see what it
// wrote.
TEST_P(RestoreTest, PutsBackABackupByteForByte) {
    const DeviceCase& device = GetParam();
    Bench bench(device.name);
    const std::string defaults = bench.folder.File("defaults.txt");
    WriteFileBytes(defaults, device.defaults);

    // A restore of a defaults file changes the write area only, and backs up first.
    ASSERT_EQ(RestoreCalibration(bench.backend, device.name, defaults.c_str(), false), kExitDone);
    const auto restored = bench.model->Eeprom();
    std::vector<BackupListing> backups = ListBackups(SimulatedBackupFolder());
    ASSERT_EQ(backups.size(), 1u);
    const std::string firstBackup = backups[0].path;
    for (size_t address = 0; address < kEepromSize; ++address) {
        if (address < device.write.first || address >= device.write.End()) {
            EXPECT_EQ(restored[address], bench.original[address]) << address;
        }
    }
    EXPECT_EQ(VerifyCalibration(bench.backend, device.name, defaults.c_str()), kExitDone);
    EXPECT_EQ(VerifyCalibration(bench.backend, device.name, firstBackup.c_str()), kExitFailed);

    // --dry-run writes nothing and makes no backup.
    ASSERT_EQ(RestoreCalibration(bench.backend, device.name, firstBackup.c_str(), true), kExitDone);
    EXPECT_EQ(bench.model->Eeprom(), restored);
    EXPECT_EQ(ListBackups(SimulatedBackupFolder()).size(), 1u);

    // The backup puts back exactly what was there.
    ASSERT_EQ(RestoreCalibration(bench.backend, device.name, firstBackup.c_str(), false),
              kExitDone);
    EXPECT_EQ(bench.model->Eeprom(), bench.original);
    EXPECT_EQ(VerifyCalibration(bench.backend, device.name, firstBackup.c_str()), kExitDone);
    EXPECT_EQ(ListBackups(SimulatedBackupFolder()).size(), 2u);

    // A backup of the other device, or one whose bytes are not all there, is
    // refused, and nothing is written.
    bench.model->ClearCounters();
    const std::string damaged = bench.folder.File("damaged.txt");
    std::string text = ReadFileBytes(firstBackup);
    text.erase(text.find("\n*/\n") - 3, 3);
    WriteFileBytes(damaged, text);
    EXPECT_EQ(RestoreCalibration(bench.backend, device.name, damaged.c_str(), false), kExitFailed);
    EXPECT_EQ(RestoreCalibration(bench.backend, device.other, firstBackup.c_str(), false),
              kExitFailed);
    EXPECT_EQ(VerifyCalibration(bench.backend, device.other, firstBackup.c_str()), kExitFailed);
    EXPECT_EQ(bench.model->EepromWriteCounts(), (std::array<uint32_t, kEepromSize>{}));
    EXPECT_EQ(RestoreCalibration(bench.backend, device.name,
                                 bench.folder.File("missing.txt").c_str(), false),
              kExitFailed);
    EXPECT_EQ(bench.model->EepromWriteCounts(), (std::array<uint32_t, kEepromSize>{}));
}

// Catches a restore that reads the device twice before it writes, once for
// its list of changes and once more for the backup that holds those bytes.
TEST_P(RestoreTest, ReadsTheDeviceOnceBeforeItWrites) {
    const DeviceCase& device = GetParam();
    Bench bench(device.name);
    const std::string defaults = bench.folder.File("defaults.txt");
    WriteFileBytes(defaults, device.defaults);
    const auto readCommandsBeforeTheWrite = [&] {
        size_t reads = 0;
        for (const SimCommandRecord& command : bench.model->Commands()) {
            if (command.bytes.size() > kCommandCodeOffset) {
                if (command.bytes[kCommandCodeOffset] == kWriteCommand) {
                    break;
                }
                reads += command.bytes[kCommandCodeOffset] == kReadCommand ? 1 : 0;
            }
        }
        return reads;
    };
    for (const bool bDryRun : {true, false}) {
        SCOPED_TRACE(bDryRun ? "dry run" : "restore");
        bench.model->ClearCounters();
        ASSERT_EQ(RestoreCalibration(bench.backend, device.name, defaults.c_str(), bDryRun),
                  kExitDone);
        EXPECT_EQ(readCommandsBeforeTheWrite(), device.dumpAreaReadCommands);
    }
    EXPECT_EQ(ListBackups(SimulatedBackupFolder()).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(BothDevices, RestoreTest, ::testing::ValuesIn(kDevices),
                         [](const auto& test) { return std::string(test.param.name); });

// Catches a restore of a dump or defaults file that sends the throttle's slew
// centres instead of the file's Initial_Min_SX/SY at 30 to 33, or anything
// but 0 in the gap bytes 19, 25 and 49.
TEST(RestoreThrottleTest, DefaultsFileSendsItsInitialMinimaAndZeroGaps) {
    Bench bench("throttle");
    const std::string defaults = bench.folder.File("defaults.txt");
    WriteFileBytes(defaults, kDevices[0].defaults);
    ASSERT_EQ(RestoreCalibration(bench.backend, "throttle", defaults.c_str(), false), kExitDone);
    const auto eeprom = bench.model->Eeprom();
    EXPECT_EQ(eeprom[18], 0x11);
    EXPECT_EQ(eeprom[30], 0x12);
    EXPECT_EQ(eeprom[31], 0x34);
    EXPECT_EQ(eeprom[32], 0x56);
    EXPECT_EQ(eeprom[33], 0x78);
    for (size_t gap : {19, 25, 49}) {
        EXPECT_EQ(eeprom[gap], 0) << gap;
    }
    EXPECT_EQ(eeprom[62], 0xA5);
    EXPECT_EQ(eeprom[3], bench.original[3]);  // SerialNum is never written
}

// Catches a restore that reports success when the device did not take the
// write, or that writes without a backup.
TEST(RestoreThrottleTest, FailsWhenTheWriteDoesNotArriveOrNoBackupCanBeMade) {
    Bench bench("throttle");
    const std::string defaults = bench.folder.File("defaults.txt");
    WriteFileBytes(defaults, kDevices[0].defaults);
    bench.model->SetIgnoreWrites(true);
    EXPECT_EQ(RestoreCalibration(bench.backend, "throttle", defaults.c_str(), false), kExitFailed);
    bench.model->SetIgnoreWrites(false);

    // A file where the state folder would be: no backup can be saved.
    WriteFileBytes(bench.folder.Path() / "blocked", "no folder here");
    const ScopedStateHome blocked(bench.folder.Path() / "blocked");
    bench.model->ClearCounters();
    EXPECT_EQ(RestoreCalibration(bench.backend, "throttle", defaults.c_str(), false), kExitFailed);
    EXPECT_EQ(bench.model->EepromWriteCounts(), (std::array<uint32_t, kEepromSize>{}));
}

// Catches a restore that puts an erased EEPROM's bytes (all 0xFF, as a
// backup made of a blank or freshly flashed device holds them) back without
// asking, or writes although the user said no.
TEST(RestoreThrottleTest, AsksBeforeWritingAnErasedCalibration) {
    Bench bench("throttle");
    std::array<uint8_t, kEepromSize> erased{};
    erased.fill(0xFF);
    bench.model->PresetEeprom(0, erased);
    const std::string defaults = bench.folder.File("defaults.txt");
    WriteFileBytes(defaults, kDevices[0].defaults);
    const auto never = [](const std::string&) -> bool {
        ADD_FAILURE() << "asked about a calibration that is not erased";
        return false;
    };
    ASSERT_EQ(RestoreCalibration(bench.backend, "throttle", defaults.c_str(), false, never),
              kExitDone);
    const std::vector<BackupListing> backups = ListBackups(SimulatedBackupFolder());
    ASSERT_EQ(backups.size(), 1u);
    const std::string erasedBackup = backups[0].path;

    std::vector<std::string> questions;
    const auto answer = [&](bool bYes) {
        return [&questions, bYes](const std::string& question) {
            questions.push_back(question);
            return bYes;
        };
    };
    bench.model->ClearCounters();
    EXPECT_EQ(
        RestoreCalibration(bench.backend, "throttle", erasedBackup.c_str(), false, answer(false)),
        kExitFailed);
    EXPECT_EQ(bench.model->EepromWriteCounts(), (std::array<uint32_t, kEepromSize>{}));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("erased EEPROM"), std::string::npos) << questions[0];
    EXPECT_NE(questions[0].find(erasedBackup), std::string::npos) << questions[0];

    EXPECT_EQ(
        RestoreCalibration(bench.backend, "throttle", erasedBackup.c_str(), false, answer(true)),
        kExitDone);
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(bench.model->Eeprom(), erased);
}

// Catches a guarded write that lets a request reach outside the device's
// calibration write area: it must write nothing at all.
TEST(GuardedWriteTest, WritesNothingOutsideTheWriteArea) {
    for (const DeviceCase& device : kDevices) {
        SCOPED_TRACE(device.name);
        Bench bench(device.name);
        WithDevice(device.name, [&](const DeviceDescription& description) {
            CommandLineLink link(bench.backend, description.VendorProductWord());
            EXPECT_TRUE(ConnectToDevice(link, description));
            const std::vector<uint8_t> bytes(device.write.count, 0x5A);
            for (const uint32_t address : {device.write.first - 1u, device.write.first + 1u}) {
                const GuardedWriteOutcome outcome = WriteCalibrationGuarded(
                    link, {description, address, bytes, "test", 0, nullptr});
                EXPECT_EQ(outcome.result, GuardedWriteOutcome::Result::NotWritten) << address;
            }
            return 0;
        });
        EXPECT_EQ(bench.model->EepromWriteCounts(), (std::array<uint32_t, kEepromSize>{}));
        EXPECT_TRUE(ListBackups(SimulatedBackupFolder()).empty());
    }
}

// Catches a diff that misses a field, reports equal files as different, or
// compares files of one device with the other's key table.
TEST(DiffTest, ExitStatusSaysWhetherFieldsDiffer) {
    TempFolder folder;
    const std::string a = folder.File("a.txt"), b = folder.File("b.txt");
    WriteFileBytes(a, "Center_BM = 0xA5; TrimCenDZ = 1;");
    WriteFileBytes(b, "center_bm = 0xA5; TrimCenDZ = 1;");
    EXPECT_EQ(DiffCalibrationFiles("throttle", a.c_str(), b.c_str()), kExitDone);
    WriteFileBytes(b, "Center_BM = 0xA4; TrimCenDZ = 1; Unknown = 3;");
    EXPECT_EQ(DiffCalibrationFiles("throttle", a.c_str(), b.c_str()), kExitFailed);
    EXPECT_EQ(DiffCalibrationFiles("joystick", a.c_str(), b.c_str()), kExitFailed);
    WriteFileBytes(b, "Center_BM = 0xA5; TrimCenDZ = 2;");
    EXPECT_EQ(DiffCalibrationFiles("joystick", a.c_str(), b.c_str()), kExitDone);
    EXPECT_EQ(DiffCalibrationFiles("plane", a.c_str(), b.c_str()), kExitUsage);
}

}  // namespace
