// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Keys as the window system delivers them to a window, each stamped with a
// time of its own: the SPACE latch tells a repeat pair from a release and a
// new press by the times they bear, so a test's presses must not share one.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

namespace timedkeys {

// A clock of its own, 10 ms a key: apart from the ones QTest stamps.
inline unsigned long NextTime() {
    static unsigned long nTime = 1'000'000;
    return nTime += 10;
}

inline void Send(QWindow* window, QEvent::Type type, Qt::Key key, unsigned long nTime,
                 bool bAutoRepeat = false) {
    QKeyEvent event(type, key, Qt::NoModifier,
                    key == Qt::Key_Space ? QStringLiteral(" ") : QString(), bAutoRepeat);
    event.setTimestamp(nTime);
    QCoreApplication::sendEvent(window, &event);
    QCoreApplication::processEvents();
}

// A key press and its release.
inline void Click(QWindow* window, Qt::Key key) {
    Send(window, QEvent::KeyPress, key, NextTime());
    Send(window, QEvent::KeyRelease, key, NextTime());
}

}  // namespace timedkeys
