// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "calfile/CalibrationFile.h"
#include "calfile/LoadFailure.h"
#include "calfile/TestSupport.h"

namespace {

// Catches a load failure whose detail line does not say why (the reason the
// load really met) or says nothing the user can act on.
TEST(DescribeLoadFailure, SaysWhyTheLoadFailed) {
    TempFolder folder;
    // Declared after the folder so that it is destroyed first: the working directory is put back
    // before the folder is removed. Inside it the bare names in the table resolve to the temporary
    // folder.
    ScopedWorkingDirectory inFolder(folder.Path());
    std::filesystem::create_directory(folder.Path() / "folder.txt");
    const struct {
        const char* situation;
        const char* file;  // loaded for its errno; nullptr: the errno given
        // Used only by rows without a file; where a file is named, the errno of the real load
        // replaces it.
        int osError;
        const char* detail;
    } cases[] = {
        {"not there", "missing.txt", 0,
         "missing.txt is not found in the folder this tool was started in.\n"
         "Start the tool in the folder that holds the file."},
        {"a folder in its place", "folder.txt", 0,
         "folder.txt is a folder, not a file.\n"
         "Put the calibration file in its place, then start this tool again."},
        {"no right to read", nullptr, EACCES,
         "Permission denied on a.txt: this user may not read the file.\n"
         "Let the user read it, then start this tool again."},
        {"too large", nullptr, EFBIG,
         "a.txt is too large for a calibration file.\n"
         "Put the calibration file that came with the tool in its place, then start this tool "
         "again."},
        {"a FIFO nobody writes to", nullptr, ETIMEDOUT,
         "a.txt is a FIFO or a device that sent nothing.\n"
         "Put the calibration file in its place, then start this tool again."},
        {"a read error", nullptr, EIO, "a.txt cannot be read: Input/output error."},
        {"no reason known", nullptr, 0, ""},
    };
    for (const auto& row : cases) {
        int osError = row.osError;
        // The rows with a given errno load nothing, so a.txt need not exist; the name only has to
        // turn up in the expected text.
        const char* name = row.file != nullptr ? row.file : "a.txt";
        if (row.file != nullptr) {
            // Cleared so that a value left by an earlier call cannot pass for this load's reason.
            errno = 0;
            ASSERT_EQ(LoadCalibrationFile(row.file, [](std::string_view, std::uint32_t) {}), 0)
                << row.situation;
            // Copied at once, before a later library call can change errno.
            osError = errno;
        }
        EXPECT_EQ(DescribeLoadFailure(osError, name), row.detail) << row.situation;
    }
}

}  // namespace
