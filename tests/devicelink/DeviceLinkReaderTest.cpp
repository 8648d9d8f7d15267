// SPDX-License-Identifier: GPL-3.0-or-later
#include <array>

#include "LinkFixture.h"
#include "devicelink/Timing.h"

namespace {

// Catches reports lost or passed twice by the reader (a report dropped
// because it was already waiting, as happens whenever reports queue up): at
// 1 kHz every report sent reaches OnInputReport once, in order.
TEST_F(LinkFixture, EveryReportOfA1kHzDeviceReachesTheHookOnce) {
    Connect();
    throttle->SetAxis(ThrottleModel::Axis::LeftLever, 0x1234);
    throttle->SetReportRate(1000);
    ASSERT_TRUE(
        WaitUntil([&] { return throttle->ReportsSent() >= 2000; }, std::chrono::seconds(30)));
    throttle->SetReportRate(0);
    ASSERT_TRUE(WaitUntil([&] {
        const uint64_t sent = throttle->ReportsSent();
        return link.reportCount == sent && Counters().reportsQueued == sent;
    }));
    EXPECT_EQ(Counters().reportsDropped, 0u);
    EXPECT_EQ(link.sequenceGaps, 0u);
    const std::vector<TestLink::Report> reports = link.Reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[0].bytesRead, 64u);
    EXPECT_EQ(reports[0].buffer[24], 0x12);
    EXPECT_EQ(reports[0].buffer[25], 0x34);
}

// Catches a close that waits out its time limit because the stop does not
// wake the waiting read, or that leaves the reader's file open.
TEST_F(LinkFixture, StopWhileAReadWaitsEndsTheReaderAtOnce) {
    Connect();
    const auto start = std::chrono::steady_clock::now();
    link.CloseDevice();
    EXPECT_LT(ElapsedSince(start), std::chrono::milliseconds(kCloseWaitMs / 2));
    EXPECT_FALSE(link.IsConnected());
    EXPECT_EQ(Counters().openFiles, 0u);
    EXPECT_EQ(Counters().readsWaiting, 0u);
    EXPECT_EQ(link.reportCount, 0u);
}

// Catches a reader that takes a report while a pause request is up (the
// EEPROM read would then race it for the reply), a request that waits for
// the reader although its read has taken nothing, and a reader that does not
// go on when the request is withdrawn: the report that came meanwhile and was
// left to the transfer must still reach it.
TEST_F(LinkFixture, APauseFindsTheWaitingReaderHeldOffAndWithdrawnItReadsWhatCame) {
    Connect();
    ASSERT_TRUE(link.PauseReader());
    EXPECT_TRUE(link.HeldOff());
    backend.SendInputReport(id);
    backend.SendInputReport(id);
    // The transfer's own read gets the first; the reader took neither.
    std::vector<uint8_t> report(link.m_nInBufLen);
    EXPECT_TRUE(link.m_hDevice->Read(report, 1000, nullptr).Done());
    EXPECT_EQ(link.reportCount, 0u);

    link.ResumeReader();
    ASSERT_TRUE(WaitUntil([&] { return link.reportCount == 1; }));
    EXPECT_FALSE(link.ackSeenInHook);
    EXPECT_FALSE(link.m_bReaderPaused);
    backend.SendInputReport(id);
    EXPECT_TRUE(WaitUntil([&] { return link.reportCount == 2; }));
}

