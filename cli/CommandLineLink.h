// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "devicelink/DeviceLink.h"

// The device link as the command line uses it: its messages go to standard
// error, and a successful EEPROM read keeps the bytes.
class CommandLineLink : public DeviceLink {
public:
    using DeviceLink::DeviceLink;
    ~CommandLineLink() override { CloseDevice(); }

    std::vector<uint8_t> bytesRead;

protected:
    void OnEepromRead(std::span<const uint8_t> bytes) override {
        bytesRead.assign(bytes.begin(), bytes.end());
    }
    void ShowDebugMessage(const std::string& text, const std::string& detail) override {
        std::fprintf(stderr, "vyrncal: %s\n", text.c_str());
        if (!detail.empty()) {
            std::fprintf(stderr, "%s\n", detail.c_str());
        }
    }
};
