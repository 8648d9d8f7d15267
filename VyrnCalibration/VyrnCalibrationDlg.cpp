// SPDX-License-Identifier: GPL-3.0-or-later
#include "VyrnCalibration/VyrnCalibrationDlg.h"

#include <algorithm>
#include <array>
#include <optional>

#include "VyrnCalibration/resource.h"
#include "devicelink/Timing.h"
#include "platform/ByteOrder.h"
#include "platform/ui/SvgPicture.h"
#include "platform/ui/Utf8.h"

// Compiled into this library from the pictures of res/; a static library has
// to register its resources itself.
static void InitThrottleResources() {
    Q_INIT_RESOURCE(VyrnCalibration);
}

namespace {

using ui::ControlKind;

constexpr ui::ControlTemplate kControls[] = {
    {IDC_STEP1_TEXT, ControlKind::StaticText,
     "1.    Plug Throttle to PC, Attach “Dual Throttle” levers together.\n        Then press "
     "“SPACE”",
     17, 14, 211, 16},
    {IDC_STEP2_TEXT, ControlKind::StaticText,
     "2.    Move “Slew Control Axis” SLOWLY to reach all directions\n        Then press “SPACE”",
     17, 37, 209, 18},
    {IDC_STEP3_TEXT, ControlKind::StaticText,
     "3.    Release “Slew Control Axis” to reach center\n        Then press “SPACE”", 17, 57, 170,
     17},
    {IDC_STEP4_TEXT, ControlKind::StaticText,
     "4.    Set “Dual Throttle” to “MAX” and “Trim” to “INCR”.\n        Then press “SPACE”", 17, 78,
     212, 16},
    {IDC_STEP5_TEXT, ControlKind::StaticText,
     "5.    Set “Dual Throttle” to “OFF” and “Trim” to “DECR”.\n        Then press “SPACE”", 17, 99,
     212, 16},
    // 7 units wider than the others: in this font the first line would wrap
    // and push "Then press" out of the label.
    {IDC_STEP6_TEXT, ControlKind::StaticText,
     "6.    Set “Dual Throttle” to “IDLE” and “Trim” to “CENTER DETENT”.\n        Then press "
     "“SPACE”",
     17, 121, 220, 16},
    {IDC_STEP7_TEXT, ControlKind::StaticText, "7.    Unplug USB of Throttle.", 17, 145, 212, 16},
    {IDC_STEP1_PICTURE, ControlKind::Picture, ":/VyrnCalibration/bitmap129.svg", 7, 175, 227, 105},
    {IDC_STEP2_PICTURE, ControlKind::Picture, ":/VyrnCalibration/bitmap130.svg", 7, 175, 227, 105},
    {IDC_STEP3_PICTURE, ControlKind::Picture, ":/VyrnCalibration/bitmap131.svg", 7, 175, 227, 105},
    {IDC_STEP4_PICTURE, ControlKind::Picture, ":/VyrnCalibration/bitmap132.svg", 7, 175, 227, 105},
    {IDC_STEP5_PICTURE, ControlKind::Picture, ":/VyrnCalibration/bitmap133.svg", 7, 175, 227, 105},
    {IDC_STEP6_PICTURE, ControlKind::Picture, ":/VyrnCalibration/bitmap134.svg", 7, 175, 227, 105},
    {IDC_SUMMARY_CAPTION, ControlKind::StaticText, "Dozud Vyrn Throttle calibration values", 7, 191,
     133, 9},
    {IDC_SUMMARY_LIST, ControlKind::ListBox, "", 7, 207, 230, 62},
    {IDC_WRITE_CALIBRATION, ControlKind::PushButton, "Write Calibration", 171, 283, 66, 16},
    {IDC_READ_EEPROM, ControlKind::PushButton, "READ EEPROM", 7, 283, 66, 16},
    // Where the two hidden buttons sit, across the width of the pictures.
    {IDC_STATUS_TEXT, ControlKind::StaticText, "", 7, 283, 230, 16},
};

constexpr ui::DialogTemplate kDialog = {"VyrnCalibration", 244, 306,
                                        "Liberation Sans", 8,   kControls};

constexpr ui::SvgIconImage kIconImages[] = {
    {":/VyrnCalibration/icon128.svg", 48},
    {":/VyrnCalibration/icon128.svg", 32},
    {":/VyrnCalibration/icon128_16.svg", 16},
};

// What screen readers read: each step label its own text, each picture in
// words what the user does at its step.
constexpr ui::AccessibleText kAccessibleTexts[] = {
    {IDC_STEP1_TEXT, nullptr, "Step 1 of 7", true},
    {IDC_STEP2_TEXT, nullptr, "Step 2 of 7", true},
    {IDC_STEP3_TEXT, nullptr, "Step 3 of 7", true},
    {IDC_STEP4_TEXT, nullptr, "Step 4 of 7", true},
    {IDC_STEP5_TEXT, nullptr, "Step 5 of 7", true},
    {IDC_STEP6_TEXT, nullptr, "Step 6 of 7", true},
    {IDC_STEP7_TEXT, nullptr, "Step 7 of 7", true},
    {IDC_STEP1_PICTURE, "Step 1 picture",
     "Slide the lever lock so that the two throttle levers move together."},
    {IDC_STEP2_PICTURE, "Step 2 picture",
     "Move the slew control, the thumb control on the left grip, slowly to every side and "
     "corner."},
    {IDC_STEP3_PICTURE, "Step 3 picture",
     "Let go of the slew control, so that it springs back to its centre."},
    {IDC_STEP4_PICTURE, "Step 4 picture",
     "Push both levers all the way to MAX and turn the trim wheel all the way to INCR."},
    {IDC_STEP5_PICTURE, "Step 5 picture",
     "Pull both levers all the way to OFF and turn the trim wheel all the way to DECR."},
    {IDC_STEP6_PICTURE, "Step 6 picture",
     "Set both levers to IDLE and turn the trim wheel to its centre detent."},
    {IDC_SUMMARY_LIST, "Dozud Vyrn Throttle calibration values",
     "The calibration values written into the throttle."},
    {IDC_STATUS_TEXT, nullptr, "Device state"},
};

// An axis as the reader thread keeps it: the captured range once the first
// reading has come (before it the minimum stands above the maximum).
ui::AxisBar LiveBar(const char* pszName, std::optional<uint16_t> reading, uint16_t wMin,
                    uint16_t wMax) {
    ui::AxisBar bar{QString::fromUtf8(pszName), reading};
    if (wMin <= wMax) {
        bar.captured = ui::ReadingSpan{wMin, wMax};
    }
    return bar;
}

// A dead zone of width readings around centre, kept inside the scale.
ui::ReadingSpan AroundCentre(uint16_t wCentre, uint32_t width) {
    const uint32_t half = width / 2;
    return {static_cast<uint16_t>(wCentre > half ? wCentre - half : 0),
            static_cast<uint16_t>(std::min<uint32_t>(wCentre + half, 0xFFFF))};
}

// The dead zones are given in units of 256 readings.
constexpr uint32_t kDeadZoneUnit = 256;

// Keeps the smallest and largest reading seen; an equal reading changes neither.
void Track(std::atomic<uint16_t>& min, std::atomic<uint16_t>& max, uint16_t reading) {
    if (reading < min) {
        min = reading;
    }
    if (reading > max) {
        max = reading;
    }
}

}  // namespace

