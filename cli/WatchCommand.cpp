// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/WatchCommand.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "cli/CommandLineLink.h"
#include "cli/Devices.h"
#include "fileio/FileSave.h"
#include "platform/hid/hidraw/HidrawBackend.h"
#include "platform/hid/sim/SimHidBackend.h"
#include "platform/sync/Event.h"
#include "simdevice/FirmwareModel.h"

namespace {

constexpr std::size_t kMaxAxes = [] {
    std::size_t most = 0;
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
    ~WatchLink() override { CloseDevice(); }

    struct Reading {
        uint16_t current, minimum, maximum;
    };
    Reading Axis(std::size_t i) const { return {m_current[i], m_minimum[i], m_maximum[i]}; }
    uint64_t Reports() const { return m_reports; }

protected:
    void OnInputReport(std::span<const uint8_t> buffer, uint32_t length) override {
        // An EEPROM reply holds memory bytes, and a short report the buffer's
        // zero padding: neither is a reading.
        if (length < m_profile.AxesReportLength() || buffer[0] == kReplyReportId) {
            return;
        }
        const bool bFirst = m_reports == 0;
        for (std::size_t i = 0; i < m_profile.axes.size(); ++i) {
            const uint16_t value = m_profile.Reading(buffer, i);
            m_current[i] = value;
            m_minimum[i] = bFirst ? value : std::min<uint16_t>(m_minimum[i], value);
            m_maximum[i] = bFirst ? value : std::max<uint16_t>(m_maximum[i], value);
        }
        m_reports = m_reports + 1;
    }

private:
    const DeviceProfile& m_profile;
    std::array<std::atomic<uint16_t>, kMaxAxes> m_current{};
    std::array<std::atomic<uint16_t>, kMaxAxes> m_minimum{};
    std::array<std::atomic<uint16_t>, kMaxAxes> m_maximum{};
    std::atomic<uint64_t> m_reports{0};
};

// The signals that end a watch: each wakes the main loop, which leaves the
// terminal as it found it and then ends by the signal.
int g_signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t g_signal = 0;

void OnSignal(int signal) {
    g_signal = signal;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = write(g_signalPipe[1], &byte, 1);
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Keys without Enter and without echo, the cursor hidden; all undone at the end.
class TerminalSession {
public:
    explicit TerminalSession(bool bDraw) : m_bDraw(bDraw) {
        m_bKeys = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &m_saved) == 0;
        if (m_bKeys) {
            termios raw = m_saved;
            // Ctrl-C arrives as a key, so that it ends the watch as q does.
            raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
            raw.c_cc[VMIN] = 0;
            raw.c_cc[VTIME] = 0;
            tcsetattr(STDIN_FILENO, TCSANOW, &raw);
        }
        if (m_bDraw) {
            Write("\x1B[?25l");
        }
    }
    ~TerminalSession() {
        if (m_bDraw) {
            Write("\x1B[?25h");
        }
        if (m_bKeys) {
            tcsetattr(STDIN_FILENO, TCSANOW, &m_saved);
        }
    }
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // The whole text in as few writes as the terminal takes: a frame drawn in
    // one piece does not flicker.
    static bool Write(std::string_view text) { return WriteAll(STDOUT_FILENO, text); }

private:
    const bool m_bDraw;
    bool m_bKeys = false;
    termios m_saved{};
};

std::string Hex(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", unsigned{value});
    return text;
}

std::string AxisLine(const AxisProfile& axis, const WatchLink::Reading& reading, bool bRead) {
    char line[160];
    if (!bRead) {
        std::snprintf(line, sizeof line, "%-11s ------ [%*s] no reading yet", axis.pszName,
                      kBarWidth, "");
        return line;
    }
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

// What ends the watch from the outside: a key, a signal, the device gone.
enum class Ending { None, Key, Signal };

Ending ReadKeys(bool& bStdinOpen) {
    char keys[64];
    const ssize_t count = read(STDIN_FILENO, keys, sizeof keys);
    if (count == 0) {
        bStdinOpen = false;  // nothing will come; only a signal ends the watch now
    }
    for (ssize_t i = 0; i < count; ++i) {
        if (keys[i] == 'q' || keys[i] == 'Q' || keys[i] == 0x03) {
            return Ending::Key;
        }
    }
    return Ending::None;
}

int Watch(HidBackend& backend, const DeviceProfile& profile) {
    const char* tool = profile.pszName;
    const std::span<const AxisProfile> axes = profile.axes;
    WatchLink link(backend, profile);
    link.DiscoverDevice();
    if (!link.IsDeviceReady()) {
        std::fprintf(stderr, "vyrncal: no %s is plugged in\n", tool);
        return kExitFailed;
    }
    if (!link.IsConnected()) {
        return kExitFailed;  // the open has said why
    }

    if (pipe(g_signalPipe) != 0) {
        std::fprintf(stderr, "vyrncal: cannot watch: %s\n", std::strerror(errno));
        return kExitFailed;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : kEndingSignals) {
        sigaction(signal, &action, nullptr);
    }

    const bool bDraw = isatty(STDOUT_FILENO);
    int status = kExitDone;
    {
        TerminalSession terminal(bDraw);
        if (bDraw) {
            TerminalSession::Write(std::string(tool) + " on " + link.DevicePath() +
                                   ": q or Ctrl-C ends\n");
        }
        bool bDrawn = false;
        bool bStdinOpen = true;
        std::string lastChange;
        uint64_t reportsSeen = 0;
        uint32_t lastReportMs = MillisecondClock();
        Ending ending = Ending::None;
        while (ending == Ending::None) {
            const uint32_t frameStartMs = MillisecondClock();
            const uint64_t reports = link.Reports();
            if (reports != reportsSeen) {
                reportsSeen = reports;
                lastReportMs = frameStartMs;
            } else if (frameStartMs - lastReportMs >= kSilenceBeforeProbeMs) {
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
                std::string frame = bDrawn ? "\x1B[" + std::to_string(axes.size()) + "A" : "";
                for (std::size_t i = 0; i < axes.size(); ++i) {
                    frame += "\r" + AxisLine(axes[i], link.Axis(i), reports != 0) + "\x1B[K\n";
                }
                bWritten = TerminalSession::Write(frame);
                bDrawn = true;
            } else if (reports != 0) {
                const std::string change = ChangeLine(axes, link);
                if (change != lastChange) {
                    bWritten = TerminalSession::Write(change);
                    lastChange = change;
                }
            }
            if (!bWritten) {
                status = kExitFailed;  // the reader of our output has gone
                break;
            }
            pollfd fds[2] = {{bStdinOpen ? STDIN_FILENO : -1, POLLIN, 0},
                             {g_signalPipe[0], POLLIN, 0}};
            const uint32_t spentMs = MillisecondClock() - frameStartMs;
            const int waitMs = static_cast<int>(kFrameMs - std::min(spentMs, kFrameMs));
            if (poll(fds, 2, waitMs) > 0) {
                if (fds[1].revents != 0) {
                    ending = Ending::Signal;
                } else if (fds[0].revents & (POLLIN | POLLHUP)) {
                    ending = ReadKeys(bStdinOpen);
                } else if (fds[0].revents != 0) {
                    bStdinOpen = false;
                }
            }
        }
        if (ending == Ending::Signal) {
            status = 128 + g_signal;
        }
    }
    for (const int signal : kEndingSignals) {
        std::signal(signal, SIG_DFL);
    }
    if (status > 128) {
        // The terminal is as it was: now end as the signal would have.
        link.CloseDevice();
        std::raise(status - 128);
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
        HidrawBackend hidraw;
        return Watch(hidraw, *profile);
    }
    SimHidBackend simulated;
    const auto model = std::make_shared<FirmwareModel>(*profile);
    model->SetAutoMotion(kSimulatedSweepMs);
    simulated.Attach(model);
    return Watch(simulated, *profile);
}
