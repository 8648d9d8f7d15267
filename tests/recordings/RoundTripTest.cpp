// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "RecordingBenches.h"
#include "calfile/TestSupport.h"
#include "cli/DeviceCommands.h"
#include "devicelink/DeviceProtocol.h"
#include "devicelink/TestLink.h"
#include "platform/hid/sim/SimHidBackend.h"
#include "platform/hid/sim/WaitUntil.h"
#include "simdevice/ThrottleModel.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::array<uint8_t, kEepromSize> Pattern() {
    std::array<uint8_t, kEepromSize> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(0x30 + i * 7);
    }
    return bytes;
}

// What the link read and sent in one EEPROM transfer: the calibration area
// read, then rewritten with every byte changed.
struct Transfer {
    Bytes read;
    bool written = false;
};

Transfer ReadThenWrite(HidBackend& backend) {
    Transfer transfer;
    TestLink link(backend, kThrottleVendorProductWord);
    link.DiscoverDevice();
    EXPECT_TRUE(link.IsConnected());
    transfer.read.assign(63, 0);
    if (!link.ReadEeprom(0, 63, transfer.read)) {
        transfer.read.clear();
    }
    Bytes image(45);
    for (size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<uint8_t>(transfer.read.empty() ? 0 : transfer.read[18 + i] ^ 0xFF);
    }
    transfer.written = link.WriteEeprom(18, 45, image);
    return transfer;
}

// Catches a recording that misses or reorders a report of a real transfer at
// the model's full report rate, or a replay that does not answer the same
// commands with the same replies: the replayed transfer must read the same
// bytes, send the same bytes on the wire and leave the same EEPROM.
TEST(RecordingRoundTripTest, ReplayedTransferSendsAndReadsTheRecordedBytes) {
    TempFolder folder;
    const std::string file = folder.File("transfer.rec");
    auto throttle = std::make_shared<ThrottleModel>();
    throttle->PresetEeprom(0, Pattern());
    Transfer recorded;
    {
        SimHidBackend simulated;
        simulated.Attach(throttle);
        int osError = 0;
        std::unique_ptr<RecordingBackend> recorder =
            RecordingBackend::Create(simulated, file, "RoundTripTest", osError);
        ASSERT_TRUE(recorder);
        recorded = ReadThenWrite(*recorder);
        ASSERT_EQ(recorder->WriteError(), 0);
    }
    ASSERT_TRUE(recorded.written);
    const auto pattern = Pattern();
    ASSERT_EQ(recorded.read, Bytes(pattern.begin(), pattern.begin() + 63));

    SimReplayBench replay(file);
    const std::vector<Bytes> commands = replay.RecordedCommands();
    std::vector<Bytes> seenByModel;
    for (const SimCommandRecord& command : throttle->Commands()) {
        seenByModel.push_back(command.bytes);
    }
    EXPECT_EQ(commands, seenByModel) << "every command the device took is in the recording";

    const Transfer replayed = ReadThenWrite(replay.Backend());
    EXPECT_EQ(replayed.read, recorded.read);
    EXPECT_TRUE(replayed.written);
    EXPECT_EQ(replay.Player().Commands(), commands);
    ThrottleModel fresh;
    fresh.PresetEeprom(0, Pattern());
    for (const Bytes& command : replay.Player().Commands()) {
        fresh.HandleOutputReport(command);
    }
    EXPECT_EQ(fresh.Eeprom(), throttle->Eeprom());
}

const std::string kDumpRecording = kRecordingsDir + "/throttle-dump.rec";
const std::string kDumpSaved = kRecordingsDir + "/throttle-dump.txt";

// Catches a replayed dump that reads other bytes than the recorded device
// answered: vyrncal must save the file it saved when the recording was made.
TEST(RecordingRoundTripTest, ReplayedDumpSavesTheRecordedFile) {
    TempFolder folder;
    ScopedWorkingDirectory cwd(folder.Path());
    SimReplayBench replay(kDumpRecording);
    const std::string out = folder.File("dump.txt");
    ASSERT_EQ(DumpCalibration(replay.Backend(), "throttle", out.c_str()), kExitDone);
    EXPECT_EQ(ReadFileBytes(out), ReadFileBytes(kDumpSaved));
    EXPECT_EQ(replay.Player().Commands(), replay.RecordedCommands());
}

// Makes data/throttle-dump.rec and the file the dump saved:
//   test_recording_roundtrip --gtest_also_run_disabled_tests --gtest_filter='*Make*'
TEST(RecordingRoundTripTest, DISABLED_MakeDumpRecording) {
    TempFolder folder;
    ScopedWorkingDirectory cwd(folder.Path());
    SimHidBackend simulated;
    auto throttle = std::make_shared<ThrottleModel>();
    throttle->PresetEeprom(0, Pattern());
    simulated.Attach(throttle);
    int osError = 0;
    std::unique_ptr<RecordingBackend> recorder = RecordingBackend::Create(
        simulated, kDumpRecording, std::string("vyrncal ") + VYRN_VERSION, osError);
    ASSERT_TRUE(recorder);
    ASSERT_EQ(DumpCalibration(*recorder, "throttle", kDumpSaved.c_str()), kExitDone);
    EXPECT_EQ(recorder->WriteError(), 0);
}

}  // namespace
