// SPDX-License-Identifier: GPL-3.0-or-later
// Both tools' calibration write against their simulated devices, with the
// firmware faults a write can meet: the backup made before it, the read-back
// after it, and what the user is told.

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ProgramTestSupport.h"
#include "StateHome.h"
#include "VyrnCalibration/VyrnCalibrationDlg.h"
#include "VyrnJoystickCalibration/VyrnJoystickCalibrationDlg.h"
#include "calfile/TestSupport.h"
#include "device/Backup.h"
#include "device/DeviceLock.h"
#include "device/RestoreCommand.h"
#include "device/StatePaths.h"
#include "platform/hid/sim/SimHidBackend.h"
#include "platform/ui/QtTestEnvironment.h"
#include "platform/ui/ScriptedUserPrompts.h"
#include "platform/ui/TimedKeys.h"
#include "simdevice/JoystickModel.h"
#include "simdevice/ThrottleModel.h"

namespace {

// One tool with its simulated device: plug, start, walk the wizard to the write.
class Tool {
public:
    virtual ~Tool() = default;
    virtual std::shared_ptr<FirmwareModel> Plug(SimHidBackend& backend,
                                                FirmwareOptions options) = 0;
    virtual void Start(HidBackend& backend, ui::ScriptedUserPrompts& prompts) = 0;
    // SPACE by SPACE to the end of the wizard, whose last press writes.
    virtual void Calibrate() = 0;
    virtual const DeviceDescription& Device() const = 0;
    virtual QString Title() const = 0;

protected:
    static void Space(QWidget& dialog) { timedkeys::Click(dialog.windowHandle(), Qt::Key_Space); }
};

class ThrottleTool final : public Tool {
public:
    std::shared_ptr<FirmwareModel> Plug(SimHidBackend& backend, FirmwareOptions options) override {
        m_model = std::make_shared<ThrottleModel>(options);
        backend.Attach(m_model);
        return m_model;
    }
    void Start(HidBackend& backend, ui::ScriptedUserPrompts& prompts) override {
        m_dialog = std::make_unique<SequencedDialog<CVyrnCalibrationDlg>>(backend, prompts);
        m_dialog->StartModeless();
    }
    void Calibrate() override {
        // Six presses reach the write; each axis sweeps its range on the way,
        // so that the write is not held up by a question about an axis that
        // did not move.
        using Axis = ThrottleModel::Axis;
        const std::vector<std::vector<std::pair<Axis, uint16_t>>> moves = {
            {},
            {{Axis::SlewX, 0x0300}, {Axis::SlewY, 0x0280}},
            {{Axis::SlewX, 0xFD00}, {Axis::SlewY, 0xFC80}},
            {{Axis::LeftLever, 0x0500}, {Axis::RightLever, 0x0480}, {Axis::Trim, 0xFE00}},
            {{Axis::LeftLever, 0xFA00}, {Axis::RightLever, 0xF980}, {Axis::Trim, 0x0200}},
            {{Axis::LeftLever, 0xE000}, {Axis::RightLever, 0xDF00}, {Axis::Trim, 0x7F80}},
        };
        for (const auto& move : moves) {
            for (const auto& [axis, value] : move) {
                m_model->SetAxis(axis, value);
            }
            const auto made = static_cast<int64_t>(m_model->ReportsSent());
            ASSERT_TRUE(WaitUntil([&] { return m_dialog->lastSequence >= made; }));
            Space(*m_dialog);
        }
    }
    const DeviceDescription& Device() const override { return m_description; }
    QString Title() const override { return QString::fromUtf8(kThrottleToolTitle); }

private:
    ThrottleDescription m_description;
    std::shared_ptr<ThrottleModel> m_model;
    std::unique_ptr<SequencedDialog<CVyrnCalibrationDlg>> m_dialog;
};

class JoystickTool final : public Tool {
public:
    std::shared_ptr<FirmwareModel> Plug(SimHidBackend& backend, FirmwareOptions options) override {
        m_model = std::make_shared<JoystickModel>(options);
        backend.Attach(m_model);
        return m_model;
    }
    void Start(HidBackend& backend, ui::ScriptedUserPrompts& prompts) override {
        m_dialog = std::make_unique<SequencedDialog<CVyrnJoystickCalibrationDlg>>(backend, prompts);
        m_dialog->StartModeless();
    }
    void Calibrate() override {
        // Centre, up, right, down, left: each step checks the stick's position.
        const uint16_t positions[][2] = {{0x8000, 0x8000},
                                         {0x8000, 0x0000},
                                         {0xFFFF, 0x8000},
                                         {0x8000, 0xFFFF},
                                         {0x0000, 0x8000}};
        for (const auto& position : positions) {
            m_model->SetAxis(JoystickModel::Axis::X, position[0]);
            m_model->SetAxis(JoystickModel::Axis::Y, position[1]);
            const auto made = static_cast<int64_t>(m_model->ReportsSent());
            ASSERT_TRUE(WaitUntil([&] { return m_dialog->lastSequence >= made; }));
            Space(*m_dialog);
        }
    }
    const DeviceDescription& Device() const override { return m_description; }
    QString Title() const override { return QString::fromUtf8(kJoystickToolTitle); }

private:
    JoystickDescription m_description;
    std::shared_ptr<JoystickModel> m_model;
    std::unique_ptr<SequencedDialog<CVyrnJoystickCalibrationDlg>> m_dialog;
};

struct Fault {
    const char* name;
    uint16_t reportLength;
    // Sets the fault up on the model, given the write area's first address.
    std::function<void(FirmwareModel&, uint8_t first)> arrange;
    bool bBackupFolderBlocked;
    bool bAnswerYes;         // to "Cannot back up ...", if asked
    const char* question;    // the reason asked about; nullptr: no question
    const char* problem;     // the first line of the failure message; nullptr: none
    bool bWriteAreaChanged;  // some byte of the write area differs afterwards
};

struct Case {
    const char* tool;
    Fault fault;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.tool << "/" << c.fault.name;
}

std::unique_ptr<Tool> MakeTool(const std::string& name) {
    if (name == "throttle") {
        return std::make_unique<ThrottleTool>();
    }
    return std::make_unique<JoystickTool>();
}

const Fault kFaults[] = {
    {"Healthy", 64, [](FirmwareModel&, uint8_t) {}, false, false, nullptr, nullptr, true},
    // Still what the backup holds: nothing to restore.
    {"WritesIgnored", 64, [](FirmwareModel& m, uint8_t) { m.SetIgnoreWrites(true); }, false, false,
     nullptr, "The device did not take the calibration: it still holds what it held before.",
     false},
    {"OneByteStoredWrongly", 64,
     [](FirmwareModel& m, uint8_t first) { m.SetMisstoredAddress(first + 5); }, false, false,
     nullptr, "does not hold what was written.", true},
    // The throttle's first command arrives, its second does not (30-byte
    // reports: long enough for its axes, 26 data bytes a command).
    {"GoneAfterOneWriteCommand", 30,
     [](FirmwareModel& m, uint8_t) { m.SetGoneAfterWriteCommands(1); }, false, false, nullptr,
     "The device did not answer the check read after the write.", true},
    {"BackupReadFailsAnsweredNo", 64,
     [](FirmwareModel& m, uint8_t) { m.SetRepliesToDrop(FirmwareModel::kAllReplies); }, false,
     false, "the device did not answer the read of its calibration", nullptr, false},
    {"BackupSaveFailsAnsweredYes", 64, [](FirmwareModel&, uint8_t) {}, true, true,
     "is not a folder", nullptr, true},
};

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (const char* tool : {"throttle", "joystick"}) {
        for (const Fault& fault : kFaults) {
            cases.push_back({tool, fault});
        }
    }
    return cases;
}

