// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/hid/replay/ReplayTimeline.h"

#include <algorithm>
#include <array>

namespace {

using Direction = RecordedReport::Direction;

// Bounds on the rate of a held report, where a device's polling interval
// lies; and the rate taken when the recording shows a single ordinary report.
constexpr uint64_t kMinHoldIntervalUs = 1000;
constexpr uint64_t kMaxHoldIntervalUs = 100000;
constexpr uint64_t kHoldIntervalOfOneReportUs = 10000;

}  // namespace

ReplayTimeline::ReplayTimeline(std::vector<RecordedReport> reports)
    : m_reports(std::move(reports)), m_stretchEnd(NextCommandFrom(0)) {
    // A reply comes right after its command, and the program sends its next
    // command as soon as it has the reply it waited for. An input report
    // next to a command may be a reply, any other is ordinary; the kind most
    // common among those is the ordinary one.
    std::array<size_t, 256> counts{};
    for (size_t i = 0; i < m_reports.size(); ++i) {
        const bool afterCommand = i > 0 && m_reports[i - 1].direction == Direction::Output;
        const bool beforeCommand =
            i + 1 < m_reports.size() && m_reports[i + 1].direction == Direction::Output;
        if (m_reports[i].direction == Direction::Input && !m_reports[i].bytes.empty() &&
            !afterCommand && !beforeCommand) {
            ++counts[m_reports[i].bytes[0]];
        }
    }
    const auto most = std::max_element(counts.begin(), counts.end());
    if (*most == 0) {
        return;
    }
    m_ordinaryFirstByte = static_cast<uint8_t>(most - counts.begin());
    std::vector<uint64_t> spacings;
    std::optional<uint64_t> previous;
    for (size_t i = 0; i < m_reports.size(); ++i) {
        if (IsOrdinary(i)) {
            if (!previous) {
                m_held = i;  // until an ordinary report has been sent
            } else {
                spacings.push_back(m_reports[i].timeUs - *previous);
            }
            previous = m_reports[i].timeUs;
        }
    }
    m_holdIntervalUs = kHoldIntervalOfOneReportUs;
    if (!spacings.empty()) {
        // The median: the reports a paused reader took in a burst, or a long
        // rest between steps, do not stand for the rate.
        std::nth_element(spacings.begin(), spacings.begin() + spacings.size() / 2,
                         spacings.end());
        m_holdIntervalUs =
            std::clamp(spacings[spacings.size() / 2], kMinHoldIntervalUs, kMaxHoldIntervalUs);
    }
}

bool ReplayTimeline::IsOrdinary(size_t index) const {
    const RecordedReport& report = m_reports[index];
    return report.direction == RecordedReport::Direction::Input && !report.bytes.empty() &&
           m_ordinaryFirstByte && report.bytes[0] == *m_ordinaryFirstByte;
}

size_t ReplayTimeline::NextCommandFrom(size_t index) const {
    while (index < m_reports.size() &&
           m_reports[index].direction != RecordedReport::Direction::Output) {
        ++index;
    }
    return index;
}

void ReplayTimeline::Start(uint64_t nowUs) {
    if (m_bStarted) {
        return;
    }
    m_bStarted = true;
    m_recordedAnchorUs = 0;
    m_anchorUs = nowUs;
    m_holdDueUs = nowUs;
}

bool ReplayTimeline::Command(std::span<const uint8_t> bytes, uint64_t nowUs) {
    Start(nowUs);
    for (size_t i = m_stretchEnd; i < m_reports.size(); i = NextCommandFrom(i + 1)) {
        if (std::ranges::equal(m_reports[i].bytes, bytes)) {
            m_next = i + 1;
            m_stretchEnd = NextCommandFrom(m_next);
            m_recordedAnchorUs = m_reports[i].timeUs;
            m_anchorUs = nowUs;
            return true;
        }
    }
    return false;
}

bool ReplayTimeline::Holding() const {
    return m_bStarted && m_next >= m_stretchEnd && m_stretchEnd < m_reports.size() &&
           m_ordinaryFirstByte;
}

std::optional<uint64_t> ReplayTimeline::NextDueUs() const {
    if (Holding()) {
        return m_holdDueUs;
    }
    if (!m_bStarted || m_next >= m_stretchEnd) {
        return std::nullopt;
    }
    // A parsed recording's times never go backwards; reports given otherwise
    // are due at once rather than ages later.
    const uint64_t recordedUs = m_reports[m_next].timeUs;
    return m_anchorUs + (recordedUs > m_recordedAnchorUs ? recordedUs - m_recordedAnchorUs : 0);
}

std::optional<std::vector<uint8_t>> ReplayTimeline::TakeDue(uint64_t nowUs) {
    const std::optional<uint64_t> due = NextDueUs();
    if (!due || *due > nowUs) {
        return std::nullopt;
    }
    if (Holding()) {
        // After a stall the held report comes once, not in a burst.
        m_holdDueUs = std::max(*due, nowUs) + m_holdIntervalUs;
        return m_reports[m_held].bytes;
    }
    if (IsOrdinary(m_next)) {
        m_held = m_next;
    }
    m_holdDueUs = *due + m_holdIntervalUs;
    return m_reports[m_next++].bytes;
}

bool ReplayTimeline::Ended() const {
    return m_bStarted && m_next >= m_stretchEnd && m_stretchEnd == m_reports.size();
}
