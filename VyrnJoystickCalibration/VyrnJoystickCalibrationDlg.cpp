// SPDX-License-Identifier: GPL-3.0-or-later
#include "VyrnJoystickCalibration/VyrnJoystickCalibrationDlg.h"

#include <algorithm>
#include <array>
#include <optional>

#include "VyrnJoystickCalibration/resource.h"
#include "devicelink/Timing.h"
#include "platform/sync/Event.h"
#include "platform/ui/SvgPicture.h"
#include "platform/ui/Utf8.h"

// Compiled into this library from the pictures of res/; a static
// library has to register its resources itself.
static void InitJoystickResources() {
    Q_INIT_RESOURCE(VyrnJoystickCalibration);
}

namespace {

using ui::ControlKind;

constexpr ui::ControlTemplate kControls[] = {
    {IDC_STEP1_TEXT, ControlKind::StaticText,
     "1.    Plug Joystick to PC\n        Then press “SPACE”", 17, 14, 211, 16},
    {IDC_STEP2_TEXT, ControlKind::StaticText,
     "2.    Move “Joystick” SLOWLY to reach up\n        Then press “SPACE”", 17, 37, 209, 18},
    {IDC_STEP3_TEXT, ControlKind::StaticText,
     "3.    Move “Joystick” SLOWLY to reach right\n        Then press “SPACE”", 17, 57, 170, 17},
    {IDC_STEP4_TEXT, ControlKind::StaticText,
     "4.    Move “Joystick” SLOWLY to reach down\n        Then press “SPACE”", 17, 78, 212, 16},
    {IDC_STEP5_TEXT, ControlKind::StaticText,
     "5.    Move “Joystick” SLOWLY to reach left\n        Then press “SPACE”", 17, 99, 212, 16},
    {IDC_STEP6_TEXT, ControlKind::StaticText, "6.    Unplug USB of Joystick.", 17, 121, 213, 16},
    {IDC_STEP1_PICTURE, ControlKind::Picture, ":/VyrnJoystickCalibration/bitmap129.svg", 85, 164,
     117, 135},
    {IDC_STEP2_PICTURE, ControlKind::Picture, ":/VyrnJoystickCalibration/bitmap130.svg", 94, 164,
     117, 135},
    {IDC_STEP3_PICTURE, ControlKind::Picture, ":/VyrnJoystickCalibration/bitmap131.svg", 101, 164,
     117, 135},
    {IDC_STEP4_PICTURE, ControlKind::Picture, ":/VyrnJoystickCalibration/bitmap132.svg", 110, 164,
     117, 135},
    {IDC_STEP5_PICTURE, ControlKind::Picture, ":/VyrnJoystickCalibration/bitmap133.svg", 120, 164,
     117, 135},
    {IDC_READ_EEPROM, ControlKind::PushButton, "READ EEPROM", 7, 283, 66, 16},
    // Where the hidden button sits, across the dialog's width.
    {IDC_STATUS_TEXT, ControlKind::StaticText, "", 7, 283, 230, 16},
};

constexpr ui::DialogTemplate kDialog = {"VyrnJoystickCalibration", 244, 306,
                                        "Liberation Sans",         8,   kControls};

constexpr ui::SvgIconImage kIconImages[] = {
    {":/VyrnJoystickCalibration/icon128.svg", 64},
    {":/VyrnJoystickCalibration/icon128.svg", 48},
    {":/VyrnJoystickCalibration/icon128.svg", 32},
    {":/VyrnJoystickCalibration/icon128_16.svg", 16},
};

// The pictures' places in pixels: every picture's base plate lands on the
// same spot, whatever room its stick and arrow need.
constexpr struct {
    int nId, x, y;
} kPicturePlaces[] = {
    {IDC_STEP1_PICTURE, 95, 230}, {IDC_STEP2_PICTURE, 95, 216}, {IDC_STEP3_PICTURE, 95, 230},
    {IDC_STEP4_PICTURE, 95, 230}, {IDC_STEP5_PICTURE, 74, 230},
};

// The centre window and the thresholds that count as an end reached; low X
// is left, low Y up. All bounds are inclusive.
constexpr uint16_t kCentreLow = 0x7C00, kCentreHigh = 0x8400;
constexpr uint16_t kEndLow = 0x4000, kEndHigh = 0xC000;
// The same as the zones the readings draw.
constexpr ui::ReadingSpan kCentreZone{kCentreLow, kCentreHigh};
constexpr ui::ReadingSpan kLowZone{0, kEndLow};
constexpr ui::ReadingSpan kHighZone{kEndHigh, 0xFFFF};

// What screen readers read: each step label its own text, each picture in
// words what the user does at its step.
constexpr ui::AccessibleText kAccessibleTexts[] = {
    {IDC_STEP1_TEXT, nullptr, "Step 1 of 6", true},
    {IDC_STEP2_TEXT, nullptr, "Step 2 of 6", true},
    {IDC_STEP3_TEXT, nullptr, "Step 3 of 6", true},
    {IDC_STEP4_TEXT, nullptr, "Step 4 of 6", true},
    {IDC_STEP5_TEXT, nullptr, "Step 5 of 6", true},
    {IDC_STEP6_TEXT, nullptr, "Step 6 of 6", true},
    {IDC_STEP1_PICTURE, "Step 1 picture", "Leave the stick untouched in its centre."},
    {IDC_STEP2_PICTURE, "Step 2 picture",
     "Push the stick slowly all the way forward, up, and hold it there."},
    {IDC_STEP3_PICTURE, "Step 3 picture",
     "Move the stick slowly all the way right and hold it there."},
    {IDC_STEP4_PICTURE, "Step 4 picture",
     "Pull the stick slowly all the way back, down, and hold it there."},
    {IDC_STEP5_PICTURE, "Step 5 picture",
     "Move the stick slowly all the way left and hold it there."},
    {IDC_STATUS_TEXT, nullptr, "Device state"},
};

}  // namespace

