// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What doctor writes on every system: a line a check, ok or problem followed
// by what to do, and the checks that read the same everywhere.

#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "cli/DeviceSurvey.h"

class DoctorReport {
public:
    explicit DoctorReport(std::FILE* out) : m_out(out) {}

    void Ok(const std::string& text) { std::fprintf(m_out, "ok       %s\n", text.c_str()); }
    // what: what is wrong; todo: what to do, a line each.
    void Problem(const std::string& what, std::initializer_list<std::string> todo) {
        std::fprintf(m_out, "problem  %s\n", what.c_str());
        for (const std::string& line : todo) {
            std::fprintf(m_out, "         %s\n", line.c_str());
        }
    }

private:
    std::FILE* m_out;
};

// The ok line that names an attached device: tool, node, IDs, name, serial.
void ReportDeviceFound(const SurveyedDevice& device, DoctorReport& report);

// A problem when devices[i] is the second of its kind: the tools take the first.
void ReportSecondOfItsKind(const std::vector<SurveyedDevice>& devices, std::size_t i,
                           DoctorReport& report);
