// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// vyrncal's manual page and its bash completion, made from the command table
// at build time: a command added to the table is in both without a word more.

#include <span>
#include <string>
#include <string_view>

#include "cli/CommandLine.h"

// The manual page vyrncal(1) in roff: every command's usage, summary and help.
// date (YYYY-MM-DD) and version go into its header.
std::string CommandManualPage(std::span<const CommandSpec> commands, std::string_view version,
                              std::string_view date);

// A bash completion script for vyrncal (bash-completion's _init_completion and
// _filedir): the commands, each command's options, the words an operand may
// be, and file names where an operand or an option's value is a file.
std::string CommandBashCompletion(std::span<const CommandSpec> commands);

// vyrncal_docs MANUAL_PAGE COMPLETION DATE: writes both files; returns the exit
// status.
int WriteCommandDocs(std::span<const CommandSpec> commands, std::span<char* const> arguments);