CVyrnJoystickCalibrationDlg::CVyrnJoystickCalibrationDlg(HidBackend& backend,
                                                         ui::UserPrompts& prompts, QWidget* parent)
    : ui::DialogBase((InitJoystickResources(), kDialog), prompts, parent),
      DeviceLink(backend, kJoystickProfile.vendorProductWord),
      m_hIcon(ui::RenderSvgIcon(kIconImages)),
      m_DeviceSteps(*this, *this, m_Device, IDC_STATUS_TEXT),
      // Each of steps 1 to 5 checks the stick before it lets the user on;
      // each capture follows the stick until the step after its own shows.
      m_Wizard(*this, *this, kJoystickProfile, IDC_STATUS_TEXT,
               {{IDC_STEP1_TEXT,
                 IDC_STEP1_PICTURE,
                 [this] {
                     const uint16_t x = m_wXCur, y = m_wYCur;
                     return x >= kCentreLow && x <= kCentreHigh && y >= kCentreLow &&
                            y <= kCentreHigh;
                 },
                 {},
                 [this] { return StickReadings(kCentreZone, kCentreZone); }},
                {IDC_STEP2_TEXT,
                 IDC_STEP2_PICTURE,
                 [this] { return m_wYCur <= kEndLow; },
                 {{&m_wXCentre, static_cast<size_t>(JoystickAxis::X)},
                  {&m_wYCentre, static_cast<size_t>(JoystickAxis::Y)}},
                 [this] { return StickReadings(std::nullopt, kLowZone); }},
                {IDC_STEP3_TEXT,
                 IDC_STEP3_PICTURE,
                 [this] { return m_wXCur >= kEndHigh; },
                 {{&m_wYMin, static_cast<size_t>(JoystickAxis::Y)}},
                 [this] { return StickReadings(kHighZone, std::nullopt); }},
                {IDC_STEP4_TEXT,
                 IDC_STEP4_PICTURE,
                 [this] { return m_wYCur >= kEndHigh; },
                 {{&m_wXMax, static_cast<size_t>(JoystickAxis::X)}},
                 [this] { return StickReadings(std::nullopt, kHighZone); }},
                {IDC_STEP5_TEXT,
                 IDC_STEP5_PICTURE,
                 [this] { return m_wXCur <= kEndLow; },
                 {{&m_wYMax, static_cast<size_t>(JoystickAxis::Y)}},
                 [this] { return StickReadings(kLowZone, std::nullopt); }},
                {IDC_STEP6_TEXT, 0, {}, {{&m_wXMin, static_cast<size_t>(JoystickAxis::X)}}, [this] {
                     return ResultReadings();
                 }}}) {
    SetAccessibleTexts(kAccessibleTexts);
    // Defined values before any connection: a check after a failed open reads them.
    SetCaptureStartValues();
}

