// SPDX-License-Identifier: GPL-3.0-or-later
// The fault matrix: both programs against a misbehaving simulated device, one
// row per fault. Every row, whatever the programs make of the fault in
// detail, must end without a crash, with every transfer within the bound of
// the protocol, with a failure told to the user (a message box with the
// error icon), with no EEPROM byte outside the area the program may write
// changed, and with the defaults file as it was.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "ToolDriver.h"
#include "calfile/TestSupport.h"
#include "devicelink/DeviceProtocol.h"
#include "devicelink/Timing.h"
#include "platform/hid/sim/SimHidBackend.h"
#include "platform/ui/QtTestEnvironment.h"

namespace {

using std::chrono::milliseconds;

enum class Tool { Throttle, Joystick };

enum class Fault {
    UnplugAtStep,    // value: the step shown when the device goes
    UnplugMidWrite,  // after the first command of the calibration write
    UnplugMidDump,   // after the first command of the dump's read
    RepliesDropped,  // every reply to a read command
    RepliesDelayed,  // value: milliseconds
    ReplyOfOtherLength,
    ReportLength,  // value: input and output report length
    TwoDevices,    // two of the same kind plugged in
};

struct Row {
    Tool tool;
    Fault fault;
    uint32_t value = 0;
    // The reports are too short to hold the axes: no stick position can ever
    // come, and the joystick's steps wait for one. The wizard must stay at
    // its step: nothing written, no completion claimed.
    bool bNoReadings = false;
};

void PrintTo(const Row& row, std::ostream* out) {
    static constexpr const char* kFaults[] = {
        "unplug at step",  "unplug mid-write",        "unplug mid-dump", "replies dropped",
        "replies delayed", "reply of another length", "report length",   "two devices"};
    *out << (row.tool == Tool::Throttle ? "throttle" : "joystick") << ", "
         << kFaults[static_cast<int>(row.fault)];
    if (row.value != 0) {
        *out << " " << row.value;
    }
}

std::vector<Row> AllRows() {
    std::vector<Row> rows;
    for (const Tool tool : {Tool::Throttle, Tool::Joystick}) {
        const uint32_t steps = tool == Tool::Throttle ? 7 : 6;
        const bool joystick = tool == Tool::Joystick;
        for (uint32_t step = 1; step <= steps; ++step) {
            rows.push_back({tool, Fault::UnplugAtStep, step});
        }
        rows.push_back({tool, Fault::UnplugMidWrite});
        rows.push_back({tool, Fault::UnplugMidDump});
        rows.push_back({tool, Fault::RepliesDropped});
        for (const uint32_t delay : {600u, 1500u, 3000u}) {
            rows.push_back({tool, Fault::RepliesDelayed, delay});
        }
        rows.push_back({tool, Fault::ReplyOfOtherLength});
        for (const uint32_t length : {5u, 26u, 64u, 259u}) {
            rows.push_back({tool, Fault::ReportLength, length, joystick && length < 12});
        }
        rows.push_back({tool, Fault::TwoDevices});
    }
    return rows;
}

// The longest a read may take: the acknowledgement, every attempt with both
// windows stretched by a slow transfer, and a wait for late replies before
// each new address.
constexpr uint32_t kLongestReadMs =
    kPauseAcknowledgeTimeoutMs +
    kReadAttempts * (kCommandWindowMs + kReplyWindowMs + 2 * kReadTransferWaitMs + kLateReplyMs);

uint32_t LongestWriteMs(uint32_t count, uint16_t reportLength) {
    const uint32_t chunk = std::max<uint32_t>(reportLength - kDataOffset, 1);
    return (count + chunk - 1) / chunk * (kWriteCommandGapMs + kWriteTransferWaitMs);
}

// What the program around a transfer may add: its message boxes are scripted.
constexpr uint32_t kProgramSlackMs = 2000;

bool HasCommand(const FirmwareModel& model, uint8_t code) {
    const auto commands = model.Commands();
    return std::any_of(commands.begin(), commands.end(), [&](const SimCommandRecord& command) {
        return command.bytes.size() > kCommandCodeOffset &&
               command.bytes[kCommandCodeOffset] == code;
    });
}

struct Device {
    std::shared_ptr<FirmwareModel> model;
    SimHidBackend::DeviceId id = -1;
    std::array<uint8_t, kEepromSize> before{};
};

class FaultMatrixTest : public testing::TestWithParam<Row> {
protected:
    FaultMatrixTest()
        : m_driver(GetParam().tool == Tool::Throttle ? MakeThrottleDriver()
                                                     : MakeJoystickDriver()) {}

    void Plug(uint16_t reportLength, int count) {
        for (int n = 0; n < count; ++n) {
            Device device;
            device.model = m_driver->MakeModel({.reportLength = reportLength});
            // A pattern over all 256 bytes that differs between the devices.
            for (size_t i = 0; i < device.before.size(); ++i) {
                device.before[i] = static_cast<uint8_t>(i * 13 + 7 + n * 101);
            }
            device.model->PresetEeprom(0, device.before);
            device.id = m_backend.Attach(device.model);
            m_devices.push_back(std::move(device));
        }
    }

