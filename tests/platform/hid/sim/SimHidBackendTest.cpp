// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/hid/sim/SimHidBackend.h"
#include "platform/hid/sim/WaitUntil.h"
#include "platform/sync/Event.h"

namespace {

using Status = HidIoResult::Status;

// A device whose ordinary reports the test scripts (a counter when nothing is
// scripted) and which echoes every output report as a reply with ID 2.
class ScriptedModel : public SimDeviceModel {
public:
    std::string Name() const override { return "scripted"; }
    std::vector<uint8_t> ReportDescriptor() const override {
        return {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0x85, 0x03, 0x75, 0x08,
                0x95, 0x07, 0x81, 0x02, 0x85, 0x01, 0x91, 0x02, 0xC0};
    }
    HidAttributes Attributes() const override { return {0x1234, productId, 0x0100}; }
    uint32_t ReportRateHz() const override { return rateHz; }
    std::vector<uint8_t> MakeInputReport() override {
        std::lock_guard lock(mutex);
        if (!scripted.empty()) {
            std::vector<uint8_t> report = scripted.front();
            scripted.pop_front();
            return report;
        }
        const uint32_t n = sequence++;
        return {3, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), 0, 0, 0, 0, 0};
    }
    std::vector<SimReply> HandleOutputReport(std::span<const uint8_t> report) override {
        std::vector<uint8_t> reply(report.begin(), report.end());
        reply.at(0) = 2;
        return {{reply, replyDelayMs}};
    }

    void Script(std::vector<uint8_t> report) {
        std::lock_guard lock(mutex);
        scripted.push_back(std::move(report));
    }

    std::atomic<uint32_t> rateHz{0};
    std::atomic<uint32_t> replyDelayMs{0};
    uint16_t productId = 0x5678;

private:
    std::mutex mutex;
    std::deque<std::vector<uint8_t>> scripted;
    uint32_t sequence = 0;
};

uint16_t SequenceOf(std::span<const uint8_t> report) {
    return static_cast<uint16_t>(report[1] | (report[2] << 8));
}

struct SimFixture : ::testing::Test {
    std::unique_ptr<HidDevice> OpenOrFail(SimHidBackend::DeviceId device) {
        int error = 0;
        auto file = backend.Open(backend.Path(device), error);
        EXPECT_NE(file, nullptr) << "errno " << error;
        return file;
    }

    SimHidBackend backend;
    std::shared_ptr<ScriptedModel> model = std::make_shared<ScriptedModel>();
    SimHidBackend::DeviceId id = backend.Attach(model);
};

