// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(10);

// vyrncal watch on a pseudo-terminal, or with pipes for its standard input
// and output; the test plays the user at the keyboard.
class WatchRun {
public:
    WatchRun(const char* tool, bool bTerminal) {
        int in[2] = {-1, -1};
        int out[2] = {-1, -1};
        if (bTerminal) {
            winsize size{24, 100, 0, 0};
            EXPECT_EQ(openpty(&m_keyboard, &m_terminal, nullptr, nullptr, &size), 0);
            m_screen = m_keyboard;
            EXPECT_EQ(tcgetattr(m_terminal, &m_before), 0);
        } else {
            EXPECT_EQ(pipe(in), 0);
            EXPECT_EQ(pipe(out), 0);
            m_keyboard = in[1];
            m_screen = out[0];
        }
        m_pid = fork();
        if (m_pid == 0) {
            if (bTerminal) {
                setsid();
                ioctl(m_terminal, TIOCSCTTY, 0);
                dup2(m_terminal, 0);
                dup2(m_terminal, 1);
            } else {
                dup2(in[0], 0);
                dup2(out[1], 1);
            }
            execl(VYRNCAL_PATH, VYRNCAL_PATH, "watch", tool, "--simulate", nullptr);
            _exit(127);
        }
        if (!bTerminal) {
            close(in[0]);
            close(out[1]);
        }
    }
    ~WatchRun() {
        if (m_pid > 0 && !m_bEnded) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        for (const int fd : {m_keyboard, m_terminal, m_screen == m_keyboard ? -1 : m_screen}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }

    // Reads what the program shows until seen holds for it or the patience runs out.
    bool ReadUntil(const std::function<bool(const std::string&)>& seen) {
        const auto deadline = Clock::now() + kPatience;
        while (!seen(output)) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd fd{m_screen, POLLIN, 0};
            if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
                return false;
            }
            char chunk[4096];
            const ssize_t count = read(m_screen, chunk, sizeof chunk);
            if (count <= 0) {
                return seen(output);  // the program has ended
            }
            output.append(chunk, static_cast<size_t>(count));
        }
        return true;
    }

    void Type(const std::string& keys) const {
        EXPECT_EQ(write(m_keyboard, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    void Signal(int signal) const { kill(m_pid, signal); }

    // The wait status once the program has ended; -1 when it does not end in time.
    int WaitForEnd() {
        const auto deadline = Clock::now() + kPatience;
        int status = 0;
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                return -1;
            }
            Drain();
            usleep(1000);
        }
        m_bEnded = true;
        Drain();
        return status;
    }

    // Takes what the program has shown so far, without waiting for more.
    void Drain() {
        pollfd fd{m_screen, POLLIN, 0};
        char chunk[4096];
        ssize_t count = 0;
        while (poll(&fd, 1, 0) > 0 && (count = read(m_screen, chunk, sizeof chunk)) > 0) {
            output.append(chunk, static_cast<size_t>(count));
        }
    }

    // The terminal's modes as they were before the program ran.
    bool TerminalAsBefore() const {
        termios after{};
        tcgetattr(m_terminal, &after);
        const tcflag_t modes = ICANON | ECHO | ISIG;
        return (after.c_lflag & modes) == (m_before.c_lflag & modes) &&
               after.c_cc[VMIN] == m_before.c_cc[VMIN];
    }

    std::string output;

private:
    pid_t m_pid = -1;
    bool m_bEnded = false;
    int m_keyboard = -1;  // what the test types goes here
    int m_screen = -1;    // what the program shows comes from here
    int m_terminal = -1;  // the program's side of the pseudo-terminal
    termios m_before{};
};

// An axis line of a frame: name, reading, bar, range.
const std::regex kAxisLine(
    R"(\r(X|Y)\s+0x([0-9A-F]{4}) \[[#.]{32}\] min 0x([0-9A-F]{4}) max 0x([0-9A-F]{4})\x1B\[K\r?\n)");

// True once a frame shows an axis whose range so far is wider than a point:
// the readings move, and the range follows them.
bool RangeHasGrown(const std::string& output) {
    for (std::sregex_iterator line(output.begin(), output.end(), kAxisLine), end; line != end;
         ++line) {
        const unsigned reading = std::stoul((*line)[2], nullptr, 16);
        const unsigned minimum = std::stoul((*line)[3], nullptr, 16);
        const unsigned maximum = std::stoul((*line)[4], nullptr, 16);
        EXPECT_LE(minimum, reading);
        EXPECT_LE(reading, maximum);
        if (minimum < maximum) {
            return true;
        }
    }
    return false;
}

struct EndCase {
    const char* how;
    std::function<void(WatchRun&)> end;
    std::function<bool(int)> statusIsRight;
};

// Catches a watch that never draws, draws without redrawing in place (or by
// clearing the screen, which flickers), shows no moving readings or no range,
// does not end on q, Ctrl-C or a signal, or leaves the terminal without echo,
// line editing or cursor.
TEST(VyrncalWatchTest, RedrawsInPlaceOnATerminalAndLeavesItAsItWas) {
    const EndCase cases[] = {
        {"q", [](WatchRun& run) { run.Type("q"); },
         [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }},
        {"Ctrl-C", [](WatchRun& run) { run.Type("\x03"); },
         [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }},
        {"SIGTERM", [](WatchRun& run) { run.Signal(SIGTERM); },
         [](int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM; }},
    };
    for (const EndCase& row : cases) {
        SCOPED_TRACE(row.how);
        WatchRun run("joystick", true);
        // Every frame after the first starts by going up over the two axis lines.
        ASSERT_TRUE(run.ReadUntil([](const std::string& output) {
            return RangeHasGrown(output) && output.find("\x1B[2A\rX ") != std::string::npos;
        })) << run.output;
        EXPECT_EQ(run.output.find("\x1B[2J"), std::string::npos);
        EXPECT_NE(run.output.find("\x1B[?25l"), std::string::npos);
        EXPECT_NE(run.output.find("joystick on "), std::string::npos);
        row.end(run);
        const int status = run.WaitForEnd();
        EXPECT_TRUE(row.statusIsRight(status)) << status;
        EXPECT_NE(run.output.rfind("\x1B[?25h"), std::string::npos);
        EXPECT_TRUE(run.TerminalAsBefore());
    }
}

// Catches a watch without a terminal that sends escape sequences, repeats a
// line that did not change, leaves out an axis, or does not end on q.
TEST(VyrncalWatchTest, WithoutATerminalPrintsALineEachChange) {
    WatchRun run("throttle", false);
    const std::regex line(
        "slew X 0x[0-9A-F]{4}  slew Y 0x[0-9A-F]{4}  trim 0x[0-9A-F]{4}  right lever "
        "0x[0-9A-F]{4}  left lever 0x[0-9A-F]{4}\n");
    ASSERT_TRUE(run.ReadUntil([](const std::string& output) {
        return std::count(output.begin(), output.end(), '\n') >= 3;
    })) << run.output;
    run.Type("q");
    const int status = run.WaitForEnd();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(run.output.find('\x1B'), std::string::npos);
    std::string previous;
    for (size_t start = 0; start < run.output.size();) {
        const size_t end = run.output.find('\n', start) + 1;
        const std::string current = run.output.substr(start, end - start);
        EXPECT_TRUE(std::regex_match(current, line)) << current;
        EXPECT_NE(current, previous);
        previous = current;
        start = end;
    }
}

}  // namespace
