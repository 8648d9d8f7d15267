#include "platform/hid/replay/ReplayTimeline.h"

#include <algorithm>

namespace {

// Bounds on the rate of a held report: a device's polling interval lies
// between them, and a first stretch of one report says nothing of its rate.
constexpr uint64_t kMinHoldIntervalUs = 1000;
constexpr uint64_t kMaxHoldIntervalUs = 100000;
constexpr uint64_t kHoldIntervalOfOneReportUs = 10000;

}  // namespace

ReplayTimeline::ReplayTimeline(std::vector<RecordedReport> reports)
    : m_reports(std::move(reports)), m_stretchEnd(NextCommandFrom(0)) {
    if (m_stretchEnd > 0 && m_stretchEnd < m_reports.size()) {
        m_held = m_stretchEnd - 1;
        m_holdIntervalUs = kHoldIntervalOfOneReportUs;
        if (m_stretchEnd > 1) {
            const uint64_t span = m_reports[m_stretchEnd - 1].timeUs - m_reports[0].timeUs;
            m_holdIntervalUs = std::clamp(span / (m_stretchEnd - 1), kMinHoldIntervalUs,
                                          kMaxHoldIntervalUs);
        }
    }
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
    return m_bStarted && m_next >= m_stretchEnd && m_stretchEnd < m_reports.size() && m_held;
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
        return m_reports[*m_held].bytes;
    }
    const std::vector<uint8_t>& report = m_reports[m_next++].bytes;
    m_holdDueUs = *due + m_holdIntervalUs;
    return report;
}

bool ReplayTimeline::Ended() const {
    return m_bStarted && m_next >= m_stretchEnd && m_stretchEnd == m_reports.size();
}