CVyrnJoystickCalibrationDlg::~CVyrnJoystickCalibrationDlg() {
    CloseDevice();
}

JoystickCaptures CVyrnJoystickCalibrationDlg::Captures() const {
    return JoystickCaptures{m_wXCentre, m_wYCentre, m_wXMin, m_wXMax, m_wYMin, m_wYMax};
}

bool CVyrnJoystickCalibrationDlg::OnInitDialog() {
    ui::DialogBase::OnInitDialog();
    setWindowIcon(m_hIcon);
    m_Wizard.ShowFirstStep();
    for (const auto& place : kPicturePlaces) {
        MoveControl(place.nId, place.x, place.y);
    }
    HideControl(IDC_READ_EEPROM);
    setWindowTitle(ui::ToQString(kJoystickToolTitle));
    LoadJoystickDefaults(
        m_CalibrationData,
        [this](const std::string& text, const std::string& caption, const std::string& detail) {
            ShowMessage(ui::ToQString(text), ui::ToQString(caption), ui::MessageIcon::None,
                        ui::ToQString(detail));
        });
    m_StartRecord = m_CalibrationData;
    DiscoverDevice();
    m_Wizard.ShowConnectionStatus(false);
    return true;
}

bool CVyrnJoystickCalibrationDlg::PreTranslateMessage(const ui::KeyMessage& message) {
    const auto search = [this] {
        DiscoverDevice();
        m_Wizard.ShowConnectionStatus(true);
        // Give a freshly started reader thread time to deliver readings
        // before the step check looks at them.
        WaitForFirstReport(kSearchPauseMs);
        return IsDeviceReady();
    };
    switch (m_Wizard.ClassifyKey(message, IsDeviceReady(), search)) {
        case ui::WizardKey::Standard:
            return ui::DialogBase::PreTranslateMessage(message);
        case ui::WizardKey::Consumed:
            return true;
        case ui::WizardKey::Step:
            break;
    }
    // At step 6 SPACE does nothing until the unplug.
    if (m_Wizard.TakeStep() == DeviceWizard::Move::Ended) {
        ComputeJoystickCalibration();
        WriteJoystickCalibration();
        CloseDevice();
        SetTimer(IDT_UNPLUG_WATCH, kUnplugTimerMs);
    }
    return true;
}

void CVyrnJoystickCalibrationDlg::ComputeJoystickCalibration() {
    CalculateJoystickCalibration(Captures(), m_CalibrationData);
    m_bResultReady = true;
    m_Wizard.Readings().Refresh();
}

ui::Readings CVyrnJoystickCalibrationDlg::StickReadings(
    std::optional<ui::ReadingSpan> targetX, std::optional<ui::ReadingSpan> targetY) const {
    ui::StickSquare stick;
    stick.x = m_wXCur;
    stick.y = m_wYCur;
    stick.targetX = targetX;
    stick.targetY = targetY;
    return {{}, stick};
}

ui::Readings CVyrnJoystickCalibrationDlg::ResultReadings() const {
    if (!m_bResultReady) {
        return {};
    }
    // The crosshair marks the centre captured; the frame the ends reached.
    ui::StickSquare stick;
    stick.x = m_wXCentre;
    stick.y = m_wYCentre;
    stick.bShowReading = false;
    stick.capturedX = ui::ReadingSpan{std::min<uint16_t>(m_wXMin, m_wXMax), m_wXMax};
    stick.capturedY = ui::ReadingSpan{std::min<uint16_t>(m_wYMin, m_wYMax), m_wYMax};
    const auto around = [half = m_CalibrationData.Center_Area / 2u](uint16_t wCentre) {
        return ui::ReadingSpan{static_cast<uint16_t>(wCentre > half ? wCentre - half : 0),
                               static_cast<uint16_t>(std::min<uint32_t>(wCentre + half, 0xFFFF))};
    };
    stick.centreAreaX = around(stick.x);
    stick.centreAreaY = around(stick.y);
    return {{}, stick, true};
}

