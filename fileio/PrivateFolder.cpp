// SPDX-License-Identifier: GPL-3.0-or-later
#include "fileio/PrivateFolder.h"

#include "fileio/PrivateFolderSystem.h"

bool EnsurePrivateFolder(const std::string& path, const std::string& top, std::string& reason) {
    using namespace private_folder;
    if (path.empty()) {
        reason = "no folder for it";
        return false;
    }
    // Works inwards, parent before child; on the last pass separator is npos, so part is the whole
    // path.
    for (std::size_t separator = path.find_first_of(kSeparators, FirstSearchFrom(path));;
         separator = path.find_first_of(kSeparators, separator + 1)) {
        const std::string part = path.substr(0, separator);
        if (!CreateFolder(part, reason)) {
            return false;
        }
        // Comparing lengths needs top to be a leading part of path: for top /s/v and path /s/v/b,
        // /s is only created, /s/v is checked as top and /s/v/b as below it.
        if (part.size() >= top.size()) {
            if (std::string refusal = RefusalOf(part, part.size() == top.size());
                !refusal.empty()) {
                reason = std::move(refusal);
                return false;
            }
        }
        if (separator == std::string::npos) {
            return true;
        }
    }
}
