// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/RestoreCommand.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

bool IsExecutableFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string QuotedForShell(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string VyrncalToName(const std::string& pathVariable, const std::string& programFolder) {
    std::size_t start = 0;
    while (start <= pathVariable.size()) {
        const std::size_t end = std::min(pathVariable.find(':', start), pathVariable.size());
        const std::string folder = pathVariable.substr(start, end - start);
        // An empty entry means the working folder, which is no place to rely on.
        if (!folder.empty() && IsExecutableFile(std::filesystem::path(folder) / "vyrncal")) {
            return "vyrncal";
        }
        start = end + 1;
    }
    if (!programFolder.empty()) {
        const std::filesystem::path folder(programFolder);
        // Installed, the programs lie side by side; in a build each has its
        // own folder, vyrncal the one named cli.
        for (const std::filesystem::path& candidate :
             {folder / "vyrncal", folder.parent_path() / "cli" / "vyrncal"}) {
            if (IsExecutableFile(candidate)) {
                return QuotedForShell(candidate.lexically_normal().string());
            }
        }
    }
    return "vyrncal";
}

std::string VyrncalToName() {
    const char* path = std::getenv("PATH");
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return VyrncalToName(path != nullptr ? path : "",
                         error ? std::string() : program.parent_path().string());
}

std::string RestoreCommand(const std::string& vyrncal, const std::string& deviceName,
                           const std::string& backupPath,
                           const std::vector<std::string>& reachOptions) {
    std::string command = vyrncal + " restore " + deviceName + " " + QuotedForShell(backupPath);
    for (const std::string& option : reachOptions) {
        command += " " + (option.rfind("--", 0) == 0 ? option : QuotedForShell(option));
    }
    return command;
}
