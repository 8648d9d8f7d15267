#pragma once

// Writing calibration text files: the header comment both programs put first,
// the line formatting, and the save that replaces a file only once all of it
// has been written.

#include <string>
#include <string_view>

// "/*", two blanks and the title, "*/", then two empty lines.
std::string CalibrationFileHeader(std::string_view title);

// Appends one printf-formatted line (or part of one) to text.
void AppendFormat(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Writes text as the file at path. The text goes to a new file in the target's
// folder, which replaces the target only when every byte of it has reached the
// disk, so a failed save leaves an existing file as it was and creates nothing.
// A symbolic link is followed: the file it names is replaced, the link stays.
// An existing file keeps its permission bits; a new one gets those a newly
// created file gets. Returns 1 on success, 0 with errno set on any failure
// (folder missing, file not writable, disk full, write error).
int SaveCalibrationText(const std::string& path, std::string_view text);
