// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The start of a program: the Qt application set up for a dialog program, and
// the options the programs take.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace ui {

struct ProgramOptions {
    bool bSimulate = false;  // run against the built-in simulated device
    QString recordPath;      // --record FILE: the device's reports recorded to FILE
    QString replayPath;      // --replay FILE: the device recorded in FILE stands in
    // When the program is not to run: what to print, and the exit status
    // (--help: the usage on standard output, 0; a wrong option: the error and
    // the usage on standard error, 2).
    bool bRun = true;
    int nExitStatus = 0;
    QString message;
};

// Names the application. Its organisation name is the settings key that dialog
// programs register; nothing is ever stored under it. pszDesktopFileName is
// its desktop entry's name without ".desktop": a Wayland compositor ties the
// windows to the entry (its name and icon) by it.
void SetUpApplication(const char* pszApplicationName, const char* pszDesktopFileName);

// arguments: the program's arguments after Qt has taken its own out (or
// before Qt has started). --version prints the project's version and, when
// given, the tool's title, which shows the tool's own version. Where the
// application runs, --help-all prints Qt's own options too and ends the
// program, as in every Qt program (ProgramOptions.cpp).
ProgramOptions ParseProgramOptions(const QStringList& arguments,
                                   const QString& toolTitle = QString());

// Runs action once, on the user-interface thread, as soon as the window has
// first been shown, while it is on its way to the screen and not yet painted:
// for what needs no window of its own and can use that wait. Nothing runs when
// the window goes before it was shown.
void RunAfterShow(QWidget& window, std::function<void()> action);

// Runs action once, on the user-interface thread, as soon as the window's first
// paint is done: for what can wait until the window is on screen. Nothing runs
// when the window goes before it was painted.
void RunAfterFirstPaint(QWidget& window, std::function<void()> action);

// Before Qt starts: without a display Qt gives up with advice to reinstall. The
// line to print instead when neither DISPLAY nor WAYLAND_DISPLAY is set and the
// user has chosen no Qt platform (QT_QPA_PLATFORM or -platform, as the test runs
// on the offscreen platform do); nothing when the program can start, and
// always nothing on Windows.
std::optional<QString> MissingDisplayMessage(const char* pszApplicationName,
                                             const QStringList& arguments);

}  // namespace ui
