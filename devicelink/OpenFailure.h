// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// The line that stands below a failure to open the device at path, osError
// the errno of the step that failed: what went wrong in plain words and what
// the user can do about it. Empty when osError is 0 (no reason known).
std::string DescribeOpenFailure(int osError, const char* path);

// The reason of a failed open in a few words ("permission denied"), for a
// status line; empty when osError is 0.
std::string ShortOpenFailure(int osError);
