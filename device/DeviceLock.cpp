// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/DeviceLock.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "device/StatePaths.h"
#include "platform/os/Os.h"

// Gives each device path its own lock file and takes that lock for one writer, telling a busy
// device apart from a lock that cannot be used. The folder has to exist before the lock file can
// be opened in it, so that step comes first. "/dev/hidraw3" becomes "_dev_hidraw3.lock".
std::string DeviceLockFileName(const std::string& devicePath) {
    std::string name;
    for (const char c : devicePath) {
        // The cast matters: isalnum is undefined for a negative char, which a non-ASCII byte can
        // be.
        const bool bKept = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.';
        name += bKept ? c : '_';
    }
    return name + ".lock";
}

std::unique_ptr<FileLock> LockDevice(const std::string& devicePath, const std::string& deviceName,
                                     const std::string& program, int waitMs, std::string& problem,
                                     bool& bBusy) {
    bBusy = false;
    const std::string folder = LockFolder();
    std::string reason;
    if (!MakePrivateFolder(folder, reason)) {
        problem = reason;
        return nullptr;
    }
    const std::string since = FormatLocalTime(std::time(nullptr), "%H:%M:%S");
    const std::string holder =
        program + " (process " + std::to_string(ProcessId()) + ", since " + since + ")";
    std::string heldBy;
    std::unique_ptr<FileLock> lock = FileLock::Take(folder + "/" + DeviceLockFileName(devicePath),
                                                    holder, waitMs, heldBy, reason);
    if (lock) {
        return lock;
    }
    // Without a lock, a filled reason means the lock file failed; an empty one means the wait ran
    // out on another holder, and only then is bBusy set.
    if (!reason.empty()) {
        problem = reason;
    } else {
        bBusy = true;
        problem = "the " + deviceName + " is being written by " +
                  (heldBy.empty() ? std::string("another program") : heldBy) +
                  "; try again once it has finished";
    }
    return nullptr;
}
