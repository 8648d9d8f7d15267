// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Reports as they pass through the bridge's command lines: two lower-case hex
// digits a byte.
std::string ToHex(std::span<const uint8_t> bytes);

// Takes upper or lower case, with blanks between bytes; 0 for anything else
// or for no bytes at all.
int ParseHex(std::string_view text, std::vector<uint8_t>& bytes);
