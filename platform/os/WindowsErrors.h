// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the Windows backends tell in the errno values the layers above speak:
// one table, so that a sharing violation reads as "busy" and a vanished
// device as "gone" wherever it is met.

#include <cstdint>

// The errno value for a Windows error code (GetLastError()); EIO for a code
// without a closer match.
int ErrnoOfWindowsError(uint32_t windowsError);
