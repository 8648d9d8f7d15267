// SPDX-License-Identifier: GPL-3.0-or-later
// The private folders on Windows: the state folder lies below the user's own
// local application data, whose rights it inherits; what is checked is that
// each part is a folder and, below the top, no link (a junction or symbolic
// link someone planted would choose where the state goes).
#include <windows.h>

#include <cstring>

#include "fileio/PrivateFolderSystem.h"
#include "platform/os/WideText.h"
#include "platform/os/WindowsErrors.h"

namespace private_folder {

const char* const kSeparators = "\\/";

// Past the first separator, the one after the drive or the share.
std::size_t FirstSearchFrom(const std::string& path) {
    const std::size_t first = path.find_first_of(kSeparators);
    return first == std::string::npos ? 0 : first + 1;
}

bool CreateFolder(const std::string& folder, std::string& reason) {
    // A folder above that exists may still refuse its creation as denied.
    const DWORD error =
        CreateDirectoryW(WideFromUtf8(folder).c_str(), nullptr) ? ERROR_SUCCESS : GetLastError();
    if (error != ERROR_SUCCESS && error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED) {
        reason = "cannot create " + folder + ": " + std::strerror(ErrnoOfWindowsError(error));
        return false;
    }
    return true;
}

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

}  // namespace private_folder
