// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>

#include "cli/CommandLine.h"
#include "cli/DeviceSurvey.h"

// list [--json]: every attached throttle and joystick and whether this user
// can open it now; status 1 when none is attached.
int RunList(const ParsedCommand& command);

// The list of what places and facts show, written to out.
int ListDevices(const SystemPlaces& places, const SystemFacts& facts, bool bJson, std::FILE* out);
