// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the walk down a private folder's path asks of each system; the walk
// itself (PrivateFolder.cpp) is the same on all of them.

#include <cstddef>
#include <string>

namespace private_folder {

// The characters that end one folder of a path.
extern const char* const kSeparators;

// Where the walk starts looking for the end of the first folder it makes:
// past the root (POSIX) or the drive or share (Windows).
std::size_t FirstSearchFrom(const std::string& path);

// Creates folder, private, unless it exists; false with the reason otherwise.
bool CreateFolder(const std::string& folder, std::string& reason);

// Why folder cannot hold the user's state, with what to do; empty when it
// can. bTop: folder is the top of the walk's checks, which may be a link.
std::string RefusalOf(const std::string& folder, bool bTop);

}  // namespace private_folder