CVyrnCalibrationDlg::CVyrnCalibrationDlg(HidBackend& backend, ui::UserPrompts& prompts,
                                         QWidget* parent)
    : ui::DialogBase((InitThrottleResources(), kDialog), prompts, parent),
      DeviceLink(backend, kThrottleProfile.vendorProductWord),
      m_hIcon(ui::RenderSvgIcon(kIconImages)),
      m_DeviceSteps(*this, *this, m_Device, IDC_STATUS_TEXT),
      // Every SPACE press moves one step on; the slew centres follow the
      // control until step 4 shows, so they hold where it rested after the
      // user let go of it at step 3.
      m_Wizard(
          *this, *this, kThrottleProfile, IDC_STATUS_TEXT,
          {{IDC_STEP1_TEXT, IDC_STEP1_PICTURE, {}, {}, [this] { return LeverReadings(false); }},
           {IDC_STEP2_TEXT, IDC_STEP2_PICTURE, {}, {}, [this] { return SlewReadings(true); }},
           {IDC_STEP3_TEXT, IDC_STEP3_PICTURE, {}, {}, [this] { return SlewReadings(false); }},
           {IDC_STEP4_TEXT,
            IDC_STEP4_PICTURE,
            {},
            {{&m_wSlewXCentre, static_cast<size_t>(ThrottleAxis::SlewX)},
             {&m_wSlewYCentre, static_cast<size_t>(ThrottleAxis::SlewY)}},
            [this] { return LeverReadings(true); }},
           {IDC_STEP5_TEXT, IDC_STEP5_PICTURE, {}, {}, [this] { return LeverReadings(true); }},
           {IDC_STEP6_TEXT, IDC_STEP6_PICTURE, {}, {}, [this] { return LeverReadings(true); }},
           {IDC_STEP7_TEXT, 0, {}, {}, [this] { return ResultReadings(); }}}) {
    SetAccessibleTexts(kAccessibleTexts);
    // The statistics have their start values before any reader thread runs, so
    // that a calibration after a failed open computes from defined values.
    ResetCaptureStats();
}

