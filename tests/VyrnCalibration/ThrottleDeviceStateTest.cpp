// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <array>
#include <cerrno>

#include "ThrottleDialogFixture.h"

namespace {

// The step during which the throttle goes away and comes back.
class ThrottleUnplugTest : public ThrottleDialogTest, public ::testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(EveryStep, ThrottleUnplugTest, ::testing::Range(1, 7));

// Catches an unplug at any step that leaves the dialog dead or silent, lets
// SPACE move on while the throttle is away, never reads the replugged
// throttle, or loses the statistics so far (the calibration would differ).
TEST_P(ThrottleUnplugTest, ReplugGoesOnWithTheStatisticsSoFar) {
    WriteDefaults(kWorkedDefaults);
    CalibrateWithUnplugAt(GetParam());
}

// Catches a status line that does not say where the throttle stands: before
// and after a search, connected, and when it cannot be opened.
TEST_F(ThrottleDialogTest, StatusSaysWhereTheThrottleStands) {
    Start();
    EXPECT_EQ(Status(), QStringLiteral("Press SPACE to look for the throttle."));
    Space();
    EXPECT_EQ(Status(), QStringLiteral("No throttle found. Plug it in, then press SPACE."));
    Plug();
    Space();
    EXPECT_EQ(Status(), QStringLiteral("Throttle connected. Device node: ") +
                            QString::fromUtf8(m_dialog->DevicePath()));

    m_dialog.reset();
    Sim().SetOpenError(EACCES);
    Start();
    EXPECT_EQ(Status(), QStringLiteral("Cannot open the throttle: permission denied."));
    // The status line sits where the hidden buttons do, across the pictures.
    const QWidget* status = m_dialog->Control(IDC_STATUS_TEXT);
    EXPECT_EQ(status->geometry().top(), m_dialog->Control(IDC_READ_EEPROM)->geometry().top());
    EXPECT_EQ(status->geometry().left(), m_dialog->Control(IDC_READ_EEPROM)->geometry().left());
    EXPECT_EQ(status->font(), m_dialog->font());
}

// Catches a calibration computed from the start values being written when no
// report with axes came, as from a throttle whose reports are too short.
TEST_F(ThrottleDialogTest, NoReadingsNoWrite) {
    for (uint16_t length : {uint16_t{5}, uint16_t{25}}) {
        SCOPED_TRACE(length);
        m_dialog.reset();
        if (m_model) {
            ASSERT_TRUE(m_bench->Unplug());
        }
        m_prompts.Clear();
        Plug({.reportLength = length});
        Start();
        ASSERT_TRUE(m_dialog->IsConnected());
        ASSERT_TRUE(WaitUntil([&] { return m_dialog->lastSequence >= 3; }));
        for (int i = 0; i < 6; ++i) {
            Space();
        }
        EXPECT_EQ(StepsShown(), 7);
        const QString reason =
            QStringLiteral("No readings came from the throttle, so nothing was written.");
        const std::vector<ui::ShownMessage> expected = {
            {reason, kTitle, ui::MessageIcon::Error, {}}};
        EXPECT_EQ(Messages(), expected);
        EXPECT_EQ(Status(), reason);
        EXPECT_EQ(m_model->EepromWriteCounts()[18], 0u);
        // As after a failed write: the unplug ends without the completion message.
        ASSERT_TRUE(m_bench->Unplug());
        ASSERT_TRUE(WaitUntil([&] { return !m_dialog->isVisible(); }));
        EXPECT_EQ(Messages(), expected);
        m_model.reset();
    }
}

// Catches a calibration written from axes that were never taken through
// their travel without asking, a No that writes all the same or does not
// start the statistics again at step 2, and a Yes that does not write.
TEST_F(ThrottleDialogTest, SmallCapturedRangeAsksBeforeTheWrite) {
    for (bool bYes : {false, true}) {
        SCOPED_TRACE(bYes);
        m_dialog.reset();
        if (m_model) {
            ASSERT_TRUE(m_bench->Unplug());
        }
        m_prompts.Clear();
        m_prompts.QueueAnswer(bYes);
        WriteDefaults(kWorkedDefaults);
        Plug();
        WalkWithoutLeftLeverTravel();
        const std::vector<ui::AskedQuestion> asked = {
            {QStringLiteral("The left lever moved over only 2 % of its range. Did you push both "
                            "levers to MAX and pull them to OFF?\nWrite this calibration anyway?"),
             kTitle}};
        EXPECT_EQ(m_prompts.Questions(), asked);
        if (bYes) {
            EXPECT_EQ(StepsShown(), 7);
            EXPECT_TRUE(WaitForCalibrationWrite());
            continue;
        }
        EXPECT_EQ(StepsShown(), 2);
        EXPECT_EQ(PictureShown(), IDC_STEP2_PICTURE);
        EXPECT_TRUE(m_dialog->IsConnected());
        EXPECT_EQ(m_model->EepromWriteCounts()[18], 0u);
        // The statistics start again: the readings before the question are gone.
        Move({{Axis::LeftLever, 0x9000}});
        EXPECT_EQ(m_dialog->CaptureStats().wLTMin, 0x9000);
        EXPECT_EQ(m_dialog->CaptureStats().wSlewXMin, 0x8000);
        // The walk from step 2 on, this time with the levers' travel.
        for (int step = 2; step <= 6; ++step) {
            MoveForStep(step);
            Space();
        }
        EXPECT_EQ(m_prompts.Questions(), asked);
        EXPECT_EQ(StepsShown(), 7);
        EXPECT_TRUE(WaitForCalibrationWrite());
    }
}

// Catches a walk after the range question's No that starts from what the
// first walk computed: with the slew control untouched the first walk lowers
// the slew shift counts to 0xFF, and the second walk would write those.
TEST_F(ThrottleDialogTest, WalkAfterNoWritesWhatOneWalkWrites) {
    WriteDefaults(kWorkedDefaults);
    const auto walk = [&](int firstStep) {
        for (int step = firstStep; step <= 6; ++step) {
            MoveForStep(step);
            Space();
        }
        EXPECT_EQ(StepsShown(), 7);
        EXPECT_TRUE(WaitForCalibrationWrite());
    };
    Plug();
    Start();
    walk(1);
    const auto oneWalk = m_model->Eeprom();
    const ThrottleCalibrationData oneWalkRecord = m_dialog->CalibrationData();
    m_dialog.reset();
    ASSERT_TRUE(m_bench->Unplug());

    m_prompts.QueueAnswer(false);
    Plug();
    Start();
    for (int step = 1; step <= 6; ++step) {
        if (step >= 4) {  // the slew control left untouched
            MoveForStep(step);
        }
        Space();
    }
    ASSERT_EQ(m_prompts.Questions().size(), 1u);
    ASSERT_EQ(StepsShown(), 2);
    walk(2);
    EXPECT_EQ(m_prompts.Questions().size(), 1u);
    EXPECT_EQ(m_dialog->CalibrationData(), oneWalkRecord);
    EXPECT_EQ(m_model->Eeprom(), oneWalk);
}

// Catches a throttle unplugged while the range question is open being missed:
// after No the wizard at step 2 would read a dead connection for good.
TEST_F(ThrottleDialogTest, UnplugWhileTheRangeQuestionIsOpen) {
    WriteDefaults(kWorkedDefaults);
    Plug();
    m_prompts.OnQuestion([&](const ui::AskedQuestion&) {
        ASSERT_TRUE(m_bench->Unplug());
        EXPECT_TRUE(WaitUntil([&] { return !m_dialog->IsConnected(); }));
    });
    WalkWithoutLeftLeverTravel();
    m_prompts.OnQuestion(nullptr);
    EXPECT_EQ(StepsShown(), 2);
    EXPECT_EQ(Status(), QStringLiteral("Throttle unplugged. Plug it in again."));
    ASSERT_TRUE(m_bench->Replug());
    ASSERT_TRUE(WaitUntil([&] { return m_dialog->IsConnected(); }));
    for (int step = 2; step <= 6; ++step) {
        MoveForStep(step);
        Space();
    }
    EXPECT_EQ(StepsShown(), 7);
    EXPECT_TRUE(WaitForCalibrationWrite());
    EXPECT_EQ(Status(), QStringLiteral("Calibration written. Unplug the throttle."));
}

}  // namespace

