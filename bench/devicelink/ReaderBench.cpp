// SPDX-License-Identifier: GPL-3.0-or-later
// The reader thread against the simulated backend: lost reports at the
// high-speed USB interrupt rate, also with every core busy, with and without
// real-time scheduling; its cost per report beside a bare read loop; its
// processor time while it waits on a 1 kHz device; and the time from the
// device's send to the capture hook.
//
//   bench_devicelink [--seconds=N] [--load-seconds=N] [Google Benchmark flags]
//
// --seconds sets how long each run streams reports (default 5),
// --load-seconds how long the runs with every core busy do (default 60).

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devicelink/DeviceLink.h"
#include "devicelink/DeviceProtocol.h"
#include "platform/hid/sim/SimHidBackend.h"
#include "platform/realtime/RealtimeThread.h"
#include "platform/sync/Event.h"
#include "simdevice/ThrottleModel.h"

namespace {

using Clock = std::chrono::steady_clock;

uint32_t g_seconds = 5;
uint32_t g_loadSeconds = 60;
constexpr uint32_t kUsbHighSpeedRate = 8000;  // reports per second, one per microframe
constexpr uint32_t kDeviceRate = 1000;

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

int64_t ThreadCpuNs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

clockid_t CurrentThreadCpuClock() {
    clockid_t clock{};
    pthread_getcpuclockid(pthread_self(), &clock);
    return clock;
}

uint32_t SequenceOf(std::span<const uint8_t> report) {
    uint32_t sequence = 0;
    for (size_t i = 0; i < 4; ++i) {
        sequence |= static_cast<uint32_t>(report[kSequenceOffset + i]) << (8 * i);
    }
    return sequence;
}

// A throttle that notes when it sent each ordinary report.
class TimedThrottle : public ThrottleModel {
public:
    TimedThrottle(uint32_t rate, size_t capacity)
        : ThrottleModel({.reportLength = 64, .reportRateHz = rate}), m_sentAtNs(capacity) {}

    std::vector<uint8_t> MakeInputReport() override {
        // The simulated device stands for hardware, which a busy processor
        // does not slow down: its thread runs in real time where allowed, so
        // that a load falls on the reader alone.
        thread_local const bool kDeviceThreadRaised = [] {
            sched_param param{};
            param.sched_priority = 10;
            return sched_setscheduler(0, SCHED_FIFO, &param) == 0;
        }();
        (void)kDeviceThreadRaised;
        std::vector<uint8_t> report = ThrottleModel::MakeInputReport();
        const uint32_t sequence = SequenceOf(report);
        if (sequence < m_sentAtNs.size()) {
            m_sentAtNs[sequence].store(NowNs(), std::memory_order_relaxed);
        }
        return report;
    }

    // The longest time between two reports sent, of the first count: longer
    // than the queue's 63 report periods, and the device's catch-up burst
    // overflows the queue whatever the reader does.
    double LongestSilenceUs(uint64_t count) const {
        int64_t longest = 0;
        for (uint64_t i = 1; i < std::min<uint64_t>(count, m_sentAtNs.size()); ++i) {
            longest = std::max(longest, m_sentAtNs[i].load(std::memory_order_relaxed) -
                                            m_sentAtNs[i - 1].load(std::memory_order_relaxed));
        }
        return static_cast<double>(longest) / 1000;
    }

    int64_t SentAtNs(uint32_t sequence) const {
        return sequence < m_sentAtNs.size() ? m_sentAtNs[sequence].load(std::memory_order_relaxed)
                                            : 0;
    }

private:
    std::vector<std::atomic<int64_t>> m_sentAtNs;
};

// Stands in for a dialog: counts reports, notes gaps in their sequence and
// the latency of each, as cheaply as a capture step.
class BenchLink : public DeviceLink {
public:
    BenchLink(HidBackend& backend, const TimedThrottle& device, size_t latencies)
        : DeviceLink(backend, kThrottleVendorProductWord), m_device(device) {
        m_latencyNs.reserve(latencies);
    }
    ~BenchLink() override { CloseDevice(); }

    std::atomic<uint64_t> reports{0};
    std::atomic<uint64_t> gaps{0};
    std::atomic<clockid_t> readerClock{};
    std::atomic<bool> readerStarted{false};
    std::atomic<bool> readerRealtime{false};
    // Set before the open: the reader is put back to the priority it had
    // before it asked for real time, one nice step above the process.
    bool withoutRealtime = false;