    // Runs action and checks that it ended within limitMs.
    template <typename Action>
    void Timed(uint32_t limitMs, Action action) {
        const auto start = std::chrono::steady_clock::now();
        action();
        EXPECT_LE(ElapsedMs(start), limitMs + kProgramSlackMs) << "a transfer outran its bound";
    }

    static uint32_t ElapsedMs(std::chrono::steady_clock::time_point start) {
        return static_cast<uint32_t>(
            std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start)
                .count());
    }

    // Unplugs the first device from another thread once it got a command of code.
    void UnplugOnCommand(uint8_t code) {
        m_unplugger = std::thread([this, code] {
            const auto deadline = std::chrono::steady_clock::now() + milliseconds(kLongestReadMs);
            while (!m_stop && !HasCommand(*m_devices[0].model, code) &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(milliseconds(1));
            }
            m_backend.Unplug(m_devices[0].id);
        });
    }

    void TearDown() override {
        m_stop = true;
        if (m_unplugger.joinable()) {
            m_unplugger.join();
        }
        m_driver->Close();
    }

    // A message box with the error icon since the first shown message from,
    // the question whether to write without a backup, or a status line that
    // names the trouble (the device gone, or not found again).
    bool FailureTold(size_t from = 0) const {
        const auto messages = m_prompts.Messages();
        const QString status = m_driver->Status();
        return std::any_of(
                   messages.begin() + std::min(from, messages.size()), messages.end(),
                   [](const ui::ShownMessage& m) { return m.icon == ui::MessageIcon::Error; }) ||
               !m_prompts.Questions().empty() || status.contains(QStringLiteral("unplugged")) ||
               status.startsWith(QStringLiteral("No "));
    }

    bool CompletionClaimed() const {
        const auto messages = m_prompts.Messages();
        return std::any_of(messages.begin(), messages.end(), [](const ui::ShownMessage& m) {
            return m.text == QStringLiteral("You have completed calibration.");
        });
    }

    // Every byte of the calibration area reached a device.
    bool CalibrationWritten(const Device& device) const {
        const auto counts = device.model->EepromWriteCounts();
        for (uint32_t i = 0; i < m_driver->WriteCount(); ++i) {
            if (counts[(m_driver->WriteAddress() + i) % kEepromSize] == 0) {
                return false;
            }
        }
        return true;
    }

    std::vector<uint8_t> DumpArea(const Device& device) const {
        const auto eeprom = device.model->Eeprom();
        std::vector<uint8_t> bytes;
        for (uint32_t i = 0; i < m_driver->DumpCount(); ++i) {
            bytes.push_back(eeprom[(m_driver->DumpAddress() + i) % kEepromSize]);
        }
        return bytes;
    }

    std::unique_ptr<ToolDriver> m_driver;
    TempFolder m_folder;
    ScopedWorkingDirectory m_cwd{m_folder.Path()};
    SimHidBackend m_backend;
    ui::ScriptedUserPrompts m_prompts;
    std::vector<Device> m_devices;
    std::thread m_unplugger;
    std::atomic<bool> m_stop{false};
};

