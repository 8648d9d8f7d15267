// The state folder on Windows: %LOCALAPPDATA%\vyrn-calibration, the folder
// Windows gives each user for data of programs that stays on this computer.
// Its access is the user's alone by the rights it inherits.
#include <windows.h>

#include <cstring>

#include "device/StatePaths.h"
#include "platform/os/WideText.h"
#include "platform/os/WindowsErrors.h"

std::string StateFolder() {
    wchar_t base[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", base, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return {};
    }
    return Utf8FromWide(base) + "\\vyrn-calibration";
}

bool MakePrivateFolder(const std::string& path, std::string& reason) {
    if (path.empty()) {
        reason = "LOCALAPPDATA names no folder";
        return false;
    }
    const std::wstring wide = WideFromUtf8(path);
    // Every folder from the first one below the drive or share down to path.
    for (std::size_t separator = wide.find_first_of(L"\\/", wide.find_first_of(L"\\/") + 1);;
         separator = wide.find_first_of(L"\\/", separator + 1)) {
        const std::wstring part = wide.substr(0, separator);
        // A folder above that exists may still refuse its creation as denied.
        const DWORD error = part.empty() || CreateDirectoryW(part.c_str(), nullptr)
                                ? ERROR_SUCCESS
                                : GetLastError();
        if (error != ERROR_SUCCESS && error != ERROR_ALREADY_EXISTS &&
            error != ERROR_ACCESS_DENIED) {
            reason = "cannot create " + Utf8FromWide(part) + ": " +
                     std::strerror(ErrnoOfWindowsError(error));
            return false;
        }
        if (separator == std::wstring::npos) {
            break;
        }
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        reason = path + " is not a folder";
        return false;
    }
    return true;
}
