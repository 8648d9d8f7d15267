// SPDX-License-Identifier: GPL-3.0-or-later
#include "calfile/CalibrationWriter.h"

#include <gtest/gtest.h>

namespace {

// Catches a header with the wrong blanks or line ends.
TEST(CalibrationFileHeader, IsABlockCommentWithTheTitleAndTwoEmptyLines) {
    EXPECT_EQ(CalibrationFileHeader("Tool - Output/Configuration file."),
              "/*\n  Tool - Output/Configuration file.\n*/\n\n\n");
}

}  // namespace
