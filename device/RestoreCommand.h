// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The command a user is told to run to put a backup back: the vyrncal that
// will run it, the device, the backup, and the options that reach the very
// device the backup was made of (a simulated or replayed one too).

#include <string>
#include <vector>

// text quoted for the system's shell: in single quotes, a quote in it too;
// on Windows in double quotes, for the Command Prompt.
std::string QuotedForShell(const std::string& text);

// The vyrncal to name in a command: "vyrncal" when a folder of pathVariable
// (PATH's value) holds one; otherwise the one beside the program in
// programFolder, or in the cli folder of the build it was built in; "vyrncal"
// again when there is none.
std::string VyrncalToName(const std::string& pathVariable, const std::string& programFolder);
// The same for this program, from PATH and where it runs from.
std::string VyrncalToName();

// "vyrncal restore DEVICE 'BACKUP' OPTIONS", the backup and each option's value quoted.
std::string RestoreCommand(const std::string& vyrncal, const std::string& deviceName,
                           const std::string& backupPath,
                           const std::vector<std::string>& reachOptions);
