// SPDX-License-Identifier: GPL-3.0-or-later
// Loaded into a program by the start-up benchmark (LD_PRELOAD), so that the
// program itself needs no benchmark hook. Once the program's first
// VYRN_PROBE_WINDOWS windows (default 1: its dialog; 2 with the simulated
// device's panel) are on screen and painted, the probe writes the monotonic
// clock in nanoseconds as one line to the descriptor VYRN_PROBE_FD names,
// then, as VYRN_PROBE_THEN says:
//   exit   ends the process at once (the start is all that is measured);
//   close  a while later (when what comes after the dialog, such as the
//          simulated device's panel, is up too) closes every window, as a
//          user closing the last one, and writes the clock again when that
//          is done, so that the benchmark can take the time from there to
//          the process's end.

#include <QApplication>
#include <QEvent>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

void WriteClock(int fd) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[32];
    const int n = std::snprintf(line, sizeof line, "%lld\n",
                                static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec);
    [[maybe_unused]] ssize_t written = write(fd, line, static_cast<size_t>(n));
}

// The window of a top-level widget, exposed; null for anything else.
QWindow* ExposedTopLevelWindow(QObject* watched) {
    auto* window = qobject_cast<QWindow*>(watched);
    if (window == nullptr || !window->isExposed()) {
        return nullptr;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == window) {
            return window;
        }
    }
    return nullptr;
}

class ShownProbe : public QObject {
public:
    ShownProbe(int fd, bool bClose, int windows) : m_fd(fd), m_bClose(bClose), m_windows(windows) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_shown.size() < m_windows && event->type() == QEvent::Expose) {
            if (QWindow* window = ExposedTopLevelWindow(watched)) {
                m_shown.insert(window);
                if (m_shown.size() == m_windows) {
                    // Queued behind the expose's own painting.
                    QTimer::singleShot(0, this, [this] { OnWindowsShown(); });
                }
            }
        }
        return false;
    }

private:
    void OnWindowsShown() {
        WriteClock(m_fd);
        if (!m_bClose) {
            _exit(0);
        }
        QTimer::singleShot(kCloseAfterMs, this, [this] {
            QApplication::closeAllWindows();
            WriteClock(m_fd);
        });
    }

    static constexpr int kCloseAfterMs = 300;

    const int m_fd;
    const bool m_bClose;
    const qsizetype m_windows;
    QSet<QWindow*> m_shown;
};

void InstallProbe() {
    const char* fd = std::getenv("VYRN_PROBE_FD");
    const char* then = std::getenv("VYRN_PROBE_THEN");
    if (fd == nullptr || qApp == nullptr) {
        return;
    }
    const bool bClose = then != nullptr && std::strcmp(then, "close") == 0;
    const char* windows = std::getenv("VYRN_PROBE_WINDOWS");
    qApp->installEventFilter(new ShownProbe(
        std::atoi(fd), bClose, windows != nullptr ? std::max(1, std::atoi(windows)) : 1));
}

// Runs as the library loads, before main: the routine itself runs when the
// program makes its QApplication.
[[maybe_unused]] const bool g_bRegistered = [] {
    qAddPreRoutine(InstallProbe);
    return true;
}();

}  // namespace
