// SPDX-License-Identifier: GPL-3.0-or-later
#include "LinkFixture.h"
#include "devicelink/Timing.h"

namespace {

constexpr uint8_t kCanary = 0xC5;
// What the throttle's dump reads, from address 0.
constexpr uint32_t kThrottleImageBytes = 63;

struct EepromFixture : LinkFixture {
    void Connect(FirmwareOptions options = {.reportLength = 64, .reportRateHz = 0}) {
        LinkFixture::Connect(options);
        std::array<uint8_t, kEepromSize> image{};
        for (size_t i = 0; i < image.size(); ++i) {
            image[i] = static_cast<uint8_t>(i * 7 + 3);
        }
        throttle->PresetEeprom(0, image);
    }

    std::vector<uint8_t> EepromAt(uint32_t address, uint32_t count) const {
        const auto eeprom = throttle->Eeprom();
        std::vector<uint8_t> bytes;
        for (uint32_t i = 0; i < count; ++i) {
            bytes.push_back(eeprom[(address + i) % kEepromSize]);
        }
        return bytes;
    }

    // Reads with a device that sends ordinary reports only when asked: one
    // report once the pause is requested lets the reader acknowledge it.
    bool Read(uint32_t address, uint32_t count, std::vector<uint8_t>& bytes) {
        bytes.assign(count + 8, kCanary);
        std::atomic<bool> done{false};
        std::thread kicker([&] {
            WaitUntil([&] { return link.m_bPauseReader || done; });
            backend.SendInputReport(id);
        });
        const bool ok = link.ReadEeprom(address, count, bytes);
        done = true;
        kicker.join();
        EXPECT_TRUE(std::all_of(bytes.begin() + count, bytes.end(), [](uint8_t b) {
            return b == kCanary;
        })) << "bytes beyond the count were written";
        bytes.resize(count);
        EXPECT_FALSE(link.m_bPauseReader);
        return ok;
    }

    // The address byte of every read command the device got, after checking its layout.
    std::vector<uint8_t> ReadCommandAddresses() const {
        std::vector<uint8_t> addresses;
        for (const SimCommandRecord& command : throttle->Commands()) {
            EXPECT_EQ(command.bytes.size(), link.Caps().OutputReportByteLength);
            EXPECT_EQ(command.bytes[0], 1);
            EXPECT_EQ(command.bytes[1], 4);
            EXPECT_EQ(command.bytes[3], 0x80);
            EXPECT_TRUE(std::all_of(command.bytes.begin() + 4, command.bytes.end(),
                                    [](uint8_t b) { return b == 0; }));
            addresses.push_back(command.bytes[2]);
        }
        return addresses;
    }
};

// Catches a read that asks the wrong address, takes too few or too many bytes
// from a reply, does not wrap its addresses at 256, or hands the bytes to the
// program after letting the reader go.
TEST_F(EepromFixture, ReadFetchesTheBytesInAsFewRepliesAsHoldThem) {
    Connect();
    struct Case {
        uint32_t address;
        uint32_t count;
        std::vector<uint8_t> commands;
    };
    const Case cases[] = {
        {0, 63, {0, 60}},
        {110, 18, {110}},
        {250, 70, {250, 54}},
        {300, 4, {44}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        throttle->ClearCounters();
        link.eepromRead.reset();
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(Read(c.address, c.count, bytes));
        EXPECT_EQ(bytes, EepromAt(c.address, c.count));
        EXPECT_EQ(ReadCommandAddresses(), c.commands);
        ASSERT_TRUE(link.eepromRead.has_value());
        EXPECT_EQ(*link.eepromRead, bytes);
        EXPECT_TRUE(link.pauseHeldDuringEepromRead);
    }
}

// Catches a wrong number of attempts (nine, not ten), a reply that adds more
// than is missing, and an attempt that does not ask on from the bytes already
// in. A reply of the report length carries that length - 4 bytes.
TEST_F(EepromFixture, ReadSucceedsExactlyWhenNineRepliesHoldTheBytes) {
    struct Case {
        uint16_t bytesPerReply;
        uint32_t count;
        bool succeeds;
    };
    const Case cases[] = {
        {2, 18, true}, {1, 10, false}, {10, 18, true}, {6, 54, true}, {6, 55, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytesPerReply << " per reply, " << c.count);
        if (id >= 0) {
            backend.Unplug(id);
        }
        Connect({.reportLength = static_cast<uint16_t>(c.bytesPerReply + 4), .reportRateHz = 0});
        link.eepromRead.reset();
        std::vector<uint8_t> bytes;
        EXPECT_EQ(Read(110, c.count, bytes), c.succeeds);
        std::vector<uint8_t> asked;
        for (uint32_t received = 0; received < c.count && asked.size() < kReadAttempts;
             received += c.bytesPerReply) {
            asked.push_back(static_cast<uint8_t>(110 + received));
        }
        EXPECT_EQ(ReadCommandAddresses(), asked);
        EXPECT_EQ(bytes, c.succeeds ? EepromAt(110, c.count) : std::vector<uint8_t>(c.count, 0));
        EXPECT_EQ(link.eepromRead.has_value(), c.succeeds);
    }
}

// Catches an attempt without reply that moves on to the next address or ends the read.
TEST_F(EepromFixture, AnAttemptWithoutReplyIsAskedAgain) {
    Connect();
    throttle->SetRepliesToDrop(1);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Read(110, 18, bytes));
    EXPECT_EQ(bytes, EepromAt(110, 18));
    EXPECT_EQ(ReadCommandAddresses(), (std::vector<uint8_t>{110, 110}));
}

// Catches ordinary input reports taken for replies, or that end the attempt.
TEST_F(EepromFixture, OrdinaryReportsBeforeTheReplyArePassedOver) {
    Connect();
    throttle->SetOrdinaryReportsBeforeReply(3);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Read(0, 63, bytes));
    EXPECT_EQ(bytes, EepromAt(0, 63));
    EXPECT_EQ(ReadCommandAddresses(), (std::vector<uint8_t>{0, 60}));
}

