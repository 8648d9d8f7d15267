// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The folders a program keeps the user's own state in: created private, and
// refused when someone else could change what lies in them.

#include <string>

// Creates path and the folders above it that are missing, each new one with
// mode 0700. True when path is a folder of the user's that neither the group
// nor others may write, and each folder of it below top (a part of path, or
// path itself) is one too and no symbolic link; otherwise false with the
// reason, which names the folder and how to mend it.
bool EnsurePrivateFolder(const std::string& path, const std::string& top, std::string& reason);
