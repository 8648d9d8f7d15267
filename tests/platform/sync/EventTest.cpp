// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#endif

#include <array>
#include <atomic>
#include <thread>

#include "platform/sync/Event.h"

namespace {

#ifdef _WIN32
// The event's handle is what a wait beside a device's read waits on. A zero
// wait takes an auto-reset signal: it is given back.
bool DescriptorReadable(Event& e) {
    if (WaitForSingleObject(e.WaitHandle(), 0) != WAIT_OBJECT_0) {
        return false;
    }
    SetEvent(e.WaitHandle());
    return true;
}
#else
bool DescriptorReadable(const Event& e) {
    pollfd fd{e.PollFd(), POLLIN, 0};
    return poll(&fd, 1, 0) == 1 && (fd.revents & POLLIN);
}
#endif

// Catches a reset mode mixed up: an auto-reset signal must be taken by one
// wait, a manual-reset one must survive waits until Reset, and the poll
// descriptor must follow the state in both cases.
TEST(EventTest, ResetModesAndDescriptorFollowTheState) {
    Event autoEvent(Event::ResetMode::Auto);
    Event manualEvent(Event::ResetMode::Manual);
    for (Event* e : {&autoEvent, &manualEvent}) {
        EXPECT_TRUE(e->IsValid());
        EXPECT_FALSE(e->TryTake());
        EXPECT_FALSE(DescriptorReadable(*e));
        e->Set();
        e->Set();  // a second set while signalled changes nothing
        EXPECT_TRUE(DescriptorReadable(*e));
        EXPECT_TRUE(e->Wait(0));
    }
    EXPECT_FALSE(autoEvent.TryTake());
    EXPECT_FALSE(DescriptorReadable(autoEvent));
    EXPECT_TRUE(manualEvent.TryTake());
    EXPECT_TRUE(DescriptorReadable(manualEvent));
    manualEvent.Reset();
    EXPECT_FALSE(manualEvent.TryTake());
    EXPECT_FALSE(DescriptorReadable(manualEvent));

    Event initially(Event::ResetMode::Auto, true);
    EXPECT_TRUE(initially.TryTake());
}

// Catches a wait that misses a set from another thread or returns before its
// time limit without a signal.
TEST(EventTest, WaitWakesOnSetFromAnotherThreadAndTimesOutOtherwise) {
    Event e(Event::ResetMode::Auto);
    EXPECT_FALSE(e.Wait(20));

    std::atomic<bool> waiting{false};
    std::thread setter([&] {
        while (!waiting) {
            std::this_thread::yield();
        }
        e.Set();
    });
    waiting = true;
    EXPECT_TRUE(e.Wait(kWaitForever));
    setter.join();
}

// Catches a multi-wait that returns the wrong index or takes more than the
// one signal it reports.
TEST(EventTest, WaitForAnyTakesTheLowestSignalledEventOnly) {
    Event a(Event::ResetMode::Auto), b(Event::ResetMode::Auto), c(Event::ResetMode::Auto);
    const std::array<Event*, 3> all{&a, &b, &c};
    EXPECT_EQ(WaitForAny(all, 10), -1);
    c.Set();
    b.Set();
    EXPECT_EQ(WaitForAny(all, kWaitForever), 1);
    EXPECT_EQ(WaitForAny(all, kWaitForever), 2);
    EXPECT_EQ(WaitForAny(all, 0), -1);
}

// Catches two waiters both returning for one auto-reset signal.
TEST(EventTest, OneAutoResetSignalReleasesOneWaiter) {
    Event e(Event::ResetMode::Auto);
    std::atomic<int> woken{0};
    std::thread t1([&] { woken += e.Wait(300) ? 1 : 0; });
    std::thread t2([&] { woken += e.Wait(300) ? 1 : 0; });
    e.Set();
    t1.join();
    t2.join();
    EXPECT_EQ(woken, 1);
}

// Catches a clock that runs backwards or stands still.
TEST(EventTest, MillisecondClockAdvances) {
    const uint32_t start = MillisecondClock();
    SleepMs(5);
    const uint32_t elapsed = MillisecondClock() - start;
    EXPECT_GE(elapsed, 5u);
    EXPECT_LT(elapsed, 60000u);
}

}  // namespace
