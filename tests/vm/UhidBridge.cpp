// vyrn_uhid_bridge: runs a device model behind the kernel's /dev/uhid, so that
// programs find, open, read and write it through hidraw like a USB device.
//
//   vyrn_uhid_bridge [MODEL]      MODEL: test (the default)
//
// The device is plugged in at start. Commands come on standard input, one a
// line, and each gets one line of reply on standard output:
//
//   plug          plugged
//   unplug        unplugged
//   pause         paused N      stops the device's own reports; N of them were sent
//   resume        resumed
//   send HEX      sent          sends one input report, report ID first
//   quit                        ends the bridge, as does the end of input
//
// A command that fails answers "error" and the reason. Each output report
// that reaches the device is shown as "output HEX". Whoever starts the bridge
// reads its output: a full pipe stalls the device.

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Hex.h"
#include "TestDevice.h"
#include "UhidDevice.h"

namespace {

void Say(std::string line) {
    line += '\n';
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t count = write(STDOUT_FILENO, rest.data(), rest.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return;
        }
        rest.remove_prefix(static_cast<size_t>(count));
    }
}

class Bridge {
public:
    Bridge(UhidDeviceModel& model, std::string phys) : m_model(model), m_sPhys(std::move(phys)) {}
    ~Bridge() {
        if (m_timerFd >= 0) {
            close(m_timerFd);
        }
    }
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    int Run();

private:
    int SetPlugged(bool bPlugged);
    int OnUhidEvent();
    int OnTimer();
    int OnInput();
    int OnCommand(std::string_view line);
    int SendReports(const std::vector<std::vector<uint8_t>>& reports);
    void ArmTimer();
    int Fatal(const std::string& what);

    UhidDeviceModel& m_model;
    std::string m_sPhys;
    UhidDevice m_device;
    int m_timerFd = -1;
    bool m_bOpen = false;  // some file on the host has the device open
    bool m_bPaused = false;
    bool m_bQuit = false;
    unsigned long m_nStreamReportsSent = 0;
    std::string m_sInput;
};

int Bridge::Run() {
    if (!m_device.Open()) {
        return Fatal(m_device.Error());
    }
    m_timerFd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (m_timerFd < 0) {
        return Fatal(std::string("cannot create a timer: ") + std::strerror(errno));
    }
    if (!SetPlugged(true)) {
        return Fatal(m_device.Error());
    }
    Say("plugged");
    while (!m_bQuit) {
        pollfd fds[] = {
            {m_device.Fd(), POLLIN, 0}, {m_timerFd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fatal(std::string("poll failed: ") + std::strerror(errno));
        }
        if ((fds[0].revents & POLLIN) && !OnUhidEvent()) {
            return 0;
        }
        if ((fds[1].revents & POLLIN) && !OnTimer()) {
            return 0;
        }
        if ((fds[2].revents & (POLLIN | POLLHUP | POLLERR)) && !OnInput()) {
            return 0;
        }
    }
    return 1;
}

// A new device starts closed; an unplugged one is closed for good.
int Bridge::SetPlugged(bool bPlugged) {
    if (!(bPlugged ? m_device.Create(m_model, m_sPhys) : m_device.Destroy())) {
        return 0;
    }
    m_bOpen = false;
    ArmTimer();
    return 1;
}

int Bridge::OnUhidEvent() {
    UhidEvent event;
    if (!m_device.ReadEvent(event)) {
        return Fatal(m_device.Error());
    }
    switch (event.Type) {
        case UhidEvent::Kind::Open:
            m_bOpen = true;
            break;
        case UhidEvent::Kind::Close:
        case UhidEvent::Kind::Stop:
            m_bOpen = false;
            break;
        case UhidEvent::Kind::OutputReport:
            Say("output " + ToHex(event.Report));
            return SendReports(m_model.OnOutputReport(event.Report));
        default:
            break;
    }
    ArmTimer();
    return 1;
}

// One report per expiry, however many periods passed: a device that was not
// polled does not send the reports it missed.
int Bridge::OnTimer() {
    uint64_t expiries = 0;
    if (read(m_timerFd, &expiries, sizeof expiries) < 0 || !m_bOpen || m_bPaused) {
        return 1;
    }
    if (!m_device.SendInputReport(m_model.NextInputReport())) {
        return Fatal(m_device.Error());
    }
    ++m_nStreamReportsSent;
    return 1;
}

int Bridge::OnInput() {
    char buffer[4096];
    const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) {
        return 1;
    }
    if (count <= 0) {
        m_bQuit = true;
        return 1;
    }
    m_sInput.append(buffer, static_cast<size_t>(count));
    size_t end;
    while (!m_bQuit && (end = m_sInput.find('\n')) != std::string::npos) {
        const std::string line = m_sInput.substr(0, end);
        m_sInput.erase(0, end + 1);
        if (!OnCommand(line)) {
            return 0;
        }
    }
    return 1;
}

int Bridge::OnCommand(std::string_view line) {
    const size_t blank = line.find(' ');
    const std::string_view command = line.substr(0, blank);
    const std::string_view argument =
        blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    if (command == "plug" || command == "unplug") {
        const bool bPlug = command == "plug";
        const std::string state = bPlug ? "plugged" : "unplugged";
        if (m_device.IsCreated() == bPlug) {
            Say("error " + state + " already");
        } else if (!SetPlugged(bPlug)) {
            return Fatal(m_device.Error());
        } else {
            Say(state);
        }
    } else if (command == "pause") {
        m_bPaused = true;
        ArmTimer();
        Say("paused " + std::to_string(m_nStreamReportsSent));
    } else if (command == "resume") {
        m_bPaused = false;
        ArmTimer();
        Say("resumed");
    } else if (command == "send") {
        std::vector<uint8_t> report;
        if (!ParseHex(argument, report)) {
            Say("error send takes the report in hex");
        } else if (!m_device.IsCreated()) {
            Say("error unplugged");
        } else if (!m_device.SendInputReport(report)) {
            return Fatal(m_device.Error());
        } else {
            Say("sent");
        }
    } else if (command == "quit") {
        m_bQuit = true;
    } else {
        Say("error unknown command " + std::string(command));
    }
    return 1;
}

int Bridge::SendReports(const std::vector<std::vector<uint8_t>>& reports) {
    for (const std::vector<uint8_t>& report : reports) {
        if (!m_device.SendInputReport(report)) {
            return Fatal(m_device.Error());
        }
    }
    return 1;
}

// The timer runs only while the device streams, which keeps an idle guest idle.
void Bridge::ArmTimer() {
    const auto period = m_model.InputReportPeriod();
    itimerspec spec{};
    if (m_device.IsCreated() && m_bOpen && !m_bPaused && period.count() > 0) {
        spec.it_interval.tv_sec = static_cast<time_t>(period.count() / 1000000);
        spec.it_interval.tv_nsec = static_cast<long>(period.count() % 1000000 * 1000);
        spec.it_value = spec.it_interval;
    }
    timerfd_settime(m_timerFd, 0, &spec, nullptr);
}

int Bridge::Fatal(const std::string& what) {
    std::fprintf(stderr, "vyrn_uhid_bridge: %s\n", what.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view modelName = argc > 1 ? argv[1] : "test";
    std::unique_ptr<UhidDeviceModel> model;
    if (argc <= 2 && modelName == "test") {
        model = std::make_unique<TestDevice>();
    } else {
        std::fprintf(stderr, "usage: vyrn_uhid_bridge [test]\n");
        return 2;
    }
    Bridge bridge(*model, "vyrn-uhid-bridge/" + std::to_string(getpid()));
    return bridge.Run() ? 0 : 1;
}
