// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/WatchCommand.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "cli/CommandLineLink.h"
#include "cli/Devices.h"
#include "cli/WatchTerminal.h"
#include "platform/hid/SystemHidBackend.h"
#include "platform/hid/sim/SimHidBackend.h"
#include "platform/sync/Event.h"
#include "simdevice/FirmwareModel.h"

namespace {

// Shows the live axis readings of one device, real or simulated. RunWatch picks the profile and
// the backend, and Watch opens a WatchLink on them and loops once a frame. The link's reader
// thread and the loop share only the link's atomics: OnInputReport stores values and then raises
// the report count, and the loop compares that count with the last one it saw. The terminal
// session lives in a scope of its own inside Watch, so the terminal is restored before the program
// ends by a signal.
constexpr std::size_t kMaxAxes = [] {
    std::size_t most = 0;
    // Worked out at compile time over all profiles, so an index below a profile's axis count fits
    // WatchLink's arrays. A new profile with more axes enlarges them by itself.
    for (const DeviceProfile* profile : kDeviceProfiles) {
        most = std::max(most, profile->axes.size());
    }
    return most;
}();

constexpr uint32_t kFrameMs = 25;  // 40 redraws a second
constexpr uint32_t kSilenceBeforeProbeMs =
    1000;                                     // no reports this long: is the device still there?
constexpr uint32_t kSimulatedSweepMs = 8000;  // slow enough to follow by eye
constexpr int kBarWidth = 32;

// Reader thread: the readings of the last report and the range seen so far.
// Each value is written whole by the reader and read whole by the main loop.
class WatchLink : public CommandLineLink {
public:
    explicit WatchLink(HidBackend& backend, const DeviceProfile& profile)
        : CommandLineLink(backend, profile.vendorProductWord), m_profile(profile) {}
    // Closed here and not left to the base class: once this destructor is done the atomics are
    // gone and OnInputReport no longer reaches this class, yet the reader thread could still bring
    // a report.
    ~WatchLink() override { CloseDevice(); }

