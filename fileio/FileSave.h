// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Saving files whole. A user's file is replaced only once every byte of the
// new one has reached the disk, where a replacement is safe; the files a
// program keeps in its state folder are always replaced that way and never
// written through a link; a new file of the state folder is made under a name
// nobody can guess before it gets its own.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Writes all of bytes to the open file fd, going on after a partial write or
// an interrupted one; false with errno set when a write fails.
bool WriteAll(int fd, std::string_view bytes);

// The output name that means standard output.
inline constexpr char kStandardOutputName[] = "-";

// Writes bytes as the file at path ("-": to standard output). A missing
// target, or a plain file of the user's with one link in a folder the user
// can write, is replaced by a new file only once every byte of it has reached
// the disk, so a failed save leaves it as it was and creates nothing; the
// file keeps its permission bits, a new one gets those a newly created file
// gets. Any other target (a symbolic link, a second hard link, a FIFO, a
// device, a file in a folder the user cannot write) is opened for writing as
// it stands and written in place. Returns 1 on success, 0 with errno set on
// any failure (folder missing, file not writable, disk full, write error).
int SaveFile(const std::string& path, std::string_view bytes);

// Replaces whatever path names (a symbolic link or a FIFO planted there
// included) by a plain file of mode 0600 holding bytes, once all of them have
// reached the disk. 1, or 0 with errno set and path as it was.
int ReplacePrivateFile(const std::string& path, std::string_view bytes);

// Saves bytes whole as a new file of mode 0600 in folder, under the first
// free name of name(1), name(2) ... name(maxNumber): an existing file, link
// or anything else of that name is never replaced nor written through. The
// path, or nothing with errno set (EEXIST when no name was free).
std::optional<std::string> SaveAsNewFile(const std::string& folder, std::string_view bytes,
                                         const std::function<std::string(int number)>& name,
                                         int maxNumber);

// The prefix of the temporary files the saves above make beside their target;
// what a crash leaves of them is passed over by anything reading the folder.
inline constexpr char kTemporaryFilePrefix[] = ".partial-";

// Longer than any save takes: a temporary older than this is what a crash left.
inline constexpr long kStaleTemporarySeconds = 3600;

// Removes the temporary files in folder older than ageSeconds: what a crash
// left behind. A temporary of a save that runs now is younger.
void RemoveStaleTemporaries(const std::string& folder, long ageSeconds);
