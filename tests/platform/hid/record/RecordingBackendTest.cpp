// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/hid/Recording.h"
#include "platform/hid/TestDescriptors.h"
#include "platform/hid/record/RecordingBackend.h"
#include "platform/hid/sim/SimHidBackend.h"
#include "platform/hid/sim/WaitUntil.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Direction = RecordedReport::Direction;

// Sends report 3 with a count when asked; answers every command with report
// 3 carrying the command's first data byte.
class EchoModel : public SimDeviceModel {
public:
    explicit EchoModel(uint16_t productId) : m_productId(productId) {}
    std::string Name() const override { return "echo"; }
    std::vector<uint8_t> ReportDescriptor() const override { return kNumberedDescriptor; }
    HidAttributes Attributes() const override { return {0x5E1C, m_productId, 1}; }
    uint32_t ReportRateHz() const override { return 0; }
    std::vector<uint8_t> MakeInputReport() override { return {0x03, m_count++, 0x00}; }
    std::vector<SimReply> HandleOutputReport(std::span<const uint8_t> report) override {
        return {{{0x03, 0xEE, report[1]}, 0}};
    }

private:
    const uint16_t m_productId;
    uint8_t m_count = 0;
};

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

struct RecordingBackendTest : ::testing::Test {
    void SetUp() override {
        dir = std::filesystem::path(::testing::TempDir()) /
              ("record-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path dir;
    SimHidBackend simulated;
};

// Catches a report missing from the recording, a reply written before the
// command it answers, lines held back in a buffer until the program ends (a
// crash would lose them), another device's reports mixed in, and a header
// that does not read back as the device that was recorded.
TEST_F(RecordingBackendTest, RecordsBothWaysAsItHappens) {
    const SimHidBackend::DeviceId recorded = simulated.Attach(std::make_shared<EchoModel>(0x7B31));
    const SimHidBackend::DeviceId other = simulated.Attach(std::make_shared<EchoModel>(0x7B32));
    const std::filesystem::path file = dir / "trace.txt";
    int osError = 0;
    std::unique_ptr<RecordingBackend> recorder =
        RecordingBackend::Create(simulated, file.string(), "TestTool 9.9", osError);
    ASSERT_TRUE(recorder) << osError;

    std::unique_ptr<HidDevice> device = recorder->Open(simulated.Path(recorded), osError);
    std::unique_ptr<HidDevice> otherDevice = recorder->Open(simulated.Path(other), osError);
    ASSERT_TRUE(device && otherDevice);
    Bytes buffer(3);
    simulated.SendInputReport(recorded);
    simulated.SendInputReport(other);
    ASSERT_TRUE(device->Read(buffer, 5000, nullptr).Done());
    ASSERT_TRUE(otherDevice->Read(buffer, 5000, nullptr).Done());
    ASSERT_TRUE(otherDevice->Write(Bytes{0x01, 0x99, 0x00}, 1000).Done());
    ASSERT_TRUE(device->Write(Bytes{0x01, 0x42, 0x00}, 1000).Done());
    ASSERT_TRUE(device->Read(buffer, 5000, nullptr).Done());

    // Read while the recorder still has the file open.
    Recording recording;
    RecordingError error;
    ASSERT_TRUE(ParseRecording(ReadText(file), recording, error))
        << error.line << ": " << error.reason << "\n" << ReadText(file);
    EXPECT_TRUE(ReadText(file).starts_with("# Recorded by TestTool 9.9\n"));
    EXPECT_EQ(recording.descriptor, kNumberedDescriptor);
    EXPECT_EQ(recording.productId, 0x7B31);
    EXPECT_EQ(recording.name, "echo");
    EXPECT_EQ(recording.phys, simulated.Path(recorded));
    ASSERT_EQ(recording.reports.size(), 3u);
    EXPECT_EQ(recording.reports[0].direction, Direction::Input);
    EXPECT_EQ(recording.reports[0].bytes, (Bytes{0x03, 0x00, 0x00}));
    EXPECT_EQ(recording.reports[1].direction, Direction::Output);
    EXPECT_EQ(recording.reports[1].bytes, (Bytes{0x01, 0x42, 0x00}));
    EXPECT_EQ(recording.reports[2].direction, Direction::Input);
    EXPECT_EQ(recording.reports[2].bytes, (Bytes{0x03, 0xEE, 0x42}));
    EXPECT_EQ(recorder->WriteError(), 0);
}

// Catches a recording that cannot be made being found out only at the end,
// or a program that goes on as if it recorded.
TEST_F(RecordingBackendTest, FileThatCannotBeWrittenFailsAtOnce) {
    int osError = 0;
    EXPECT_FALSE(RecordingBackend::Create(simulated, (dir / "missing" / "trace.txt").string(),
                                          "TestTool", osError));
    EXPECT_EQ(osError, ENOENT);
    osError = 0;
    EXPECT_FALSE(RecordingBackend::Create(simulated, dir.string(), "TestTool", osError));
    EXPECT_EQ(osError, EISDIR);

    // A full disk: the recording says so instead of losing lines quietly.
    std::unique_ptr<RecordingBackend> recorder =
        RecordingBackend::Create(simulated, "/dev/full", "TestTool", osError);
    ASSERT_TRUE(recorder);
    const SimHidBackend::DeviceId id = simulated.Attach(std::make_shared<EchoModel>(0x7B31));
    EXPECT_TRUE(recorder->Open(simulated.Path(id), osError));
    EXPECT_EQ(recorder->WriteError(), ENOSPC);
}

}  // namespace
