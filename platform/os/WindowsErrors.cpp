// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/os/WindowsErrors.h"

#include <windows.h>

#include <cerrno>

// Folds groups of Windows error codes into one errno value each, with a single switch and no
// state. The HID code passes it what GetLastError() told after a failed open or transfer.
int ErrnoOfWindowsError(uint32_t windowsError) {
    switch (windowsError) {
        case ERROR_SUCCESS:
            return 0;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
            return EACCES;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_BUSY:
            return EBUSY;
        // An open by the path of a device that is gone ends here, while a file already open on it
        // gets ENODEV below.
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
            return ENOENT;
        // A HID device that was unplugged or reset while open.
        case ERROR_DEVICE_NOT_CONNECTED:
        case ERROR_DEV_NOT_EXIST:
        case ERROR_BAD_UNIT:
        case ERROR_NOT_READY:
            return ENODEV;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
        case ERROR_NO_SYSTEM_RESOURCES:
            return ENOMEM;
        case ERROR_TOO_MANY_OPEN_FILES:
            return EMFILE;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_INVALID_PARAMETER:
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_USER_BUFFER:
            return EINVAL;
        // Transfer() answers its own time limit and stop before asking here, so this is a transfer
        // aborted otherwise.
        case ERROR_OPERATION_ABORTED:
            return ECANCELED;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_FUNCTION:
            return ENOSYS;
        // An unlisted code must not come out as 0, which means success.
        default:
            return EIO;
    }
}
