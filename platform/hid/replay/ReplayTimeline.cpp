#include "platform/hid/replay/ReplayTimeline.h"

#include <algorithm>

ReplayTimeline::ReplayTimeline(std::vector<RecordedReport> reports)
    : m_reports(std::move(reports)), m_stretchEnd(NextCommandFrom(0)) {}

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

std::optional<uint64_t> ReplayTimeline::NextDueUs() const {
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
    return m_reports[m_next++].bytes;
}

bool ReplayTimeline::Ended() const {
    return m_bStarted && m_next >= m_stretchEnd && m_stretchEnd == m_reports.size();
}
