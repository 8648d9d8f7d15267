#pragma once

// How both programs start: Qt set up, the options read, and the program's
// dialog run against the system's hidraw devices or, with --simulate, against
// a simulated device with its panel beside the dialog.

#include <QApplication>

#include <cstdio>
#include <memory>

#include "platform/hid/hidraw/HidrawBackend.h"
#include "platform/hid/sim/SimHidBackend.h"
#include "platform/ui/Application.h"
#include "platform/ui/QtUserPrompts.h"

// Dialog is constructed from (HidBackend&, ui::UserPrompts&); Panel from
// (SimHidBackend&, SimHidBackend::DeviceId) for a plugged-in Model.
template <class Dialog, class Model, class Panel>
int RunCalibrationDialog(int argc, char** argv, const char* pszApplicationName,
                         const char* pszDesktopFileName) {
    QApplication application(argc, argv);
    ui::SetUpApplication(pszApplicationName, pszDesktopFileName);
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
    ui::QtUserPrompts prompts;
    Dialog dialog(options.bSimulate ? static_cast<HidBackend&>(simulated) : hidraw, prompts);
    if (panel) {
        // The panel must stay usable while the dialog runs modally.
        dialog.setWindowModality(Qt::WindowModal);
        panel->PlaceBeside(dialog);
    }
    dialog.DoModal();
    return 0;
}