namespace {

// Catches the statistics of one throttle carried over into the calibration
// of another plugged in in its place (its ranges and centres would be
// wrong), and the same throttle plugged in again made to start over: told
// apart by the serial number each reports, or by the one in its EEPROM when
// neither reports one.
TEST_F(ThrottleDialogTest, AnotherThrottleStartsAgainAtStep2TheSameGoesOn) {
    struct Unit {
        const char* serial;
        uint32_t serialNum;  // in its EEPROM
        bool answers = true;
    };
    const struct {
        Unit first, second;
        int steps;  // shown after the replug
        const char* status;
    } cases[] = {
        {{"A1", 7}, {"A1", 8}, 4, "Throttle connected. Device node: "},
        {{"A1", 7},
         {"B2", 7},
         2,
         "Another throttle was plugged in (serial number B2, not A1). Calibrate it from "
         "step 2."},
        {{"A1", 7},
         {"", 7},
         2,
         "Another throttle was plugged in (serial number none, not A1). Calibrate it "
         "from step 2."},
        {{"", 0x29}, {"", 0x29}, 4, "Throttle connected. Device node: "},
        {{"", 0x29},
         {"", 0x2A},
         2,
         "Another throttle was plugged in (serial number 0x0000002A, not 0x00000029). "
         "Calibrate it from step 2."},
        {{"", 0x29, false},
         {"", 0x29},
         2,
         "The throttle gave no serial number, so it may be another one. Calibrate it from "
         "step 2."},
    };
    const auto plugged = [](const Unit& unit) {
        auto model = std::make_shared<ThrottleModel>(FirmwareOptions{.serial = unit.serial});
        const std::array<uint8_t, 4> serialNum = {0, 0, 0, static_cast<uint8_t>(unit.serialNum)};
        model->PresetEeprom(3, serialNum);
        if (!unit.answers) {
            model->SetRepliesToDrop(FirmwareModel::kAllReplies);
        }
        return model;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        SCOPED_TRACE(c.first.serial);
        WriteDefaults(kWorkedDefaults);
        m_model = plugged(c.first);
        ASSERT_TRUE(m_bench->Plug(m_model));
        Start();
        for (int step = 1; step <= 3; ++step) {
            MoveForStep(step);
            Space();
        }
        MoveForStep(4);
        ASSERT_EQ(StepsShown(), 4);
        if (*c.first.serial == '\0' && c.first.answers) {
            ASSERT_TRUE(WaitUntil([&] { return HasSerialNum(); }));
        }
        ASSERT_TRUE(m_bench->Unplug());
        ASSERT_TRUE(WaitUntil([&] { return !m_dialog->IsConnected(); }));
        m_model = plugged(c.second);
        ASSERT_TRUE(m_bench->Replug(m_model));
        ASSERT_TRUE(WaitUntil([&] { return m_dialog->IsConnected(); }));
        EXPECT_EQ(StepsShown(), c.steps);
        EXPECT_TRUE(Status().startsWith(QString::fromUtf8(c.status))) << Status().toStdString();
        const ThrottleCaptureStats stats = m_dialog->CaptureStats();
        if (c.steps == 2) {
            EXPECT_EQ(PictureShown(), kPictures[1]);
            EXPECT_GT(stats.wSlewXMin, 0x0300);  // the first unit's sweep is gone
        } else {
            EXPECT_EQ(stats.wSlewXMin, 0x0300);
            EXPECT_EQ(stats.wLTMin, 0x0500);
        }
        m_dialog.reset();
        ASSERT_TRUE(m_bench->Unplug());
    }
}

}  // namespace