// Catches a pause acknowledged while the reader still works on a report, a
// reader that reads while held off, and a held-off reader that waits only
// for the withdrawal: the close would wait for it for ever.
TEST_F(LinkFixture, AReaderBusyWithAReportHoldsOffAfterItAndTheStopEndsIt) {
    Connect();
    link.blockInHook = true;
    backend.SendInputReport(id);
    ASSERT_TRUE(WaitUntil([&] { return link.blockedInHook.load(); }));
    link.m_bPauseReader = true;
    EXPECT_FALSE(link.HeldOff()) << "acknowledged while busy with a report";
    link.blockInHook = false;
    link.hookRelease.Set();
    ASSERT_TRUE(WaitUntil([&] { return link.m_bReaderPaused.load(); }));
    backend.SendInputReport(id);
    EXPECT_EQ(Counters().readsWaiting, 0u);
    EXPECT_EQ(link.reportCount, 1u);

    link.m_hStopEvent->Set();
    const bool ended = link.m_hStoppedEvent->Wait(10'000);
    EXPECT_TRUE(ended) << "the stop did not end the held-off reader";
    if (ended) {
        // Given back for the close, which waits for the same signal.
        link.m_hStoppedEvent->Set();
    } else {
        // Lets a reader deaf to the stop go on to its read, which hears it.
        link.ResumeReader();
    }
    link.CloseDevice();
    EXPECT_FALSE(link.IsConnected());
    EXPECT_EQ(Counters().openFiles, 0u);
}

// Catches an acknowledgement given while the reader can still take a report
// (one left over from an earlier hold-off, or a read taken for idle while it
// takes a report): a transfer would then race the reader for the replies.
// Each round a report comes just before the request, so that the reader,
// woken for it, either has it before the request is answered or, mostly,
// runs into the request with the report still queued; it must then leave the
// report to the transfer. (That the read refuses it is checked on each
// backend; here whether the request wins the race is up to the scheduler.)
// Transfers follow each other as closely as the dialogs' can.
TEST_F(LinkFixture, AReportThatCameJustBeforeTheRequestGoesToTheTransfer) {
    Connect();
    std::vector<uint8_t> report(link.m_nInBufLen);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const uint64_t before = link.reportCount;
        backend.SendInputReport(id);
        ASSERT_TRUE(link.PauseReader());
        const uint64_t seen = link.reportCount;
        if (seen == before) {
            // The reader, woken for the report, holds off at the request.
            ASSERT_TRUE(
                WaitUntil([&] { return link.m_bReaderPaused || link.reportCount != seen; }));
            EXPECT_EQ(link.reportCount, seen) << "the reader took a report while held off";
            EXPECT_TRUE(link.m_hDevice->Read(report, 1000, nullptr).Done());
        }
        link.ResumeReader();
    }
}

// Catches a reader that processes stale or empty buffers after an unplug, gives
// up (a replugged device would never be read), spins on the failing reads
// instead of retrying every few milliseconds, or tells of the unplug never,
// early or once per failed read.
TEST_F(LinkFixture, AfterAnUnplugNothingIsProcessedAndTheReaderRetriesUntilClosed) {
    Connect({.reportLength = 64, .reportRateHz = 1000});
    ASSERT_TRUE(WaitUntil([&] { return link.reportCount >= 20; }));
    EXPECT_EQ(link.goneCount, 0);
    backend.Unplug(id);
    ASSERT_TRUE(WaitUntil([&] { return link.goneCount == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return Counters().readsFailed >= 1; }));
    const uint64_t processed = link.reportCount;
    const uint64_t failedBefore = Counters().readsFailed;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitUntil([&] { return Counters().readsFailed >= failedBefore + 10; }));
    const auto elapsed = ElapsedSince(start);
    const uint64_t retries = Counters().readsFailed - failedBefore;
    EXPECT_LE(retries, static_cast<uint64_t>(elapsed.count()) / kReadRetryMs + 2);
    EXPECT_EQ(link.reportCount, processed);
    EXPECT_EQ(link.goneCount, 1);
    EXPECT_TRUE(link.IsConnected());
    link.CloseDevice();
    EXPECT_FALSE(link.IsConnected());

    // A new connection tells of its own unplug.
    backend.Replug(id);
    link.DiscoverDevice();
    ASSERT_TRUE(link.IsConnected());
    backend.Unplug(id);
    EXPECT_TRUE(WaitUntil([&] { return link.goneCount == 2; }));
}

