// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Bytes fed to the code under test through a pipe, as "cat file | vyrncal ..."
// feeds them: read once, with no size known before the end. A thread writes
// them while the code reads; a reader that stops early ends the writer.

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "FuzzFile.h"

class FuzzPipe {
public:
    FuzzPipe(const uint8_t* data, size_t size) {
        std::signal(SIGPIPE, SIG_IGN);
        if (pipe2(m_ends, O_CLOEXEC) != 0) {
            std::abort();
        }
        m_path = "/proc/self/fd/" + std::to_string(m_ends[0]);
        m_writer = std::thread([this, data, size] {
            size_t done = 0;
            while (done < size) {
                const ssize_t count = write(m_ends[1], data + done, size - done);
                if (count <= 0) {
                    break;
                }
                done += static_cast<size_t>(count);
            }
            close(m_ends[1]);
        });
    }
    ~FuzzPipe() {
        close(m_ends[0]);
        m_writer.join();
    }
    FuzzPipe(const FuzzPipe&) = delete;
    FuzzPipe& operator=(const FuzzPipe&) = delete;

    const std::string& Path() const { return m_path; }

private:
    int m_ends[2] = {-1, -1};
    std::string m_path;
    std::thread m_writer;
};

// An input's bytes as the code under test opens them: through a pipe, or as
// the file in memory.
class FuzzInput {
public:
    FuzzInput(FuzzFile& file, bool bPipe, const uint8_t* data, size_t size) {
        if (bPipe) {
            m_pipe = std::make_unique<FuzzPipe>(data, size);
            m_path = m_pipe->Path();
        } else {
            file.Set(data, size);
            m_path = file.Path();
        }
    }

    const std::string& Path() const { return m_path; }

private:
    std::unique_ptr<FuzzPipe> m_pipe;
    std::string m_path;
};
