// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/WatchTerminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "fileio/FileSave.h"

namespace {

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

}  // namespace

struct WatchTerminal::State {
    bool bDraw = false;
    bool bKeys = false;
    bool bStdinOpen = true;
    termios saved{};
};

WatchTerminal::WatchTerminal(bool bDraw) : m_state(std::make_unique<State>()) {
    if (pipe(g_signalPipe) != 0) {
        std::fprintf(stderr, "vyrncal: cannot watch: %s\n", std::strerror(errno));
        return;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : kEndingSignals) {
        sigaction(signal, &action, nullptr);
    }
    m_bReady = true;
    m_state->bDraw = bDraw;
    m_state->bKeys = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &m_state->saved) == 0;
    if (m_state->bKeys) {
        termios raw = m_state->saved;
        // Ctrl-C arrives as a key, so that it ends the watch as q does.
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    if (bDraw) {
        Write("\x1B[?25l");
    }
}

WatchTerminal::~WatchTerminal() {
    if (!m_bReady) {
        return;
    }
    if (m_state->bDraw) {
        Write("\x1B[?25h");
    }
    if (m_state->bKeys) {
        tcsetattr(STDIN_FILENO, TCSANOW, &m_state->saved);
    }
    for (const int signal : kEndingSignals) {
        std::signal(signal, SIG_DFL);
    }
}

bool WatchTerminal::OutputIsTerminal() {
    return isatty(STDOUT_FILENO);
}

bool WatchTerminal::Write(std::string_view text) {
    return WriteAll(STDOUT_FILENO, text);
}

Ending WatchTerminal::Wait(uint32_t waitMs) {
    pollfd fds[2] = {{m_state->bStdinOpen ? STDIN_FILENO : -1, POLLIN, 0},
                     {g_signalPipe[0], POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(waitMs)) <= 0) {
        return Ending::None;
    }
    if (fds[1].revents != 0) {
        return Ending::Signal;
    }
    if ((fds[0].revents & (POLLIN | POLLHUP)) == 0) {
        if (fds[0].revents != 0) {
            m_state->bStdinOpen = false;
        }
        return Ending::None;
    }
    char keys[64];
    const ssize_t count = read(STDIN_FILENO, keys, sizeof keys);
    if (count == 0) {
        m_state->bStdinOpen = false;  // nothing will come; only a signal ends the watch now
    }
    for (ssize_t i = 0; i < count; ++i) {
        if (keys[i] == 'q' || keys[i] == 'Q' || keys[i] == 0x03) {
            return Ending::Key;
        }
    }
    return Ending::None;
}

int WatchTerminal::SignalStatus() const {
    return 128 + g_signal;
}

void WatchTerminal::EndBySignal(int status) {
    std::raise(status - 128);
    std::_Exit(status);  // a signal that does not end the program by default
}
