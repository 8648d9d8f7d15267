// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hid/HidDevice.h"

// Records what passes between the programs and a device of another backend:
// the first device opened through it is recorded, every input report read
// and every output report written through any of its open files, each line
// written to the file as it happens, so that a crash or an unplug keeps all
// that came before. Other devices pass through unrecorded. Times count from
// the first open of the recorded device.
class RecordingBackend : public HidBackend {
public:
    // Creates (or empties) the file at path, as any program creates a file it
    // is told to write; null with the errno when that fails. madeBy names the
    // program and its version in the recording's first line.
    static std::unique_ptr<RecordingBackend> Create(HidBackend& inner, const std::string& path,
                                                    std::string madeBy, int& osError);
    ~RecordingBackend() override;

    std::vector<HidDeviceInfo> EnumerateDevices() override;
    std::vector<HidDeviceInfo> EnumerateGameControllers() override;
    std::unique_ptr<HidDevice> Open(const std::string& path, int& osError) override;
    std::vector<std::string> ReachOptions() const override { return m_inner.ReachOptions(); }

    // Writes a comment line: what a person or a test marks in the recording.
    void Comment(std::string_view text);

    // The errno of the first write to the file that failed; 0 while none has.
    int WriteError() const;

    class Writer;

private:
    RecordingBackend(HidBackend& inner, std::shared_ptr<Writer> writer);

    HidBackend& m_inner;
    const std::shared_ptr<Writer> m_writer;
};
