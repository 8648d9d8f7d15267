// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <string>
#include <thread>

#include "RunVyrncal.h"
#include "calfile/CalibrationFile.h"
#include "calfile/TestSupport.h"

namespace {

enum class Source { File, Fifo, Given };

// Catches a check that opens its file twice (it hangs on a FIFO, whose writer
// has gone after the first reading), a load without bound (/dev/zero runs
// until memory is gone), and a byte-order mark glued to the first key.
TEST(VyrncalFileReadTest, CheckReadsItsFileOnceWithinTheBound) {
    TempFolder folder;
    const std::string statements = "SerialNum = 0x10;\nBogus = 1;\n";
    struct Case {
        const char* name;
        Source source;
        std::string content;  // what the file holds; with Given, its path
        int exitCode;
        std::string outContains;
        std::string errContains;
    };
    const Case cases[] = {
#ifndef _WIN32  // Windows has no FIFOs and no endless device file
        {"FIFO", Source::Fifo, statements, 0, "SerialNum = 16\n", "unknown key \"Bogus\""},
        {"/dev/zero", Source::Given, "/dev/zero", 1, "", "too large"},
#endif
        {"byte-order mark", Source::File, "\xEF\xBB\xBF" + statements, 0, "SerialNum = 16\n",
         "unknown key \"Bogus\""},
        {"one byte past the bound", Source::File,
         statements + std::string(kMaxCalibrationFileBytes + 1 - statements.size(), ' '), 1, "",
         "too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.content;
        std::thread writer;
        if (c.source != Source::Given) {
            path = folder.File("input.txt");
            std::filesystem::remove(path);
        }
        if (c.source == Source::File) {
            WriteFileBytes(path, c.content);
        }
#ifndef _WIN32
        if (c.source == Source::Fifo) {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
            // The writer goes once it has written: a second open finds none.
            writer = std::thread([&] {
                int fd = -1;
                WaitUntil([&] { return (fd = open(path.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; });
                if (fd >= 0) {
                    EXPECT_EQ(write(fd, c.content.data(), c.content.size()),
                              static_cast<ssize_t>(c.content.size()));
                    close(fd);
                }
            });
        }
#endif
        const RunResult run =
            RunVyrncal(folder, {"check", "throttle", path}, std::chrono::seconds(20));
        if (writer.joinable()) {
            writer.join();
        }
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.out.find(c.outContains), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(c.errContains), std::string::npos) << run.err;
    }
}

// Catches "-" taken as a file name by convert, and /dev/stdout replaced by a
// rename: both write the converted file to standard output.
TEST(VyrncalFileReadTest, ConvertWritesToStandardOutput) {
    TempFolder folder;
    const std::string input = folder.File("input.txt");
    WriteFileBytes(input, "SerialNum = 0x10;\n");
    const std::string expected = folder.File("expected.txt");
    ASSERT_EQ(RunVyrncal(folder, {"convert", "throttle", input, expected}).exitCode, 0);
#ifdef _WIN32
    const char* const outputs[] = {"-"};  // Windows has no /dev/stdout
#else
    const char* const outputs[] = {"-", "/dev/stdout"};
#endif
    for (const std::string output : outputs) {
        SCOPED_TRACE(output);
        const RunResult run = RunVyrncal(folder, {"convert", "throttle", input, output});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, ReadFileBytes(expected));
    }
}

}  // namespace
