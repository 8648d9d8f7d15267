// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Points the state folder's base (XDG_STATE_HOME; LOCALAPPDATA on Windows) at
// a folder of the test for its lifetime, so that the backups and simulated
// EEPROMs the code under test keeps land there.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

// setenv() and unsetenv(); value null removes the variable.
inline void SetTestVariable(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value != nullptr ? value : "");  // an empty value removes it
#else
    value != nullptr ? setenv(name, value, 1) : unsetenv(name);
#endif
}

// Sets or removes an environment variable for the test's lifetime.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : m_name(name) {
        if (const char* previous = std::getenv(name)) {
            m_previous = previous;
        }
        SetTestVariable(name, value);
    }
    ~ScopedVariable() { SetTestVariable(m_name, m_previous ? m_previous->c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_previous;
};

#ifdef _WIN32
inline constexpr char kStateBaseVariable[] = "LOCALAPPDATA";
#else
inline constexpr char kStateBaseVariable[] = "XDG_STATE_HOME";
#endif

class ScopedStateHome {
public:
    explicit ScopedStateHome(const std::filesystem::path& folder)
        : m_variable(kStateBaseVariable, folder.string().c_str()) {}

private:
    ScopedVariable m_variable;
};
