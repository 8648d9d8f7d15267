// SPDX-License-Identifier: GPL-3.0-or-later
// ReadEeprom(0, 63) against its floors, at 1000 and 8000 reports a second.
//
// In the simulator the device answers a command at once, so the floor is the
// two command/reply exchanges that 63 bytes take in 64-byte reports, walked by
// hand on a file of its own with the link closed meanwhile, after emptying
// the file's queue (the reports of the last two periods, which the link's
// reader has taken). A real device
// answers in its next report slot: the paced throttle below does so, and the
// floor there is one report period per exchange. A pair is one floor and one
// read, measured one after the other, so that the machine's load of the moment
// weighs on both alike; each starts at the same randomly drawn moment of the
// device's report period, the read only once the reopened link's reader waits
// for its next report.
//
//   bench_eeprom_read [Google Benchmark flags]
//
// Counters: read_us and floor_us (means over the pairs), cost_ratio (their
// quotient, the figure that counts) and pair_ratio_p50 (the median of the
// pairs' own quotients). Beside it, how often a reader held off through a
// write wakes.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "devicelink/DeviceLink.h"
#include "devicelink/DeviceProtocol.h"
#include "platform/hid/sim/SimHidBackend.h"
#include "simdevice/ThrottleModel.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kAddress = 0;
constexpr uint32_t kCount = 63;
constexpr uint16_t kReportLength = 64;
constexpr int kPairs = 1000;

// A throttle that notes when it sent its last ordinary report.
class PhasedThrottle : public ThrottleModel {
public:
    using ThrottleModel::ThrottleModel;

    std::vector<uint8_t> MakeInputReport() override {
        m_lastSent.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
        return ThrottleModel::MakeInputReport();
    }

    Clock::time_point LastSent() const {
        return Clock::time_point(Clock::duration(m_lastSent.load(std::memory_order_relaxed)));
    }

private:
    std::atomic<Clock::rep> m_lastSent{0};
};

// Sleeps until phase into a report period that starts at least a period from now.
void WaitForPhase(const PhasedThrottle& throttle, Clock::duration period, Clock::duration phase) {
    std::this_thread::sleep_until(throttle.LastSent() + 2 * period + phase);
}

class QuietLink : public DeviceLink {
public:
    using DeviceLink::DeviceLink;
    ~QuietLink() override { CloseDevice(); }

    std::atomic<pid_t> readerThread{0};

protected:
    void OnReaderStart() override { readerThread = gettid(); }
    void ShowDebugMessage(const std::string& text, const std::string& /*detail*/) override {
        std::fprintf(stderr, "Debug: %s\n", text.c_str());
    }
};

double MicrosecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// A throttle that answers in its next report slot, as a real one does: a
// reply takes the place of the next ordinary report.
class PacedThrottle : public PhasedThrottle {
public:
    using PhasedThrottle::PhasedThrottle;

    std::vector<uint8_t> MakeInputReport() override {
        {
            std::lock_guard lock(m_mutex);
            if (!m_replies.empty()) {
                std::vector<uint8_t> reply = std::move(m_replies.front());
                m_replies.erase(m_replies.begin());
                return reply;
            }
        }
        return PhasedThrottle::MakeInputReport();
    }

    std::vector<SimReply> HandleOutputReport(std::span<const uint8_t> report) override {
        std::vector<SimReply> replies = PhasedThrottle::HandleOutputReport(report);
        std::lock_guard lock(m_mutex);
        for (SimReply& reply : replies) {
            m_replies.push_back(std::move(reply.report));
        }
        return {};
    }

private:
    std::mutex m_mutex;
    std::vector<std::vector<uint8_t>> m_replies;
};

// The bare exchanges from start on, on a file of its own with nothing
// queued any more: the bytes asked for in replies of the report length, each reply
// taken as it comes. Microseconds, or nothing when the device did not answer.
std::optional<double> WalkTheExchanges(HidDevice& file, Clock::time_point start) {
    std::vector<uint8_t> report(kReportLength);
    std::vector<uint8_t> command(kReportLength, 0);
    for (uint32_t received = 0; received < kCount; received += kReportLength - kDataOffset) {
        command[0] = kCommandReportId;
        command[kCommandCodeOffset] = kReadCommand;
        command[kAddressOffset] = static_cast<uint8_t>(kAddress + received);
        command[kCountOffset] = kReadCommandFlag;
        if (!file.Write(command, 1000).Done()) {
            return std::nullopt;
        }
        do {
            if (!file.Read(report, 1000, nullptr).Done()) {
                return std::nullopt;
            }
        } while (report[0] != kReplyReportId);
    }
    return MicrosecondsSince(start);
}

constexpr uint32_t kExchanges =
    (kCount + kReportLength - kDataOffset - 1) / (kReportLength - kDataOffset);

