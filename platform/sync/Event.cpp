// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sync/Event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

Event::Event(ResetMode mode, bool initiallySignalled)
    : m_mode(mode), m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (initiallySignalled) {
        Set();
    }
}

Event::~Event() {
    if (m_fd >= 0) {
        close(m_fd);
    }
}

void Event::Set() {
    std::lock_guard lock(m_mutex);
    if (m_bSignalled) {
        return;
    }
    m_bSignalled = true;
    if (m_fd >= 0) {
        const uint64_t one = 1;
        // The counter only ever goes from 0 to 1 here, so the write cannot block or overflow.
        [[maybe_unused]] ssize_t n = write(m_fd, &one, sizeof one);
    }
}

void Event::Reset() {
    std::lock_guard lock(m_mutex);
    if (m_bSignalled) {
        m_bSignalled = false;
        ClearDescriptorLocked();
    }
}

bool Event::TryTake() {
    std::lock_guard lock(m_mutex);
    if (!m_bSignalled) {
        return false;
    }
    if (m_mode == ResetMode::Auto) {
        m_bSignalled = false;
        ClearDescriptorLocked();
    }
    return true;
}

void Event::ClearDescriptorLocked() {
    if (m_fd >= 0) {
        uint64_t count = 0;
        [[maybe_unused]] ssize_t n = read(m_fd, &count, sizeof count);
    }
}

bool Event::Wait(uint32_t timeoutMs) {
    Event* self = this;
    return WaitForAny(std::span<Event* const>(&self, 1), timeoutMs) == 0;
}

int WaitForAny(std::span<Event* const> events, uint32_t timeoutMs) {
    const PollDeadline deadline(timeoutMs);
    std::vector<pollfd> fds(events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        fds[i] = pollfd{events[i]->PollFd(), POLLIN, 0};
    }
    for (;;) {
        // The descriptor only says that an event may be signalled; the event's
        // own state, under its lock, decides, since another waiter may have
        // taken an auto-reset signal first.
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i]->TryTake()) {
                return static_cast<int>(i);
            }
        }
        const int waitMs = deadline.PollMs();
        if (waitMs == 0) {
            return -1;
        }
        if (poll(fds.data(), fds.size(), waitMs) < 0 && errno != EINTR) {
            // Nothing to wait with: sleep a little rather than spin.
            SleepMs(1);
        }
    }
}
