// SPDX-License-Identifier: GPL-3.0-or-later
// Events on Windows are the system's own: an auto-reset event is taken by the
// one wait that sees it, exactly the contract, so nothing is kept beside it.
#include <windows.h>

#include <vector>

#include "platform/sync/Event.h"

Event::Event(ResetMode mode, bool initiallySignalled)
    : m_handle(CreateEventW(nullptr, mode == ResetMode::Manual, initiallySignalled, nullptr)) {}

Event::~Event() {
    if (m_handle != nullptr) {
        CloseHandle(m_handle);
    }
}

void Event::Set() {
    if (m_handle != nullptr) {
        SetEvent(m_handle);
    }
}

void Event::Reset() {
    if (m_handle != nullptr) {
        ResetEvent(m_handle);
    }
}

bool Event::TryTake() {
    return m_handle != nullptr && WaitForSingleObject(m_handle, 0) == WAIT_OBJECT_0;
}

bool Event::Wait(uint32_t timeoutMs) {
    Event* self = this;
    return WaitForAny(std::span<Event* const>(&self, 1), timeoutMs) == 0;
}

int WaitForAny(std::span<Event* const> events, uint32_t timeoutMs) {
    // An event the system refused is never signalled: the wait is on the others.
    std::vector<HANDLE> handles;
    std::vector<int> indexes;
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i]->IsValid()) {
            handles.push_back(events[i]->WaitHandle());
            indexes.push_back(static_cast<int>(i));
        }
    }
    if (handles.empty()) {
        SleepMs(timeoutMs);
        return -1;
    }
    // kWaitForever is INFINITE; WaitForMultipleObjects takes the lowest
    // signalled index and resets only that event when it is an auto-reset one.
    const DWORD result = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(),
                                                FALSE, timeoutMs);
    if (result >= WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + handles.size()) {
        return indexes[result - WAIT_OBJECT_0];
    }
    return -1;
}
