#pragma once

// How both programs start: Qt set up, the options read, and the program's
// dialog run against the system's hidraw devices, with --simulate against a
// simulated device with its panel beside the dialog (shown once the dialog
// is), or with --replay against a recorded device; --record records whichever
// it is. The simulated device keeps its EEPROM in the user's state folder; a
// file there that cannot be used ends the start with the reason.

#include <QApplication>
#include <QFile>
#include <QMessageBox>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/hid/hidraw/HidrawBackend.h"
#include "platform/hid/replay/TracedBackend.h"
#include "platform/hid/sim/SimHidBackend.h"
#include "platform/ui/Application.h"
#include "platform/ui/QtUserPrompts.h"
#include "simdevice/SimulatedEeprom.h"

// Dialog is constructed from (HidBackend&, ui::UserPrompts&); Panel from
// (SimHidBackend&, SimHidBackend::DeviceId) for a plugged-in Model.
template <class Dialog, class Model, class Panel>
int RunCalibrationDialog(int argc, char** argv, const char* pszApplicationName,
                         const char* pszDesktopFileName) {
    const auto refuse = [](const ui::ProgramOptions& options) {
        std::fputs(options.message.toLocal8Bit().constData(),
                   options.nExitStatus != 0 ? stderr : stdout);
        return options.nExitStatus;
    };
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    if (const std::optional<QString> missing =
            ui::MissingDisplayMessage(pszApplicationName, arguments)) {
        // Qt cannot start to take its own options out: --help still helps.
        ui::ProgramOptions options = ui::ParseProgramOptions(arguments);
        if (options.bRun) {
            options.bRun = false;
            options.nExitStatus = 1;
            options.message = *missing;
        }
        return refuse(options);
    }

    QApplication application(argc, argv);
    ui::SetUpApplication(pszApplicationName, pszDesktopFileName);
    const ui::ProgramOptions options = ui::ParseProgramOptions(QApplication::arguments());
    if (!options.bRun) {
        return refuse(options);
    }

    HidrawBackend hidraw;
    SimHidBackend simulated;
    SimHidBackend::DeviceId device = -1;
    if (options.bSimulate) {
        std::string reason;
        const auto model = MakeKeptSimulatedDevice<Model>(reason);
        if (!model) {
            std::fprintf(stderr, "%s\n", reason.c_str());
            QMessageBox::critical(nullptr, QString::fromUtf8(pszApplicationName),
                                  QString::fromStdString(reason));
            return 1;
        }
        device = simulated.Attach(model, {.path = KeptDevicePath(*model)});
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
    std::unique_ptr<Panel> panel;
    ui::QtUserPrompts prompts;
    Dialog dialog(traced.Backend(), prompts);
    if (options.bSimulate) {
        // The panel must stay usable while the dialog runs modally.
        dialog.setWindowModality(Qt::WindowModal);
        // Its widgets and fonts come a moment after the dialog is on screen
        // instead of holding the dialog back; not at all once it has closed.
        ui::RunAfterFirstPaint(dialog, [&] {
            if (!dialog.isVisible()) {
                return;
            }
            panel = std::make_unique<Panel>(simulated, device);
            panel->PlaceBeside(dialog);
        });
    }
    dialog.DoModal();
    if (!traced.Finish(message)) {
        const bool bWritten = dialog.DeviceSteps().CalibrationWritten();
        message += bWritten ? ". The calibration was written." : ". No calibration was written.";
        std::fprintf(stderr, "%s: %s\n", pszApplicationName, message.c_str());
        QMessageBox::warning(nullptr, QString::fromUtf8(pszApplicationName),
                             QString::fromStdString(message));
        return bWritten ? kExitRecordingIncomplete : 1;
    }
    return 0;
}