// Catches a fault that crashes a program, hangs a transfer past the
// protocol's bound, passes unreported (a failed write or read taken as
// success, wrong bytes from a read), writes EEPROM bytes outside the
// program's area, or touches the defaults file.
TEST_P(FaultMatrixTest, FaultEndsSafelyAndIsTold) {
    const Row row = GetParam();
    const std::string defaults = m_folder.File(m_driver->DefaultsFileName());
    // The sample's first lines, with a dead zone and a serial number.
    WriteFileBytes(defaults, "/* defaults */\nStandard_DZ_LT = 3; SerialNum = 0x12345678;\n");
    struct stat defaultsBefore {};
    ASSERT_EQ(stat(defaults.c_str(), &defaultsBefore), 0);

    uint16_t reportLength = 64;
    if (row.fault == Fault::ReportLength) {
        reportLength = static_cast<uint16_t>(row.value);
    } else if (row.fault == Fault::UnplugMidWrite) {
        // Three write commands, a firmware gap apart: the unplug comes between them.
        reportLength = m_driver->AxesReportLength();
        EXPECT_GE((m_driver->WriteCount() + reportLength - kDataOffset - 1) /
                      (reportLength - kDataOffset),
                  3u);
    }
    Plug(reportLength, row.fault == Fault::TwoDevices ? 2 : 1);
    const uint32_t writeBound = LongestWriteMs(m_driver->WriteCount(), reportLength);

    m_driver->Start(m_backend, m_prompts);
    const bool walk = row.fault == Fault::UnplugAtStep || row.fault == Fault::UnplugMidWrite ||
                      row.fault == Fault::ReportLength || row.fault == Fault::TwoDevices;
    const bool dump = row.fault != Fault::UnplugAtStep && row.fault != Fault::UnplugMidWrite;
    bool unplugged = false;
    const auto unplug = [&] {
        m_backend.Unplug(m_devices[0].id);
        unplugged = true;
    };

    if (walk) {
        for (int press = 0; press < m_driver->Presses() && m_driver->Visible(); ++press) {
            if (row.fault == Fault::UnplugAtStep && static_cast<int>(row.value) == press + 1) {
                unplug();
            }
            if (!unplugged) {
                m_driver->MoveAxes(*m_devices[0].model, press);
            }
            if (row.fault == Fault::UnplugMidWrite && press + 1 == m_driver->Presses()) {
                UnplugOnCommand(kWriteCommand);
            }
            Timed(writeBound, [&] { m_driver->Space(); });
        }
        if (row.fault == Fault::UnplugAtStep &&
            static_cast<int>(row.value) == m_driver->Presses() + 1) {
            // The calibration is written: the unplug ends the dialog.
            ASSERT_TRUE(WaitUntil([&] { return HasCommand(*m_devices[0].model, kWriteCommand); }));
            unplug();
            WaitUntil([&] { return !m_driver->Visible(); }, milliseconds(3000));
        }
    }

    if (walk && row.bNoReadings) {
        EXPECT_FALSE(HasCommand(*m_devices[0].model, kWriteCommand))
            << "a calibration was written from readings that never came";
        EXPECT_TRUE(m_driver->Visible());
        EXPECT_FALSE(CompletionClaimed());
    }
    const size_t walkMessages = m_prompts.Messages().size();
    if (walk && !row.bNoReadings) {
        const bool written = std::any_of(m_devices.begin(), m_devices.end(),
                                         [&](const Device& d) { return CalibrationWritten(d); });
        if (!written) {
            // The dialog hears of an unplug from its reader thread through the
            // event queue, a moment after the unplug itself.
            WaitUntil([&] { return FailureTold(); }, milliseconds(3000));
            EXPECT_TRUE(FailureTold()) << "a calibration that was not written went untold; "
                                       << "status: " << m_driver->Status().toStdString();
            EXPECT_FALSE(CompletionClaimed());
        }
    }
    if (walk) {
        if (row.fault == Fault::TwoDevices) {
            EXPECT_EQ(
                std::count_if(m_devices.begin(), m_devices.end(),
                              [](const Device& d) { return HasCommand(*d.model, kWriteCommand); }),
                1)
                << "the calibration must go to one device";
        }
    }

    if (dump && m_driver->Visible()) {
        FirmwareModel& model = *m_devices[0].model;
        switch (row.fault) {
            case Fault::UnplugMidDump:
                model.SetReplyDelayMs(kReplyWindowMs / 2);
                UnplugOnCommand(kReadCommand);
                break;
            case Fault::RepliesDropped:
                model.SetRepliesToDrop(FirmwareModel::kAllReplies);
                break;
            case Fault::RepliesDelayed:
                model.SetReplyDelayMs(row.value);
                break;
            case Fault::ReplyOfOtherLength:
                model.SetReplyLength(static_cast<uint16_t>(reportLength / 2));
                break;
            default:
                break;
        }
        const std::string dumpPath = m_folder.File("dump.txt");
        m_prompts.QueueSavePath(QString::fromStdString(dumpPath));
        Timed(kLongestReadMs, [&] { m_driver->ClickDump(); });
        const std::optional<std::vector<uint8_t>> read = m_driver->BytesRead();
        if (read.has_value()) {
            // Right bytes: those of a device plugged in.
            EXPECT_TRUE(std::any_of(m_devices.begin(), m_devices.end(), [&](const Device& d) {
                return DumpArea(d) == *read;
            })) << "the read returned bytes no device holds there";
        } else {
            EXPECT_TRUE(FailureTold(walkMessages)) << "a failed read went untold";
        }
    }

    for (size_t n = 0; n < m_devices.size(); ++n) {
        const auto eeprom = m_devices[n].model->Eeprom();
        for (size_t address = 0; address < eeprom.size(); ++address) {
            const bool writable =
                (address - m_driver->WriteAddress()) % kEepromSize < m_driver->WriteCount();
            if (!writable) {
                EXPECT_EQ(eeprom[address], m_devices[n].before[address])
                    << "device " << n << ", address " << address;
            }
        }
    }
    struct stat defaultsAfter {};
    ASSERT_EQ(stat(defaults.c_str(), &defaultsAfter), 0);
    EXPECT_EQ(defaultsAfter.st_mtim.tv_sec, defaultsBefore.st_mtim.tv_sec);
    EXPECT_EQ(defaultsAfter.st_mtim.tv_nsec, defaultsBefore.st_mtim.tv_nsec);
    EXPECT_EQ(ReadFileBytes(defaults),
              "/* defaults */\nStandard_DZ_LT = 3; SerialNum = 0x12345678;\n");
}

INSTANTIATE_TEST_SUITE_P(, FaultMatrixTest, testing::ValuesIn(AllRows()));

}  // namespace