// Catches a read that breaks the device file contract: the report ID must stay
// in byte 0, a short report must be padded with zeros over what the buffer held
// before, a long one cut at the buffer with its count, and a read that timed
// out must not swallow the report that comes after it.
TEST_F(SimFixture, ReadPadsShortReportsCutsLongOnesAndTimesOutCleanly) {
    auto file = OpenOrFail(id);
    ASSERT_NE(file, nullptr);
    struct Case {
        std::vector<uint8_t> report;
        uint32_t bytes;
        std::vector<uint8_t> buffer;
    };
    const Case cases[] = {
        {{3, 0xAA, 0xBB}, 3, {3, 0xAA, 0xBB, 0, 0, 0, 0, 0}},
        {{3, 1, 2, 3, 4, 5, 6, 7}, 8, {3, 1, 2, 3, 4, 5, 6, 7}},
        {{2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 8, {2, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> buffer(8, 0xEE);
        EXPECT_EQ(file->Read(buffer, 0, nullptr).status, Status::TimedOut);
        model->Script(c.report);
        ASSERT_TRUE(backend.SendInputReport(id));
        const HidIoResult result = file->Read(buffer, 1000, nullptr);
        ASSERT_EQ(result.status, Status::Done);
        EXPECT_EQ(result.bytes, c.bytes);
        EXPECT_EQ(buffer, c.buffer);
    }
    std::vector<uint8_t> buffer(8);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(file->Read(buffer, 30, nullptr).status, Status::TimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

// Catches a backend that shares one queue between open files, or sends a
// reply only to the file that wrote the command: as with hidraw, every open
// file sees every input report.
TEST_F(SimFixture, EveryOpenFileGetsEveryReportAndEveryReply) {
    auto first = OpenOrFail(id);
    auto second = OpenOrFail(id);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(backend.SendInputReport(id));
    const std::vector<uint8_t> command = {1, 4, 18, 0x80, 0, 0, 0, 0};
    const HidIoResult written = first->Write(command, 500);
    ASSERT_EQ(written.status, Status::Done);
    EXPECT_EQ(written.bytes, command.size());
    for (HidDevice* file : {first.get(), second.get()}) {
        std::vector<uint8_t> buffer(8);
        ASSERT_TRUE(file->Read(buffer, 1000, nullptr).Done());
        EXPECT_EQ(buffer[0], 3);
        ASSERT_TRUE(file->Read(buffer, 1000, nullptr).Done());
        EXPECT_EQ(buffer, (std::vector<uint8_t>{2, 4, 18, 0x80, 0, 0, 0, 0}));
    }
    EXPECT_EQ(backend.GetCounters(id).openFiles, 2u);
    second.reset();
    EXPECT_EQ(backend.GetCounters(id).openFiles, 1u);
}

// Catches an unbounded queue, or one that loses older reports instead of the
// newest as hidraw does, and drops that go uncounted.
TEST_F(SimFixture, FullQueueKeepsTheOldestReportsAndCountsTheDropped) {
    auto file = OpenOrFail(id);
    ASSERT_NE(file, nullptr);
    constexpr size_t kExtra = 5;
    for (size_t i = 0; i < kSimQueueCapacity + kExtra; ++i) {
        backend.SendInputReport(id);
    }
    std::vector<uint8_t> buffer(8);
    for (size_t i = 0; i < kSimQueueCapacity; ++i) {
        ASSERT_TRUE(file->Read(buffer, 0, nullptr).Done());
        EXPECT_EQ(SequenceOf(buffer), i);
    }
    EXPECT_EQ(file->Read(buffer, 0, nullptr).status, Status::TimedOut);
    const SimDeviceCounters counters = backend.GetCounters(id);
    EXPECT_EQ(counters.reportsQueued, kSimQueueCapacity);
    EXPECT_EQ(counters.reportsDropped, kExtra);
}

// Catches a stop that does not wake a waiting read (the reader thread's close
// would hang), a stop that stays signalled after the read took it, and a stop
// that loses to waiting reports (a busy device would never let the reader end).
TEST_F(SimFixture, StopEndsAWaitingReadAndWinsOverWaitingReports) {
    auto file = OpenOrFail(id);
    ASSERT_NE(file, nullptr);
    Event stop(Event::ResetMode::Auto);
    std::atomic<int> status{-1};
    std::thread reader([&] {
        std::vector<uint8_t> buffer(8);
        status = static_cast<int>(file->Read(buffer, kWaitForever, &stop).status);
    });
    ASSERT_TRUE(WaitUntil([&] { return backend.GetCounters(id).readsWaiting == 1; }));
    stop.Set();
    ASSERT_TRUE(WaitUntil([&] { return status != -1; }));
    reader.join();
    EXPECT_EQ(status, static_cast<int>(Status::Stopped));
    EXPECT_FALSE(stop.TryTake());

    backend.SendInputReport(id);
    stop.Set();
    std::vector<uint8_t> buffer(8);
    EXPECT_EQ(file->Read(buffer, 1000, &stop).status, Status::Stopped);
    EXPECT_TRUE(file->Read(buffer, 1000, &stop).Done());
}

// Catches a yielding read that takes a report while its reports are claimed,
// one woken for a report it could not take (the claimer, which puts its own
// replies in, would pay for the wake-up), a debt of a wake-up left after the
// claimer has read the queue empty, and one not owed when a report is left.
TEST_F(SimFixture, AYieldingReadTakesNothingWhileClaimed) {
    auto file = OpenOrFail(id);
    ASSERT_NE(file, nullptr);
    std::atomic<bool> claimed{false};
    YieldingRead yielding(claimed);
    Event stop(Event::ResetMode::Auto);
    std::vector<uint8_t> buffer(8);

    // Claimed with a report queued: the read ends at once and leaves it.
    backend.SendInputReport(id);
    claimed = true;
    EXPECT_EQ(file->ReadYielding(buffer, &stop, yielding).status, Status::Stopped);
    EXPECT_TRUE(file->Read(buffer, 0, nullptr).Done());

    std::atomic<int> status{-1};
    std::thread reader([&] {
        std::vector<uint8_t> own(8);
        status = static_cast<int>(file->ReadYielding(own, &stop, yielding).status);
    });
    ASSERT_TRUE(
        WaitUntil([&] { return yielding.idle && backend.GetCounters(id).readsWaiting == 1; }));
    backend.SendInputReport(id);
    EXPECT_TRUE(yielding.wakeOwed);
    EXPECT_TRUE(file->Read(buffer, 0, nullptr).Done()) << "the claimer gets the report";
    EXPECT_FALSE(yielding.wakeOwed) << "nothing is left to wake the read for";
    backend.SendInputReport(id);
    EXPECT_TRUE(yielding.wakeOwed);
    EXPECT_EQ(status, -1) << "woken for a report it could not take";

    // The claimer is done and pays its debt: the read takes what is left.
    claimed = false;
    ASSERT_TRUE(yielding.wakeOwed.exchange(false));
    stop.Set();
    ASSERT_TRUE(WaitUntil([&] { return status != -1; }));
    reader.join();
    EXPECT_EQ(status, static_cast<int>(Status::Stopped));
    EXPECT_TRUE(file->ReadYielding(buffer, &stop, yielding).Done());
    EXPECT_FALSE(yielding.idle);
}

// Catches files that go on working after an unplug, a waiting read that is not
// woken by it, and a replug that revives the old files or keeps the old unit.
TEST_F(SimFixture, UnplugFailsOpenFilesLikeHidrawAndReplugServesNewOnes) {
    auto file = OpenOrFail(id);
    ASSERT_NE(file, nullptr);
    HidIoResult waited;
    std::thread reader([&] {
        std::vector<uint8_t> buffer(8);
        waited = file->Read(buffer, kWaitForever, nullptr);
    });
    ASSERT_TRUE(WaitUntil([&] { return backend.GetCounters(id).readsWaiting == 1; }));
    backend.Unplug(id);
    reader.join();
    EXPECT_EQ(waited.status, Status::Failed);
    EXPECT_EQ(waited.osError, EIO);

    const std::vector<uint8_t> command = {1, 4, 0, 0x80, 0, 0, 0, 0};
    const HidIoResult written = file->Write(command, 500);
    EXPECT_EQ(written.status, Status::Failed);
    EXPECT_EQ(written.osError, ENODEV);
    HidAttributes attributes;
    int error = 0;
    EXPECT_FALSE(file->GetAttributes(attributes, error));
    EXPECT_EQ(backend.Open(backend.Path(id), error), nullptr);
    EXPECT_EQ(error, ENOENT);
    EXPECT_TRUE(backend.EnumerateDevices().empty());
    EXPECT_FALSE(backend.SendInputReport(id));

    auto freshUnit = std::make_shared<ScriptedModel>();
    freshUnit->productId = 0x9999;
    backend.Replug(id, freshUnit);
    ASSERT_EQ(backend.EnumerateDevices().size(), 1u);
    auto again = OpenOrFail(id);
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(again->GetAttributes(attributes, error));
    EXPECT_EQ(attributes.ProductID, 0x9999);
    std::vector<uint8_t> buffer(8);
    EXPECT_EQ(file->Read(buffer, 0, nullptr).status, Status::Failed);
}

// Catches an open-failure knob that is ignored or reports another reason than
// the one set: the programs show the reason to the user.
TEST_F(SimFixture, OpenFailsWithTheErrnoSet) {
    for (int reason : {EACCES, EBUSY}) {
        backend.SetOpenError(id, reason);
        int error = 0;
        EXPECT_EQ(backend.Open(backend.Path(id), error), nullptr);
        EXPECT_EQ(error, reason);
    }
    backend.SetOpenError(id, 0);
    EXPECT_NE(OpenOrFail(id), nullptr);
}

// Catches a late reply delivered at once (the reply-window rules could not be
// tried) or never.
TEST_F(SimFixture, LateReplyArrivesAfterItsDelay) {
    auto file = OpenOrFail(id);
    ASSERT_NE(file, nullptr);
    model->replyDelayMs = 200;
    const std::vector<uint8_t> command = {1, 4, 0, 0x80, 0, 0, 0, 0};
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(file->Write(command, 500).Done());
    std::vector<uint8_t> buffer(8);
    const HidIoResult result = file->Read(buffer, 5000, nullptr);
    ASSERT_TRUE(result.Done());
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(200));
    EXPECT_EQ(buffer[0], 2);
}

// Catches a device thread that ignores the model's rate, skips or repeats
// reports, or keeps sending when the rate drops to 0.
TEST_F(SimFixture, DeviceThreadFollowsTheModelsRate) {
    auto file = OpenOrFail(id);
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> buffer(8);
    EXPECT_EQ(file->Read(buffer, 30, nullptr).status, Status::TimedOut);
    model->rateHz = 1000;
    ASSERT_TRUE(file->Read(buffer, 1000, nullptr).Done());
    const uint16_t first = SequenceOf(buffer);
    for (uint16_t i = 1; i <= 50; ++i) {
        ASSERT_TRUE(file->Read(buffer, 1000, nullptr).Done());
        EXPECT_EQ(SequenceOf(buffer), first + i);
    }
    model->rateHz = 0;
    ASSERT_TRUE(
        WaitUntil([&] { return file->Read(buffer, 50, nullptr).status == Status::TimedOut; }));
}

// Catches a listing that shows unplugged devices, ignores an explicit path or
// the unreadable-path and unreadable-ids knobs, or misses the top-level usage
// that tells a game controller.
TEST(SimHidBackendTest, ListingShowsPathsIdsAndUsage) {
    SimHidBackend backend;
    auto model = std::make_shared<ScriptedModel>();
    const auto plain = backend.Attach(model);
    backend.Attach(model, {.path = "sim:Ω:long"});
    backend.Attach(model, {.path = "", .pathUnreadable = true});
    backend.Attach(model, {.path = "", .pathUnreadable = false, .idsUnreadable = true});
    const auto unplugged = backend.Attach(model);
    backend.Unplug(unplugged);

    const std::vector<HidDeviceInfo> list = backend.EnumerateDevices();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].path, "sim:scripted:0");
    EXPECT_EQ(backend.Path(plain), "sim:scripted:0");
    EXPECT_EQ(list[1].path, "sim:Ω:long");
    EXPECT_EQ(list[2].path, "");
    EXPECT_TRUE(list[2].idsKnown);
    EXPECT_FALSE(list[3].idsKnown);
    for (const HidDeviceInfo& info : list) {
        EXPECT_EQ(info.usagePage, 0x01);
        EXPECT_EQ(info.usage, 0x04);
    }
    EXPECT_EQ(list[0].vendorId, 0x1234);
    EXPECT_EQ(list[0].productId, 0x5678);
    int error = 0;
    EXPECT_NE(backend.Open("sim:scripted:2", error), nullptr) << "an unlisted path still opens";
}

// Catches data races between plugging, the device thread, reads and writes
// (run under ThreadSanitizer): an unplug must be safe at any moment.
TEST(SimHidBackendTest, PlugAndUnplugAtAnyMomentWhileFilesAreBusy) {
    SimHidBackend backend;
    auto model = std::make_shared<ScriptedModel>();
    model->rateHz = 4000;
    const auto id = backend.Attach(model);
    std::atomic<bool> done{false};
    std::thread user([&] {
        std::vector<uint8_t> buffer(8);
        const std::vector<uint8_t> command = {1, 4, 0, 0x80, 0, 0, 0, 0};
        while (!done) {
            int error = 0;
            auto file = backend.Open(backend.Path(id), error);
            if (!file) {
                continue;
            }
            for (int i = 0; i < 20 && file->Read(buffer, 5, nullptr).status != Status::Failed;
                 ++i) {
                file->Write(command, 5);
            }
        }
    });
    for (int i = 0; i < 100; ++i) {
        backend.Unplug(id);
        backend.Replug(id);
        std::this_thread::yield();
    }
    done = true;
    user.join();
    EXPECT_TRUE(backend.IsPlugged(id));
}

}  // namespace
