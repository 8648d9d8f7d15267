#include "platform/ui/WizardKeys.h"

namespace ui {

WizardKey ClassifyWizardKey(const KeyMessage& message, bool& bSpaceHeld, bool bDeviceReady,
                            const std::function<bool()>& search) {
    const bool bSpace = message.nKey == Qt::Key_Space;
    if (message.type == KeyMessageType::KeyUp && bSpace) {
        bSpaceHeld = false;
    }
    if (message.type != KeyMessageType::KeyDown) {
        return WizardKey::Standard;
    }
    if (!bDeviceReady && bSpace && !bSpaceHeld) {
        bDeviceReady = search();
    }
    if (!bDeviceReady) {
        return WizardKey::Standard;
    }
    if (!bSpace || bSpaceHeld) {
        return WizardKey::Consumed;
    }
    bSpaceHeld = true;
    return WizardKey::Step;
}

}  // namespace ui