// A folder of the test as working and state folder, a simulated backend and
// the scripted prompts.
template <typename Param>
class ToolTest : public ::testing::TestWithParam<Param> {
protected:
    TempFolder m_folder;
    ScopedWorkingDirectory m_cwd{m_folder.Path()};
    ScopedStateHome m_stateHome{m_folder.Path()};
    SimHidBackend m_backend;
    ui::ScriptedUserPrompts m_prompts;
};

using GuardedCalibrationTest = ToolTest<Case>;

// Catches a calibration write that is not backed up first, a backup that is
// not what the device held, a read-back that misses ignored writes, a wrong
// byte or a device gone during the write, a failure message that does not
// name the backup and the command that puts it back, a write made without a
// backup against the user's No, and any byte written outside the write area.
TEST_P(GuardedCalibrationTest, BackupBeforeAndReadBackAfterTheWrite) {
    const Case& c = GetParam();
    const std::unique_ptr<Tool> tool = MakeTool(c.tool);
    const DeviceDescription& device = tool->Device();
    const EepromArea write = device.WriteArea();
    const EepromArea dump = device.DumpArea();
    if (c.fault.bBackupFolderBlocked) {
        // A file where the state folder would be: no backup can be saved.
        WriteFileBytes(m_folder.Path() / "vyrn-calibration", "in the way");
    }
    const std::shared_ptr<FirmwareModel> model =
        tool->Plug(m_backend, {.reportLength = c.fault.reportLength});
    std::array<uint8_t, kEepromSize> before{};
    for (size_t i = 0; i < before.size(); ++i) {
        before[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    model->PresetEeprom(0, before);
    m_prompts.QueueAnswer(c.fault.bAnswerYes);
    tool->Start(m_backend, m_prompts);
    c.fault.arrange(*model, write.first);
    tool->Calibrate();

    const std::vector<ui::AskedQuestion> questions = m_prompts.Questions();
    if (c.fault.question != nullptr) {
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_TRUE(
            questions[0].text.startsWith(QStringLiteral("Cannot back up the current "
                                                        "calibration: ")));
        EXPECT_TRUE(questions[0].text.contains(QString::fromUtf8(c.fault.question)))
            << questions[0].text.toStdString();
        EXPECT_TRUE(
            questions[0].text.endsWith(QStringLiteral(". Write the new calibration "
                                                      "anyway?")));
    } else {
        EXPECT_TRUE(questions.empty());
    }

    const std::vector<BackupListing> backups = ListBackups(SimulatedBackupFolder());
    const bool bBackedUp = c.fault.question == nullptr;
    ASSERT_EQ(backups.size(), bBackedUp ? 1u : 0u);
    if (bBackedUp) {
        const BackupHeader& header = backups[0].header;
        EXPECT_EQ(header.device, device.Name());
        EXPECT_EQ(header.area, dump);
        EXPECT_EQ(header.bytes,
                  std::vector<uint8_t>(before.begin() + dump.first, before.begin() + dump.End()));
        EXPECT_EQ(header.program, device.ProgramName());
    }

    std::vector<ui::ShownMessage> failures;
    for (const ui::ShownMessage& message : m_prompts.Messages()) {
        if (message.text == QStringLiteral("Cannot write EEPROM!")) {
            failures.push_back(message);
        }
    }
    if (c.fault.problem != nullptr) {
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].caption, tool->Title());
        EXPECT_EQ(failures[0].icon, ui::MessageIcon::Error);
        const QStringList lines = failures[0].detail.split(QLatin1Char('\n'));
        EXPECT_TRUE(lines[0].contains(QString::fromUtf8(c.fault.problem)))
            << lines[0].toStdString();
        if (!c.fault.bWriteAreaChanged) {
            EXPECT_EQ(lines, QStringList({lines[0], QStringLiteral("The device is unchanged: no "
                                                                   "restore is needed.")}));
        } else {
            ASSERT_EQ(lines.size(), 5);
            const QString path = QString::fromStdString(backups.at(0).path);
            EXPECT_EQ(lines[1], QStringLiteral("Backup of the calibration before:"));
            EXPECT_EQ(lines[2], path);
            EXPECT_EQ(lines[3], QStringLiteral("To put it back, run:"));
            EXPECT_EQ(lines[4], QStringLiteral("%1 restore %2 '%3' --simulate")
                                    .arg(QString::fromStdString(VyrncalToName()),
                                         QString::fromUtf8(device.Name()), path));
        }
    } else {
        EXPECT_TRUE(failures.empty()) << failures[0].detail.toStdString();
    }

    const auto after = model->Eeprom();
    bool bWriteAreaChanged = false;
    for (size_t address = 0; address < after.size(); ++address) {
        SCOPED_TRACE(address);
        if (address >= write.first && address < write.End()) {
            bWriteAreaChanged = bWriteAreaChanged || after[address] != before[address];
        } else {
            EXPECT_EQ(after[address], before[address]);
        }
    }
    EXPECT_EQ(bWriteAreaChanged, c.fault.bWriteAreaChanged);
}