// Catches a reply of another length taken while its window is still open:
// ordinary reports follow it, the window closes on one of them, and none of
// the nine attempts brings data.
TEST_F(EepromFixture, AShortReplyInsideItsWindowDoesNotCount) {
    Connect({.reportLength = 64, .reportRateHz = 1000});
    throttle->SetReplyLength(20);
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(Read(110, 18, bytes));
    EXPECT_EQ(ReadCommandAddresses(), std::vector<uint8_t>(kReadAttempts, 110));
    EXPECT_FALSE(link.eepromRead.has_value());
}

// Catches a reply of another length thrown away although the window had
// closed when it arrived: it then counts with the bytes it carries.
TEST_F(EepromFixture, AShortReplyAfterItsWindowCounts) {
    Connect();
    throttle->SetReplyLength(20);
    throttle->SetReplyDelayMs(kReplyWindowMs + 100);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Read(110, 18, bytes));
    EXPECT_EQ(bytes, EepromAt(110, 18));
    EXPECT_EQ(ReadCommandAddresses(), (std::vector<uint8_t>{110, 126}));
}

// Catches a read that sends its command although the reader never held off
// (the reply would go to the reader), or gives up before the time limit. The
// reader is kept busy in its capture step, where no pause reaches it.
TEST_F(EepromFixture, ReadWithoutAcknowledgementSendsNothing) {
    Connect();
    link.blockInHook = true;
    backend.SendInputReport(id);
    ASSERT_TRUE(WaitUntil([&] { return link.blockedInHook.load(); }));
    std::vector<uint8_t> bytes(18, kCanary);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(link.ReadEeprom(110, 18, bytes));
    EXPECT_GE(ElapsedSince(start), std::chrono::milliseconds(kPauseAcknowledgeTimeoutMs));
    EXPECT_TRUE(throttle->Commands().empty());
    EXPECT_EQ(bytes, std::vector<uint8_t>(18, 0));
    EXPECT_FALSE(link.m_bPauseReader);
    // The reader goes on once its capture step returns.
    link.blockInHook = false;
    link.hookRelease.Set();
    backend.SendInputReport(id);
    EXPECT_TRUE(WaitUntil([&] { return link.reportCount == 2; }));
}

// Catches a read without connection that touches the missing device.
TEST_F(EepromFixture, ReadWithoutConnectionFailsAfterTheAcknowledgementTime) {
    Connect();
    link.CloseDevice();
    std::vector<uint8_t> bytes(18);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(link.ReadEeprom(110, 18, bytes));
    EXPECT_GE(ElapsedSince(start), std::chrono::milliseconds(kPauseAcknowledgeTimeoutMs));
    EXPECT_TRUE(throttle->Commands().empty());
    EXPECT_FALSE(link.m_bPauseReader);
}

