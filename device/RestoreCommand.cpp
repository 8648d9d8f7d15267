// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/RestoreCommand.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

#ifdef _WIN32
constexpr char kVyrncal[] = "vyrncal.exe";
constexpr char kPathSeparator = ';';
#else
constexpr char kVyrncal[] = "vyrncal";
constexpr char kPathSeparator = ':';
#endif

bool IsExecutableFile(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    return !error && fs::is_regular_file(status) &&
           (status.permissions() & (fs::perms::owner_exec | fs::perms::group_exec |
                                    fs::perms::others_exec)) != fs::perms::none;
}

}  // namespace

std::string QuotedForShell(const std::string& text) {
#ifdef _WIN32
    // The console's shell takes no single quotes; no Windows file name holds a double one.
    return '"' + text + '"';
#else
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
#endif
}

std::string VyrncalToName(const std::string& pathVariable, const std::string& programFolder) {
    std::size_t start = 0;
    while (start <= pathVariable.size()) {
        const std::size_t end =
            std::min(pathVariable.find(kPathSeparator, start), pathVariable.size());
        const std::string folder = pathVariable.substr(start, end - start);
        // An empty entry means the working folder, which is no place to rely on.
        if (!folder.empty() && IsExecutableFile(std::filesystem::path(folder) / kVyrncal)) {
            return "vyrncal";
        }
        start = end + 1;
    }
    if (!programFolder.empty()) {
        const std::filesystem::path folder(programFolder);
        // Installed, the programs lie side by side; in a build each has its
        // own folder, vyrncal the one named cli.
        for (const std::filesystem::path& candidate :
             {folder / kVyrncal, folder.parent_path() / "cli" / kVyrncal}) {
            if (IsExecutableFile(candidate)) {
                return QuotedForShell(candidate.lexically_normal().string());
            }
        }
    }
    return "vyrncal";
}

std::string VyrncalToName() {
    const char* path = std::getenv("PATH");
    // Where this program runs from, on Linux; elsewhere only PATH is looked at.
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
