// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs a command as the shell would, with changes to the environment, and
// gives its exit status and what it wrote to standard output and error.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "calfile/TestSupport.h"

extern char** environ;

struct CommandResult {
    int exitCode = -1;   // -1: did not start, or ended by a signal
    std::string output;  // standard output and error, interleaved
};

// Variables to set, or to unset where the value is std::nullopt.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

inline CommandResult RunCommand(std::vector<std::string> argv,
                                const EnvironmentChanges& changes = {}) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        if (equals != std::string::npos) {
            variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    for (const auto& [name, value] : changes) {
        if (value) {
            variables[name] = *value;
        } else {
            variables.erase(name);
        }
    }
    std::vector<std::string> envStrings;
    for (const auto& [name, value] : variables) {
        envStrings.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (std::string& entry : envStrings) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (std::string& argument : argv) {
        args.push_back(argument.data());
    }
    args.push_back(nullptr);

    TempFolder folder;
    const std::string outputPath = folder.File("output");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    CommandResult result;
    pid_t pid = 0;
    int status = 0;
    // The command is looked for on the test's own PATH.
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0 &&
        waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.output = ReadFileBytes(outputPath);
    return result;
}
