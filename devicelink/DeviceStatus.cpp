/*
 * Picks the sentence for a status line by asking the link in a fixed order: connected, then ready
 * but not opened, then neither.
 */
#include "devicelink/DeviceStatus.h"

#include "devicelink/DeviceLink.h"
#include "devicelink/OpenFailure.h"

std::string SentenceStart(const std::string& noun) {
    std::string text = noun;
    // Only ASCII a to z changes, whatever the locale; an empty noun passes through.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    }
    return text;
}

std::string ConnectionStatus(const DeviceLink& link, const std::string& noun, bool afterSearch) {
    if (link.IsConnected()) {
        return SentenceStart(noun) + " connected. Device node: " + link.DevicePath();
    }
    if (link.IsDeviceReady()) {
        // Error 0 gives an empty reason, and the sentence then ends right after the noun.
        const std::string reason = ShortOpenFailure(link.LastOpenError());
        return "Cannot open the " + noun + (reason.empty() ? "." : ": " + reason + ".");
    }
    if (afterSearch) {
        return "No " + noun + " found. Plug it in, then press SPACE.";
    }
    return "Press SPACE to look for the " + noun + ".";
}