    // Only once the reader thread has ended.
    std::vector<int64_t>& LatenciesNs() { return m_latencyNs; }

protected:
    void OnReaderStart() override {
        if (withoutRealtime && (sched_getscheduler(0) & ~SCHED_RESET_ON_FORK) != SCHED_OTHER) {
            const sched_param param{};
            sched_setscheduler(0, SCHED_OTHER, &param);
            const auto self = static_cast<id_t>(gettid());
            setpriority(PRIO_PROCESS, self, getpriority(PRIO_PROCESS, 0) - 1);
        }
        readerRealtime = (sched_getscheduler(0) & ~SCHED_RESET_ON_FORK) != SCHED_OTHER;
        readerClock = CurrentThreadCpuClock();
        readerStarted = true;
    }
    void OnInputReport(std::span<const uint8_t> buffer, uint32_t /*bytesRead*/) override {
        const uint32_t sequence = SequenceOf(buffer);
        if (m_haveLast && sequence != m_last + 1) {
            ++gaps;
        }
        m_haveLast = true;
        m_last = sequence;
        if (m_latencyNs.size() < m_latencyNs.capacity()) {
            m_latencyNs.push_back(NowNs() - m_device.SentAtNs(sequence));
        }
        reports.fetch_add(1, std::memory_order_relaxed);
    }
    void ShowDebugMessage(const std::string& text, const std::string& /*detail*/) override {
        std::fprintf(stderr, "Debug: %s\n", text.c_str());
    }

private:
    const TimedThrottle& m_device;
    std::vector<int64_t> m_latencyNs;
    bool m_haveLast = false;
    uint32_t m_last = 0;
};

// The simplest consumer of the same device: a thread that only reads.
class BareReadLoop {
public:
    BareReadLoop(SimHidBackend& backend, const std::string& path) {
        int error = 0;
        m_device = backend.Open(path, error);
        m_thread = std::thread([this] {
            // At the reader's priority: a thread woken later takes several
            // reports per wake-up and pays less for each.
            RaiseReaderPriority();
            m_clock = CurrentThreadCpuClock();
            m_started = true;
            std::vector<uint8_t> buffer(64);
            while (m_device->Read(buffer, kWaitForever, &m_stop).status !=
                   HidIoResult::Status::Stopped) {
                reports.fetch_add(1, std::memory_order_relaxed);
            }
        });
        while (!m_started) {
            std::this_thread::yield();
        }
    }
    ~BareReadLoop() { Stop(); }

    void Stop() {
        if (m_thread.joinable()) {
            m_stop.Set();
            m_thread.join();
        }
    }
    int64_t CpuNs() const { return ThreadCpuNs(m_clock); }

    std::atomic<uint64_t> reports{0};

private:
    std::unique_ptr<HidDevice> m_device;
    Event m_stop{Event::ResetMode::Auto};
    std::atomic<bool> m_started{false};
    clockid_t m_clock{};
    std::thread m_thread;
};

// A throttle on the simulated backend, quiet until Start(), and the link to it.
struct Rig {
    // With timed, the device notes when it sent each report and the link the
    // latency of each; without, the link's hook only counts, as cheap as a
    // program's capture step.
    Rig(uint32_t rate, bool timed, uint32_t seconds = g_seconds, bool withoutRealtime = false)
        : capacity(timed ? static_cast<size_t>(rate) * (seconds + 5) : 0),
          device(std::make_shared<TimedThrottle>(0, capacity)),
          id(backend.Attach(device)),
          link(backend, *device, capacity) {
        link.withoutRealtime = withoutRealtime;
        link.DiscoverDevice();
        while (!link.readerStarted) {
            std::this_thread::yield();
        }
        m_rate = rate;
    }

    void Start() { device->SetReportRate(m_rate); }

