// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// The timing of the device protocol and of the programs around it, in
// milliseconds unless named otherwise.

// How long an EEPROM read waits for the reader thread to hold off.
inline constexpr uint32_t kPauseAcknowledgeTimeoutMs = 2000;

// An EEPROM read makes at most this many attempts, each a command window and a
// reply window; a single transfer within a window waits at most
// kReadTransferWaitMs, so one slow transfer ends its window.
inline constexpr uint32_t kReadAttempts = 9;
inline constexpr uint32_t kCommandWindowMs = 500;
inline constexpr uint32_t kReplyWindowMs = 500;
inline constexpr uint32_t kReadTransferWaitMs = 1000;

// How late a reply to a read command may come. A reply carries nothing we may
// rely on to tell which command it answers, so a read asks for a new address
// only once every earlier command has had its reply or was sent this long ago.
// The latest replies measured on a misbehaving device came 3000 ms after their
// command; the rest is room for a loaded machine. A reply later still counts
// as lost, and would be taken for the address asked next.
inline constexpr uint32_t kLateReplyMs = 4000;

// The firmware needs this long between two write commands (also before the first).
inline constexpr uint32_t kWriteCommandGapMs = 250;
inline constexpr uint32_t kWriteTransferWaitMs = 500;

// After a failed read the reader thread tries again after this long.
inline constexpr uint32_t kReadRetryMs = 5;

// How long the close waits for the reader thread to report its end.
inline constexpr uint32_t kCloseWaitMs = 1000;

// Period of the timer that watches for the unplug after the calibration.
inline constexpr uint32_t kUnplugTimerMs = 500;

// The joystick program's pause after a search started by SPACE.
inline constexpr uint32_t kSearchPauseMs = 500;
