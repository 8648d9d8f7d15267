#include "VyrnJoystickCalibration/VyrnJoystickCalibrationDlg.h"

#include <array>

#include "VyrnJoystickCalibration/resource.h"
#include "devicelink/DeviceProtocol.h"
#include "devicelink/DeviceStatus.h"
#include "devicelink/Timing.h"
#include "platform/sync/Event.h"
#include "platform/ui/StatusLine.h"
#include "platform/ui/SvgPicture.h"
#include "platform/ui/UiThread.h"
#include "platform/ui/Utf8.h"
#include "platform/ui/WizardKeys.h"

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

// Steps 1 to 5: the step's label and picture, the check that lets the user
// leave it, and the label of the next step, whose visibility also tells that
// this step has been passed.
struct Step {
    int nPicture;
    int nNextLabel;
    bool (*passes)(uint16_t x, uint16_t y);
};
constexpr Step kSteps[] = {
    {IDC_STEP1_PICTURE, IDC_STEP2_TEXT,
     [](uint16_t x, uint16_t y) {
         return x >= kCentreLow && x <= kCentreHigh && y >= kCentreLow && y <= kCentreHigh;
     }},
    {IDC_STEP2_PICTURE, IDC_STEP3_TEXT, [](uint16_t, uint16_t y) { return y <= kEndLow; }},
    {IDC_STEP3_PICTURE, IDC_STEP4_TEXT, [](uint16_t x, uint16_t) { return x >= kEndHigh; }},
    {IDC_STEP4_PICTURE, IDC_STEP5_TEXT, [](uint16_t, uint16_t y) { return y >= kEndHigh; }},
    {IDC_STEP5_PICTURE, IDC_STEP6_TEXT, [](uint16_t x, uint16_t) { return x <= kEndLow; }},
};

constexpr int kLaterLabels[] = {IDC_STEP2_TEXT, IDC_STEP3_TEXT, IDC_STEP4_TEXT, IDC_STEP5_TEXT,
                                IDC_STEP6_TEXT};
constexpr int kPictures[] = {IDC_STEP1_PICTURE, IDC_STEP2_PICTURE, IDC_STEP3_PICTURE,
                             IDC_STEP4_PICTURE, IDC_STEP5_PICTURE};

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

// Where the joystick's input report holds the stick, little-endian.
constexpr size_t kXOffset = 8, kYOffset = 10;
constexpr uint32_t kAxesReportLength = 12;

constexpr char kDeviceNoun[] = "joystick";

uint16_t ReadLittleEndian16(std::span<const uint8_t> report, size_t offset) {
    return static_cast<uint16_t>(report[offset] | (report[offset + 1] << 8));
}

}  // namespace

CVyrnJoystickCalibrationDlg::CVyrnJoystickCalibrationDlg(HidBackend& backend,
                                                         ui::UserPrompts& prompts, QWidget* parent)
    : ui::DialogBase((InitJoystickResources(), kDialog), prompts, parent),
      DeviceLink(backend, kJoystickVendorProductWord),
      m_hIcon(ui::RenderSvgIcon(kIconImages)),
      m_DeviceSteps(*this, *this, m_Device, IDC_STATUS_TEXT) {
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
    ShowFirstStep();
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
    DiscoverDevice();
    ShowStatus(ui::ToQString(ConnectionStatus(*this, kDeviceNoun, false)));
    return true;
}

void CVyrnJoystickCalibrationDlg::ShowStatus(const QString& text) {
    ui::SetStatusText(*this, IDC_STATUS_TEXT, text);
}

void CVyrnJoystickCalibrationDlg::ShowFirstStep() {
    ShowControl(IDC_STEP1_TEXT);
    for (int id : kLaterLabels) {
        HideControl(id);
    }
    ShowControl(IDC_STEP1_PICTURE);
    for (int id : std::span(kPictures).subspan(1)) {
        HideControl(id);
    }
}

