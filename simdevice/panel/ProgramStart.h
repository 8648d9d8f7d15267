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

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Application.h"
#include "platform/ui/ProgramText.h"
#include "platform/ui/QtUserPrompts.h"
#include "startup/DeviceBackends.h"

// Dialog is constructed from (HidBackend&, ui::UserPrompts&); Panel from
// (SimHidBackend&, SimHidBackend::DeviceId) for a plugged-in Model.
// pszToolTitle, the dialog's title, is what --version shows of the tool.
template <class Dialog, class Model, class Panel>
int RunCalibrationDialog(int argc, char** argv, const char* pszApplicationName,
                         const char* pszDesktopFileName, const char* pszToolTitle) {
    const QString toolTitle = QString::fromUtf8(pszToolTitle);
    const auto refuse = [pszApplicationName](const ui::ProgramOptions& options) {
        ui::ShowProgramText(options.message.toUtf8().toStdString(),
                            options.nExitStatus != 0 ? ui::TextKind::Error
                                                     : ui::TextKind::Information,
                            pszApplicationName);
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
        ui::PrintProgramText(reason + "\n", ui::TextKind::Error);
        QMessageBox::critical(nullptr, QString::fromUtf8(pszApplicationName),
                              QString::fromStdString(reason));
        return 1;
    }
    std::string message;
    if (!backends.SetUp(backendOptions, std::string(pszApplicationName) + " " + VYRN_VERSION,
                        message)) {
        ui::ShowProgramText(std::string(pszApplicationName) + ": " + message + "\n",
                            ui::TextKind::Error, pszApplicationName);
        return 1;
    }
    std::unique_ptr<Panel> panel;
    ui::QtUserPrompts prompts;
    Dialog dialog(backends.Backend(), prompts);
    if (options.bSimulate) {
        // The panel must stay usable while the dialog runs modally.
        dialog.setWindowModality(Qt::WindowModal);
        // Its widgets and fonts are made while the dialog's window is on its
        // way to the screen, a wait that would otherwise go unused, and it
        // shows once the dialog is painted, not at all once that has closed.
        const auto makePanel = [&] {
            if (!panel) {
                panel = std::make_unique<Panel>(backends.Simulated(), backends.SimulatedDevice());
            }
        };
        ui::RunAfterShow(dialog, makePanel);
        ui::RunAfterFirstPaint(dialog, [&] {
            if (!dialog.isVisible()) {
                return;
            }
            makePanel();
            panel->PlaceBeside(dialog);
        });
    }
    dialog.DoModal();
    if (!backends.Finish(message)) {
        const bool bWritten = dialog.DeviceSteps().CalibrationWritten();
        message += bWritten ? ". The calibration was written." : ". No calibration was written.";
        ui::PrintProgramText(std::string(pszApplicationName) + ": " + message + "\n",
                             ui::TextKind::Error);
        QMessageBox::warning(nullptr, QString::fromUtf8(pszApplicationName),
                             QString::fromStdString(message));
        return bWritten ? kExitRecordingIncomplete : 1;
    }
    return 0;
}
