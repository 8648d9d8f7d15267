#pragma once

// The start of a program: the Qt application set up for a dialog program, and
// the one option the programs take.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace ui {

struct ProgramOptions {
    bool bSimulate = false;  // run against the built-in simulated device
    // When the program is not to run: what to print, and the exit status
    // (--help: the usage on standard output, 0; a wrong option: the error and
    // the usage on standard error, 2).
    bool bRun = true;
    int nExitStatus = 0;
    QString message;
};

// Names the application. Its organisation name is the settings key that dialog
// programs register; nothing is ever stored under it.
void SetUpApplication(const char* pszApplicationName);

// arguments: the program's arguments after Qt has taken its own out.
ProgramOptions ParseProgramOptions(const QStringList& arguments);

// Runs action once, on the user-interface thread, as soon as the window's first
// paint is done: for what can wait until the window is on screen. Nothing runs
// when the window goes before it was painted.
void RunAfterFirstPaint(QWidget& window, std::function<void()> action);

}  // namespace ui
