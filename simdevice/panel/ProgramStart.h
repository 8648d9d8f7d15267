#pragma once

// How both programs start: Qt set up, the options read, and the program's
// dialog run against the system's hidraw devices, with --simulate against a
// simulated device with its panel beside the dialog, or with --replay against
// a recorded device; --record records whichever it is.

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/hid/hidraw/HidrawBackend.h"
#include "platform/hid/replay/TracedBackend.h"
#include "platform/hid/sim/SimHidBackend.h"
#include "platform/ui/Application.h"
#include "platform/ui/QtUserPrompts.h"

// Dialog is constructed from (HidBackend&, ui::UserPrompts&); Panel from
// (SimHidBackend&, SimHidBackend::DeviceId) for a plugged-in Model.
template <class Dialog, class Model, class Panel>
int RunCalibrationDialog(int argc, char** argv, const char* pszApplicationName) {
    QApplication application(argc, argv);
    ui::SetUpApplication(pszApplicationName);
    const ui::ProgramOptions options = ui::ParseProgramOptions(QApplication::arguments());
    if (!options.bRun) {
        std::fputs(options.message.toLocal8Bit().constData(),
                   options.nExitStatus != 0 ? stderr : stdout);
        return options.nExitStatus;
    }

    HidrawBackend hidraw;
    SimHidBackend simulated;
    std::unique_ptr<Panel> panel;
    if (options.bSimulate) {
        panel = std::make_unique<Panel>(simulated, simulated.Attach(std::make_shared<Model>()));
    }
    TracedBackend traced;
    std::string message;
    if (!traced.SetUp(options.bSimulate ? static_cast<HidBackend&>(simulated) : hidraw,
                      QFile::encodeName(options.replayPath).toStdString(),
                      QFile::encodeName(options.recordPath).toStdString(),
                      std::string(pszApplicationName) + " " + VYRN_VERSION, message)) {
        std::fprintf(stderr, "%s: %s\n", pszApplicationName, message.c_str());
        return 1;
    }
    ui::QtUserPrompts prompts;
    Dialog dialog(traced.Backend(), prompts);
    if (panel) {
        // The panel must stay usable while the dialog runs modally.
        dialog.setWindowModality(Qt::WindowModal);
        panel->PlaceBeside(dialog);
    }
    dialog.DoModal();
    if (!traced.Finish(message)) {
        std::fprintf(stderr, "%s: %s\n", pszApplicationName, message.c_str());
        return 1;
    }
    return 0;
}
