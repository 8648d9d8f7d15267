// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A small dialog of the kind the programs build, that records what the layer hands it.

#include "platform/ui/DialogBase.h"
#include "platform/ui/ScriptedUserPrompts.h"

#include <functional>
#include <ostream>
#include <vector>

namespace ui {

// Builds a small dialog from a constant template and logs each key, timer tick and button click
// that reaches it, so a test can drive the dialog and then compare the logs. Two replaceable
// callbacks let a test decide what happens to a key and to a close. The printer sits in the
// namespace of its enum because GoogleTest finds it there by argument-dependent lookup.
inline void PrintTo(KeyMessageType type, std::ostream* os) {
    switch (type) {
        case KeyMessageType::KeyDown:
            *os << "KeyDown";
            return;
        case KeyMessageType::KeyUp:
            *os << "KeyUp";
            return;
        case KeyMessageType::SystemKeyDown:
            *os << "SystemKeyDown";
            return;
    }
}

}  // namespace ui

namespace uitest {

enum Id {
    kStepOne = 1003,
    kStepTwo = 1002,
    kLongText = 1001,
    kEdgePicture = 1011,
    kWidePicture = 1012,
    kListBox = 1004,
    kButton = 1005,
};

inline constexpr ui::ControlTemplate kControls[] = {
    {kStepOne, ui::ControlKind::StaticText,
     "1.    Plug Throttle to PC, Attach “Dual Throttle” levers together.\n"
     "        Then press “SPACE”",
     17, 14, 211, 16},
    {kStepTwo, ui::ControlKind::StaticText,
     "2.    Move “Slew Control Axis” SLOWLY to reach all directions\n"
     "        Then press “SPACE”",
     17, 37, 209, 18},
    {kLongText, ui::ControlKind::StaticText,
     "A text longer than its control is wide goes on in the next line of the control", 17, 57, 120,
     26},
    {kEdgePicture, ui::ControlKind::Picture, ":/uitest/edge.svg", 7, 175, 0, 0},
    {kWidePicture, ui::ControlKind::Picture, ":/uitest/wide.svg", 7, 175, 0, 0},
    {kListBox, ui::ControlKind::ListBox, "", 7, 207, 230, 62},
    {kButton, ui::ControlKind::PushButton, "Write Calibration", 171, 283, 66, 16},
};

inline constexpr ui::DialogTemplate kTemplate = {"TestDialog",      244, 306,
                                                 "Liberation Sans", 8,   kControls};

class TestDialog : public ui::DialogBase {
public:
    explicit TestDialog(ui::UserPrompts& prompts) : DialogBase(kTemplate, prompts) {}

    // Decides whether a key is consumed; keys it leaves get the standard handling.
    std::function<bool(const ui::KeyMessage&)> consume = [](const ui::KeyMessage&) {
        return false;
    };
    std::function<void()> onClose;  // replaces the standard close handling when set
    // Names the base version outright, so an onClose callback can end the dialog through it;
    // calling the override instead would count another close and run onClose again without end.
    void StandardCloseHandling() { DialogBase::OnClose(); }

    // Kept in order of arrival with duplicates, so ticks of timers 1, 7 and 1 give {1, 7, 1} and a
    // test can count them per id.
    std::vector<ui::KeyMessage> keys;
    std::vector<int> timerTicks;
    std::vector<int> clickedButtons;
    int nInitCalls = 0;
    bool bVisibleAtInit = false;
    int nCloseCalls = 0;

protected:
    bool OnInitDialog() override {
        ++nInitCalls;
        // Read before the base handling runs, so it tells whether the dialog was already on screen
        // when initialisation began.
        bVisibleAtInit = isVisible();
        return DialogBase::OnInitDialog();
    }
    bool PreTranslateMessage(const ui::KeyMessage& message) override {
        // Logged before consume decides, so consumed keys are listed too; the base sees a key only
        // when consume returns false.
        keys.push_back(message);
        return consume(message) || DialogBase::PreTranslateMessage(message);
    }
    void OnTimer(int nIdEvent) override { timerTicks.push_back(nIdEvent); }
    void OnClose() override {
        // Counted before the callback runs, so a close that onClose refuses counts as well: one
        // refused and one accepted give 2.
        ++nCloseCalls;
        if (onClose) {
            onClose();
        } else {
            DialogBase::OnClose();
        }
    }
    void OnButtonClicked(int nId) override { clickedButtons.push_back(nId); }
};

}  // namespace uitest