CVyrnCalibrationDlg::~CVyrnCalibrationDlg() {
    CloseDevice();
}

ThrottleCaptureStats CVyrnCalibrationDlg::CaptureStats() const {
    return ThrottleCaptureStats{m_wLTMin,    m_wLTMax,    m_wLTCur,   m_wRTMin,   m_wRTMax,
                                m_wRTCur,    m_wTrimMin,  m_wTrimMax, m_wTrimCur, m_wSlewXMin,
                                m_wSlewXMax, m_wSlewYMin, m_wSlewYMax};
}

bool CVyrnCalibrationDlg::OnInitDialog() {
    ui::DialogBase::OnInitDialog();
    setWindowIcon(m_hIcon);
    m_Wizard.ShowFirstStep();
    for (int id : {IDC_READ_EEPROM, IDC_SUMMARY_LIST, IDC_WRITE_CALIBRATION, IDC_SUMMARY_CAPTION}) {
        HideControl(id);
    }
    setWindowTitle(ui::ToQString(kThrottleToolTitle));
    LoadThrottleDefaults();
    DiscoverDevice();
    NoteUnit();
    m_Wizard.ShowConnectionStatus(false);
    return true;
}

void CVyrnCalibrationDlg::LoadThrottleDefaults() {
    uint16_t wSlewXCentre = 0, wSlewYCentre = 0;
    ::LoadThrottleDefaults(
        m_CalibrationData, wSlewXCentre, wSlewYCentre,
        [this](const std::string& text, const std::string& caption, const std::string& detail) {
            ShowMessage(ui::ToQString(text), ui::ToQString(caption), ui::MessageIcon::None,
                        ui::ToQString(detail));
        });
    m_wSlewXCentre = wSlewXCentre;
    m_wSlewYCentre = wSlewYCentre;
    m_StartRecord = m_CalibrationData;
    m_wStartSlewXCentre = wSlewXCentre;
    m_wStartSlewYCentre = wSlewYCentre;
}

bool CVyrnCalibrationDlg::PreTranslateMessage(const ui::KeyMessage& message) {
    const auto search = [this] {
        DiscoverDevice();
        NoteUnit();
        m_Wizard.ShowConnectionStatus(true);
        return IsDeviceReady();
    };
    // While the throttle is away it is still the one being calibrated: keys
    // are consumed as with the throttle there.
    switch (m_Wizard.ClassifyKey(message, IsDeviceReady() || m_bDeviceGone, search)) {
        case ui::WizardKey::Standard:
            return ui::DialogBase::PreTranslateMessage(message);
        case ui::WizardKey::Consumed:
            return true;
        case ui::WizardKey::Step:
            break;
    }
    if (m_bDeviceGone) {
        m_Wizard.ShowStatus(QStringLiteral("Throttle unplugged. Plug it in again to go on."));
        return true;
    }
    if (m_Wizard.TakeStep() == DeviceWizard::Move::Ended) {
        EndWizard();
    }
    return true;
}

void CVyrnCalibrationDlg::EndWizard() {
    if (!m_bAxesSeen) {
        // The computation would take the start values for readings.
        EndWizardUnwritten(
            QStringLiteral("No readings came from the throttle, so nothing was written."));
        return;
    }
    ComputeThrottleCalibration();
    ShowThrottleSummary();
    const std::string question = CapturedRangeQuestion(CaptureStats());
    if (!question.empty() && !AskYesNo(ui::ToQString(question), windowTitle())) {
        BackToStep2(QStringLiteral("Nothing was written. Calibrate again from step 2."));
        return;
    }
    OnWriteCalibration();
    WatchForUnplug();
}

void CVyrnCalibrationDlg::EndWizardUnwritten(const QString& reason) {
    m_bCalibrationWritten = false;
    m_Wizard.ShowStatus(reason);
    ShowMessage(reason, windowTitle(), ui::MessageIcon::Error);
    WatchForUnplug();
}

