// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/CommandLine.h"

// watch throttle|joystick [--simulate]: the live readings of the device's
// axes; on a terminal redrawn in place until q or Ctrl-C, else one line each
// time they change.
int RunWatch(const ParsedCommand& command);
