// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QStringList>

#include "platform/ui/Application.h"

namespace {

// Catches a file name taken for an option (or an option for a file name), a
// --record or --replay without its file let through, and a replay mixed
// with the simulated device that would leave one of them unused unnoticed;
// and --version without the project's version or the tool's title.
TEST(ProgramOptionsTest, RecordAndReplayTakeAFile) {
    struct Case {
        QStringList arguments;  // after the program's name
        bool run;
        int exitStatus;
        bool simulate;
        const char* record;
        const char* replay;
        const char* message;  // part of the message
    };
    const Case cases[] = {
        {{}, true, 0, false, "", "", ""},
        {{"--simulate", "--record", "t.txt"}, true, 0, true, "t.txt", "", ""},
        {{"--replay", "in.txt", "--record", "out.txt"}, true, 0, false, "out.txt", "in.txt", ""},
        {{"--record", "--simulate"},
         false,
         2,
         false,
         "",
         "",
         "option \"--record\" needs a file name"},
        {{"--record", "./-t.txt"}, true, 0, false, "./-t.txt", "", ""},
        {{"--record"}, false, 2, false, "", "", "option \"--record\" needs a file name"},
        {{"--replay", ""}, false, 2, false, "", "", "option \"--replay\" needs a file name"},
        {{"--simulate", "--replay", "in.txt"},
         false,
         2,
         true,
         "",
         "in.txt",
         "--simulate and --replay cannot be used together"},
        {{"--recrod", "t.txt"}, false, 2, false, "", "", "unknown option \"--recrod\""},
        {{"--help"}, false, 0, false, "", "", "--record FILE"},
        // As in every Qt program: a value after "=", one dash as good as two, -h, -v.
        {{"--record=t.txt", "-simulate"}, true, 0, true, "t.txt", "", ""},
        {{"-replay", "in.txt"}, true, 0, false, "", "in.txt", ""},
        {{"--record="}, false, 2, false, "", "", "option \"--record\" needs a file name"},
        {{"--simulate=yes"}, false, 2, false, "", "", "option \"--simulate\" takes no value"},
        {{"-recrod=t.txt"}, false, 2, false, "", "", "unknown option \"-recrod\""},
        {{"t.txt"}, false, 2, false, "", "", "unknown option \"t.txt\""},
        {{"-h"}, false, 0, false, "", "", "--record FILE"},
        {{"--version"}, false, 0, false, "", "", "tool " VYRN_VERSION "\nA Tool (Version 9)\n"},
        {{"--simulate", "-v"}, false, 0, false, "", "", "tool " VYRN_VERSION "\n"},
    };
    for (const Case& c : cases) {
        const ui::ProgramOptions options =
            ui::ParseProgramOptions(QStringList{"tool"} + c.arguments, "A Tool (Version 9)");
        const std::string name = c.arguments.join(' ').toStdString();
        EXPECT_EQ(options.bRun, c.run) << name;
        EXPECT_EQ(options.nExitStatus, c.exitStatus) << name;
        if (c.run) {
            EXPECT_EQ(options.bSimulate, c.simulate) << name;
            EXPECT_EQ(options.recordPath.toStdString(), c.record) << name;
            EXPECT_EQ(options.replayPath.toStdString(), c.replay) << name;
        }
        EXPECT_TRUE(options.message.contains(QString::fromUtf8(c.message)))
            << name << ": " << options.message.toStdString();
    }
}

}  // namespace
