// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/CommandLine.h"

// check --strict found an unknown key or something to warn about.
inline constexpr int kExitWarned = 3;

// check throttle|joystick FILE [--strict] [--hex]: every field after loading
// FILE as the defaults file; on standard error the unknown keys, then what the
// load passed over without a word.
int RunCheck(const ParsedCommand& command);
