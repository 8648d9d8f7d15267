// SPDX-License-Identifier: GPL-3.0-or-later
#include "Hex.h"

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::string ToHex(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * bytes.size());
    for (const uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

int ParseHex(std::string_view text, std::vector<uint8_t>& bytes) {
    bytes.clear();
    // Holds the first digit of a pair until its partner comes, -1 between pairs. A blank inside a
    // pair therefore reaches HexDigit and fails the parse.
    int high = -1;
    for (const char c : text) {
        if (c == ' ' && high < 0) {
            continue;
        }
        const int digit = HexDigit(c);
        if (digit < 0) {
            return 0;
        }
        if (high < 0) {
            high = digit;
        } else {
            // For "7f" high is 7 and digit 15, giving 0x7F.
            bytes.push_back(static_cast<uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    // A digit left without a partner fails too, yet the pairs before it stay in bytes.
    return high < 0 && !bytes.empty() ? 1 : 0;
}
