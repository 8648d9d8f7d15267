// SPDX-License-Identifier: GPL-3.0-or-later
// The private folders on Windows: the state folder lies below the user's own
// local application data, whose rights it inherits; what is checked is that
// each part is a folder and, below the top, no link (a junction or symbolic
// link someone planted would choose where the state goes).
#include <windows.h>

#include <cstring>

#include "fileio/PrivateFolder.h"
#include "platform/os/WideText.h"
#include "platform/os/WindowsErrors.h"

namespace {

std::string RefusalOf(const std::string& folder, bool bTop) {
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return "cannot use " + folder + ": " + std::strerror(ErrnoOfWindowsError(GetLastError()));
    }
    if (!bTop && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return folder + " is a link: remove it, and a folder of your own is made there";
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return folder + " is not a folder: move it away, and a folder is made there";
    }
    return {};
}

}  // namespace

bool EnsurePrivateFolder(const std::string& path, const std::string& top, std::string& reason) {
    if (path.empty()) {
        reason = "no folder for it";
        return false;
    }
    // Every folder from the first one below the drive or share down to path.
    const std::size_t first = path.find_first_of("\\/");
    for (std::size_t separator =
             path.find_first_of("\\/", first == std::string::npos ? 0 : first + 1);
         ; separator = path.find_first_of("\\/", separator + 1)) {
        const std::string part = path.substr(0, separator);
        // A folder above that exists may still refuse its creation as denied.
        const DWORD error =
            CreateDirectoryW(WideFromUtf8(part).c_str(), nullptr) ? ERROR_SUCCESS : GetLastError();
        if (error != ERROR_SUCCESS && error != ERROR_ALREADY_EXISTS &&
            error != ERROR_ACCESS_DENIED) {
            reason = "cannot create " + part + ": " + std::strerror(ErrnoOfWindowsError(error));
            return false;
        }
        if (part.size() >= top.size()) {
            if (std::string refusal = RefusalOf(part, part.size() == top.size());
                !refusal.empty()) {
                reason = std::move(refusal);
                return false;
            }
        }
        if (separator == std::string::npos) {
            return true;
        }
    }
}
