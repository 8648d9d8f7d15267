// SPDX-License-Identifier: GPL-3.0-or-later
// The console on Windows: virtual-terminal sequences switched on for the
// frames, line input, echo and Ctrl-C's processing switched off so that
// Ctrl-C arrives as a key, and Ctrl-Break or the window's close told through
// a console control handler. Both modes are put back at the end.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "cli/WatchTerminal.h"
#include "fileio/FileSave.h"

namespace {

HANDLE g_ended = nullptr;  // set by the control handler
volatile DWORD g_control = 0;

BOOL WINAPI OnControl(DWORD control) {
    g_control = control;
    SetEvent(g_ended);
    return TRUE;
}

bool IsEndingKey(wchar_t key) {
    return key == L'q' || key == L'Q' || key == 0x03;
}

}  // namespace

struct WatchTerminal::State {
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE output = INVALID_HANDLE_VALUE;
    bool bInputConsole = false;
    bool bOutputConsole = false;
    bool bStdinOpen = true;
    bool bDraw = false;
    DWORD savedInputMode = 0;
    DWORD savedOutputMode = 0;
};

WatchTerminal::WatchTerminal(bool bDraw) : m_state(std::make_unique<State>()) {
    g_ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (g_ended == nullptr || !SetConsoleCtrlHandler(OnControl, TRUE)) {
        std::fprintf(stderr, "vyrncal: cannot watch: no console control handler\n");
        return;
    }
    m_bReady = true;
    State& state = *m_state;
    state.bDraw = bDraw;
    state.input = GetStdHandle(STD_INPUT_HANDLE);
    state.output = GetStdHandle(STD_OUTPUT_HANDLE);
    state.bInputConsole = GetConsoleMode(state.input, &state.savedInputMode);
    if (state.bInputConsole) {
        SetConsoleMode(state.input, state.savedInputMode &
                                        ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                            ENABLE_PROCESSED_INPUT));
    }
    state.bOutputConsole = bDraw && GetConsoleMode(state.output, &state.savedOutputMode);
    if (state.bOutputConsole) {
        SetConsoleMode(state.output, state.savedOutputMode | ENABLE_PROCESSED_OUTPUT |
                                         ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
    if (bDraw) {
        Write("\x1B[?25l");
    }
}

WatchTerminal::~WatchTerminal() {
    if (!m_bReady) {
        return;
    }
    const State& state = *m_state;
    if (state.bDraw) {
        Write("\x1B[?25h");
    }
    if (state.bOutputConsole) {
        SetConsoleMode(state.output, state.savedOutputMode);
    }
    if (state.bInputConsole) {
        FlushConsoleInputBuffer(state.input);
        SetConsoleMode(state.input, state.savedInputMode);
    }
    SetConsoleCtrlHandler(OnControl, FALSE);
    CloseHandle(g_ended);
    g_ended = nullptr;
}

bool WatchTerminal::OutputIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode);
}

bool WatchTerminal::Write(std::string_view text) {
    return WriteAll(1, text);
}

Ending WatchTerminal::Wait(uint32_t waitMs) {
    State& state = *m_state;
    if (state.bInputConsole) {
        HANDLE waits[2] = {g_ended, state.input};
        const DWORD woken = WaitForMultipleObjects(2, waits, FALSE, waitMs);
        if (woken == WAIT_OBJECT_0) {
            return Ending::Signal;
        }
        if (woken != WAIT_OBJECT_0 + 1) {
            return Ending::None;
        }
        INPUT_RECORD records[64];
        DWORD count = 0;
        if (!ReadConsoleInputW(state.input, records, 64, &count)) {
            return Ending::None;
        }
        for (DWORD i = 0; i < count; ++i) {
            const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
            if (records[i].EventType == KEY_EVENT && key.bKeyDown &&
                IsEndingKey(key.uChar.UnicodeChar)) {
                return Ending::Key;
            }
        }
        return Ending::None;
    }
    // A pipe or a file: a pipe's handle is not waitable, so the keys are
    // looked for once per frame.
    if (state.bStdinOpen) {
        DWORD available = 0;
        const DWORD type = GetFileType(state.input);
        if (type == FILE_TYPE_PIPE &&
            !PeekNamedPipe(state.input, nullptr, 0, nullptr, &available, nullptr)) {
            state.bStdinOpen = false;  // the writer has gone: only a signal ends the watch now
        } else if (type != FILE_TYPE_PIPE || available > 0) {
            char keys[64];
            DWORD count = 0;
            if (!ReadFile(state.input, keys, sizeof keys, &count, nullptr) || count == 0) {
                state.bStdinOpen = false;
            }
            for (DWORD i = 0; i < count; ++i) {
                if (IsEndingKey(static_cast<unsigned char>(keys[i]))) {
                    return Ending::Key;
                }
            }
        }
    }
    return WaitForSingleObject(g_ended, waitMs) == WAIT_OBJECT_0 ? Ending::Signal : Ending::None;
}

// Ctrl-Break and the close of the window end a program with STATUS_CONTROL_C_EXIT.
int WatchTerminal::SignalStatus() const {
    return 128 + static_cast<int>(g_control == CTRL_C_EVENT ? 2 : 21);
}

void WatchTerminal::EndBySignal(int /*status*/) {
    ExitProcess(STATUS_CONTROL_C_EXIT);
}
