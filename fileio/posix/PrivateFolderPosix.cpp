// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "fileio/PrivateFolderSystem.h"

namespace private_folder {

const char* const kSeparators = "/";

// Index 1 skips the root slash: in "/home/ann" the next separator is then at 5, which ends
// "/home".
std::size_t FirstSearchFrom(const std::string&) {
    return 1;
}

bool CreateFolder(const std::string& folder, std::string& reason) {
    // Anything already there counts as success, even a file or a link; RefusalOf tells those
    // apart. The umask can only take bits away from 0700.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        reason = "cannot create " + folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Below the top a symbolic link is never followed: whoever could plant it
// would choose where the state goes.
std::string RefusalOf(const std::string& folder, bool bTop) {
    struct stat info {};
    // stat looks through a link at the top, so the link test below can only be true for lstat's
    // answer.
    if ((bTop ? stat(folder.c_str(), &info) : lstat(folder.c_str(), &info)) != 0) {
        return "cannot use " + folder + ": " + std::strerror(errno);
    }
    if (S_ISLNK(info.st_mode)) {
        return folder + " is a symbolic link: remove it, and a folder of your own is made there";
    }
    if (!S_ISDIR(info.st_mode)) {
        return folder + " is not a folder: move it away, and a folder is made there";
    }
    if (info.st_uid != geteuid()) {
        return folder +
               " belongs to another user: move it away, and a folder of your own is "
               "made there";
    }
    // Reading by others is allowed: 0755 passes, 0775 is refused, and so is 1777 despite its
    // sticky bit.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        return folder + " may be changed by other users (mode " + mode + "): run chmod go-w '" +
               folder + "'";
    }
    return {};
}

}  // namespace private_folder
