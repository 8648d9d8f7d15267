// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/WizardKeys.h"

namespace {

using ui::KeyMessage;
using ui::KeyMessageType;

struct Key {
    KeyMessageType type;
    bool bAutoRepeat;
    unsigned long nTime;
};

constexpr Key Down(unsigned long nTime, bool bAutoRepeat = false) {
    return {KeyMessageType::KeyDown, bAutoRepeat, nTime};
}
constexpr Key Up(unsigned long nTime) {
    return {KeyMessageType::KeyUp, false, nTime};
}

struct Sequence {
    std::string name;
    std::vector<Key> keys;
    int steps;
};

// Catches a held SPACE running several steps however the desktop repeats it
// (the split X11 pair took a loaded machine from step 2 to step 6 in 1.5 s),
// and a real release and press not counting.
TEST(SpaceLatch, OnePressIsOneStep) {
    const std::vector<Sequence> sequences = {
        {"one press", {Down(100), Up(180)}, 1},
        {"two presses", {Down(100), Up(180), Down(260), Up(340)}, 2},
        // Windows: key-downs flagged as repeats, one key-up at the end.
        {"repeated key-downs", {Down(100), Down(600, true), Down(633, true), Up(650)}, 1},
        // Wayland's client repeats, and X11 pairs that reach Qt together: the
        // filter drops the flagged release, the press comes flagged.
        {"flagged repeats", {Down(100), Down(600, true), Down(640, true), Up(700)}, 1},
        // X11 pairs that reached Qt apart: neither half flagged, both halves
        // stamped with one time.
        {"split pairs",
         {Down(100), Up(600), Down(600), Up(640), Down(640), Up(680), Down(680), Up(700)},
         1},
        {"split pairs, then a new press", {Down(100), Up(600), Down(600), Up(700), Down(780)}, 2},
        // A flagged repeat after a latch the wizard let go (a restart).
        {"repeat after a restart", {Down(600, true), Down(640, true)}, 0},
        // Events that carry no time: taken as they are flagged.
        {"no times", {Down(0), Up(0), Down(0), Up(0)}, 2},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        ui::SpaceLatch latch;
        int steps = 0;
        for (const Key& key : sequence.keys) {
            const KeyMessage message{key.type, Qt::Key_Space, Qt::NoModifier, key.bAutoRepeat,
                                     key.nTime};
            if (ui::ClassifyWizardKey(message, latch, true, [] { return true; }) ==
                ui::WizardKey::Step) {
                ++steps;
            }
        }
        EXPECT_EQ(steps, sequence.steps);
    }
}

// Catches the search for a device held back by a repeat: while no device is
// known every SPACE key-down looks for one, but only a new press takes a step.
TEST(SpaceLatch, RepeatsSearchButDoNotStep) {
    ui::SpaceLatch latch;
    int searches = 0;
    bool bFound = false;
    const auto search = [&] {
        ++searches;
        return bFound;
    };
    const auto classify = [&](Key key) {
        return ui::ClassifyWizardKey(
            KeyMessage{key.type, Qt::Key_Space, Qt::NoModifier, key.bAutoRepeat, key.nTime}, latch,
            false, search);
    };
    EXPECT_EQ(classify(Down(100)), ui::WizardKey::Standard);
    EXPECT_EQ(classify(Down(600, true)), ui::WizardKey::Standard);
    bFound = true;
    EXPECT_EQ(classify(Down(640, true)), ui::WizardKey::Consumed);
    EXPECT_EQ(searches, 3);
    EXPECT_EQ(classify(Up(700)), ui::WizardKey::Standard);
    EXPECT_EQ(classify(Down(800)), ui::WizardKey::Step);
}

}  // namespace
