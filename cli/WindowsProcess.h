// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What vyrncal sets up first on Windows, so that it behaves as on Linux: its
// arguments in UTF-8 (file names with any character), and standard input,
// output and error passing bytes as they are (no CR put before each LF), with
// the console showing UTF-8.

#include <string>
#include <vector>

// The program's arguments without its own name, from the wide command line.
std::vector<std::string> Utf8Arguments();

void UseBinaryStandardStreams();
