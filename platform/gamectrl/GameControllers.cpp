// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gamectrl/GameControllers.h"

#include <string>

namespace {

// Decodes UTF-8 into UTF-16; a malformed sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        char32_t cp = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, cp = lead & 0x07;
        } else {
            // A stray continuation byte or a lead of 0xF8 and up: extra stays 0, so this one byte
            // alone gives one U+FFFD.
            cp = 0xFFFD;
        }
        ++i;
        for (size_t k = 0; k < extra; ++k, ++i) {
            // The byte that breaks a sequence is not consumed: i stays on it and the outer loop
            // decodes it as a new lead. E2 41 gives U+FFFD, then 'A'.
            if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
                cp = 0xFFFD;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        }
        // Must come before the split below: a four-byte form can carry up to 0x1FFFFF, past what a
        // surrogate pair can hold, and a three-byte form can spell a lone surrogate.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            cp = 0xFFFD;
        }
        // U+1F3AE leaves 0xF3AE after the subtraction; its upper bits 0x3C give 0xD83C and its low
        // ten bits 0x3AE give 0xDFAE.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

}  // namespace

void GameControllerEnumerator::EnumAttached(
    const std::function<bool(const GameControllerInstance&)>& visit) {
    for (const HidDeviceInfo& info : m_backend.EnumerateGameControllers()) {
        // The instance is a temporary with its own copy of info, so visit must copy whatever it
        // wants to keep.
        if (!visit(GameControllerInstance{info})) {
            return;
        }
    }
}

bool GetControllerVidPid(const GameControllerInstance& controller, uint32_t& word) {
    if (!controller.info.idsKnown) {
        return false;
    }
    // Vendor 0x1234 and product 0x5678 give 0x56781234. On the false return above, word keeps its
    // old value.
    word = (static_cast<uint32_t>(controller.info.productId) << 16) | controller.info.vendorId;
    return true;
}

bool GetControllerPath(const GameControllerInstance& controller, ControllerPath& path) {
    if (controller.info.path.empty()) {
        return false;
    }
    // Clears what a longer path may have left in the caller's array, as the loop writes no
    // terminator.
    path.fill(0);
    const std::u16string wide = Utf8ToUtf16(controller.info.path);
    for (size_t i = 0; i < wide.size() && i < path.size(); ++i) {
        path[i] = wide[i];
    }
    return true;
}
