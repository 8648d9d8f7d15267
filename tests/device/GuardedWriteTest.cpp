// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "StateHome.h"
#include "VyrnCalibration/ThrottleDescription.h"
#include "calfile/TestSupport.h"
#include "cli/CommandLineLink.h"
#include "device/Backup.h"
#include "device/GuardedWrite.h"
#include "device/RestoreCommand.h"
#include "device/StatePaths.h"
#include "platform/hid/sim/SimHidBackend.h"
#include "simdevice/ThrottleModel.h"

namespace {

// The simulated throttle, reached as a program reaches it with the options
// given: none (a real device's), --simulate, or --replay FILE.
class ReachedWith final : public HidBackend {
public:
    ReachedWith(HidBackend& inner, std::vector<std::string> options)
        : m_inner(inner), m_options(std::move(options)) {}
    std::vector<HidDeviceInfo> EnumerateDevices() override { return m_inner.EnumerateDevices(); }
    std::unique_ptr<HidDevice> Open(const std::string& path, int& osError) override {
        return m_inner.Open(path, osError);
    }
    std::vector<std::string> ReachOptions() const override { return m_options; }

private:
    HidBackend& m_inner;
    const std::vector<std::string> m_options;
};

struct ReadBack {
    const char* name;
    std::function<void(FirmwareModel&)> arrange;
    GuardedWriteOutcome::Result result;
    const char* problem;
    bool bRestoreAdvised;
};

const ReadBack kReadBacks[] = {
    {"NoAnswer", [](FirmwareModel& m) { m.SetGoneAfterWriteCommands(1); },
     GuardedWriteOutcome::Result::CheckFailed,
     "The device did not answer the check read after the write.", true},
    {"Unchanged", [](FirmwareModel& m) { m.SetIgnoreWrites(true); },
     GuardedWriteOutcome::Result::Unchanged,
     "The device did not take the calibration: it still holds what it held before.", false},
    {"OtherBytes", [](FirmwareModel& m) { m.SetMisstoredAddress(20); },
     GuardedWriteOutcome::Result::CheckFailed, "Address 20 does not hold what was written.", true},
};

struct Reach {
    const char* name;
    std::vector<std::string> options;
    bool bReal;
};

const Reach kReaches[] = {
    {"RealDevice", {}, true},
    {"Simulated", {"--simulate"}, false},
    {"Replayed", {"--replay", "/rec/it's.rec"}, false},
};

struct Case {
    ReadBack readBack;
    Reach reach;
};

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (const ReadBack& readBack : kReadBacks) {
        for (const Reach& reach : kReaches) {
            cases.push_back({readBack, reach});
        }
    }
    return cases;
}

class GuardedWriteTest : public ::testing::TestWithParam<Case> {};

// Catches a write message that advises a restore of a device that never
// took the write, calls a device that did not answer the check unchanged, a
// restore command that would reach another device than the one written (a
// real one instead of the simulated or replayed one), and a backup of a
// simulated or replayed device filed among the real devices' backups.
TEST_P(GuardedWriteTest, ReadBackOutcomesTellWhatHappenedAndHowToUndoIt) {
    const ReadBack& readBack = GetParam().readBack;
    const Reach& reach = GetParam().reach;
    TempFolder folder;
    const ScopedStateHome stateHome(folder.Path());
    SimHidBackend simulated;
    const auto model = std::make_shared<ThrottleModel>();
    simulated.Attach(model);
    ReachedWith backend(simulated, reach.options);
    ThrottleDescription throttle;
    CommandLineLink link(backend, throttle.VendorProductWord());
    link.DiscoverDevice();
    ASSERT_TRUE(link.IsConnected());
    readBack.arrange(*model);
    const std::vector<uint8_t> bytes(throttle.WriteArea().count, 0x5A);
    const GuardedWriteOutcome outcome = WriteCalibrationGuarded(
        link, {throttle, throttle.WriteArea().first, bytes, "test", 0, nullptr});

    EXPECT_EQ(outcome.result, readBack.result);
    const std::vector<BackupListing> backups =
        ListBackups(reach.bReal ? BackupFolder() : SimulatedBackupFolder());
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(ListBackups(reach.bReal ? SimulatedBackupFolder() : BackupFolder()).size(), 0u);
    // With the options that reach this device (how they are quoted is
    // RestoreCommandTest's).
    const std::string restore =
        RestoreCommand(VyrncalToName(), "throttle", backups[0].path, reach.options);
    EXPECT_EQ(outcome.restoreCommand, restore);
    const std::string advice = readBack.bRestoreAdvised
                                   ? "\nBackup of the calibration before:\n" + backups[0].path +
                                         "\nTo put it back, run:\n" + restore
                                   : "\nThe device is unchanged: no restore is needed.";
    EXPECT_EQ(outcome.Detail(), readBack.problem + advice);
}

INSTANTIATE_TEST_SUITE_P(ReadBacksAndReaches, GuardedWriteTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& test) {
                             return std::string(test.param.readBack.name) + "_" +
                                    test.param.reach.name;
                         });

}  // namespace