void CVyrnCalibrationDlg::WatchForUnplug() {
    // From now on an unplug ends the program, also one that came while the
    // range question was open.
    m_bWizardEnded = true;
    m_bDeviceGone = false;
    KillTimer(IDT_REPLUG_WATCH);
    CloseDevice();
    SetTimer(IDT_UNPLUG_WATCH, kUnplugTimerMs);
}

void CVyrnCalibrationDlg::BackToStep2(const QString& status) {
    m_Wizard.BackToStep(2);
    // The walk starts again from what start-up left: the computation has
    // lowered the slew shift counts, and would lower them again. The reader
    // goes on meanwhile: a reading it is taking now may still count, which a
    // new sweep of the axes makes no matter.
    m_CalibrationData = m_StartRecord;
    m_bResultReady = false;
    m_wSlewXCentre = m_wStartSlewXCentre;
    m_wSlewYCentre = m_wStartSlewYCentre;
    ResetCaptureStats();
    // Unplugged while the question was open, the status says so already.
    if (!m_bDeviceGone) {
        m_Wizard.ShowStatus(status);
    }
}

void CVyrnCalibrationDlg::OnDeviceOpened() {
    m_Wizard.OnDeviceOpened();
}

void CVyrnCalibrationDlg::OnDeviceGone() {
    m_Wizard.PostDeviceGone([this] { OnThrottleGone(); });
}

void CVyrnCalibrationDlg::OnThrottleGone() {
    // At the end the unplug watch takes the unplug as the end.
    if (m_bWizardEnded) {
        return;
    }
    CloseDevice();
    m_bDeviceGone = true;
    m_Wizard.ShowStatus(QStringLiteral("Throttle unplugged. Plug it in again."));
    SetTimer(IDT_REPLUG_WATCH, kUnplugTimerMs);
}

void CVyrnCalibrationDlg::LookForThrottleAgain() {
    // The search may show a message box of the open: no tick meanwhile.
    KillTimer(IDT_REPLUG_WATCH);
    m_bKeepStats = true;
    DiscoverDevice();
    if (!IsConnected()) {
        m_bKeepStats = false;  // no reader took it
    }
    if (!IsDeviceReady()) {
        SetTimer(IDT_REPLUG_WATCH, kUnplugTimerMs);
        return;
    }
    m_bDeviceGone = false;
    // The statistics so far belong to the unit that went away: another one
    // starts the walk again.
    const QString why = WhyAnotherUnit();
    if (!why.isEmpty()) {
        BackToStep2(why);
        return;
    }
    m_Wizard.ShowConnectionStatus(true);
}

void CVyrnCalibrationDlg::NoteUnit() {
    m_sUnitSerial = DeviceSerial();
    m_nUnitSerialNum = kNoSerialNum;
    // Asked for without waiting: a throttle that does not answer holds up
    // nothing, and the axes read meanwhile all count.
    if (m_sUnitSerial.empty()) {
        RequestEepromBytes(kThrottleSerialNumAddress);
    }
}

void CVyrnCalibrationDlg::OnRequestedEepromBytes(std::span<const uint8_t> bytes) {
    if (bytes.size() >= kThrottleSerialNumBytes) {
        m_nUnitSerialNum =
            GetUnsigned(bytes.first(kThrottleSerialNumBytes), kThrottleProfile.byteOrder);
    }
}

QString CVyrnCalibrationDlg::WhyAnotherUnit() {
    const QString another = QStringLiteral(
        "Another throttle was plugged in (serial number %1, not %2). Calibrate it from step 2.");
    const std::string serial = DeviceSerial();
    if (!serial.empty() || !m_sUnitSerial.empty()) {
        if (serial == m_sUnitSerial) {
            return {};
        }
        const auto named = [](const std::string& s) {
            return s.empty() ? QStringLiteral("none") : QString::fromStdString(s);
        };
        const QString why = another.arg(named(serial), named(m_sUnitSerial));
        NoteUnit();
        return why;
    }
    // Neither reports one: the serial numbers in their EEPROMs tell them apart.
    // The throttle is back and the user waits for it: this read may wait.
    std::array<uint8_t, kThrottleSerialNumBytes> bytes{};
    const int64_t was = m_nUnitSerialNum;
    const int64_t now =
        ReadEepromForCheck(kThrottleSerialNumAddress, kThrottleSerialNumBytes, bytes)
            ? int64_t{GetUnsigned(bytes, kThrottleProfile.byteOrder)}
            : kNoSerialNum;
    m_nUnitSerialNum = now;
    if (was == kNoSerialNum || now == kNoSerialNum) {
        return QStringLiteral(
            "The throttle gave no serial number, so it may be another one. Calibrate it from "
            "step 2.");
    }
    if (now == was) {
        return {};
    }
    // As the calibration files write it.
    const auto hex = [](int64_t n) {
        return QString::asprintf("0x%.8X", static_cast<unsigned>(n));
    };
    return another.arg(hex(now), hex(was));
}

