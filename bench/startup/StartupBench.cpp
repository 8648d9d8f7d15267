// SPDX-License-Identifier: GPL-3.0-or-later
// Both programs' start against a bare Qt dialog program, started alternately
// on the same platform so that the machine's load of the moment weighs on
// both alike: the time from the start of the process to its windows on
// screen and painted (with --simulate the dialog and the simulated device's
// panel, against the bare program showing a second window too), the peak
// memory until then, and, apart from that, the time a program takes to end
// after its last window closed.
//
//   bench_startup [--pairs=N] [Google Benchmark flags]
//
// --pairs sets how many starts of each (default 20). Each program runs in a
// folder holding its defaults file, with a state folder of its own there
// (the simulated EEPROM and the backups land in it, never in the user's), and
// with the probe library (LD_PRELOAD) that notes the windows' showing. The
// xcb runs start an Xvfb server of their own.
//
// Counters: program_ms and bare_ms (medians), ratio (their quotient, the
// figure that counts), rss_ratio (median peak memory against the bare
// program's) and, for the end, end_ms beside bare_end_ms.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

int g_pairs = 20;

int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

struct Run {
    double startMs = 0;  // process start to dialog shown
    double endMs = 0;    // windows closed to process end (close runs only)
    double peakRssKb = 0;
};

enum class Then { Exit, Close };

// The environment of a run: ours with the platform, the probe and its descriptor.
std::vector<std::string> ProbeEnvironment(const std::string& platform, const std::string& display,
                                          Then then, int windows) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        for (const char* name :
             {"QT_QPA_PLATFORM=", "DISPLAY=", "LD_PRELOAD=", "VYRN_PROBE_", "XDG_STATE_HOME="}) {
            if (entry.rfind(name, 0) == 0) {
                goto skip;
            }
        }
        env.push_back(entry);
    skip:;
    }
    env.push_back("QT_QPA_PLATFORM=" + platform);
    if (!display.empty()) {
        env.push_back("DISPLAY=" + display);
    }
    env.push_back(std::string("LD_PRELOAD=") + VYRN_SHOWN_PROBE);
    env.push_back("VYRN_PROBE_FD=3");
    env.push_back(std::string("VYRN_PROBE_THEN=") + (then == Then::Close ? "close" : "exit"));
    env.push_back("VYRN_PROBE_WINDOWS=" + std::to_string(windows));
    env.push_back("XDG_STATE_HOME=" + (std::filesystem::current_path() / "state").string());
    return env;
}

// Reads the probe's clock lines until count have come or the process closed the pipe.
std::vector<int64_t> ReadClockLines(int fd, size_t count) {
    std::vector<int64_t> clocks;
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (clocks.size() < count && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0) {
            continue;
        }
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
        size_t newline = 0;
        while ((newline = text.find('\n')) != std::string::npos) {
            clocks.push_back(std::strtoll(text.substr(0, newline).c_str(), nullptr, 10));
            text.erase(0, newline + 1);
        }
    }
    return clocks;
}