    struct Reading {
        uint16_t current, minimum, maximum;
    };
    // Three separate loads, so a result may mix two reports: current can lie above maximum for one
    // frame when the reader is between its stores. The next frame puts that right.
    Reading Axis(std::size_t i) const { return {m_current[i], m_minimum[i], m_maximum[i]}; }
    uint64_t Reports() const { return m_reports; }

protected:
    void OnInputReport(std::span<const uint8_t> buffer, uint32_t length) override {
        // An EEPROM reply holds memory bytes, and a short report the buffer's
        // zero padding: neither is a reading.
        if (length < m_profile.AxesReportLength() || buffer[0] == kReplyReportId) {
            return;
        }
        // The first report sets both ends of the range. Compared with the initial zeros instead,
        // the minimum would stay at 0 for good.
        const bool bFirst = m_reports == 0;
        for (std::size_t i = 0; i < m_profile.axes.size(); ++i) {
            const uint16_t value = m_profile.Reading(buffer, i);
            m_current[i] = value;
            // The explicit uint16_t makes the atomic convert to a plain value; left to deduction,
            // the two arguments would differ in type and not compile.
            m_minimum[i] = bFirst ? value : std::min<uint16_t>(m_minimum[i], value);
            m_maximum[i] = bFirst ? value : std::max<uint16_t>(m_maximum[i], value);
        }
        // Raised after the values are stored, so a loop that sees a count above 0 also finds the
        // first readings in place. Load and store may be separate steps because only the reader
        // thread writes the count.
        m_reports = m_reports + 1;
    }

private:
    const DeviceProfile& m_profile;
    std::array<std::atomic<uint16_t>, kMaxAxes> m_current{};
    std::array<std::atomic<uint16_t>, kMaxAxes> m_minimum{};
    std::array<std::atomic<uint16_t>, kMaxAxes> m_maximum{};
    std::atomic<uint64_t> m_reports{0};
};

std::string Hex(uint16_t value) {
    // "0x" and four digits take six characters and the terminator a seventh; a uint16_t never
    // needs more digits.
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", unsigned{value});
    return text;
}

std::string AxisLine(const AxisProfile& axis, const WatchLink::Reading& reading, bool bRead) {
    char line[160];
    if (!bRead) {
        // The six dashes are as wide as a hex reading and the padded empty string as wide as the
        // bar, so the line keeps its columns when the first reading arrives.
        std::snprintf(line, sizeof line, "%-11s ------ [%*s] no reading yet", axis.pszName,
                      kBarWidth, "");
        return line;
    }
    // Rounds to the nearest cell: 0x03FF fills none, 0x0400 one, 0x8000 sixteen, and 0xFFFF gives
    // 2129888 / 65536 = 32, the whole bar. The result never passes kBarWidth, so the count of dots
    // below cannot go negative.
    const int filled = static_cast<int>((reading.current * kBarWidth + 0x8000) / 0x10000);
    const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                            std::string(static_cast<std::size_t>(kBarWidth - filled), '.');
    std::snprintf(line, sizeof line, "%-11s %s [%s] min %s max %s", axis.pszName,
                  Hex(reading.current).c_str(), bar.c_str(), Hex(reading.minimum).c_str(),
                  Hex(reading.maximum).c_str());
    return line;
}

// Only what a scripted reader needs: the current readings, one line a change.
std::string ChangeLine(std::span<const AxisProfile> axes, const WatchLink& link) {
    std::string line;
    for (std::size_t i = 0; i < axes.size(); ++i) {
        line +=
            (i == 0 ? "" : "  ") + std::string(axes[i].pszName) + " " + Hex(link.Axis(i).current);
    }
    return line + "\n";
}

int Watch(HidBackend& backend, const DeviceProfile& profile) {
    const char* tool = profile.pszName;
    const std::span<const AxisProfile> axes = profile.axes;
    WatchLink link(backend, profile);
    link.DiscoverDevice();
    // Two different failures: here no device was found, which nothing has reported yet; below, one
    // was found but could not be opened.
    if (!link.IsDeviceReady()) {
        std::fprintf(stderr, "vyrncal: no %s is plugged in\n", tool);
        return kExitFailed;
    }
    if (!link.IsConnected()) {
        return kExitFailed;  // the open has said why
    }

    const bool bDraw = WatchTerminal::OutputIsTerminal();
    int status = kExitDone;
    {
        WatchTerminal terminal(bDraw);
        if (!terminal.IsReady()) {
            return kExitFailed;
        }
        if (bDraw) {
            WatchTerminal::Write(std::string(tool) + " on " + link.DevicePath() +
                                   ": q or Ctrl-C ends\n");
        }
        // The first frame has no earlier one above it, so the cursor must not be moved up over
        // what the terminal already shows.
        bool bDrawn = false;
        std::string lastChange;
        uint64_t reportsSeen = 0;
        // The silence is counted from here, so a device that never sends a report is probed after
        // the first second too.
        uint32_t lastReportMs = MillisecondClock();
        Ending ending = Ending::None;
        while (ending == Ending::None) {
            // Times are compared by unsigned subtraction, which stays right when the clock wraps:
            // 0x000002F0 - 0xFFFFFF00 is 0x3F0, or 1008 ms.
            const uint32_t frameStartMs = MillisecondClock();
            const uint64_t reports = link.Reports();
            if (reports != reportsSeen) {
                reportsSeen = reports;
                lastReportMs = frameStartMs;
            } else if (frameStartMs - lastReportMs >= kSilenceBeforeProbeMs) {
                // Starts the count again, so a device that is present but silent is probed once a
                // second and not on each frame.
                lastReportMs = frameStartMs;
                if (!link.ProbeDevicePresent()) {
                    std::fprintf(stderr, "vyrncal: the %s is gone: it was unplugged or reset\n",
                                 tool);
                    status = kExitFailed;
                    break;
                }
            }
            bool bWritten = true;
            if (bDraw) {
                // Each axis line ends with a line feed, so the cursor rests below the frame; with
                // two axes "\x1B[2A" takes it back to the first line.
                std::string frame = bDrawn ? "\x1B[" + std::to_string(axes.size()) + "A" : "";
                for (std::size_t i = 0; i < axes.size(); ++i) {
                    // "\x1B[K" clears what a longer earlier line left to the right of this one.
                    frame += "\r" + AxisLine(axes[i], link.Axis(i), reports != 0) + "\x1B[K\n";
                }
                bWritten = WatchTerminal::Write(frame);
                bDrawn = true;
            } else if (reports != 0) {
                // Nothing is printed before the first report, since the zeros held until then
                // would look like readings.
                const std::string change = ChangeLine(axes, link);
                // Compares whole lines as printed, so a value that moves and returns between two
                // looks leaves no line.
                if (change != lastChange) {
                    bWritten = WatchTerminal::Write(change);
                    lastChange = change;
                }
            }
            if (!bWritten) {
                status = kExitFailed;  // the reader of our output has gone
                break;
            }
            // Capped at the frame time because the subtraction is unsigned: 10 ms spent leaves a
            // wait of 15, and 40 ms spent leaves 0 instead of wrapping to a huge one.
            const uint32_t spentMs = MillisecondClock() - frameStartMs;
            ending = terminal.Wait(kFrameMs - std::min(spentMs, kFrameMs));
        }
        if (ending == Ending::Signal) {
            status = terminal.SignalStatus();
        }
    }
    if (status > 128) {
        // The terminal is as it was: now end as the signal would have.
        link.CloseDevice();
        // Does not return, so link's destructor will not run; that is why the device is closed by
        // hand just before.
        WatchTerminal::EndBySignal(status);
    }
    return status;
}

}  // namespace

int RunWatch(const ParsedCommand& command) {
    const DeviceProfile* profile = FindProfile(command.Operand(0));
    if (profile == nullptr) {
        return kExitUsage;
    }
    if (!command.Has("--simulate")) {
        // Declared ahead of the call so that the backend outlives the link in Watch, which uses it
        // until the device is closed.
        SystemHidBackend hidraw;
        return Watch(hidraw, *profile);
    }
    SimHidBackend simulated;
    const auto model = std::make_shared<FirmwareModel>(*profile);
    model->SetAutoMotion(kSimulatedSweepMs);
    simulated.Attach(model);
    return Watch(simulated, *profile);
}
