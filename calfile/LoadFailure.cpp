// SPDX-License-Identifier: GPL-3.0-or-later
#include "calfile/LoadFailure.h"

#include <cerrno>
#include <cstring>

// The tools read their file from the folder they were started in and go on
// with their built-in values when it cannot be loaded, so every remedy ends
// with a new start.
std::string DescribeLoadFailure(int osError, const char* fileName) {
    const std::string file = fileName;
    switch (osError) {
        case 0:
            return {};
        case ENOENT:
            return file +
                   " is not found in the folder this tool was started in.\n"
                   "Start the tool in the folder that holds the file.";
        case EACCES:
        case EPERM:
            return "Permission denied on " + file +
                   ": this user may not read the file.\n"
                   "Let the user read it, then start this tool again.";
        case EISDIR:
            return file +
                   " is a folder, not a file.\n"
                   "Put the calibration file in its place, then start this tool again.";
        case EFBIG:
        case ENOMEM:
        case EOVERFLOW:
            return file +
                   " is too large for a calibration file.\n"
                   "Put the calibration file that came with the tool in its place, then start "
                   "this tool again.";
        case ETIMEDOUT:
            return file +
                   " is a FIFO or a device that sent nothing.\n"
                   "Put the calibration file in its place, then start this tool again.";
        default:
            return file + " cannot be read: " + std::strerror(osError) + ".";
    }
}