GuardedWriteOutcome CVyrnJoystickCalibrationDlg::WriteJoystickCalibration() {
    std::array<uint8_t, kJoystickImageSize> image{};
    EncodeJoystickImage(m_CalibrationData, image);
    // The user sees what will be written before it is.
    ShowMessage(ui::ToQString(FormatJoystickSummary(Captures(), m_CalibrationData)),
                QStringLiteral("Debug"), ui::MessageIcon::None);
    return m_DeviceSteps.WriteCalibration(kJoystickProfile.writeArea.first, image);
}

void CVyrnJoystickCalibrationDlg::OnTimer(int nIdEvent) {
    if (nIdEvent != IDT_UNPLUG_WATCH || ProbeDevicePresent()) {
        return;
    }
    // The joystick is gone: ready for the next one.
    KillTimer(IDT_UNPLUG_WATCH);
    RestartWizard();
    m_Wizard.ShowConnectionStatus(false);
}

void CVyrnJoystickCalibrationDlg::RestartWizard() {
    m_Wizard.ReleaseSpace();
    // Nothing of the walk before carries over into the next one.
    m_CalibrationData = m_StartRecord;
    m_bResultReady = false;
    m_Wizard.ShowFirstStep();
    CloseDevice();
    // No reader runs now: a search that finds nothing leaves no capture of
    // the joystick that went away.
    SetCaptureStartValues();
    DiscoverDevice();
}

void CVyrnJoystickCalibrationDlg::OnDeviceGone() {
    m_Wizard.PostDeviceGone([this] { OnJoystickGone(); });
}

void CVyrnJoystickCalibrationDlg::OnJoystickGone() {
    // After step 5 the unplug watch takes the unplug as the end.
    if (IsControlVisible(IDC_STEP6_TEXT)) {
        return;
    }
    RestartWizard();
    if (IsDeviceReady()) {
        m_Wizard.ShowConnectionStatus(true);
    } else {
        m_Wizard.ShowStatus(
            QStringLiteral("Joystick unplugged. Plug it in again, then press SPACE."));
    }
}

void CVyrnJoystickCalibrationDlg::OnClose() {
    CloseDevice();
    ui::DialogBase::OnClose();
}

void CVyrnJoystickCalibrationDlg::OnButtonClicked(int nId) {
    if (nId == IDC_READ_EEPROM) {
        OnReadEeprom();
    }
}

void CVyrnJoystickCalibrationDlg::OnReadEeprom() {
    m_DeviceSteps.ReadEepromToFile();
}

void CVyrnJoystickCalibrationDlg::OnEepromRead(std::span<const uint8_t> bytes) {
    // READ EEPROM's completion step; the dump decodes the bytes for its file.
    if (bytes.size() == kJoystickImageSize) {
        ShowMessage(ui::ToQString("READ DATA\n" +
                                  FormatJoystickImageDump(bytes.first<kJoystickImageSize>())),
                    QStringLiteral("Debug"), ui::MessageIcon::None);
    }
}

void CVyrnJoystickCalibrationDlg::ShowDebugMessage(const std::string& text,
                                                   const std::string& detail) {
    m_DeviceSteps.ShowDebugMessage(text, detail);
}

void CVyrnJoystickCalibrationDlg::SetCaptureStartValues() {
    m_wXCur = 0, m_wYCur = 0;
    m_wXCentre = 0, m_wYCentre = 0;
    m_wYMin = 0xFFFF, m_wXMax = 0, m_wYMax = 0, m_wXMin = 0xFFFF;
}

void CVyrnJoystickCalibrationDlg::OnDeviceOpened() {
    m_Wizard.OnDeviceOpened();
    SetCaptureStartValues();
}

void CVyrnJoystickCalibrationDlg::OnInputReport(std::span<const uint8_t> buffer,
                                                uint32_t bytesRead) {
    // The wizard keeps replies and short reports out, and lets each capture
    // follow the stick until the step after its own shows.
    if (!m_Wizard.TakeReport(buffer, bytesRead)) {
        return;
    }
    m_wXCur = kJoystickProfile.Reading(buffer, JoystickAxis::X);
    m_wYCur = kJoystickProfile.Reading(buffer, JoystickAxis::Y);
}
