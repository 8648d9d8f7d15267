// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/hid/Recording.h"

// What a recorded device does when it is played back, free of threads and
// transports. The recording falls into stretches: the input reports before
// the first recorded command, and after each recorded command the input
// reports up to the next one. The first stretch plays from the start at its
// recorded times. A command the program sends is looked up among the recorded
// commands not yet answered, in order, by its bytes; the first one that
// matches starts its stretch at once, in place of what was still playing,
// with the recorded spacing after the command. A command that matches none is
// answered by nothing, as by a device that ignores it. The recording has
// ended when the last command's stretch has played.
//
// While a stretch has played and the next recorded command has not come, the
// device holds still as a real one does: it repeats its last ordinary report
// at its usual rate. A program that waits for an ordinary report before it
// sends its command would otherwise wait for ever. Ordinary reports are of
// the kind, told by the first byte (the report ID on a device with report
// IDs), that the device sent most away from any command, where no report can
// be a reply; the rate is their usual spacing. A reply is never held: a late
// copy of it would pass for the answer to the next command.
//
// Times are microseconds on any clock that only goes forward.
class ReplayTimeline {
public:
    explicit ReplayTimeline(std::vector<RecordedReport> reports);

    // Starts the first stretch at nowUs.
    void Start(uint64_t nowUs);

    // One command as the recording holds it (no report ID byte on a device
    // without report IDs); true when it matched a recorded one.
    bool Command(std::span<const uint8_t> bytes, uint64_t nowUs);

    // The next input report due by nowUs, taken; nothing when none is due.
    std::optional<std::vector<uint8_t>> TakeDue(uint64_t nowUs);

    // When the next input report is due; nothing before the start and once
    // the recording has ended.
    std::optional<uint64_t> NextDueUs() const;

    bool Ended() const;

private:
    size_t NextCommandFrom(size_t index) const;
    bool Holding() const;
    bool IsOrdinary(size_t index) const;

    const std::vector<RecordedReport> m_reports;
    std::optional<uint8_t> m_ordinaryFirstByte;
    size_t m_held = 0;  // the ordinary report repeated while holding
    uint64_t m_holdIntervalUs = 0;
    bool m_bStarted = false;
    size_t m_next = 0;        // next report of the stretch playing
    size_t m_stretchEnd = 0;  // the recorded command that ends it, or the end
    uint64_t m_recordedAnchorUs = 0;  // the stretch's start in the recording...
    uint64_t m_anchorUs = 0;          // ...and on the player's clock
    uint64_t m_holdDueUs = 0;
};
