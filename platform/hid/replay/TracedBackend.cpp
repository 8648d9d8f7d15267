// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/hid/replay/TracedBackend.h"

#include <cstring>
#include <filesystem>

// Stacks the backends a program works on: its own or a replayed device in its place, then a
// recorder around whichever was chosen. SetUp moves m_backend up layer by layer, so the replay has
// to be in place before the recorder wraps it. The program's own backend is only pointed to and
// must outlive this object.
bool TracedBackend::SetUp(HidBackend& own, const std::string& replayPath,
                          const std::string& recordPath, std::string madeBy,
                          std::string& message) {
    m_backend = &own;
    if (!replayPath.empty()) {
        Recording recording;
        RecordingError error;
        if (!ReadRecordingFile(replayPath, recording, error)) {
            message = "cannot replay " + DescribeRecordingError(replayPath, error);
            return false;
        }
        // Absolute, so that a command shown to the user works from any folder.
        std::error_code pathError;
        const std::filesystem::path absolute = std::filesystem::absolute(replayPath, pathError);
        // If the absolute path can't be had, the path as given still serves.
        m_replay =
            std::make_unique<ReplayBackend>(recording, pathError ? replayPath : absolute.string());
        m_backend = m_replay.get();
    }
    if (!recordPath.empty()) {
        int osError = 0;
        // With both paths given, this records the replayed device, not the program's own.
        m_recorder = RecordingBackend::Create(*m_backend, recordPath, std::move(madeBy), osError);
        if (!m_recorder) {
            message = "cannot write the recording " + recordPath + ": " + std::strerror(osError);
            return false;
        }
        m_sRecordPath = recordPath;
        m_backend = m_recorder.get();
    }
    return true;
}

// Without a recorder the result is true; message is written only on failure.
bool TracedBackend::Finish(std::string& message) const {
    if (m_recorder && m_recorder->WriteError() != 0) {
        message = "the recording " + m_sRecordPath +
                  " is incomplete: " + std::strerror(m_recorder->WriteError());
        return false;
    }
    return true;
}
