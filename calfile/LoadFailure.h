// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// The line that stands below "Error loading … file.": why the calibration
// file fileName could not be loaded (osError the errno of the load) and what
// the user can do. Empty when osError is 0.
std::string DescribeLoadFailure(int osError, const char* fileName);
