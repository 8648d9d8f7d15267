// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Points XDG_STATE_HOME at a folder of the test for its lifetime, so that the
// backups and simulated EEPROMs the code under test keeps land there.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

class ScopedStateHome {
public:
    explicit ScopedStateHome(const std::filesystem::path& folder) {
        if (const char* previous = std::getenv("XDG_STATE_HOME")) {
            m_previous = previous;
        }
        setenv("XDG_STATE_HOME", folder.c_str(), 1);
    }
    ~ScopedStateHome() {
        if (m_previous) {
            setenv("XDG_STATE_HOME", m_previous->c_str(), 1);
        } else {
            unsetenv("XDG_STATE_HOME");
        }
    }
    ScopedStateHome(const ScopedStateHome&) = delete;
    ScopedStateHome& operator=(const ScopedStateHome&) = delete;

private:
    std::optional<std::string> m_previous;
};
