// SPDX-License-Identifier: GPL-3.0-or-later
// The state folder on Windows: %LOCALAPPDATA%\vyrn-calibration, the folder
// Windows gives each user for data of programs that stays on this computer.
// Its access is the user's alone by the rights it inherits.
#include <windows.h>

#include "device/StatePaths.h"
#include "platform/os/WideText.h"

std::string StateFolder() {
    wchar_t base[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", base, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return {};
    }
    return Utf8FromWide(base) + "\\vyrn-calibration";
}