// One benchmark per kind of device: Throttle is PhasedThrottle (answers at
// once; the floor walked by hand) or PacedThrottle (answers in its next
// slot; the floor one period per exchange).
template <class Throttle>
void ReadAgainstFloor(benchmark::State& state) {
    constexpr bool kPaced = std::is_same_v<Throttle, PacedThrottle>;
    const auto rate = static_cast<uint32_t>(state.range(0));
    SimHidBackend backend;
    auto throttle = std::make_shared<Throttle>(
        FirmwareOptions{.reportLength = kReportLength, .reportRateHz = rate});
    const Clock::duration period = std::chrono::nanoseconds(1'000'000'000 / rate);
    const double periodUs = std::chrono::duration<double, std::micro>(period).count();
    std::mt19937 random(15);
    std::uniform_int_distribution<Clock::rep> phases(0, period.count() - 1);
    const SimHidBackend::DeviceId id = backend.Attach(throttle);
    QuietLink link(backend, kThrottleVendorProductWord);
    link.DiscoverDevice();
    if (!link.IsConnected()) {
        state.SkipWithError("no connection to the simulated throttle");
        return;
    }
    std::array<uint8_t, kCount> bytes{};
    std::vector<double> readUs;
    std::vector<double> floorUs;
    std::vector<double> pairRatios;
    for (auto _ : state) {
        readUs.clear();
        floorUs.clear();
        pairRatios.clear();
        for (int pair = 0; pair < kPairs; ++pair) {
            const Clock::duration phase(phases(random));
            std::optional<double> floor = kExchanges * periodUs;
            if constexpr (!kPaced) {
                // The link's file would draw the floor's replies too, and its
                // reader would wake for them: the floor has the device alone.
                link.CloseDevice();
                int error = 0;
                std::unique_ptr<HidDevice> file = backend.Open(backend.Path(id), error);
                WaitForPhase(*throttle, period, phase);
                // Timed from the same moment as the read, and like it with a
                // look into the file's queue first: what the read does as the
                // first thing after a sleep costs more than the same done
                // again at once, and a floor warmed up untimed would count
                // that against the read.
                const auto floorStart = Clock::now();
                std::vector<uint8_t> queued(kReportLength);
                while (file && file->Read(queued, 0, nullptr).Done()) {
                }
                floor = file ? WalkTheExchanges(*file, floorStart) : std::nullopt;
                file.reset();
                link.OpenDevice();
            }
            while (link.IsConnected() && backend.GetCounters(id).readsWaiting == 0) {
                std::this_thread::yield();
            }

            WaitForPhase(*throttle, period, phase);
            const auto readStart = Clock::now();
            const bool readDone = link.ReadEeprom(kAddress, kCount, bytes);
            const double read = MicrosecondsSince(readStart);
            if (!floor || !readDone) {
                state.SkipWithError("the simulated throttle did not answer");
                return;
            }
            floorUs.push_back(*floor);
            readUs.push_back(read);
            pairRatios.push_back(read / *floor);
        }
    }
    auto mean = [](const std::vector<double>& values) {
        double sum = 0;
        for (double v : values) {
            sum += v;
        }
        return values.empty() ? 0 : sum / static_cast<double>(values.size());
    };
    std::nth_element(pairRatios.begin(), pairRatios.begin() + kPairs / 2, pairRatios.end());
    state.counters["read_us"] = mean(readUs);
    state.counters["floor_us"] = mean(floorUs);
    state.counters["cost_ratio"] = mean(readUs) / mean(floorUs);
    state.counters["pair_ratio_p50"] = pairRatios[kPairs / 2];
}

// The simulator answers at once: the floor is the bare exchanges.
void BM_ReadEepromAgainstTheBareExchanges(benchmark::State& state) {
    ReadAgainstFloor<PhasedThrottle>(state);
}

// A device that answers in its next report slot: the floor is one period per exchange.
void BM_ReadEepromFromADeviceThatAnswersInItsNextSlot(benchmark::State& state) {
    ReadAgainstFloor<PacedThrottle>(state);
}

// How often a thread has given up the processor to wait, from the system's count.
double VoluntarySwitches(pid_t thread) {
    std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        constexpr char kKey[] = "voluntary_ctxt_switches:";
        if (line.rfind(kKey, 0) == 0) {
            return std::strtod(line.c_str() + sizeof kKey - 1, nullptr);
        }
    }
    return 0;
}

// How often the reader wakes while a write holds it off: the write waits
// 250 ms before each of its four commands (63 bytes, 20 to a 24-byte report), the
// device going on sending 1000 reports a second that the reader leaves queued.
void BM_ReaderWakeUpsThroughAWrite(benchmark::State& state) {
    SimHidBackend backend;
    auto throttle =
        std::make_shared<ThrottleModel>(FirmwareOptions{.reportLength = 24, .reportRateHz = 1000});
    backend.Attach(throttle);
    QuietLink link(backend, kThrottleVendorProductWord);
    link.DiscoverDevice();
    while (link.IsConnected() && link.readerThread == 0) {
        std::this_thread::yield();
    }
    std::array<uint8_t, kCount> bytes{};
    double wakeUps = 0;
    double seconds = 0;
    for (auto _ : state) {
        const double before = VoluntarySwitches(link.readerThread);
        const auto start = Clock::now();
        if (!link.WriteEeprom(kAddress, kCount, bytes)) {
            state.SkipWithError("the write did not go out");
            return;
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        wakeUps += VoluntarySwitches(link.readerThread) - before;
    }
    state.counters["reader_wakeups"] = wakeUps / static_cast<double>(state.iterations());
    state.counters["reader_wakeups_per_s"] = wakeUps / seconds;
}

BENCHMARK(BM_ReaderWakeUpsThroughAWrite)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void AtBothRates(benchmark::internal::Benchmark* b) {
    b->ArgName("reports_per_s")
        ->Arg(1000)
        ->Arg(8000)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

BENCHMARK(BM_ReadEepromAgainstTheBareExchanges)->Apply(AtBothRates);
BENCHMARK(BM_ReadEepromFromADeviceThatAnswersInItsNextSlot)->Apply(AtBothRates);

}  // namespace

BENCHMARK_MAIN();
