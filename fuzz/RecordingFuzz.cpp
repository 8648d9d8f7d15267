// SPDX-License-Identifier: GPL-3.0-or-later
// The recording parser on any bytes: a recording comes from a user's
// machine, and a malformed one must be refused, never read past its end.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/hid/Recording.h"
#include "platform/hid/replay/ReplayTimeline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Recording recording;
    RecordingError error;
    if (!ParseRecording(text, recording, error)) {
        if (error.reason.empty() || !recording.reports.empty()) {
            __builtin_trap();  // a refusal names its reason and keeps nothing
        }
        return 0;
    }
    // What the parser took must play: every stretch and every held report of
    // it, each recorded command sent once.
    ReplayTimeline timeline(recording.reports);
    timeline.Start(0);
    for (const RecordedReport& report : recording.reports) {
        if (report.direction == RecordedReport::Direction::Output) {
            timeline.Command(report.bytes, report.timeUs);
        }
        while (timeline.TakeDue(report.timeUs)) {
        }
    }
    return 0;
}
