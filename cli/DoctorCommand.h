// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>

#include "cli/CommandLine.h"
#include "cli/DeviceSurvey.h"

// doctor: every check between a plugged-in device and a tool that can use it,
// each a line with ok or problem and what to do; status 0 when a device is
// attached and every attached one is usable.
int RunDoctor(const ParsedCommand& command);

// The checks on what places and facts show, written to out.
int Diagnose(const SystemPlaces& places, const SystemFacts& facts, std::FILE* out);