// Catches chunks of the wrong size, address or count, data left over after a
// last short chunk, commands closer than the firmware allows, a write
// that reports failure although every command went out, and a reader left
// holding off after the write.
TEST_F(EepromFixture, WriteSendsChunksOfTheReportLengthAFirmwareGapApart) {
    struct Case {
        uint16_t reportLength;
        uint32_t address;
        uint32_t count;
        std::vector<std::pair<uint8_t, uint8_t>> commands;  // address, count
    };
    const Case cases[] = {
        {24, 18, 45, {{18, 20}, {38, 20}, {58, 5}}},
        {64, 18, 45, {{18, 45}}},
        {64, 110, 18, {{110, 18}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reportLength << " " << c.address);
        if (id >= 0) {
            backend.Unplug(id);
        }
        Connect({.reportLength = c.reportLength, .reportRateHz = 1000});
        std::vector<uint8_t> data(c.count);
        for (size_t i = 0; i < data.size(); ++i) {
            data[i] = static_cast<uint8_t>(0xA0 + i);
        }
        const uint32_t started = MillisecondClock();
        EXPECT_TRUE(link.WriteEeprom(c.address, c.count, data));
        EXPECT_FALSE(link.m_bPauseReader);

        const std::vector<SimCommandRecord> commands = throttle->Commands();
        ASSERT_EQ(commands.size(), c.commands.size());
        uint32_t previous = started;
        size_t offset = 0;
        for (size_t k = 0; k < commands.size(); ++k) {
            const std::vector<uint8_t>& bytes = commands[k].bytes;
            ASSERT_EQ(bytes.size(), c.reportLength);
            std::vector<uint8_t> expected(c.reportLength, 0);
            expected[0] = 1;
            expected[1] = 3;
            expected[2] = c.commands[k].first;
            expected[3] = c.commands[k].second;
            std::copy_n(data.begin() + offset, c.commands[k].second, expected.begin() + 4);
            offset += c.commands[k].second;
            EXPECT_EQ(bytes, expected);
            EXPECT_GE(commands[k].timeMs - previous, kWriteCommandGapMs);
            previous = commands[k].timeMs;
        }
        EXPECT_EQ(EepromAt(c.address, c.count), data);
        const uint64_t reportsAfterWrite = link.reportCount;
        EXPECT_TRUE(WaitUntil([&] { return link.reportCount > reportsAfterWrite + 10; }));
    }
}

// Catches a write that loops for ever or sends a wrapped count when the
// report length cannot carry a write command, and one that waits or sends
// without a connection: each must return false at once and send nothing.
TEST_F(EepromFixture, WriteRefusesWhatItCannotSend) {
    const std::vector<uint8_t> data(45, 0x11);
    for (uint16_t length : {4, 260, 261}) {
        SCOPED_TRACE(length);
        if (id >= 0) {
            backend.Unplug(id);
        }
        Connect({.reportLength = length, .reportRateHz = 1000});
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(link.WriteEeprom(18, 45, data));
        EXPECT_LT(ElapsedSince(start), std::chrono::milliseconds(kWriteCommandGapMs));
        EXPECT_TRUE(throttle->Commands().empty());
        EXPECT_FALSE(link.m_bPauseReader);
    }
    link.CloseDevice();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(link.WriteEeprom(18, 45, data));
    EXPECT_LT(ElapsedSince(start), std::chrono::milliseconds(kWriteCommandGapMs));
    EXPECT_TRUE(throttle->Commands().empty());
}

// Catches a write reported as done although nothing reached the device.
TEST_F(EepromFixture, WriteToAnUnpluggedDeviceReportsFailure) {
    Connect();
    backend.Unplug(id);
    const std::vector<uint8_t> data(18, 0x22);
    EXPECT_FALSE(link.WriteEeprom(110, 18, data));
    EXPECT_TRUE(throttle->Commands().empty());
    EXPECT_FALSE(link.m_bPauseReader);
}

// Catches a refused count that leaves the caller's buffer as it was: every
// failure of a read leaves the bytes zero.
TEST_F(EepromFixture, ReadRefusingACountBeyondTheBufferZeroesIt) {
    Connect();
    std::vector<uint8_t> bytes(10, kCanary);
    EXPECT_FALSE(link.ReadEeprom(0, 11, bytes));
    EXPECT_EQ(bytes, std::vector<uint8_t>(10, 0));
    EXPECT_TRUE(throttle->Commands().empty());
}

struct LateReplyCase {
    uint16_t reportLength;
    uint32_t delayMs;
    uint32_t repliesDropped;
};

void PrintTo(const LateReplyCase& c, std::ostream* out) {
    *out << c.reportLength << "-byte reports, replies " << c.delayMs << " ms late, "
         << c.repliesDropped << " dropped";
}

struct LateReplyFixture : EepromFixture, testing::WithParamInterface<LateReplyCase> {};

// Catches a late reply to an earlier command taken as the answer for a new
// address: the dump then returns the bytes of address 0 where 60 belongs, as
// success. Whatever the delay, a read brings the right bytes or fails; when
// every reply comes within its window it asks exactly one command per reply.
TEST_P(LateReplyFixture, ReadReturnsTheRightBytesOrFails) {
    const LateReplyCase& c = GetParam();
    Connect({.reportLength = c.reportLength, .reportRateHz = 0});
    throttle->SetReplyDelayMs(c.delayMs);
    throttle->SetRepliesToDrop(c.repliesDropped);
    std::vector<uint8_t> bytes;
    const bool ok = Read(0, kThrottleImageBytes, bytes);
    EXPECT_EQ(bytes,
              ok ? EepromAt(0, kThrottleImageBytes) : std::vector<uint8_t>(kThrottleImageBytes, 0));
    if (c.delayMs < kReplyWindowMs && c.repliesDropped == 0) {
        EXPECT_TRUE(ok);
        std::vector<uint8_t> asked;
        for (uint32_t address = 0; address < kThrottleImageBytes; address += c.reportLength - 4) {
            asked.push_back(static_cast<uint8_t>(address));
        }
        EXPECT_EQ(ReadCommandAddresses(), asked);
    }
}

INSTANTIATE_TEST_SUITE_P(, LateReplyFixture,
                         testing::Values(LateReplyCase{64, 0, 0}, LateReplyCase{64, 400, 0},
                                         LateReplyCase{64, 600, 0}, LateReplyCase{64, 1000, 0},
                                         LateReplyCase{64, 1500, 0}, LateReplyCase{64, 2000, 0},
                                         LateReplyCase{64, 3000, 0}, LateReplyCase{64, 0, 1},
                                         LateReplyCase{64, 600, 1}, LateReplyCase{26, 0, 0},
                                         LateReplyCase{26, 600, 0}, LateReplyCase{26, 1500, 0}));

// Catches a request that holds the reader off (the reports meanwhile would
// be lost to the capture) or waits for its reply, and a late reply to it
// that a read following at once takes for bytes of its own address.
TEST_F(EepromFixture, RequestLeavesTheReaderRunningAndItsLateReplyAlone) {
    Connect();
    ASSERT_TRUE(link.RequestEepromBytes(3));
    ASSERT_TRUE(WaitUntil([&] { return !link.Requested().empty(); }));
    const std::vector<uint8_t> reply = link.Requested().front();
    ASSERT_GE(reply.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(reply.begin(), reply.begin() + 4), EepromAt(3, 4));
    EXPECT_FALSE(link.m_bPauseReader);
    const uint64_t reports = link.reportCount;
    backend.SendInputReport(id);
    EXPECT_TRUE(WaitUntil([&] { return link.reportCount > reports; }));

    throttle->SetReplyDelayMs(kReplyWindowMs + 100);
    ASSERT_TRUE(link.RequestEepromBytes(3));
    std::vector<uint8_t> bytes;
    if (Read(0, kThrottleImageBytes, bytes)) {
        EXPECT_EQ(bytes, EepromAt(0, kThrottleImageBytes));
    }
    EXPECT_EQ(link.Requested().size(), 1u);

    // A device that does not answer: the request returns at once all the same.
    throttle->SetRepliesToDrop(FirmwareModel::kAllReplies);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(link.RequestEepromBytes(3));
    EXPECT_LT(ElapsedSince(start), std::chrono::milliseconds(kReplyWindowMs));
    link.CloseDevice();
    EXPECT_FALSE(link.RequestEepromBytes(3));
}

}  // namespace
