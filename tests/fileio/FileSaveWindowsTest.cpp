// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "calfile/TestSupport.h"
#include "fileio/FileRead.h"
#include "fileio/FileSave.h"

namespace {

namespace fs = std::filesystem;

// Catches a save on Windows that leaves its temporary file behind, keeps the
// old bytes, writes a file the user made read-only, cannot write a name with
// characters outside the ANSI code page, or takes NUL (a device, no file) for
// a file to replace.
TEST(SaveFileOnWindows, ReplacesWholeWithTheSystemsReplace) {
    TempFolder folder;
    const std::string old = "SerialNum = 0x00000001;\n";
    const std::string text = std::string(3000, ' ') + "SerialNum = 0x00000002;\n";
    const struct {
        const char* what;
        std::u8string name;  // in the folder
        bool exists;
        bool readOnly;
        int result;
    } cases[] = {
        {"a new file", u8"new.txt", false, false, 1},
        {"a file replaced", u8"old.txt", true, false, 1},
        {"a name beyond ANSI", u8"Kalibrierung-\u00fc-\u0436.txt", true, false, 1},
        {"a read-only file", u8"locked.txt", true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = folder.Path() / c.name;
        const std::string utf8(c.name.begin(), c.name.end());
        const std::string target = folder.File("") + utf8;
        if (c.exists) {
            WriteFileBytes(path, old);
        }
        if (c.readOnly) {
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
        }
        errno = 0;
        EXPECT_EQ(SaveFile(target, text), c.result);
        EXPECT_EQ(ReadFileBytes(path), c.result == 1 ? text : old);
        if (c.result == 0) {
            EXPECT_EQ(errno, EACCES);
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        for (const auto& entry : fs::directory_iterator(folder.Path())) {
            EXPECT_EQ(entry.path().filename().wstring().rfind(L".partial-", 0), std::wstring::npos);
        }
        std::string read;
        if (c.result == 1) {
            EXPECT_TRUE(ReadWholeFile(target, read));
            EXPECT_EQ(read, text);
        }
    }
    EXPECT_EQ(SaveFile("NUL", text), 1);
}

}  // namespace
