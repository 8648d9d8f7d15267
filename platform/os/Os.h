// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The few calls on files, processes and clocks that differ between Linux and
// Windows, so that the layers above stay the same on both. File names are
// UTF-8 everywhere; on Windows they reach the system as UTF-16, so that any
// name the user can type opens.

#include <ctime>
#include <filesystem>
#include <string>

// What ends a folder's name in a path: Windows takes either slash.
#ifdef _WIN32
inline constexpr char kPathSeparators[] = "\\/";
#else
inline constexpr char kPathSeparators[] = "/";
#endif

// open() of path with flags and mode; the descriptor is not inherited by
// programs this one starts and, on Windows, reads and writes bytes as they
// are (binary mode). -1 with errno on failure.
int OpenFile(const std::string& path, int flags, int mode = 0666);

// std::filesystem's path of a UTF-8 name, and the UTF-8 name of a path.
std::filesystem::path PathOf(const std::string& name);
std::string NameOf(const std::filesystem::path& path);

// strftime() of when in local time; %z is the offset as +hhmm on every system.
std::string FormatLocalTime(std::time_t when, const char* format);

// The seconds since the epoch of a broken-down UTC time (timegm()).
std::time_t UtcSeconds(std::tm utc);

// This process's id, for names of temporary files.
long ProcessId();
