// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The key rules both calibration wizards share: each step ends with one press
// of SPACE; holding the key acts once, since the latch set by the press that
// acted is let go only by the key's release; a press while no device is known
// first searches for one; and while a device is known every key-down is
// consumed, so that Enter or Escape cannot end a calibration half way.

#include <functional>

#include "platform/ui/DialogBase.h"

namespace ui {

// The SPACE latch: one press of the key is one step. Keyboards repeat a held
// key in three ways: repeated key-downs flagged as repeats (Windows, and the
// client-made repeats of Wayland), or release/press pairs that Qt flags as
// repeats (X11). On a loaded X11 desktop the two halves of a pair can reach
// Qt apart, and it then flags neither; but the window system stamps both with
// the same time, which no real release and press share. So a key-down that is
// flagged as a repeat, or that bears the very time of the release before it,
// never counts as a press, however late it arrives.
class SpaceLatch {
public:
    // Set when a SPACE key-down has been acted on.
    bool IsHeld() const { return m_bHeld; }
    void Hold() { m_bHeld = true; }
    // A real SPACE key-up; also what a wizard that starts again does.
    void Release(unsigned long nTime = 0) {
        m_bHeld = false;
        m_nReleaseTime = nTime;
    }
    // Whether a SPACE key-down is a new press of the key rather than a repeat.
    bool IsNewPress(const KeyMessage& keyDown) const;

private:
    bool m_bHeld = false;
    unsigned long m_nReleaseTime = 0;  // 0: no time known
};

enum class WizardKey {
    Standard,  // give the key the dialog's standard handling
    Consumed,  // the key does nothing
    Step,      // SPACE: take the wizard's next step (the latch is now set)
};

// latch is the dialog's SPACE latch. search looks for the device and returns
// whether one is known afterwards.
WizardKey ClassifyWizardKey(const KeyMessage& message, SpaceLatch& latch, bool bDeviceReady,
                            const std::function<bool()>& search);

}  // namespace ui
