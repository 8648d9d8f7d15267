// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The wizard both tools' dialogs run, built from a step table: numbered steps,
// each a label shown in order (label 1 always shown) with the picture shown
// while it is current, left with one SPACE press when the step's check, if it
// has one, passes. The step is read from the labels' visibility, which the
// reader thread reads too: the captures that follow the readings until a
// step's label shows are taken here, on the reader thread, from each report.
//
// It also holds what the two dialogs do alike around the steps: the SPACE
// latch, the status line and its words about the connection, the guard that
// keeps replies and short reports out of the readings, and the post of an
// unplug to the user-interface thread that a later connection does not take
// for its own.

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include <QString>

#include "device/DeviceProfile.h"
#include "platform/ui/DialogBase.h"
#include "platform/ui/ReadingsView.h"
#include "platform/ui/WizardKeys.h"

class DeviceLink;

// A capture that takes the reading of one axis from every report until the
// label of the step it belongs to shows, and then keeps the last one.
struct WizardFollow {
    std::atomic<std::uint16_t>* pCapture;
    std::size_t nAxis;  // in the profile's axes
};

struct WizardStep {
    int nLabel;
    int nPicture;                // 0: none is shown while the step is current
    std::function<bool()> pass;  // the check on SPACE; empty: none
    // The captures that stop following the readings when nLabel shows.
    std::vector<WizardFollow> follows;
    // The axes shown below the status line while the step is current; empty:
    // none. The last step's are the calibration's result.
    ui::ReadingsSource readings = {};
};

class DeviceWizard {
public:
    // The steps in order; the last one's label is the end, shown by the press
    // that passes the step before it.
    DeviceWizard(ui::DialogBase& dialog, DeviceLink& link, const DeviceProfile& profile,
                 int nStatusId, std::vector<WizardStep> steps);

    // Step 1 shown with its picture, every later label and picture hidden.
    void ShowFirstStep();
    // Shows the current step's readings; after a change a dialog makes to
    // what they read.
    void ShowCurrentReadings();
    // Back to step n (2 or later) of a walk: the later labels hidden, step n's
    // picture shown and no other.
    void BackToStep(int n);
    // 1 to the number of steps, from the labels' visibility.
    int CurrentStep() const;
    // The current step's readings below the status line.
    ui::ReadingsView& Readings() { return *m_pReadings; }

    // The SPACE latch of the key rules; see ui::ClassifyWizardKey.
    ui::WizardKey ClassifyKey(const ui::KeyMessage& message, bool bDeviceKnown,
                              const std::function<bool()>& search) {
        return ui::ClassifyWizardKey(message, m_bSpaceHeld, bDeviceKnown, search);
    }
    // A wizard that starts again waits for no release of a key held before.
    void ReleaseSpace() { m_bSpaceHeld.Release(); }

    enum class Move {
        Stayed,  // the check failed: the step's picture shows again
        Moved,   // the next step shows
        Ended,   // the last label shows: the dialog ends its wizard
        AtEnd,   // the last step was current already: nothing changes
    };
    // What a SPACE press that the key rules let through does to the steps.
    Move TakeStep();

    // On the reader thread: false for a report that holds no readings (an
    // EEPROM reply that came late, or one too short for the axes); otherwise
    // the captures of the steps whose labels are still hidden take it.
    bool TakeReport(std::span<const std::uint8_t> buffer, std::uint32_t bytesRead) const;

    void ShowStatus(const QString& text);
    // Found and connected, found but not opened, or not found; bAfterSearch
    // tells a search the user asked for from the silent one at start.
    void ShowConnectionStatus(bool bAfterSearch);

    // The device link's open and unplug hooks: gone runs on the user-interface
    // thread, and only when no other connection has been opened since.
    void OnDeviceOpened() { ++m_nConnection; }
    void PostDeviceGone(std::function<void()> gone);

private:
    ui::DialogBase& m_dialog;
    DeviceLink& m_link;
    const DeviceProfile& m_profile;
    const int m_nStatusId;
    const std::vector<WizardStep> m_steps;
    ui::SpaceLatch m_bSpaceHeld;
    ui::ReadingsView* m_pReadings;  // owned by the dialog

    // Counts the opens, so that word of an unplug from a reader that has since
    // been closed is not taken for the present connection. Read by the reader
    // thread that tells of the unplug.
    std::atomic<std::uint32_t> m_nConnection{0};
};
