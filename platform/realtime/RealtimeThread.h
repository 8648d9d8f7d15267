// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How the calling thread is scheduled after RaiseReaderPriority.
enum class ReaderPriority { Realtime, AboveNormal, Normal };

// Gives the calling thread the most urgent scheduling the system grants a
// device reader: real time where the desktop allows it (a device sending 8000
// reports a second overflows the kernel's queue within 8 ms of not being
// read), otherwise one step above normal, otherwise normal. The first refusal
// of real time in a process is told in the system log, with its reason.
ReaderPriority RaiseReaderPriority();

// The processor the calling thread runs on at this moment; -1 when the
// system does not tell.
int CurrentProcessor();
