// SPDX-License-Identifier: GPL-3.0-or-later
// The time limits and clocks of platform/sync: the same on every system.
#include "platform/sync/Event.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

// Fixes a timeout's end on the steady clock once, so a wait that wakes early and polls again gets
// only the time left.
PollDeadline::PollDeadline(uint32_t timeoutMs)
    : m_bForever(timeoutMs == kWaitForever),
      m_end(std::chrono::steady_clock::now() +
            std::chrono::milliseconds(m_bForever ? 0 : timeoutMs)) {}

int PollDeadline::PollMs() const {
    if (m_bForever) {
        return -1;
    }
    // Rounded up: 0.4 ms left gives 1, not a 0 that ends the wait early.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(m_end - std::chrono::steady_clock::now());
    // An overdue limit gives 0; a negative count would make poll() wait forever.
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INT_MAX));
}

void SleepMs(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint32_t MillisecondClock() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // Keeps the low 32 bits: from 4294967290 to 5 is 11 ms.
    return static_cast<uint32_t>(ms.count());
}