// Starts argv and waits until its first windows are shown.
std::optional<Run> StartOnce(const std::vector<std::string>& argv, const std::string& platform,
                             const std::string& display, Then then, int windows) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    const std::vector<std::string> env = ProbeEnvironment(platform, display, then, windows);
    std::vector<char*> envp;
    for (const std::string& e : env) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int64_t spawned = MonotonicNs();
    const int error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (error != 0) {
        close(pipeFds[0]);
        return std::nullopt;
    }
    const std::vector<int64_t> clocks = ReadClockLines(pipeFds[0], then == Then::Close ? 2 : 1);
    close(pipeFds[0]);
    if (clocks.size() < (then == Then::Close ? 2u : 1u)) {
        kill(pid, SIGKILL);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const int64_t ended = MonotonicNs();
    if (clocks.size() < (then == Then::Close ? 2u : 1u)) {
        return std::nullopt;
    }
    Run run;
    run.startMs = static_cast<double>(clocks[0] - spawned) / 1e6;
    if (then == Then::Close) {
        run.endMs = static_cast<double>(ended - clocks[1]) / 1e6;
    }
    run.peakRssKb = static_cast<double>(usage.ru_maxrss);
    return run;
}

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// An Xvfb server on a display of its own for the xcb runs.
class XServer {
public:
    XServer() {
        for (int number = 90; number < 200 && m_pid == 0; ++number) {
            const std::string digits = std::to_string(number);
            const std::string lock = std::string("/tmp/.X").append(digits).append("-lock");
            const std::string socket = std::string("/tmp/.X11-unix/X").append(digits);
            if (std::filesystem::exists(lock) || std::filesystem::exists(socket)) {
                continue;
            }
            const std::string display = std::string(":").append(digits);
            std::vector<std::string> argv = {"/usr/bin/Xvfb", display,     "-screen", "0",
                                             "1280x1024x24",  "-nolisten", "tcp"};
            std::vector<char*> args;
            for (std::string& a : argv) {
                args.push_back(a.data());
            }
            args.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
            pid_t pid = 0;
            const int error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
            posix_spawn_file_actions_destroy(&actions);
            if (error != 0) {
                return;
            }
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!std::filesystem::exists(socket) &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (!std::filesystem::exists(socket)) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
                continue;
            }
            m_pid = pid;
            m_display = display;
        }
    }
    ~XServer() {
        if (m_pid != 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = 0;
    std::string m_display;
};

struct Platform {
    std::string name;
    std::string display;
};

// Empty display when the platform cannot be had (no Xvfb).
Platform PlatformFor(bool bXcb) {
    if (!bXcb) {
        return {"offscreen", ""};
    }
    static XServer server;
    return {"xcb", server.Display()};
}

std::vector<std::string> ProgramArguments(int program, bool bSimulate) {
    std::vector<std::string> argv = {program == 0 ? VYRN_THROTTLE_PROGRAM : VYRN_JOYSTICK_PROGRAM};
    if (bSimulate) {
        argv.push_back("--simulate");
    }
    return argv;
}

// Starts the bare program and the program that the state's arguments name
// alternately, count times each: range(0) 0 the throttle, 1 the joystick;
// range(1) with --simulate; range(2) on xcb. Empty, with the state's error
// set, when one of them failed.
std::vector<std::pair<Run, Run>> StartPairs(benchmark::State& state, Then then, int count) {
    const Platform platform = PlatformFor(state.range(2) != 0);
    if (platform.name == "xcb" && platform.display.empty()) {
        state.SkipWithError("no Xvfb server could be started");
        return {};
    }
    const bool bSimulate = state.range(1) != 0;
    const std::vector<std::string> program =
        ProgramArguments(static_cast<int>(state.range(0)), bSimulate);
    std::vector<std::string> bare = {VYRN_BARE_DIALOG};
    if (bSimulate) {
        bare.push_back("--second-window");
    }
    const int windows = bSimulate ? 2 : 1;
    std::vector<std::pair<Run, Run>> pairs;
    for (int pair = 0; pair < count; ++pair) {
        const auto b = StartOnce(bare, platform.name, platform.display, then, windows);
        const auto p = StartOnce(program, platform.name, platform.display, then, windows);
        if (!b || !p) {
            state.SkipWithError("a program did not show its dialog or did not end");
            return {};
        }
        pairs.emplace_back(*b, *p);
    }
    return pairs;
}

// The median of one figure of the bare runs (first) and of the program's (second).
std::pair<double, double> Medians(const std::vector<std::pair<Run, Run>>& pairs,
                                  double Run::*figure) {
    std::vector<double> bare;
    std::vector<double> program;
    for (const auto& [b, p] : pairs) {
        bare.push_back(b.*figure);
        program.push_back(p.*figure);
    }
    return {Median(bare), Median(program)};
}

void BM_StartToDialogShown(benchmark::State& state) {
    std::vector<std::pair<Run, Run>> pairs;
    for (auto _ : state) {
        pairs = StartPairs(state, Then::Exit, g_pairs);
        if (pairs.empty()) {
            return;
        }
    }
    const auto [bareMs, programMs] = Medians(pairs, &Run::startMs);
    const auto [bareKb, programKb] = Medians(pairs, &Run::peakRssKb);
    state.counters["program_ms"] = programMs;
    state.counters["bare_ms"] = bareMs;
    state.counters["ratio"] = programMs / bareMs;
    state.counters["program_rss_mb"] = programKb / 1024;
    state.counters["bare_rss_mb"] = bareKb / 1024;
    state.counters["rss_ratio"] = programKb / bareKb;
}

void BM_EndAfterLastWindowClosed(benchmark::State& state) {
    std::vector<std::pair<Run, Run>> pairs;
    for (auto _ : state) {
        pairs = StartPairs(state, Then::Close, std::max(1, g_pairs / 4));
        if (pairs.empty()) {
            return;
        }
    }
    const auto [bareMs, programMs] = Medians(pairs, &Run::endMs);
    state.counters["end_ms"] = programMs;
    state.counters["bare_end_ms"] = bareMs;
}

void StartArguments(benchmark::internal::Benchmark* b) {
    b->ArgNames({"joystick", "simulate", "xcb"});
    for (int xcb : {0, 1}) {
        for (int program : {0, 1}) {
            for (int simulate : {1, 0}) {
                b->Args({program, simulate, xcb});
            }
        }
    }
}

BENCHMARK(BM_StartToDialogShown)
    ->Apply(StartArguments)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_EndAfterLastWindowClosed)
    ->ArgNames({"joystick", "simulate", "xcb"})
    ->Args({0, 1, 0})
    ->Args({1, 1, 0})
    ->Args({0, 0, 0})
    ->Args({0, 1, 1})
    ->Args({1, 1, 1})
    ->Args({0, 0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The programs read their defaults file from the working folder: run them in
// a folder of their own that holds both samples and their state folder.
bool EnterSampleFolder() {
    char folder[] = "/tmp/vyrn-startup-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        return false;
    }
    std::error_code error;
    for (const char* sample : {VYRN_THROTTLE_SAMPLE, VYRN_JOYSTICK_SAMPLE}) {
        std::filesystem::copy_file(
            sample, std::filesystem::path(folder) / std::filesystem::path(sample).filename(),
            error);
        if (error) {
            return false;
        }
    }
    std::filesystem::create_directory(std::filesystem::path(folder) / "state", error);
    if (error) {
        return false;
    }
    std::filesystem::current_path(folder, error);
    return !error;
}

}  // namespace

int main(int argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        constexpr char kFlag[] = "--pairs=";
        if (std::strncmp(argv[i], kFlag, sizeof kFlag - 1) == 0) {
            g_pairs = std::max(1, std::atoi(argv[i] + sizeof kFlag - 1));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    if (!EnterSampleFolder()) {
        std::fputs("bench_startup: cannot make a folder with the defaults files\n", stderr);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const std::filesystem::path folder = std::filesystem::current_path();
    std::error_code error;
    std::filesystem::current_path("/tmp", error);
    std::filesystem::remove_all(folder, error);
    return 0;
}