void CVyrnCalibrationDlg::ComputeThrottleCalibration() {
    // One copy of the statistics: the reader thread goes on updating them.
    CalculateThrottleCalibration(CaptureStats(), m_CalibrationData);
    m_bResultReady = true;
    m_Wizard.Readings().Refresh();
}

void CVyrnCalibrationDlg::ShowThrottleSummary() {
    ClearListBox(IDC_SUMMARY_LIST);
    for (const std::string& line : FormatThrottleSummary(m_CalibrationData)) {
        AddListBoxLine(IDC_SUMMARY_LIST, ui::ToQString(line));
    }
}

void CVyrnCalibrationDlg::OnWriteCalibration() {
    m_bCalibrationWritten = WriteThrottleCalibration().Succeeded();
}

GuardedWriteOutcome CVyrnCalibrationDlg::WriteThrottleCalibration() {
    std::array<uint8_t, kThrottleImageSize> image{};
    EncodeThrottleImage(m_CalibrationData, m_wSlewXCentre, m_wSlewYCentre, image);
    const EepromArea area = kThrottleProfile.writeArea;
    return m_DeviceSteps.WriteCalibration(area.first,
                                          std::span(image).subspan(area.first, area.count));
}

void CVyrnCalibrationDlg::OnTimer(int nIdEvent) {
    if (nIdEvent == IDT_REPLUG_WATCH) {
        LookForThrottleAgain();
        return;
    }
    if (nIdEvent != IDT_UNPLUG_WATCH || ProbeDevicePresent()) {
        return;
    }
    KillTimer(IDT_UNPLUG_WATCH);
    m_bCalibrationDone = true;
    close();
}

void CVyrnCalibrationDlg::OnClose() {
    CloseDevice();
    ui::DialogBase::OnClose();
    if (m_bCalibrationDone && m_bCalibrationWritten) {
        ShowMessage(QStringLiteral("You have completed calibration."),
                    ui::ToQString(kThrottleToolTitle), ui::MessageIcon::Information);
    }
}

void CVyrnCalibrationDlg::OnButtonClicked(int nId) {
    if (nId == IDC_READ_EEPROM) {
        OnReadEeprom();
    } else if (nId == IDC_WRITE_CALIBRATION) {
        OnWriteCalibration();
    }
}

void CVyrnCalibrationDlg::OnReadEeprom() {
    m_DeviceSteps.ReadEepromToFile();
}

void CVyrnCalibrationDlg::ShowDebugMessage(const std::string& text, const std::string& detail) {
    m_DeviceSteps.ShowDebugMessage(text, detail);
}

ui::Readings CVyrnCalibrationDlg::SlewReadings(bool bRange) const {
    // Until step 4 the slew centres follow the control: they are its reading.
    const auto reading = [this](uint16_t wValue) {
        return m_bAxesSeen ? std::optional<uint16_t>(wValue) : std::nullopt;
    };
    ui::Readings readings{{LiveBar("Slew X", reading(m_wSlewXCentre), m_wSlewXMin, m_wSlewXMax),
                           LiveBar("Slew Y", reading(m_wSlewYCentre), m_wSlewYMin, m_wSlewYMax)}};
    if (!bRange) {
        for (ui::AxisBar& bar : readings.bars) {
            bar.captured.reset();
        }
    }
    return readings;
}

ui::Readings CVyrnCalibrationDlg::LeverReadings(bool bTrim) const {
    const auto reading = [this](uint16_t wValue) {
        return m_bAxesSeen ? std::optional<uint16_t>(wValue) : std::nullopt;
    };
    ui::Readings readings{{LiveBar("Left lever", reading(m_wLTCur), m_wLTMin, m_wLTMax),
                           LiveBar("Right lever", reading(m_wRTCur), m_wRTMin, m_wRTMax)}};
    if (bTrim) {
        readings.bars.push_back(LiveBar("Trim", reading(m_wTrimCur), m_wTrimMin, m_wTrimMax));
    }
    return readings;
}