// Catches a pause that waits for the device's next report before the reader
// holds off: at a slow report rate every EEPROM read would then take up to a
// report period more than its exchanges. Each read starts just after a
// report, so the next one is almost a period away.
TEST_F(LinkFixture, APauseEndsTheWaitingReadWithoutWaitingForTheNextReport) {
    constexpr uint32_t kRateHz = 2;
    constexpr auto kPeriod = std::chrono::milliseconds(1000 / kRateHz);
    Connect({.reportLength = 64, .reportRateHz = kRateHz});
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const uint64_t seen = link.reportCount;
        ASSERT_TRUE(WaitUntil([&] { return link.reportCount > seen; }));
        ASSERT_TRUE(WaitUntil([&] { return Counters().readsWaiting == 1; }));
        std::array<uint8_t, 63> bytes{};
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(link.ReadEeprom(0, 63, bytes));
        EXPECT_LT(ElapsedSince(start), kPeriod / 2);
        EXPECT_FALSE(link.m_bPauseReader);
    }
    // The reader has gone back to its reports.
    const uint64_t seen = link.reportCount;
    EXPECT_TRUE(WaitUntil([&] { return link.reportCount > seen; }));
}

// Catches a wait for the first report that sleeps its whole limit (the
// joystick's SPACE at step 1 froze the window for it), one that ends before
// a report has been processed, and one that waits without a connection.
TEST_F(LinkFixture, TheWaitForTheFirstReportEndsWithIt) {
    constexpr uint32_t kRateHz = 5;
    constexpr auto kPeriod = std::chrono::milliseconds(1000 / kRateHz);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(link.WaitForFirstReport(10'000)) << "no connection";
    EXPECT_LT(ElapsedSince(start), kPeriod);

    Connect({.reportLength = 64, .reportRateHz = kRateHz});
    const auto opened = std::chrono::steady_clock::now();
    EXPECT_TRUE(link.WaitForFirstReport(10'000));
    EXPECT_LT(ElapsedSince(opened), 2 * kPeriod);
    EXPECT_GE(link.reportCount, 1u);

    // A new connection waits for its own first report.
    throttle->SetReportRate(0);
    link.OpenDevice();
    ASSERT_TRUE(link.IsConnected());
    EXPECT_FALSE(link.WaitForFirstReport(50));
    backend.SendInputReport(id);
    EXPECT_TRUE(link.WaitForFirstReport(10'000));
}

// A throttle whose ordinary reports have the lengths a test scripts.
class OddLengthThrottle : public ThrottleModel {
public:
    using ThrottleModel::ThrottleModel;
    std::vector<size_t> lengths;
    std::vector<uint8_t> MakeInputReport() override {
        std::vector<uint8_t> report = ThrottleModel::MakeInputReport();
        const size_t length = lengths.at(m_next++);
        report.resize(length, 0xA5);
        return report;
    }

private:
    size_t m_next = 0;
};

// Catches a reader that reads or copies past either buffer, or passes on a
// wrong count, for reports shorter or longer than the input report length
// (run under AddressSanitizer).
TEST_F(LinkFixture, ReportsOfAnyLengthStayInsideTheBuffers) {
    auto odd =
        std::make_shared<OddLengthThrottle>(FirmwareOptions{.reportLength = 64, .reportRateHz = 0});
    odd->lengths = {1, 3, 26, 64, 65, 300};
    id = backend.Attach(odd);
    link.DiscoverDevice();
    ASSERT_TRUE(link.IsConnected());
    for (size_t i = 0; i < odd->lengths.size(); ++i) {
        backend.SendInputReport(id);
    }
    ASSERT_TRUE(WaitUntil([&] { return link.reportCount == odd->lengths.size(); }));
    const std::vector<TestLink::Report> reports = link.Reports();
    for (size_t i = 0; i < reports.size(); ++i) {
        const size_t sent = odd->lengths[i];
        SCOPED_TRACE(sent);
        ASSERT_EQ(reports[i].buffer.size(), 64u);
        EXPECT_EQ(reports[i].bytesRead, std::min<size_t>(sent, 64));
        EXPECT_EQ(reports[i].buffer[0], 3);
        for (size_t k = std::min<size_t>(sent, 64); k < 64; ++k) {
            ASSERT_EQ(reports[i].buffer[k], 0)
                << "byte " << k << " is left over from an earlier report";
        }
    }
}

}  // namespace
