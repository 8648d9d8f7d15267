// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration text reader on any bytes: the scanner (comments, statement
// ends, the statement and key limits, the byte-order mark) and the statement
// parser behind it. Every statement it hands on has a key within its limit.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzFile.h"
#include "calfile/CalibrationFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFile file;
    file.Set(data, size);
    size_t statements = 0;
    const int loaded =
        LoadCalibrationFile(file.Path().c_str(), [&](std::string_view key, std::uint32_t) {
            if (key.size() > kMaxKeyLength) {
                std::abort();
            }
            ++statements;
        });
    // Every statement ends with a semicolon or a full buffer of bytes.
    if (loaded != 1 || statements > size) {
        std::abort();
    }

    // The statement parser alone, on the input as one NUL-terminated statement.
    const std::string statement(reinterpret_cast<const char*>(data), size);
    ParseCalibrationStatement(statement.c_str(), [](std::string_view key, std::uint32_t) {
        if (key.size() > kMaxKeyLength) {
            std::abort();
        }
    });
    return 0;
}