ui::Readings CVyrnCalibrationDlg::ResultReadings() const {
    if (!m_bResultReady) {
        return {};
    }
    const ThrottleCalibrationData& r = m_CalibrationData;
    const ThrottleCaptureStats stats = CaptureStats();
    const auto axis = [](const char* pszName, uint16_t wMin, uint16_t wMax, uint16_t wCentre,
                         ui::ReadingSpan deadZone, const char* pszCentreWord) {
        ui::AxisBar bar = LiveBar(pszName, std::nullopt, wMin, wMax);
        bar.centre = wCentre;
        bar.centreWord = QString::fromUtf8(pszCentreWord);
        bar.deadZone = deadZone;
        return bar;
    };
    // A lever's dead zone lies above its lowest reading; the other axes' around their centres.
    const auto fromMin = [](uint16_t wMin, uint8_t zone) {
        return ui::ReadingSpan{
            wMin, static_cast<uint16_t>(std::min<uint32_t>(wMin + zone * kDeadZoneUnit, 0xFFFF))};
    };
    ui::Readings readings{
        {axis("Slew X", stats.wSlewXMin, stats.wSlewXMax, m_wSlewXCentre,
              AroundCentre(m_wSlewXCentre, r.Standard_DZ_SX * kDeadZoneUnit), "centre"),
         axis("Slew Y", stats.wSlewYMin, stats.wSlewYMax, m_wSlewYCentre,
              AroundCentre(m_wSlewYCentre, r.Standard_DZ_SY * kDeadZoneUnit), "centre"),
         axis("Left lever", stats.wLTMin, stats.wLTMax, stats.wLTCur,
              fromMin(stats.wLTMin, r.Standard_DZ_LT), "idle"),
         axis("Right lever", stats.wRTMin, stats.wRTMax, stats.wRTCur,
              fromMin(stats.wRTMin, r.Standard_DZ_RT), "idle"),
         axis("Trim", stats.wTrimMin, stats.wTrimMax, stats.wTrimCur,
              AroundCentre(stats.wTrimCur, r.Standard_DZ_T * kDeadZoneUnit), "centre")}};
    readings.bResult = true;
    return readings;
}

void CVyrnCalibrationDlg::ResetCaptureStats() {
    m_bAxesSeen = false;
    m_wLTMin = 0xFFFF, m_wLTMax = 0, m_wLTCur = 0x8000;
    m_wRTMin = 0xFFFF, m_wRTMax = 0, m_wRTCur = 0x8000;
    m_wTrimMin = 0xFFFF, m_wTrimMax = 0, m_wTrimCur = 0x8000;
    // The slew range always spans the middle of the readings.
    m_wSlewXMin = 0x8000, m_wSlewXMax = 0x8000;
    m_wSlewYMin = 0x8000, m_wSlewYMax = 0x8000;
}

void CVyrnCalibrationDlg::OnReaderStart() {
    // A throttle plugged in again goes on from the statistics it left.
    if (!m_bKeepStats.exchange(false)) {
        ResetCaptureStats();
    }
}

void CVyrnCalibrationDlg::OnInputReport(std::span<const uint8_t> buffer, uint32_t bytesRead) {
    // The wizard keeps replies and short reports out, and lets the slew
    // centres follow the control until step 4 shows.
    if (!m_Wizard.TakeReport(buffer, bytesRead)) {
        return;
    }
    m_bAxesSeen = true;
    const uint16_t wLeft = kThrottleProfile.Reading(buffer, ThrottleAxis::LeftLever);
    Track(m_wLTMin, m_wLTMax, wLeft);
    m_wLTCur = wLeft;
    const uint16_t wRight = kThrottleProfile.Reading(buffer, ThrottleAxis::RightLever);
    Track(m_wRTMin, m_wRTMax, wRight);
    m_wRTCur = wRight;
    const uint16_t wTrim = kThrottleProfile.Reading(buffer, ThrottleAxis::Trim);
    Track(m_wTrimMin, m_wTrimMax, wTrim);
    m_wTrimCur = wTrim;
    Track(m_wSlewXMin, m_wSlewXMax, kThrottleProfile.Reading(buffer, ThrottleAxis::SlewX));
    Track(m_wSlewYMin, m_wSlewYMax, kThrottleProfile.Reading(buffer, ThrottleAxis::SlewY));
}
