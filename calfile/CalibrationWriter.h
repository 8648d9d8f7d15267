#pragma once

// Writing calibration text files: the header comment both programs put first,
// the line formatting, and the save that replaces a file only once all of it
// has been written, where a replacement is safe.

#include <string>
#include <string_view>

// "/*", two blanks and the title, "*/", then two empty lines.
std::string CalibrationFileHeader(std::string_view title);

// mingw-w64's printf family is the C99 one of its own (__USE_MINGW_ANSI_STDIO),
// which its headers name gnu_printf; plain printf there means the C runtime's.
#ifdef __MINGW_PRINTF_FORMAT
#define VYRN_PRINTF_FORMAT __MINGW_PRINTF_FORMAT
#else
#define VYRN_PRINTF_FORMAT printf
#endif

// Appends one printf-formatted line (or part of one) to text.
void AppendFormat(std::string& text, const char* format, ...)
    __attribute__((format(VYRN_PRINTF_FORMAT, 2, 3)));

// Writes all of text to fd, going on after a partial write or an interrupted
// one; false with errno set when a write fails.
bool WriteAll(int fd, std::string_view text);

// The output name that means standard output.
inline constexpr char kStandardOutputName[] = "-";

// Writes text as the file at path ("-": to standard output). A missing target,
// or a plain file of the user's with one link in a folder the user can write,
// is replaced by a new file only once every byte of it has reached the disk,
// so a failed save leaves it as it was and creates nothing; the file keeps its
// permission bits, a new one gets those a newly created file gets. Any other
// target (a symbolic link, a second hard link, a FIFO, a device, a file in a
// folder the user cannot write) is opened for writing as it stands and
// written in place. Returns 1 on success, 0 with errno set on any failure
// (folder missing, file not writable, disk full, write error).
int SaveCalibrationText(const std::string& path, std::string_view text);
