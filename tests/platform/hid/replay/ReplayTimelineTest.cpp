// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/hid/replay/ReplayTimeline.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Direction = RecordedReport::Direction;

constexpr uint64_t kStart = 5'000'000;  // the player's clock when the replay starts

// Ordinary reports A0 00 and A0 01 10 ms apart, command C1 (answered by R1,
// R2), command C2 (R3), command C1 again (R4), in the recording's time.
const std::vector<RecordedReport> kRecording = {
    {Direction::Input, 0, {0xA0, 0x00}},  {Direction::Input, 10'000, {0xA0, 0x01}},
    {Direction::Output, 20'000, {0xC1}},  {Direction::Input, 20'200, {0x01}},
    {Direction::Input, 20'300, {0x02}},   {Direction::Output, 30'000, {0xC2}},
    {Direction::Input, 30'100, {0x03}},   {Direction::Output, 40'000, {0xC1}},
    {Direction::Input, 40'050, {0x04}},
};

// Everything due by nowUs, in order.
Bytes Drain(ReplayTimeline& timeline, uint64_t nowUs) {
    Bytes reports;
    while (auto report = timeline.TakeDue(nowUs)) {
        reports.insert(reports.end(), report->begin(), report->end());
    }
    return reports;
}

// Catches a matcher that answers a command with the wrong replies, answers an
// unmatched one, takes a repeated command for its first occurrence again,
// replays replies before their recorded delay after the command, lets a
// stretch that was cut off run on, falls silent or repeats a reply while it
// waits for a command, or ends the recording too early or never.
TEST(ReplayTimelineTest, AnswersEachCommandWithWhatFollowedItInTheRecording) {
    struct Step {
        const char* what;
        bool command;  // else: what is due by atUs
        Bytes bytes;   // the command, or the reports due
        uint64_t atUs;
        bool matched;  // of a command
        bool ended;    // after the step
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"in the recorded order",
         {{"first report at once", false, {0xA0, 0x00}, kStart, false, false},
          {"second at its time", false, {0xA0, 0x01}, kStart + 10'000, false, false},
          {"the last ordinary report held at the recorded rate", false, {0xA0, 0x01},
           kStart + 20'000, false, false},
          {"not before its interval", false, {}, kStart + 29'999, false, false},
          {"C1 late", true, {0xC1}, kStart + 1'000'000, true, false},
          {"R1 not before 200 us", false, {}, kStart + 1'000'199, false, false},
          {"R1 and R2", false, {0x01, 0x02}, kStart + 1'000'300, false, false},
          {"C2", true, {0xC2}, kStart + 2'000'000, true, false},
          {"R3", false, {0x03}, kStart + 2'000'100, false, false},
          {"C1 repeated gets the second answer", true, {0xC1}, kStart + 2'000'200, true, false},
          {"R4, and the end", false, {0x04}, kStart + 2'000'250, false, true},
          {"nothing held after the end", false, {}, kStart + 3'000'000, false, true}}},
        {"unmatched and repeated commands",
         {{"unknown command", true, {0xEE}, kStart, false, false},
          {"ordinary reports go on", false, {0xA0, 0x00, 0xA0, 0x01}, kStart + 10'000, false,
           false},
          {"a command of other length", true, {0xC1, 0x00}, kStart + 10'001, false, false},
          {"C1", true, {0xC1}, kStart + 10'002, true, false},
          {"C1 again skips C2", true, {0xC1}, kStart + 10'003, true, false},
          {"R1 and R2 cut off, R4 comes", false, {0x04}, kStart + 20'000, false, true},
          {"C2 was passed over", true, {0xC2}, kStart + 20'001, false, true},
          {"a third C1 has no answer", true, {0xC1}, kStart + 20'002, false, true},
          {"nothing more", false, {}, kStart + 40'000, false, true}}},
        {"a command before the ordinary reports have played",
         {{"C2 at once", true, {0xC2}, kStart, true, false},
          {"R3, then the first ordinary report held", false, {0x03, 0xA0, 0x00},
           kStart + 100'000, false, false}}},
        {"a reply in between is never held",
         {{"both ordinary reports", false, {0xA0, 0x00, 0xA0, 0x01}, kStart + 10'000, false,
           false},
          {"C1", true, {0xC1}, kStart + 10'001, true, false},
          {"R1, R2, then A0 01 held", false, {0x01, 0x02, 0xA0, 0x01}, kStart + 30'000, false,
           false}}},
    };
    for (const Case& c : cases) {
        ReplayTimeline timeline(kRecording);
        timeline.Start(kStart);
        for (const Step& step : c.steps) {
            if (step.command) {
                EXPECT_EQ(timeline.Command(step.bytes, step.atUs), step.matched)
                    << c.name << ": " << step.what;
            } else {
                EXPECT_EQ(Drain(timeline, step.atUs), step.bytes) << c.name << ": " << step.what;
            }
            EXPECT_EQ(timeline.Ended(), step.ended) << c.name << ": " << step.what;
        }
    }
}

// Catches a player told to wait for a report that will never come, or to
// hold a report where the recording shows none to hold.
TEST(ReplayTimelineTest, TellsWhenTheNextReportIsDue) {
    ReplayTimeline timeline(kRecording);
    EXPECT_FALSE(timeline.NextDueUs()) << "not started";
    timeline.Start(kStart);
    EXPECT_EQ(timeline.NextDueUs(), kStart);
    Drain(timeline, kStart);
    EXPECT_EQ(timeline.NextDueUs(), kStart + 10'000);
    Drain(timeline, kStart + 10'000);
    EXPECT_EQ(timeline.NextDueUs(), kStart + 20'000) << "holds the last ordinary report";
    timeline.Command(Bytes{0xC1}, kStart + 50'000);
    EXPECT_EQ(timeline.NextDueUs(), kStart + 50'200);

    ReplayTimeline onlyCommands({{Direction::Output, 0, {0xC1}}, {Direction::Output, 10, {0xC2}}});
    onlyCommands.Start(kStart);
    EXPECT_FALSE(onlyCommands.NextDueUs()) << "no report to hold";

    ReplayTimeline empty({});
    empty.Start(kStart);
    EXPECT_TRUE(empty.Ended()) << "a recording without reports ends at once";
}

// Catches a reply held while the device waits for the next command: the link
// takes a late copy of the first reply for the answer to the second read. In
// this recording (a link that paused its reader before it read anything) the
// first command comes before any report, and replies are as many as the
// ordinary reports. Nor may such a device be silent before its first
// command: the link's pause handshake waits for a report.
TEST(ReplayTimelineTest, NeverHoldsAReply) {
    ReplayTimeline timeline({{Direction::Output, 0, {0xC1}},
                             {Direction::Input, 20, {0x03, 0x00}},
                             {Direction::Input, 23, {0x03, 0x01}},
                             {Direction::Input, 26, {0x02, 0x01}},
                             {Direction::Output, 28, {0xC2}},
                             {Direction::Input, 31, {0x02, 0x02}},
                             {Direction::Output, 250'000, {0xC3}}});
    timeline.Start(kStart);
    EXPECT_EQ(Drain(timeline, kStart + 50'000), (Bytes{0x03, 0x00}))
        << "the first ordinary report held before any was sent";
    ASSERT_TRUE(timeline.Command(Bytes{0xC1}, kStart + 50'000));
    EXPECT_EQ(Drain(timeline, kStart + 50'026), (Bytes{0x03, 0x00, 0x03, 0x01, 0x02, 0x01}));
    EXPECT_EQ(Drain(timeline, kStart + 80'000), (Bytes{0x03, 0x01}));
    ASSERT_TRUE(timeline.Command(Bytes{0xC2}, kStart + 90'000));
    EXPECT_EQ(Drain(timeline, kStart + 90'003), (Bytes{0x02, 0x02}));
    EXPECT_EQ(Drain(timeline, kStart + 200'000), (Bytes{0x03, 0x01}));
}

}  // namespace
