// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/dialog/DeviceWizard.h"

#include <string>

#include "devicelink/DeviceLink.h"
#include "devicelink/DeviceProtocol.h"
#include "devicelink/OpenFailure.h"
#include "platform/ui/StatusLine.h"
#include "platform/ui/UiThread.h"
#include "platform/ui/Utf8.h"

// Leads the user through the steps by showing and hiding their labels and pictures. No step number
// is stored: CurrentStep() works it out from the labels, so ShowFirstStep() has to hide the later
// ones before a walk begins, and the readings are refreshed only after the labels have changed.
// TakeStep() moves forward on a key press, while TakeReport() fills captures from the reader
// thread. The table must hold at least one step.
DeviceWizard::DeviceWizard(ui::DialogBase& dialog, DeviceLink& link, const DeviceProfile& profile,
                           int nStatusId, std::vector<WizardStep> steps)
    : m_dialog(dialog),
      m_link(link),
      m_profile(profile),
      m_nStatusId(nStatusId),
      m_steps(std::move(steps)),
      m_pReadings(new ui::ReadingsView(dialog, nStatusId)) {}

void DeviceWizard::ShowCurrentReadings() {
    // Steps count from 1 and the table from 0, hence the subtraction.
    m_pReadings->SetSource(m_steps[static_cast<std::size_t>(CurrentStep()) - 1].readings);
}

void DeviceWizard::ShowFirstStep() {
    const auto later = std::span(m_steps).subspan(1);
    m_dialog.ShowControl(m_steps.front().nLabel);
    for (const WizardStep& step : later) {
        m_dialog.HideControl(step.nLabel);
    }
    m_dialog.ShowControl(m_steps.front().nPicture);
    for (const WizardStep& step : later) {
        m_dialog.HideControl(step.nPicture);
    }
    ShowCurrentReadings();
}

void DeviceWizard::BackToStep(int n) {
    // From any step: the picture of the one left goes too.
    for (const WizardStep& step : m_steps) {
        m_dialog.HideControl(step.nPicture);
    }
    // With n = 2 of four steps, indexes 2 and 3 are hidden, which are the labels of steps 3 and 4.
    // Label 2 is not shown here, so step n must have been reached before. The captures of the
    // steps hidden again resume following the reports.
    for (std::size_t i = static_cast<std::size_t>(n); i < m_steps.size(); ++i) {
        m_dialog.HideControl(m_steps[i].nLabel);
    }
    m_dialog.ShowControl(m_steps[static_cast<std::size_t>(n) - 1].nPicture);
    ShowCurrentReadings();
}

int DeviceWizard::CurrentStep() const {
    // Labels are shown in order and stay shown: the first hidden one is the
    // step after the current one.
    for (std::size_t i = 1; i < m_steps.size(); ++i) {
        // With labels 1 and 2 of four showing, index 1 is visible and index 2 is hidden, so the
        // result is 2.
        if (!m_dialog.IsControlVisible(m_steps[i].nLabel)) {
            return static_cast<int>(i);
        }
    }
    return static_cast<int>(m_steps.size());
}

DeviceWizard::Move DeviceWizard::TakeStep() {
    for (const WizardStep& step : m_steps) {
        m_dialog.HideControl(step.nPicture);
    }
    const auto current = static_cast<std::size_t>(CurrentStep());
    if (current == m_steps.size()) {
        return Move::AtEnd;
    }
    const WizardStep& step = m_steps[current - 1];
    // A step without a check passes at once. When a check fails, the picture hidden above has to
    // be put back.
    if (step.pass && !step.pass()) {
        m_dialog.ShowControl(step.nPicture);
        return Move::Stayed;
    }
    // The picture first: the label is what the reader thread looks at.
    const WizardStep& next = m_steps[current];
    // The last step's picture is not shown: of four steps, leaving step 3 gives current = 3, and 3
    // + 1 < 4 is false. The same press returns Ended.
    if (current + 1 < m_steps.size()) {
        m_dialog.ShowControl(next.nPicture);
    }
    m_dialog.ShowControl(next.nLabel);
    ShowCurrentReadings();
    return current + 1 == m_steps.size() ? Move::Ended : Move::Moved;
}

bool DeviceWizard::TakeReport(std::span<const std::uint8_t> buffer, std::uint32_t bytesRead) const {
    // A report too short for the axes would hand the readings the zero
    // padding of the buffer; an EEPROM reply that reaches the reader late
    // holds memory bytes, not readings.
    if (bytesRead < m_profile.AxesReportLength() || buffer[0] == kReplyReportId) {
        return false;
    }
    for (const WizardStep& step : m_steps) {
        // Once the label shows, the capture keeps its last reading. Every step still hidden is
        // served, not just the next one, so several captures may follow the same axis at once.
        if (step.follows.empty() || m_dialog.IsControlVisible(step.nLabel)) {
            continue;
        }
        for (const WizardFollow& follow : step.follows) {
            *follow.pCapture = m_profile.Reading(buffer, follow.nAxis);
        }
    }
    return true;
}

void DeviceWizard::ShowStatus(const QString& text) {
    ui::SetStatusText(m_dialog, m_nStatusId, text);
}

void DeviceWizard::ShowConnectionStatus(bool bAfterSearch) {
    const std::string noun = m_profile.pszName;
    std::string text;
    if (m_link.IsConnected()) {
        // The name starts the sentence.
        text = noun + " connected. Device node: " + m_link.DevicePath();
        // Only a plain ASCII lower-case letter is raised; other first characters stay as they are.
        if (text[0] >= 'a' && text[0] <= 'z') {
            text[0] = static_cast<char>(text[0] - 'a' + 'A');
        }
    } else if (m_link.IsDeviceReady()) {
        const std::string reason = ShortOpenFailure(m_link.LastOpenError());
        text = "Cannot open the " + noun + (reason.empty() ? "." : ": " + reason + ".");
    } else if (bAfterSearch) {
        text = "No " + noun + " found. Plug it in, then press SPACE.";
    } else {
        text = "Press SPACE to look for the " + noun + ".";
    }
    ShowStatus(ui::ToQString(text));
}

void DeviceWizard::PostDeviceGone(std::function<void()> gone) {
    // The count is taken now, on the calling thread, and compared later on the user-interface
    // thread. If an unplug is posted at count 3 and a new open makes it 4, the post does nothing.
    // A close without a new open leaves the count equal, which is why the connection is checked
    // too.
    const std::uint32_t nConnection = m_nConnection;
    ui::PostToUiThread(&m_dialog, [this, nConnection, gone = std::move(gone)] {
        if (nConnection == m_nConnection && m_link.IsConnected()) {
            gone();
        }
    });
}
