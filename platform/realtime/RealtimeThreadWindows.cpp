// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include "platform/realtime/RealtimeThread.h"

// Windows grants every program the time-critical priority of its own
// process's class; above normal is left for a system that refuses even that.
ReaderPriority RaiseReaderPriority() {
    if (SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL)) {
        return ReaderPriority::Realtime;
    }
    if (SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL)) {
        return ReaderPriority::AboveNormal;
    }
    return ReaderPriority::Normal;
}

int CurrentProcessor() {
    return static_cast<int>(GetCurrentProcessorNumber());
}
