// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/StatePaths.h"

#include <cstdlib>

#include "fileio/PrivateFolder.h"

// StateFolder() on Windows is in StatePathsWindows.cpp.
#ifndef _WIN32
namespace {

// Builds the per-user folder paths by adding fixed names to one base folder, and creates such
// folders on request. An empty string means that no base was found; the functions built on
// StateFolder() hand it on unchanged, so that none of them yields a path such as "/backups" at the
// root. MakePrivateFolder() turns it into a failure with a reason.
std::string AbsoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

}  // namespace

std::string StateFolder() {
    // A variable that is unset, empty or relative counts as absent here, so each of these falls
    // through to HOME.
    std::string base = AbsoluteVariable("XDG_STATE_HOME");
    if (base.empty()) {
        const std::string home = AbsoluteVariable("HOME");
        if (home.empty()) {
            return {};
        }
        base = home + "/.local/state";
    }
    return base + "/vyrn-calibration";
}
#endif

std::string BackupFolder() {
    const std::string state = StateFolder();
    return state.empty() ? state : state + "/backups";
}

std::string SimulatedFolder() {
    const std::string state = StateFolder();
    return state.empty() ? state : state + "/simulated";
}

std::string LockFolder() {
    const std::string state = StateFolder();
    return state.empty() ? state : state + "/locks";
}

std::string SimulatedBackupFolder() {
    const std::string backups = BackupFolder();
    return backups.empty() ? backups : backups + "/simulated";
}

bool MakePrivateFolder(const std::string& path, std::string& reason) {
    if (path.empty()) {
#ifdef _WIN32
        reason = "LOCALAPPDATA names no folder";
#else
        reason = "neither XDG_STATE_HOME nor HOME names a folder";
#endif
        return false;
    }
    // What lies in the state folder is checked from the state folder down; a
    // folder elsewhere only for itself.
    const std::string state = StateFolder();
    // The slash added to state keeps a sibling folder such as "vyrn-calibration2" from passing as
    // one inside it.
    const bool bInState = !state.empty() && (path == state || path.rfind(state + "/", 0) == 0);
    return EnsurePrivateFolder(path, bInState ? state : path, reason);
}
