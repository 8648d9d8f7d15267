#include "device/StatePaths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::string AbsoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

}  // namespace

std::string StateFolder() {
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

std::string BackupFolder() {
    const std::string state = StateFolder();
    return state.empty() ? state : state + "/backups";
}

std::string SimulatedFolder() {
    const std::string state = StateFolder();
    return state.empty() ? state : state + "/simulated";
}

std::string SimulatedBackupFolder() {
    const std::string backups = BackupFolder();
    return backups.empty() ? backups : backups + "/simulated";
}

bool MakePrivateFolder(const std::string& path, std::string& reason) {
    if (path.empty()) {
        reason = "neither XDG_STATE_HOME nor HOME names a folder";
        return false;
    }
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            reason = "cannot create " + part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        reason = path + " is not a folder";
        return false;
    }
    return true;
}
