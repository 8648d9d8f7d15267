// SPDX-License-Identifier: GPL-3.0-or-later
#include "fileio/FileLock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "calfile/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Catches a lock two holders get at once, a waiter that is not told who
// holds it, one that does not get it once the holder lets go, or a lock
// file planted as a link that is followed.
TEST(FileLock, OneHolderAtATimeAndTheWaiterLearnsWho) {
    TempFolder folder;
    const std::string path = folder.File("device.lock");
    std::string heldBy, reason;
    auto first = FileLock::Take(path, "first holder", 0, heldBy, reason);
    ASSERT_TRUE(first) << reason;

    EXPECT_FALSE(FileLock::Take(path, "second", 0, heldBy, reason));
    EXPECT_EQ(heldBy, "first holder");
    EXPECT_TRUE(reason.empty()) << reason;

    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        first.reset();
    });
    heldBy.clear();
    auto second = FileLock::Take(path, "second", 10000, heldBy, reason);
    release.join();
    EXPECT_TRUE(second) << reason;

#ifndef _WIN32  // symbolic links need a privilege on Windows
    const std::string planted = folder.File("planted.lock");
    WriteFileBytes(folder.File("victim"), "mine");
    fs::create_symlink(folder.File("victim"), planted);
    reason.clear();
    EXPECT_FALSE(FileLock::Take(planted, "x", 0, heldBy, reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(ReadFileBytes(folder.File("victim")), "mine");
#endif
}

// Catches two threads inside the locked part at once: each holder bumps a
// counter that only it may hold above zero.
TEST(FileLock, ThreadsTakeTurns) {
    TempFolder folder;
    const std::string path = folder.File("device.lock");
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i) {
                std::string heldBy, reason;
                auto lock = FileLock::Take(path, "thread", 60000, heldBy, reason);
                ASSERT_TRUE(lock) << reason;
                if (++inside > 1) {
                    ++overlaps;
                }
                std::this_thread::yield();
                --inside;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(overlaps, 0);
}

}  // namespace
