// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtTestEnvironment.h"
#include "TestDialog.h"

#include <QAccessible>
#include <QLabel>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/StatusLine.h"
#include "platform/ui/UiThread.h"

namespace {

TEST(StatusLine, EveryChangeReachesTheTextAndWhatScreenReadersRead) {
    // Catches a status line whose accessible name lags its text (a screen reader
    // would speak the old state), and one that writes into a control of another
    // kind. (Qt's offscreen platform has no accessibility bridge, so the events
    // themselves cannot be watched here.)
    ui::ScriptedUserPrompts prompts;
    uitest::TestDialog dialog(prompts);
    auto* label = static_cast<QLabel*>(dialog.Control(uitest::kStepOne));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
    ASSERT_NE(accessible, nullptr);
    for (const QString& text : {QStringLiteral("Throttle unplugged. Plug it in again."),
                                QStringLiteral("Writing the calibration…")}) {
        EXPECT_TRUE(ui::SetStatusText(dialog, uitest::kStepOne, text));
        EXPECT_EQ(ui::StatusText(dialog, uitest::kStepOne), text);
        EXPECT_EQ(label->text(), text);
        EXPECT_EQ(accessible->text(QAccessible::Name), text);
    }
    EXPECT_FALSE(ui::SetStatusText(dialog, uitest::kButton, QStringLiteral("x")));
    EXPECT_EQ(ui::StatusText(dialog, uitest::kButton), QString());
}

TEST(UiThread, PostedTaskRunsOnTheUiThreadAndNotAfterItsContextIsGone) {
    // Catches a task run on the posting thread (a widget touched from the reader),
    // one that is lost, and one that runs on a context destroyed meanwhile.
    QObject context;
    std::atomic<bool> bRanOnUiThread{false};
    std::thread poster([&] {
        ui::PostToUiThread(&context,
                           [&] { bRanOnUiThread = QThread::currentThread() == context.thread(); });
    });
    poster.join();
    EXPECT_TRUE(WaitUntil([&] { return bRanOnUiThread.load(); }));

    bool bRan = false;
    {
        QObject gone;
        ui::PostToUiThread(&gone, [&] { bRan = true; });
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(bRan);
}

TEST(MissingDisplay, OneLineOnlyWhenNoDisplayAndNoPlatformChosen) {
    // Catches a start that refuses a desktop (X11 or Wayland), refuses the test runs
    // on the offscreen platform, or lets Qt abort where there is no display.
    const char* const names[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    std::vector<std::optional<QByteArray>> before;
    for (const char* name : names) {
        before.push_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                         : std::nullopt);
    }
    const struct {
        const char* display;
        const char* wayland;
        const char* platform;
        const char* argument;  // after the program's name
        bool bRefused;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, true},
        {"", "", "", "--simulate", true},
        {":0", nullptr, nullptr, nullptr, false},
        {nullptr, "wayland-0", nullptr, nullptr, false},
        {nullptr, nullptr, "offscreen", nullptr, false},
        {nullptr, nullptr, nullptr, "-platform", false},
    };
    const auto set = [](const char* name, const char* value) {
        if (value == nullptr) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    };
    for (const auto& row : cases) {
        set("DISPLAY", row.display);
        set("WAYLAND_DISPLAY", row.wayland);
        set("QT_QPA_PLATFORM", row.platform);
        QStringList arguments{QStringLiteral("VyrnCalibration")};
        if (row.argument != nullptr) {
            arguments << QString::fromUtf8(row.argument);
        }
        const std::optional<QString> message =
            ui::MissingDisplayMessage("VyrnCalibration", arguments);
        EXPECT_EQ(message.has_value(), row.bRefused) << arguments.join(' ').toStdString();
        if (message) {
            EXPECT_EQ(*message, QStringLiteral("VyrnCalibration needs a graphical desktop: neither "
                                               "DISPLAY nor WAYLAND_DISPLAY is set.\n"));
        }
    }
    for (size_t i = 0; i < std::size(names); ++i) {
        set(names[i], before[i] ? before[i]->constData() : nullptr);
    }
}

}  // namespace
