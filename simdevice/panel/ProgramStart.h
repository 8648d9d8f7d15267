// SPDX-License-Identifier: GPL-3.0-or-later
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

#include "platform/ui/Application.h"
#include "platform/ui/QtUserPrompts.h"
#include "startup/DeviceBackends.h"

// Dialog is constructed from (HidBackend&, ui::UserPrompts&); Panel from
// (SimHidBackend&, SimHidBackend::DeviceId) for a plugged-in Model.
// pszToolTitle, the dialog's title, is what --version shows of the tool.
template <class Dialog, class Model, class Panel>
int RunCalibrationDialog(int argc, char** argv, const char* pszApplicationName,
                         const char* pszDesktopFileName, const char* pszToolTitle) {
    const QString toolTitle = QString::fromUtf8(pszToolTitle);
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
        ui::ProgramOptions options = ui::ParseProgramOptions(arguments, toolTitle);
        if (options.bRun) {
            options.bRun = false;
            options.nExitStatus = 1;
            options.message = *missing;
        }
        return refuse(options);
    }

    QApplication application(argc, argv);
    ui::SetUpApplication(pszApplicationName, pszDesktopFileName);
    const ui::ProgramOptions options =
        ui::ParseProgramOptions(QApplication::arguments(), toolTitle);
    if (!options.bRun) {
        return refuse(options);
    }

    const BackendOptions backendOptions{options.bSimulate,
                                        QFile::encodeName(options.replayPath).toStdString(),
                                        QFile::encodeName(options.recordPath).toStdString()};
    DeviceBackends backends;
    std::string reason;
    if (!backends.AttachSimulated(
            backendOptions, [] { return std::make_shared<Model>(); }, reason)) {
        std::fprintf(stderr, "%s\n", reason.c_str());
        QMessageBox::critical(nullptr, QString::fromUtf8(pszApplicationName),
                              QString::fromStdString(reason));
        return 1;
    }
    std::string message;
    if (!backends.SetUp(backendOptions, std::string(pszApplicationName) + " " + VYRN_VERSION,
                        message)) {
        std::fprintf(stderr, "%s: %s\n", pszApplicationName, message.c_str());
        return 1;
    }
    std::unique_ptr<Panel> panel;
    ui::QtUserPrompts prompts;
    Dialog dialog(backends.Backend(), prompts);
    if (options.bSimulate) {
        // The panel must stay usable while the dialog runs modally.
        dialog.setWindowModality(Qt::WindowModal);
        // Its widgets and fonts come a moment after the dialog is on screen
        // instead of holding the dialog back; not at all once it has closed.
        ui::RunAfterFirstPaint(dialog, [&] {
            if (!dialog.isVisible()) {
                return;
            }
            panel = std::make_unique<Panel>(backends.Simulated(), backends.SimulatedDevice());
            panel->PlaceBeside(dialog);
        });
    }
    dialog.DoModal();
    if (!backends.Finish(message)) {
        const bool bWritten = dialog.DeviceSteps().CalibrationWritten();
        message += bWritten ? ". The calibration was written." : ". No calibration was written.";
        std::fprintf(stderr, "%s: %s\n", pszApplicationName, message.c_str());
        QMessageBox::warning(nullptr, QString::fromUtf8(pszApplicationName),
                             QString::fromStdString(message));
        return bWritten ? kExitRecordingIncomplete : 1;
    }
    return 0;
}