    // Stops the device and waits until the consumer has taken what was sent:
    // its count stays put.
    void Drain(const std::atomic<uint64_t>& consumed) {
        device->SetReportRate(0);
        uint64_t seen = UINT64_MAX;
        for (int look = 0; look < 100 && consumed != seen; ++look) {
            seen = consumed;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    size_t capacity;
    SimHidBackend backend;
    std::shared_ptr<TimedThrottle> device;
    SimHidBackend::DeviceId id;
    BenchLink link;

private:
    uint32_t m_rate = 0;
};

void SleepSeconds(uint32_t seconds) {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

double Percentile(std::vector<int64_t>& values, double p) {
    if (values.empty()) {
        return 0;
    }
    const size_t k =
        std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
    return static_cast<double>(values[k]);
}

// Every report the device sends at 8000 per second reaches the capture hook;
// lost = sent - received. Also the latency from send to hook.
void StreamAt8000PerSecond(benchmark::State& state, uint32_t seconds, bool withoutRealtime) {
    for (auto _ : state) {
        Rig rig(kUsbHighSpeedRate, true, seconds, withoutRealtime);
        rig.Start();
        SleepSeconds(seconds);
        rig.Drain(rig.link.reports);
        const uint64_t sent = rig.device->ReportsSent();
        const uint64_t received = rig.link.reports;
        rig.link.CloseDevice();
        std::vector<int64_t>& latencies = rig.link.LatenciesNs();
        state.counters["sent"] = static_cast<double>(sent);
        state.counters["lost"] = static_cast<double>(sent - received);
        state.counters["dropped"] =
            static_cast<double>(rig.backend.GetCounters(rig.id).reportsDropped);
        state.counters["gaps"] = static_cast<double>(rig.link.gaps);
        state.counters["rate/s"] = static_cast<double>(sent) / seconds;
        state.counters["realtime"] = rig.link.readerRealtime ? 1 : 0;
        state.counters["device_silence_max_us"] = rig.device->LongestSilenceUs(sent);
        state.counters["latency_p50_us"] = Percentile(latencies, 0.50) / 1000;
        state.counters["latency_p99_us"] = Percentile(latencies, 0.99) / 1000;
        state.counters["latency_max_us"] = Percentile(latencies, 1.0) / 1000;
    }
}

void BM_ReaderAt8000PerSecond(benchmark::State& state) {
    StreamAt8000PerSecond(state, g_seconds, false);
}

// Ordinary threads that keep every core busy while they live.
class BusyCores {
public:
    BusyCores() {
        for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i) {
            m_threads.emplace_back([this] {
                volatile uint64_t work = 0;
                while (!m_stop.load(std::memory_order_relaxed)) {
                    work = work + 1;
                }
            });
        }
    }
    ~BusyCores() {
        m_stop = true;
        for (std::thread& thread : m_threads) {
            thread.join();
        }
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// The same stream with every core busy: realtime:1 with the scheduling the
// reader was granted (the counter realtime says whether that was real time),
// realtime:0 with the reader put back to one nice step above normal.
void BM_ReaderAt8000PerSecondWithEveryCoreBusy(benchmark::State& state) {
    const BusyCores busy;
    StreamAt8000PerSecond(state, g_loadSeconds, state.range(0) == 0);
}

// The reader's processor time per report against a bare read loop on the
// same backend, both fed by the same device in the same window: each reads
// its own file, as two programs reading one device do, so that the machine's
// load of the moment weighs on both alike.
void BM_ReaderCostAgainstABareReadLoop(benchmark::State& state) {
    for (auto _ : state) {
        Rig rig(kUsbHighSpeedRate, false);
        BareReadLoop bare(rig.backend, rig.backend.Path(rig.id));
        const int64_t readerBefore = ThreadCpuNs(rig.link.readerClock);
        const int64_t bareBefore = bare.CpuNs();
        rig.Start();
        SleepSeconds(g_seconds);
        rig.Drain(rig.link.reports);
        rig.Drain(bare.reports);
        const double readerNs =
            static_cast<double>(ThreadCpuNs(rig.link.readerClock) - readerBefore);
        const double bareNs = static_cast<double>(bare.CpuNs() - bareBefore);
        const uint64_t readerReports = rig.link.reports;
        rig.link.CloseDevice();
        bare.Stop();

        const double readerPerReport =
            readerNs / static_cast<double>(std::max<uint64_t>(1, readerReports));
        const double barePerReport =
            bareNs / static_cast<double>(std::max<uint64_t>(1, bare.reports));
        state.counters["reader_ns_per_report"] = readerPerReport;
        state.counters["bare_ns_per_report"] = barePerReport;
        state.counters["ratio"] = readerPerReport / barePerReport;
    }
}

// What a connected reader waiting on a 1 kHz device costs: its own
// processor time, in percent of one core, beside a bare read loop on another
// file of the same device and the whole process (the simulated device's
// thread included).
void BM_ReaderWaitingOn1kHzDevice(benchmark::State& state) {
    for (auto _ : state) {
        Rig rig(kDeviceRate, false);
        BareReadLoop bare(rig.backend, rig.backend.Path(rig.id));
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const int64_t readerBefore = ThreadCpuNs(rig.link.readerClock);
        const int64_t bareBefore = bare.CpuNs();
        const auto start = Clock::now();
        rig.Start();
        SleepSeconds(g_seconds);
        const double wallNs = static_cast<double>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
        const double readerNs =
            static_cast<double>(ThreadCpuNs(rig.link.readerClock) - readerBefore);
        const double bareNs = static_cast<double>(bare.CpuNs() - bareBefore);
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        auto ns = [](const timeval& t) {
            return static_cast<double>(t.tv_sec) * 1e9 + t.tv_usec * 1e3;
        };
        const double processNs =
            ns(after.ru_utime) + ns(after.ru_stime) - ns(before.ru_utime) - ns(before.ru_stime);
        rig.Drain(rig.link.reports);
        bare.Stop();
        state.counters["reader_cpu_percent"] = 100 * readerNs / wallNs;
        state.counters["bare_cpu_percent"] = 100 * bareNs / wallNs;
        state.counters["process_cpu_percent"] = 100 * processNs / wallNs;
        state.counters["reports"] = static_cast<double>(rig.link.reports);
    }
}

BENCHMARK(BM_ReaderAt8000PerSecond)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ReaderCostAgainstABareReadLoop)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_ReaderWaitingOn1kHzDevice)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ReaderAt8000PerSecondWithEveryCoreBusy)
    ->ArgName("realtime")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const auto secondsFlag = [&](const char* flag, uint32_t& seconds) {
            const size_t length = std::strlen(flag);
            if (std::strncmp(argv[i], flag, length) != 0) {
                return false;
            }
            seconds =
                static_cast<uint32_t>(std::max(1L, std::strtol(argv[i] + length, nullptr, 10)));
            return true;
        };
        if (!secondsFlag("--seconds=", g_seconds) &&
            !secondsFlag("--load-seconds=", g_loadSeconds)) {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
