#include "platform/ui/Application.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <utility>

namespace ui {
namespace {

// Lives as the window's child until the window's first paint, then queues the
// action behind the rest of that paint and goes.
class FirstPaintWatcher : public QObject {
public:
    FirstPaintWatcher(QWidget& window, std::function<void()> action)
        : QObject(&window), m_action(std::move(action)) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, parent(), std::move(m_action));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_action;
};

}  // namespace

void SetUpApplication(const char* pszApplicationName, const char* pszDesktopFileName) {
    QApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    QApplication::setApplicationName(QString::fromUtf8(pszApplicationName));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(pszDesktopFileName));
    // The program ends when its dialog does: not when some other window
    // (the device panel, a message box) happens to close last, as can
    // happen when a compositor takes the panel away.
    QApplication::setQuitOnLastWindowClosed(false);
}

ProgramOptions ParseProgramOptions(const QStringList& arguments) {
    const QString program = arguments.isEmpty() ? QString() : arguments.first();
    const QString usage =
        QStringLiteral(
            "Usage: %1 [--simulate | --replay FILE] [--record FILE]\n"
            "  --simulate     run against a simulated device, with a panel to move its axes\n"
            "                 and plug or unplug it\n"
            "  --replay FILE  run against the device recorded in FILE\n"
            "  --record FILE  record every report to and from the device in FILE\n")
            .arg(program);
    ProgramOptions options;
    const auto refuse = [&](const QString& error) {
        options.bRun = false;
        options.nExitStatus = 2;
        options.message = QStringLiteral("%1: %2\n%3").arg(program, error, usage);
    };
    for (qsizetype i = 1; i < arguments.size() && options.bRun; ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--simulate")) {
            options.bSimulate = true;
        } else if (argument == QLatin1String("--record") ||
                   argument == QLatin1String("--replay")) {
            // An option where the file should be is a forgotten file name
            // (a file whose name starts with "-" is still ./-name).
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty() ||
                arguments[i + 1].startsWith(QLatin1Char('-'))) {
                refuse(QStringLiteral("option \"%1\" needs a file name").arg(argument));
                break;
            }
            (argument == QLatin1String("--record") ? options.recordPath : options.replayPath) =
                arguments[++i];
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.bRun = false;
            options.message = usage;
        } else {
            refuse(QStringLiteral("unknown option \"%1\"").arg(argument));
        }
    }
    if (options.bRun && options.bSimulate && !options.replayPath.isEmpty()) {
        refuse(QStringLiteral("--simulate and --replay cannot be used together"));
    }
    return options;
}

void RunAfterFirstPaint(QWidget& window, std::function<void()> action) {
    new FirstPaintWatcher(window, std::move(action));
}

namespace {

bool IsSet(const char* pszName) {
    const char* value = std::getenv(pszName);
    return value != nullptr && *value != '\0';
}

}  // namespace

std::optional<QString> MissingDisplayMessage(const char* pszApplicationName,
                                             const QStringList& arguments) {
    const bool bPlatformChosen = IsSet("QT_QPA_PLATFORM") ||
                                 arguments.contains(QLatin1String("-platform")) ||
                                 arguments.contains(QLatin1String("--platform"));
    if (bPlatformChosen || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY")) {
        return std::nullopt;
    }
    return QStringLiteral(
               "%1 needs a graphical desktop: neither DISPLAY nor WAYLAND_DISPLAY is "
               "set.\n")
        .arg(QString::fromUtf8(pszApplicationName));
}

}  // namespace ui
