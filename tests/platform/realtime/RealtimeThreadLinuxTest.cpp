// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/realtime/RealtimeThread.h"

namespace {

// Catches a priority reported that the thread does not have (a reader told
// it runs in real time while it runs as before, or the reverse), and a
// change that reaches the other threads: whatever this machine grants, the
// outcome must be the calling thread's own.
TEST(RealtimeThreadTest, TheOutcomeIsTheCallingThreadsScheduling) {
    const int policyOfTheTest = sched_getscheduler(0);
    ReaderPriority priority = ReaderPriority::Normal;
    int policy = -1;
    int niceBefore = 0;
    int niceAfter = 0;
    std::thread reader([&] {
        const auto self = static_cast<id_t>(gettid());
        niceBefore = getpriority(PRIO_PROCESS, self);
        priority = RaiseReaderPriority();
        policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
        niceAfter = getpriority(PRIO_PROCESS, self);
    });
    reader.join();
    switch (priority) {
        case ReaderPriority::Realtime:
            EXPECT_EQ(policy, SCHED_RR);
            break;
        case ReaderPriority::AboveNormal:
            EXPECT_EQ(policy, SCHED_OTHER);
            EXPECT_EQ(niceAfter, niceBefore - 1);
            break;
        case ReaderPriority::Normal:
            EXPECT_EQ(policy, SCHED_OTHER);
            EXPECT_EQ(niceAfter, niceBefore);
            break;
    }
    EXPECT_EQ(sched_getscheduler(0), policyOfTheTest);
}

}  // namespace
