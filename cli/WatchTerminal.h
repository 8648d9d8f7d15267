// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The terminal (on Windows the console) that vyrncal watch draws in, for the
// time of a watch: keys arrive without Enter and without echo, the cursor is
// hidden, Ctrl-C is a key, and the signals that end a program wake the watch
// instead; all of it is undone when the session ends, so that the terminal is
// left as it was found. (WatchTerminal.cpp, WatchTerminalWindows.cpp)

#include <cstdint>
#include <memory>
#include <string_view>

// What ends the watch from the outside: a key, a signal, the device gone.
enum class Ending { None, Key, Signal };

class WatchTerminal {
public:
    // bDraw: the watch draws frames with terminal sequences.
    explicit WatchTerminal(bool bDraw);
    ~WatchTerminal();
    WatchTerminal(const WatchTerminal&) = delete;
    WatchTerminal& operator=(const WatchTerminal&) = delete;

    // False when the session could not be set up; the reason is on stderr.
    bool IsReady() const { return m_bReady; }

    // Whether standard output is a terminal to draw in.
    static bool OutputIsTerminal();

    // The whole text in as few writes as the terminal takes: a frame drawn in
    // one piece does not flicker.
    static bool Write(std::string_view text);

    // Waits at most waitMs for q, Q or Ctrl-C on standard input, or for a
    // signal that ends the program.
    Ending Wait(uint32_t waitMs);

    // The exit status a watch ended by that signal has (128 + its number).
    int SignalStatus() const;

    // After the session has ended: ends the program as the signal of status would have.
    [[noreturn]] static void EndBySignal(int status);

private:
    struct State;
    const std::unique_ptr<State> m_state;
    bool m_bReady = false;
};