bool CVyrnJoystickCalibrationDlg::PreTranslateMessage(const ui::KeyMessage& message) {
    const auto search = [this] {
        DiscoverDevice();
        ShowStatus(ui::ToQString(ConnectionStatus(*this, kDeviceNoun, true)));
        // Give a freshly started reader thread time to deliver readings
        // before the step check looks at them.
        SleepMs(kSearchPauseMs);
        return IsDeviceReady();
    };
    switch (ui::ClassifyWizardKey(message, m_bSpaceHeld, IsDeviceReady(), search)) {
        case ui::WizardKey::Standard:
            return ui::DialogBase::PreTranslateMessage(message);
        case ui::WizardKey::Consumed:
            return true;
        case ui::WizardKey::Step:
            break;
    }
    for (int id : kPictures) {
        HideControl(id);
    }

    for (size_t i = 0; i < std::size(kSteps); ++i) {
        const Step& step = kSteps[i];
        if (IsControlVisible(step.nNextLabel)) {
            continue;  // passed already
        }
        if (!step.passes(m_wXCur, m_wYCur)) {
            ShowControl(step.nPicture);
            return true;
        }
        if (i + 1 < std::size(kSteps)) {
            ShowControl(kSteps[i + 1].nPicture);
            ShowControl(step.nNextLabel);
        } else {
            ShowControl(step.nNextLabel);
            ComputeJoystickCalibration();
            WriteJoystickCalibration();
            CloseDevice();
            SetTimer(IDT_UNPLUG_WATCH, kUnplugTimerMs);
        }
        return true;
    }
    return true;  // step 6: SPACE does nothing until the unplug
}

void CVyrnJoystickCalibrationDlg::ComputeJoystickCalibration() {
    CalculateJoystickCalibration(Captures(), m_CalibrationData);
}

GuardedWriteOutcome CVyrnJoystickCalibrationDlg::WriteJoystickCalibration() {
    std::array<uint8_t, kJoystickImageSize> image{};
    EncodeJoystickImage(m_CalibrationData, image);
    // The user sees what will be written before it is.
    ShowMessage(ui::ToQString(FormatJoystickSummary(Captures(), m_CalibrationData)),
                QStringLiteral("Debug"), ui::MessageIcon::None);
    return m_DeviceSteps.WriteCalibration(kJoystickImageAddress, image);
}

void CVyrnJoystickCalibrationDlg::OnTimer(int nIdEvent) {
    if (nIdEvent != IDT_UNPLUG_WATCH || ProbeDevicePresent()) {
        return;
    }
    // The joystick is gone: ready for the next one. The record keeps the
    // values of this calibration.
    KillTimer(IDT_UNPLUG_WATCH);
    RestartWizard();
    ShowStatus(ui::ToQString(ConnectionStatus(*this, kDeviceNoun, false)));
}

void CVyrnJoystickCalibrationDlg::RestartWizard() {
    m_bSpaceHeld = false;
    ShowFirstStep();
    CloseDevice();
    // No reader runs now: a search that finds nothing leaves no capture of
    // the joystick that went away.
    SetCaptureStartValues();
    DiscoverDevice();
}

void CVyrnJoystickCalibrationDlg::OnDeviceGone() {
    const uint32_t nConnection = m_nConnection;
    ui::PostToUiThread(this, [this, nConnection] { OnJoystickGone(nConnection); });
}

void CVyrnJoystickCalibrationDlg::OnJoystickGone(uint32_t nConnection) {
    // After step 5 the unplug watch takes the unplug as the end.
    if (nConnection != m_nConnection || !IsConnected() || IsControlVisible(IDC_STEP6_TEXT)) {
        return;
    }
    RestartWizard();
    ShowStatus(IsDeviceReady() ? ui::ToQString(ConnectionStatus(*this, kDeviceNoun, true))
                               : QStringLiteral("Joystick unplugged. Plug it in again, then press "
                                                "SPACE."));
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
    ++m_nConnection;
    SetCaptureStartValues();
}

void CVyrnJoystickCalibrationDlg::OnInputReport(std::span<const uint8_t> buffer,
                                                uint32_t bytesRead) {
    // A report too short for the stick would hand the readings the zero
    // padding of the buffer; an EEPROM reply that reaches the reader late
    // holds memory bytes, not readings.
    if (bytesRead < kAxesReportLength || buffer[0] == kReplyReportId) {
        return;
    }
    const uint16_t x = ReadLittleEndian16(buffer, kXOffset);
    const uint16_t y = ReadLittleEndian16(buffer, kYOffset);
    m_wXCur = x;
    m_wYCur = y;
    // Each capture follows the stick until the step after its own shows.
    if (!IsControlVisible(IDC_STEP2_TEXT)) {
        m_wXCentre = x;
        m_wYCentre = y;
    }
    if (!IsControlVisible(IDC_STEP3_TEXT)) {
        m_wYMin = y;
    }
    if (!IsControlVisible(IDC_STEP4_TEXT)) {
        m_wXMax = x;
    }
    if (!IsControlVisible(IDC_STEP5_TEXT)) {
        m_wYMax = y;
    }
    if (!IsControlVisible(IDC_STEP6_TEXT)) {
        m_wXMin = x;
    }
}
