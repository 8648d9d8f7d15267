// SPDX-License-Identifier: GPL-3.0-or-later
// The programs' options, read by Qt's command-line parser: -h, --help,
// --help-all, -v and --version as every Qt program has them, "--record=FILE"
// beside "--record FILE", and a single dash as good as two. The usage and
// the faults keep the programs' own words.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

#include "platform/ui/Application.h"

namespace ui {
namespace {

// "record" of "--record", "-record" or "--record=FILE"; empty for what is no
// option.
QString OptionName(const QString& argument) {
    if (!argument.startsWith(QLatin1Char('-'))) {
        return {};
    }
    const QString name = argument.section(QLatin1Char('='), 0, 0);
    return name.mid(name.startsWith(QLatin1String("--")) ? 2 : 1);
}

// The first argument that names the option, as the user typed it, without
// its value.
QString TypedOption(const QStringList& arguments, const QString& name) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (OptionName(arguments[i]) == name) {
            return arguments[i].section(QLatin1Char('='), 0, 0);
        }
    }
    return QStringLiteral("--") + name;
}

}  // namespace

ProgramOptions ParseProgramOptions(const QStringList& arguments, const QString& toolTitle) {
    const QString program = arguments.isEmpty() ? QString() : arguments.first();
    const QString usage =
        QStringLiteral(
            "Usage: %1 [--simulate | --replay FILE] [--record FILE]\n"
            "  --simulate     run against a simulated device, with a panel to move its axes\n"
            "                 and plug or unplug it\n"
            "  --replay FILE  run against the device recorded in FILE\n"
            "  --record FILE  record every report to and from the device in FILE\n"
            "  -h, --help     print this help; --help-all adds Qt's own options\n"
            "  -v, --version  print the version\n")
            .arg(program);
    ProgramOptions options;
    const auto refuse = [&](const QString& error) {
        options.bRun = false;
        options.nExitStatus = 2;
        options.message = QStringLiteral("%1: %2\n%3").arg(program, error, usage);
    };

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption simulate(QStringLiteral("simulate"),
                                      QStringLiteral("Run against a simulated device."));
    const QCommandLineOption replay(QStringLiteral("replay"),
                                    QStringLiteral("Run against the device recorded in FILE."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption record(
        QStringLiteral("record"),
        QStringLiteral("Record every report to and from the device in FILE."),
        QStringLiteral("FILE"));
    parser.addOptions({simulate, replay, record});
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();

    if (!parser.parse(arguments)) {
        if (!parser.unknownOptionNames().isEmpty()) {
            refuse(QStringLiteral("unknown option \"%1\"")
                       .arg(TypedOption(arguments, parser.unknownOptionNames().first())));
        } else if (const auto switchWithValue = std::find_if(
                       arguments.begin() + 1, arguments.end(),
                       [&](const QString& argument) {
                           const QString name = OptionName(argument);
                           return argument.contains(QLatin1Char('=')) && !name.isEmpty() &&
                                  name != replay.names().first() && name != record.names().first();
                       });
                   switchWithValue != arguments.end()) {
            refuse(QStringLiteral("option \"%1\" takes no value")
                       .arg(switchWithValue->section(QLatin1Char('='), 0, 0)));
        } else {
            // The other fault: an option that takes a file, last.
            refuse(QStringLiteral("option \"%1\" needs a file name").arg(arguments.last()));
        }
        return options;
    }
    if (!parser.positionalArguments().isEmpty()) {
        refuse(QStringLiteral("unknown option \"%1\"").arg(parser.positionalArguments().first()));
        return options;
    }
    if (parser.isSet(QStringLiteral("help-all")) && QCoreApplication::instance() != nullptr) {
        parser.process(arguments);  // prints the help with Qt's options and exits
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        options.bRun = false;
        options.message = usage;
        return options;
    }
    if (parser.isSet(version)) {
        options.bRun = false;
        options.message = QStringLiteral("%1 %2\n").arg(QFileInfo(program).fileName(),
                                                        QStringLiteral(VYRN_VERSION));
        if (!toolTitle.isEmpty()) {
            options.message += toolTitle + QLatin1Char('\n');
        }
        return options;
    }
    // An option where the file should be is a forgotten file name (a file
    // whose name starts with "-" is still ./-name).
    for (const QCommandLineOption* fileOption : {&replay, &record}) {
        if (parser.isSet(*fileOption)) {
            const QString file = parser.value(*fileOption);
            if (file.isEmpty() || file.startsWith(QLatin1Char('-'))) {
                refuse(QStringLiteral("option \"--%1\" needs a file name")
                           .arg(fileOption->names().first()));
                return options;
            }
        }
    }
    options.bSimulate = parser.isSet(simulate);
    options.replayPath = parser.value(replay);
    options.recordPath = parser.value(record);
    if (options.bSimulate && !options.replayPath.isEmpty()) {
        refuse(QStringLiteral("--simulate and --replay cannot be used together"));
    }
    return options;
}

}  // namespace ui
