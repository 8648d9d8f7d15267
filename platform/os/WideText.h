// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// UTF-8 names and texts as the wide (UTF-16) calls of Windows take and give them.

#include <string>

// A malformed sequence becomes U+FFFD either way.
std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);