INSTANTIATE_TEST_SUITE_P(BothTools, GuardedCalibrationTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& test) {
                             return std::string(test.param.tool) + "_" + test.param.fault.name;
                         });

using SecondWriterTest = ToolTest<const char*>;

// Catches a tool that writes a device another program is writing (the two
// writes interleave, and one calibration is in no backup), waits on it for
// ever, or fails without a message box that says who holds the device.
TEST_P(SecondWriterTest, WaitsAShortTimeThenSaysWhoWritesTheDevice) {
    const std::unique_ptr<Tool> tool = MakeTool(GetParam());
    const std::shared_ptr<FirmwareModel> model = tool->Plug(m_backend, {});
    const auto before = model->Eeprom();
    std::string problem;
    bool bBusy = false;
    const auto held = LockDevice(m_backend.EnumerateDevices().at(0).path, tool->Device().Name(),
                                 "the other tool", 0, problem, bBusy);
    ASSERT_TRUE(held) << problem;

    tool->Start(m_backend, m_prompts);
    tool->Calibrate();

    bool bTold = false;
    for (const ui::ShownMessage& message : m_prompts.Messages()) {
        bTold =
            bTold || (message.icon == ui::MessageIcon::Error &&
                      message.text.contains(QStringLiteral("is being written by the other tool")));
    }
    EXPECT_TRUE(bTold);
    EXPECT_TRUE(m_prompts.Questions().empty());
    EXPECT_EQ(model->Eeprom(), before);
    EXPECT_TRUE(ListBackups(BackupFolder()).empty());
}

INSTANTIATE_TEST_SUITE_P(BothTools, SecondWriterTest, ::testing::Values("throttle", "joystick"));

}  // namespace
