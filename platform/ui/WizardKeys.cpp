// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/WizardKeys.h"

namespace ui {

bool SpaceLatch::IsNewPress(const KeyMessage& keyDown) const {
    if (m_bHeld || keyDown.bAutoRepeat) {
        return false;
    }
    // The second half of a repeat pair that reached Qt apart from its first.
    return m_nReleaseTime == 0 || keyDown.nTime != m_nReleaseTime;
}

WizardKey ClassifyWizardKey(const KeyMessage& message, SpaceLatch& latch, bool bDeviceReady,
                            const std::function<bool()>& search) {
    const bool bSpace = message.nKey == Qt::Key_Space;
    if (message.type == KeyMessageType::KeyUp && bSpace) {
        latch.Release(message.nTime);
    }
    if (message.type != KeyMessageType::KeyDown) {
        return WizardKey::Standard;
    }
    // Without a device every SPACE key-down searches, repeats included: the
    // latch is set only by a step.
    if (!bDeviceReady && bSpace && !latch.IsHeld()) {
        bDeviceReady = search();
    }
    if (!bDeviceReady) {
        return WizardKey::Standard;
    }
    if (!bSpace || !latch.IsNewPress(message)) {
        return WizardKey::Consumed;
    }
    latch.Hold();
    return WizardKey::Step;
}

}  // namespace ui
