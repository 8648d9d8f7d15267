#pragma once

// The key rules both calibration wizards share: each step ends with one press
// of SPACE; holding the key acts once, since the latch set by the press that
// acted is let go only by the key's release; a press while no device is known
// first searches for one; and while a device is known every key-down is
// consumed, so that Enter or Escape cannot end a calibration half way.

#include <functional>

#include "platform/ui/DialogBase.h"

namespace ui {

enum class WizardKey {
    Standard,  // give the key the dialog's standard handling
    Consumed,  // the key does nothing
    Step,      // SPACE: take the wizard's next step (the latch is now set)
};

// bSpaceHeld is the dialog's SPACE latch. search looks for the device and
// returns whether one is known afterwards.
WizardKey ClassifyWizardKey(const KeyMessage& message, bool& bSpaceHeld, bool bDeviceReady,
                            const std::function<bool()>& search);

}  // namespace ui
