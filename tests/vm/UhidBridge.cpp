// SPDX-License-Identifier: GPL-3.0-or-later
#include "UhidBridge.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace {

using namespace std::chrono_literals;

// While the device streams the bridge looks at the model's rate at least this
// often, so that a rate set meanwhile takes effect.
constexpr auto kRateRecheck = 5ms;
constexpr auto kNodeRecheck = 10ms;

// Compares whole lines, so that a search for a device numbered 1 does not match the one numbered
// 10.
bool HasLine(const std::string& text, const std::string& line) {
    std::istringstream lines(text);
    std::string candidate;
    while (std::getline(lines, candidate)) {
        if (candidate == line) {
            return true;
        }
    }
    return false;
}

}  // namespace

UhidBridge::UhidBridge(std::string phys, OutputReportSeen onOutputReport, OpenSeen onOpen)
    : m_sPhys(std::move(phys)),
      m_onOutputReport(std::move(onOutputReport)),
      m_onOpen(std::move(onOpen)) {
    // After any failure in here m_thread is not joinable. Call() then returns 0 without running
    // its work, and Error() hands out the reason stored here.
    if (!m_device.Open()) {
        m_sError = m_device.Error();
        return;
    }
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0) {
        m_sError = std::string("cannot create an eventfd: ") + std::strerror(errno);
        return;
    }
    try {
        m_thread = std::thread(&UhidBridge::Run, this);
    } catch (const std::system_error& error) {
        m_sError = std::string("cannot start the bridge's thread: ") + error.what();
    }
}

UhidBridge::~UhidBridge() {
    // m_bQuit is set on the bridge's own thread, between two polls, and the wake-up that carries
    // the call also ends a poll without a timeout.
    Call([this] {
        m_bQuit = true;
        return 1;
    });
    if (m_thread.joinable()) {
        m_thread.join();
    }
    // Closed only after the join, because Run() polls this descriptor until it returns.
    if (m_wakeFd >= 0) {
        close(m_wakeFd);
    }
}

int UhidBridge::Plug(std::shared_ptr<SimDeviceModel> model) {
    return Call([&] {
        if (m_device.IsCreated()) {
            m_sError = "plugged in already";
            return 0;
        }
        // Must come before SetPlugged(), which creates the device from *m_model.
        m_model = std::move(model);
        return SetPlugged(true);
    });
}

int UhidBridge::Unplug() {
    return Call([this] {
        if (!m_device.IsCreated()) {
            m_sError = "unplugged already";
            return 0;
        }
        return SetPlugged(false);
    });
}

// Runs on the thread that sends, so no ordinary report goes out between setting the flag and
// taking the count. Late replies and SendInputReport() still go through during a pause, and
// neither is counted.
int UhidBridge::Pause(uint64_t& ordinaryReportsSent) {
    return Call([&] {
        m_bPaused = true;
        ordinaryReportsSent = m_nOrdinaryReportsSent;
        return 1;
    });
}

int UhidBridge::Resume() {
    return Call([this] {
        m_bPaused = false;
        m_nextReport = Clock::now();
        return 1;
    });
}

int UhidBridge::SendInputReport(std::vector<uint8_t> report) {
    return Call([&] {
        if (!m_device.IsCreated()) {
            m_sError = "unplugged";
            return 0;
        }
        if (!m_device.SendInputReport(report)) {
            m_sError = m_device.Error();
            return 0;
        }
        return 1;
    });
}

bool UhidBridge::IsPlugged() {
    return Call([this] { return m_device.IsCreated() ? 1 : 0; }) == 1;
}

std::string UhidBridge::Error() {
    if (!m_thread.joinable()) {
        return m_sError;  // nothing else writes it
    }
    std::string error;
    Call([&] {
        error = m_sError;
        return 1;
    });
    return error;
}

// Runs work on the bridge's thread and waits for its result, which is why callers may capture
// locals by reference and device state needs no lock. It must not be called from that thread, for
// instance from onOpen, onOutputReport or the model: it would wait for itself forever.
int UhidBridge::Call(std::function<int()> work) {
    if (!m_thread.joinable()) {
        return 0;
    }
    std::packaged_task<int()> task(std::move(work));
    std::future<int> done = task.get_future();
    {
        std::lock_guard lock(m_callMutex);
        m_calls.push_back(std::move(task));
    }
    const uint64_t one = 1;
    // Written after the task is queued, so that the thread finds the task when it wakes.
    [[maybe_unused]] const ssize_t n = write(m_wakeFd, &one, sizeof one);
    return done.get();
}

