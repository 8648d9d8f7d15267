// SPDX-License-Identifier: GPL-3.0-or-later
#include "fileio/FileRead.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>

#include "calfile/TestSupport.h"

namespace {

namespace fs = std::filesystem;

const std::string kContent = "SerialNum = 0x00000002;\r\nA = 1;\n";

// Catches a reader that reads a pipe or a FIFO twice (the second read is
// empty), waits for ever on a FIFO nobody writes to, runs until memory is
// gone on /dev/zero, or takes a directory for an empty file.
TEST(ReadWholeFile, ReadsEveryKindOfInputOnceWithinItsBound) {
    TempFolder folder;
    const std::string plain = folder.File("plain.txt");
    WriteFileBytes(plain, kContent);
    const std::string fifo = folder.File("fifo.txt");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string silentFifo = folder.File("silent.txt");
    ASSERT_EQ(mkfifo(silentFifo.c_str(), 0600), 0);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    ASSERT_EQ(write(pipeEnds[1], kContent.data(), kContent.size()),
              static_cast<ssize_t>(kContent.size()));
    close(pipeEnds[1]);
    const std::string pipePath = "/proc/self/fd/" + std::to_string(pipeEnds[0]);

    // The FIFO's writer opens after the reader, as a shell's "cat > fifo" may.
    std::thread writer([&] {
        const int fd = open(fifo.c_str(), O_WRONLY);
        if (fd >= 0) {
            (void)!write(fd, kContent.data(), kContent.size());
            close(fd);
        }
    });

    struct Case {
        std::string path;
        bool reads;
        int error;
    };
    const Case cases[] = {
        {plain, true, 0},
        {pipePath, true, 0},
        {fifo, true, 0},
        {silentFifo, false, ETIMEDOUT},
        {"/dev/zero", false, EFBIG},
        {folder.Path().string(), false, EISDIR},
        {folder.File("missing.txt"), false, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string bytes = "left over";
        errno = 0;
        FileReadOptions options;
        options.idleTimeoutMs = c.error == ETIMEDOUT ? 50 : 10000;
        EXPECT_EQ(ReadWholeFile(c.path, bytes, options), c.reads);
        EXPECT_EQ(bytes, c.reads ? kContent : "");
        if (!c.reads) {
            EXPECT_EQ(errno, c.error);
        }
    }
    writer.join();
    close(pipeEnds[0]);
}

// Catches a private read that follows a link planted in place of the
// program's own file or waits on a FIFO there, or a bound off by one.
TEST(ReadWholeFile, PrivateReadTakesOnlyAPlainFileAndTheBoundHolds) {
    TempFolder folder;
    const std::string own = folder.File("own.eeprom");
    WriteFileBytes(own, std::string(256, 'a'));
    const std::string link = folder.File("link.eeprom");
    fs::create_symlink(own, link);
    const std::string fifo = folder.File("fifo.eeprom");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    std::string bytes;
    FileReadOptions options{256, true};
    EXPECT_TRUE(ReadWholeFile(own, bytes, options));
    EXPECT_EQ(bytes.size(), 256u);
    EXPECT_FALSE(ReadWholeFile(link, bytes, options));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_FALSE(ReadWholeFile(fifo, bytes, options));
    EXPECT_EQ(errno, EINVAL);
    options.maxBytes = 255;
    EXPECT_FALSE(ReadWholeFile(own, bytes, options));
    EXPECT_EQ(errno, EFBIG);
    EXPECT_TRUE(bytes.empty());
}

}  // namespace
