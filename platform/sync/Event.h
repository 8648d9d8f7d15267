// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <span>

// A time limit that never runs out.
inline constexpr uint32_t kWaitForever = UINT32_MAX;

// An event that one thread sets and another waits for. An auto-reset event is
// taken by the one wait that sees it; a manual-reset event stays signalled
// until it is reset. On Linux every event also owns a file descriptor that is
// readable exactly while the event is signalled, so a thread can wait on a
// device file and on the event in one poll(); on Windows it is the system's
// own event, which a thread waits on beside an overlapped read.
class Event {
public:
    enum class ResetMode { Auto, Manual };

    explicit Event(ResetMode mode, bool initiallySignalled = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

#ifdef _WIN32
    // False when the system refused the event; such an event is never signalled.
    bool IsValid() const {
        return m_handle != nullptr;
    }
#else
    // False when the system refused the event's descriptor; such an event can
    // be set and taken, but a wait on it only ever times out.
    bool IsValid() const {
        return m_fd >= 0;
    }
#endif

    void Set();
    void Reset();

    // Takes the signal if the event is signalled (an auto-reset event then
    // becomes unsignalled); never waits.
    bool TryTake();

    // Waits at most timeoutMs for the event; true when it was signalled.
    bool Wait(uint32_t timeoutMs);

#ifdef _WIN32
    // The event's HANDLE, for WaitForMultipleObjects only.
    void* WaitHandle() const {
        return m_handle;
    }

private:
    void* const m_handle;
};
#else
    // Readable while signalled; for poll() only, never read or written.
    int PollFd() const { return m_fd; }

private:
    void ClearDescriptorLocked();

    const ResetMode m_mode;
    std::mutex m_mutex;
    bool m_bSignalled = false;
    int m_fd = -1;
};
#endif

// Waits until one of the events is signalled and takes it. Returns the index
// of the event taken (the lowest one when several are signalled), or -1 when
// timeoutMs passed first.
int WaitForAny(std::span<Event* const> events, uint32_t timeoutMs);

// A time limit counted from its making, in the form poll() takes it.
class PollDeadline {
public:
    explicit PollDeadline(uint32_t timeoutMs);

    // Milliseconds left: -1 for a limit that never runs out, 0 once it has.
    int PollMs() const;

private:
    const bool m_bForever;
    const std::chrono::steady_clock::time_point m_end;
};

void SleepMs(uint32_t ms);

// A monotonic millisecond clock that wraps at 2^32, like the clock the device
// protocol's windows are measured with: compare readings by unsigned
// difference, never by order.
uint32_t MillisecondClock();
