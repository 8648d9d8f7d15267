// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>

#include "platform/hid/HidDevice.h"
#include "platform/hid/record/RecordingBackend.h"
#include "platform/hid/replay/ReplayBackend.h"

// The exit status of a program that did its work (a calibration written, a
// dump saved) but could not complete the recording of it: neither a success
// nor a failure that says nothing was done.
inline constexpr int kExitRecordingIncomplete = 4;

// What --replay FILE and --record FILE make of a program's backend: the
// device recorded in one file standing in for it, a recorder around it, or
// both. The programs and vyrncal set it up the same way.
class TracedBackend {
public:
    // Reads the recording to replay (refused before anything is opened) and
    // creates the recording to write; an empty path leaves that part out.
    // False with the message for the user when either fails.
    bool SetUp(HidBackend& own, const std::string& replayPath, const std::string& recordPath,
               std::string madeBy, std::string& message);

    // The backend the program works with; the program's own until SetUp.
    HidBackend& Backend() const { return *m_backend; }

    // After the program's work: false with the message when lines of the
    // recording could not be written.
    bool Finish(std::string& message) const;

private:
    HidBackend* m_backend = nullptr;
    std::unique_ptr<ReplayBackend> m_replay;
    std::unique_ptr<RecordingBackend> m_recorder;
    std::string m_sRecordPath;
};
