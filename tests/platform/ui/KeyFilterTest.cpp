// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtTestEnvironment.h"
#include "TestDialog.h"

#include <QListWidget>
#include <QMessageBox>

namespace {

using ui::KeyMessageType;

class KeyFilter : public ::testing::Test {
protected:
    void SetUp() override {
        dialog.StartModeless();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        window = dialog.windowHandle();
        ASSERT_NE(window, nullptr);
    }

    // A key as the window system delivers it: to the window, which hands it on to the
    // focus widget.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               bool bAutoRepeat = false) {
        QTest::simulateEvent(window, true, key, modifiers, QString(), bAutoRepeat);
    }
    void Release(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                 bool bAutoRepeat = false) {
        QTest::simulateEvent(window, false, key, modifiers, QString(), bAutoRepeat);
    }

    std::vector<KeyMessageType> Types() const {
        std::vector<KeyMessageType> types;
        for (const ui::KeyMessage& key : dialog.keys) {
            types.push_back(key.type);
        }
        return types;
    }

    ui::ScriptedUserPrompts prompts;
    uitest::TestDialog dialog{prompts};
    QWindow* window = nullptr;
};

TEST_F(KeyFilter, HeldSpaceGivesKeyDownsAndOneKeyUp) {
    // Catches auto-repeated releases taken for key-ups: a held SPACE would clear the
    // latch between repeats and run one step per repeat.
    Press(Qt::Key_Space);
    for (int i = 0; i < 3; ++i) {
        Release(Qt::Key_Space, Qt::NoModifier, true);
        Press(Qt::Key_Space, Qt::NoModifier, true);
    }
    Release(Qt::Key_Space);

    const std::vector<KeyMessageType> expected = {KeyMessageType::KeyDown, KeyMessageType::KeyDown,
                                                  KeyMessageType::KeyDown, KeyMessageType::KeyDown,
                                                  KeyMessageType::KeyUp};
    EXPECT_EQ(Types(), expected);
    ASSERT_EQ(dialog.keys.size(), expected.size());
    EXPECT_FALSE(dialog.keys[0].bAutoRepeat);
    EXPECT_TRUE(dialog.keys[1].bAutoRepeat);
    for (const ui::KeyMessage& key : dialog.keys) {
        EXPECT_EQ(key.nKey, 0x20);
    }
}

TEST_F(KeyFilter, KeyPressedWithAltIsASystemKey) {
    // Catches Alt+key handed on as a plain key-down, which the programs would take
    // for a step key instead of giving it the standard handling.
    Press(Qt::Key_X);
    Press(Qt::Key_X, Qt::AltModifier);
    Press(Qt::Key_Space, Qt::AltModifier);
    Release(Qt::Key_Space, Qt::AltModifier);
    const std::vector<KeyMessageType> expected = {
        KeyMessageType::KeyDown, KeyMessageType::SystemKeyDown, KeyMessageType::SystemKeyDown,
        KeyMessageType::KeyUp};
    EXPECT_EQ(Types(), expected);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(KeyFilter, OneKeyIsOneMessageWhereverItIsDelivered) {
    // Catches a key counted again at each hop from a widget that ignores it up to the
    // dialog, and a consumed key that still reaches the widgets. An unconsumed key must
    // still do its usual work in the focus widget.
    auto* listBox = qobject_cast<QListWidget*>(dialog.Control(uitest::kListBox));
    ASSERT_NE(listBox, nullptr);
    for (const char* line : {"a", "b", "c"}) {
        dialog.AddListBoxLine(uitest::kListBox, QString::fromLatin1(line));
    }
    listBox->setCurrentRow(0);
    listBox->setFocus();
    ASSERT_EQ(dialog.focusWidget(), listBox);

    Press(Qt::Key_F5);  // the list box ignores it: it goes on to the dialog
    EXPECT_EQ(dialog.keys.size(), 1u);

    Press(Qt::Key_Down);
    EXPECT_EQ(dialog.keys.size(), 2u);
    EXPECT_EQ(listBox->currentRow(), 1);

    dialog.consume = [](const ui::KeyMessage& key) { return key.nKey == Qt::Key_Down; };
    Press(Qt::Key_Down);
    EXPECT_EQ(dialog.keys.size(), 3u);
    EXPECT_EQ(listBox->currentRow(), 1);

    // Sent straight to a child, as a test may do, a key is still one message.
    QTest::keyPress(dialog.Control(uitest::kStepOne), Qt::Key_F6);
    EXPECT_EQ(dialog.keys.size(), 4u);
    QTest::keyPress(&dialog, Qt::Key_F7);
    EXPECT_EQ(dialog.keys.size(), 5u);
}

TEST_F(KeyFilter, KeysOfOtherWindowsAreNotSeen) {
    // Catches a filter that takes the keys of a message box owned by the dialog, or of
    // another window, for the dialog's own: SPACE typed to close a box would run a step.
    QMessageBox box(QMessageBox::Information, QStringLiteral("Debug"), QStringLiteral("text"),
                    QMessageBox::Ok, &dialog);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QTest::keyPress(box.windowHandle(), Qt::Key_Space);
    QTest::keyRelease(box.windowHandle(), Qt::Key_Space);
    QTest::keyPress(&box, Qt::Key_A);

    QWidget other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    QTest::keyClick(other.windowHandle(), Qt::Key_Space);
    QTest::keyClick(&other, Qt::Key_Escape);

    EXPECT_TRUE(dialog.keys.empty());
    box.hide();
    Press(Qt::Key_Space);
    EXPECT_EQ(dialog.keys.size(), 1u);
}

TEST_F(KeyFilter, StandardHandlingEndsTheDialogOnEnterAndEscapeUnlessConsumed) {
    // Catches Enter left to QDialog, which ends nothing without a default button, and
    // Enter or Escape ending the dialog although the program consumed them.
    struct Case {
        Qt::Key key;
        bool bConsumed;
        bool bStillOpen;
        int nResult;
    };
    const Case cases[] = {
        {Qt::Key_Return, false, false, QDialog::Accepted},
        {Qt::Key_Enter, false, false, QDialog::Accepted},
        {Qt::Key_Escape, false, false, QDialog::Rejected},
        {Qt::Key_Return, true, true, 0},
        {Qt::Key_Enter, true, true, 0},
        {Qt::Key_Escape, true, true, 0},
        {Qt::Key_A, false, true, 0},
    };
    for (const Case& c : cases) {
        ui::ScriptedUserPrompts casePrompts;
        uitest::TestDialog caseDialog(casePrompts);
        const bool bConsumed = c.bConsumed;
        caseDialog.consume = [bConsumed](const ui::KeyMessage&) { return bConsumed; };
        caseDialog.StartModeless();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&caseDialog));
        caseDialog.setResult(0);
        QTest::keyClick(caseDialog.windowHandle(), c.key);
        EXPECT_EQ(caseDialog.isVisible(), c.bStillOpen) << c.key << " consumed " << c.bConsumed;
        EXPECT_EQ(caseDialog.result(), c.nResult) << c.key << " consumed " << c.bConsumed;
        EXPECT_EQ(caseDialog.nCloseCalls, 0);
    }
}

TEST_F(KeyFilter, AltF4ClosesTheWindowThroughTheCloseHandling) {
    // Catches Alt+F4 ignored where no window manager takes it, or ending the dialog
    // past OnClose, so that the device connection would not be closed.
    Press(Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(dialog.nCloseCalls, 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

}  // namespace
