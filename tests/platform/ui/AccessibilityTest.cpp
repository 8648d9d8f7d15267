// SPDX-License-Identifier: GPL-3.0-or-later
#include "AccessibleEvents.h"
#include "QtTestEnvironment.h"
#include "TestDialog.h"

#include "platform/ui/QtUserPrompts.h"
#include "platform/ui/StatusLine.h"

#include <QLabel>
#include <QMessageBox>

#include <functional>

namespace {

using uitest::kEdgePicture;
using uitest::kListBox;
using uitest::kLongText;
using uitest::kStepOne;
using uitest::kStepTwo;
using uitest::kWidePicture;

constexpr ui::AccessibleText kTexts[] = {
    {kStepOne, nullptr, "Step 1 of 2", true},
    {kStepTwo, nullptr, "Step 2 of 2", true},
    {kEdgePicture, "Step 1 picture", "Couple the two levers."},
    {kListBox, "Calibration values", "The values written."},
    {kLongText, nullptr, "The state of the device."},
};

const QString kStepOneText = QStringLiteral(
    "1. Plug Throttle to PC, Attach “Dual Throttle” levers together. Then press “SPACE”");
const QString kStepTwoText =
    QStringLiteral("2. Move “Slew Control Axis” SLOWLY to reach all directions Then press “SPACE”");

TEST(Accessibility, ControlsHaveTheNamesDescriptionsAndRolesOfTheirTable) {
    // Catches a label read with its line break and indent, a table's name or
    // description that does not reach the control, and a picture that screen
    // readers meet as an empty pane rather than a graphic (one left out of the
    // table too); and a one-line text the program changes (a status line)
    // read as it was when the table was applied.
    ui::ScriptedUserPrompts prompts;
    uitest::TestDialog dialog(prompts);
    dialog.SetAccessibleTexts(kTexts);
    struct Case {
        int nId;
        QString name;
        QString description;
        QAccessible::Role role;
    };
    const Case cases[] = {
        {kStepOne, kStepOneText, QStringLiteral("Step 1 of 2"), QAccessible::StaticText},
        {kStepTwo, kStepTwoText, QStringLiteral("Step 2 of 2"), QAccessible::StaticText},
        {kEdgePicture, QStringLiteral("Step 1 picture"), QStringLiteral("Couple the two levers."),
         QAccessible::Graphic},
        {kWidePicture, QString(), QString(), QAccessible::Graphic},
        {kListBox, QStringLiteral("Calibration values"), QStringLiteral("The values written."),
         QAccessible::List},
        {kLongText,
         QStringLiteral(
             "A text longer than its control is wide goes on in the next line of the control"),
         QStringLiteral("The state of the device."), QAccessible::StaticText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nId);
        const AccessibleTexts texts = AccessibleTextsOf(dialog.Control(c.nId));
        EXPECT_EQ(texts.name, c.name);
        EXPECT_EQ(texts.description, c.description);
        EXPECT_EQ(texts.role, c.role);
    }
    static_cast<QLabel*>(dialog.Control(kLongText))->setText(QStringLiteral("Throttle gone"));
    EXPECT_EQ(AccessibleTextsOf(dialog.Control(kLongText)).name, QStringLiteral("Throttle gone"));
}

TEST(Accessibility, AStepChangeAlertsTheNewStepAndLeavesTheFocus) {
    // Catches a step change that screen readers are not told of, one told
    // twice or for a picture shown again, a step back (a new device, step 1
    // again) that goes untold, a dialog whose description still names the old
    // step, and a step change that moves the keyboard focus.
    // Without a screen reader's bridge Qt sends no events: then only the
    // description and the focus are checked.
    const bool bListens = ScreenReaderListens();
    ui::ScriptedUserPrompts prompts;
    uitest::TestDialog dialog(prompts);
    dialog.SetAccessibleTexts(kTexts);
    dialog.StartModeless();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QWidget* const focused = QApplication::focusWidget();
    EXPECT_EQ(dialog.accessibleDescription(), kStepTwoText);

    struct Change {
        std::function<void()> act;
        std::vector<QString> alerts;
        QString stepShown;
    };
    const Change changes[] = {
        {[&] { dialog.HideControl(kStepTwo); }, {kStepOneText}, kStepOneText},
        {[&] { dialog.HideControl(kEdgePicture); }, {}, kStepOneText},
        {[&] { dialog.ShowControl(kEdgePicture); }, {}, kStepOneText},
        {[&] { dialog.ShowControl(kStepTwo); }, {kStepTwoText}, kStepTwoText},
        {[&] { dialog.ShowControl(kStepTwo); }, {}, kStepTwoText},
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        AccessibleEventRecorder events;
        changes[i].act();
        if (bListens) {
            EXPECT_EQ(events.AlertNames(), changes[i].alerts);
        }
        EXPECT_EQ(AccessibleTextsOf(&dialog).description, changes[i].stepShown);
        EXPECT_TRUE(events.Of(QAccessible::Focus).empty());
        EXPECT_EQ(QApplication::focusWidget(), focused);
    }
}

// The notification a step change or a status change shows for screen
// readers to speak; none while nothing was announced.
QWidget* Announcement(QWidget& window) {
    return window.findChild<QWidget*>(QStringLiteral("announcement"), Qt::FindDirectChildrenOnly);
}

TEST(Accessibility, StepAndStatusChangesAreAnnouncedAsNotifications) {
    // Catches a step change that readers which drop alerts never speak (no
    // notification shown), one that speaks the step without what its picture
    // shows, a status change left unspoken, and an announcement that takes
    // the keyboard focus.
    const bool bListens = ScreenReaderListens();
    ui::ScriptedUserPrompts prompts;
    uitest::TestDialog dialog(prompts);
    dialog.SetAccessibleTexts(kTexts);
    dialog.StartModeless();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QWidget* const focused = QApplication::focusWidget();
    dialog.HideControl(kWidePicture);

    AccessibleEventRecorder events;
    dialog.HideControl(kStepTwo);
    QWidget* announcement = Announcement(dialog);
    ASSERT_NE(announcement, nullptr);
    EXPECT_TRUE(announcement->isVisible());
    EXPECT_EQ(AccessibleTextsOf(announcement).role, QAccessible::Notification);
    EXPECT_EQ(AccessibleTextsOf(announcement).name,
              kStepOneText + QStringLiteral(" Couple the two levers."));
    if (bListens) {
        bool bShown = false;
        for (const AccessibleEventSeen& seen : events.Of(QAccessible::ObjectShow)) {
            bShown = bShown || seen.object == announcement;
        }
        EXPECT_TRUE(bShown);
    }

    EXPECT_TRUE(ui::SetStatusText(dialog, kLongText, QStringLiteral("Throttle unplugged.")));
    EXPECT_EQ(AccessibleTextsOf(announcement).name, QStringLiteral("Throttle unplugged."));
    EXPECT_EQ(QApplication::focusWidget(), focused);
}

TEST(Accessibility, MessageBoxIsReadWithItsTextAndDetail) {
    // Catches a message box that screen readers are not alerted to, or whose
    // text or detail line they cannot reach. Without a screen reader's bridge
    // Qt sends no alert: then only the texts are checked.
    const bool bListens = ScreenReaderListens();
    ui::QtUserPrompts prompts;
    uitest::TestDialog dialog(prompts);
    AccessibleEventRecorder events;
    QStringList read;
    WhenModalShown<QMessageBox>([&](QMessageBox* box) {
        std::function<void(QAccessibleInterface*)> collect = [&](QAccessibleInterface* iface) {
            read << iface->text(QAccessible::Name);
            for (int i = 0; i < iface->childCount(); ++i) {
                collect(iface->child(i));
            }
        };
        collect(QAccessible::queryAccessibleInterface(box));
        box->accept();
    });
    dialog.ShowMessage(QStringLiteral("Fail on CreateFile!"),
                       QStringLiteral("Tarsel Calibration Tool  (Version 1.07)"),
                       ui::MessageIcon::Error, QStringLiteral("Permission denied"));
    EXPECT_TRUE(read.contains(QStringLiteral("Fail on CreateFile!")))
        << read.join('|').toStdString();
    EXPECT_TRUE(read.contains(QStringLiteral("Permission denied"))) << read.join('|').toStdString();
    bool bAlerted = false;
    for (const AccessibleEventSeen& event : events.Of(QAccessible::Alert)) {
        bAlerted = bAlerted || event.className == QLatin1String("QMessageBox");
    }
    EXPECT_EQ(bAlerted, bListens);
}

}  // namespace