void UhidBridge::Run() {
    while (!m_bQuit) {
        const Clock::time_point now = Clock::now();
        SendDue(now);
        // poll skips a negative descriptor. Once uhid has failed, its error state can no longer
        // wake the loop over and over, while calls are still served.
        pollfd fds[] = {{m_bUhidBroken ? -1 : m_device.Fd(), POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        timespec timeout{};
        const Clock::time_point wake = NextWake(now);
        if (wake != Clock::time_point::max()) {
            // The clock is read again because SendDue() took time. A deadline already past becomes
            // zero, as ppoll rejects a negative timeout.
            const auto left = std::max(Clock::duration::zero(), wake - Clock::now());
            // tv_nsec has to stay below one second, hence the split: 2.5 ms becomes 0 s and
            // 2,500,000 ns.
            const auto seconds = std::chrono::floor<std::chrono::seconds>(left);
            timeout.tv_sec = static_cast<time_t>(seconds.count());
            timeout.tv_nsec = static_cast<long>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count());
        }
        if (ppoll(fds, 2, wake == Clock::time_point::max() ? nullptr : &timeout, nullptr) < 0) {
            continue;  // EINTR
        }
        if (fds[0].revents & POLLIN) {
            OnUhidEvent();
        }
        if (fds[1].revents & POLLIN) {
            RunCalls();
        }
    }
}

void UhidBridge::RunCalls() {
    uint64_t count = 0;
    // Resets the eventfd's counter, which may stand for several calls. Reading before the swap
    // matters: a call queued after the swap signals again and is taken in the next round.
    [[maybe_unused]] const ssize_t n = read(m_wakeFd, &count, sizeof count);
    std::deque<std::packaged_task<int()>> calls;
    {
        // Held for the swap alone, so other threads can queue calls while these run.
        std::lock_guard lock(m_callMutex);
        calls.swap(m_calls);
    }
    for (std::packaged_task<int()>& call : calls) {
        call();
    }
}

// A new device starts closed; an unplugged one is closed for good.
int UhidBridge::SetPlugged(bool bPlugged) {
    if (!(bPlugged ? m_device.Create(*m_model, m_sPhys) : m_device.Destroy())) {
        m_sError = m_device.Error();
        return 0;
    }
    m_bOpen = false;
    m_lateReplies.clear();
    return 1;
}

// The kernel must have opened the device: ordinary reports flow only between its Open and the next
// Close or Stop.
bool UhidBridge::IsStreaming() const {
    return m_device.IsCreated() && m_bOpen && !m_bPaused && !m_bUhidBroken;
}

void UhidBridge::OnUhidEvent() {
    UhidEvent event;
    if (!m_device.ReadEvent(event)) {
        m_sError = m_device.Error();
        m_bUhidBroken = true;
        return;
    }
    switch (event.Type) {
        case UhidEvent::Kind::Open:
            m_bOpen = true;
            m_nextReport = Clock::now();
            if (m_onOpen) {
                m_onOpen();
            }
            break;
        case UhidEvent::Kind::Close:
        case UhidEvent::Kind::Stop:
            m_bOpen = false;
            break;
        case UhidEvent::Kind::OutputReport: {
            if (m_onOutputReport) {
                m_onOutputReport(event.Report);
            }
            const Clock::time_point now = Clock::now();
            // Replies without a delay go out at once, in the model's order. The others wait under
            // their due time, counted from one common moment, until SendDue() reaches them.
            for (SimReply& reply : m_model->HandleOutputReport(event.Report)) {
                if (reply.delayMs == 0) {
                    Send(reply.report);
                } else {
                    m_lateReplies.emplace(now + std::chrono::milliseconds(reply.delayMs),
                                          std::move(reply.report));
                }
            }
            break;
        }
        default:
            break;
    }
}

void UhidBridge::SendDue(Clock::time_point now) {
    while (!m_lateReplies.empty() && m_lateReplies.begin()->first <= now) {
        Send(m_lateReplies.begin()->second);
        m_lateReplies.erase(m_lateReplies.begin());
    }
    const uint32_t rate = IsStreaming() ? m_model->ReportRateHz() : 0;
    if (rate == 0) {
        // Keeps the deadline at the present while nothing streams, so that a later start does not
        // find a backlog.
        m_nextReport = now;
        return;
    }
    if (now < m_nextReport) {
        return;
    }
    Send(m_model->MakeInputReport());
    ++m_nOrdinaryReportsSent;
    // Deadlines keep the average rate; a device that was not polled in time
    // does not send the reports it missed in a burst.
    const auto period = std::chrono::duration_cast<Clock::duration>(1s) / rate;
    // At 1000 Hz the period is 1 ms. A report due at 10.0 ms but sent at 10.3 leaves the next one
    // due at 11.0; sent at 12.4, the next is due at 13.4.
    m_nextReport += period;
    if (m_nextReport <= now) {
        m_nextReport = now + period;
    }
}

// A report the kernel does not take is lost, as on a wire; the reason stays.
void UhidBridge::Send(const std::vector<uint8_t>& report) {
    if (!m_device.SendInputReport(report)) {
        m_sError = m_device.Error();
    }
}

// The earliest moment at which SendDue() may have work. time_point::max() means nothing is
// scheduled, and Run() then waits without a timeout.
UhidBridge::Clock::time_point UhidBridge::NextWake(Clock::time_point now) const {
    Clock::time_point wake = Clock::time_point::max();
    if (!m_lateReplies.empty()) {
        wake = m_lateReplies.begin()->first;
    }
    if (IsStreaming()) {
        // Applies at rate 0 as well, since a model that is silent now may be given a rate without
        // any event to wake the loop.
        wake = std::min(wake, now + kRateRecheck);
        if (m_model->ReportRateHz() > 0) {
            wake = std::min(wake, m_nextReport);
        }
    }
    return wake;
}

std::string FindHidrawPath(const std::string& phys) {
    namespace fs = std::filesystem;
    // With an error code the iterator does not throw if the directory cannot be opened; the loop
    // is then empty and so is the result.
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator("/sys/class/hidraw", ignored)) {
        std::ifstream uevent(entry.path() / "device" / "uevent");
        std::stringstream text;
        text << uevent.rdbuf();
        if (HasLine(text.str(), "HID_PHYS=" + phys)) {
            const fs::path node = fs::path("/dev") / entry.path().filename();
            // The sysfs entry can appear before its node in /dev. An empty result then lets
            // WaitForHidrawPath() look again.
            return fs::exists(node, ignored) ? node.string() : std::string();
        }
    }
    return {};
}

std::string WaitForHidrawPath(const std::string& phys,
                              std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        std::string path = FindHidrawPath(phys);
        // Tested after the search, so even a deadline already past gets one look. On a timeout the
        // returned path is empty.
        if (!path.empty() || std::chrono::steady_clock::now() > deadline) {
            return path;
        }
        std::this_thread::sleep_for(kNodeRecheck);
    }
}
