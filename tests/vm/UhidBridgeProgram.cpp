// SPDX-License-Identifier: GPL-3.0-or-later
// vyrn_uhid_bridge: runs a firmware model behind the kernel's /dev/uhid, so
// that programs find, open, read and write it through hidraw like a USB device.
//
//   vyrn_uhid_bridge [MODEL]          MODEL: throttle (the default) or joystick
//   vyrn_uhid_bridge --replay FILE    the device recorded in FILE
//
// The device is plugged in at start, its HID_PHYS "vyrn-uhid-bridge/PID". A
// recording starts to play when the device is first opened; when it has
// ended, the device is unplugged and the bridge says "ended".
// Commands come on standard input, one a line, and each gets one line of reply
// on standard output:
//
//   plug          plugged
//   unplug        unplugged
//   pause         paused N      holds the device's own reports back; N of them were sent
//   resume        resumed
//   send HEX      sent          sends one input report, report ID first
//   rate N        rate N        the model's own reports come N times a second
//   quit                        ends the bridge, as does the end of input
//
// A command that fails answers "error" and the reason. Each output report
// that reaches the device is shown as "output HEX". Whoever starts the bridge
// reads its output: a full pipe stalls the device.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Hex.h"
#include "UhidBridge.h"
#include "platform/hid/replay/ReplayBackend.h"
#include "simdevice/JoystickModel.h"
#include "simdevice/ThrottleModel.h"

namespace {

// Output reports come from the bridge's thread, replies from the main one:
// each line goes out whole.
void Say(std::string line) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    line += '\n';
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t count = write(STDOUT_FILENO, rest.data(), rest.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return;
        }
        rest.remove_prefix(static_cast<size_t>(count));
    }
}

std::shared_ptr<FirmwareModel> MakeModel(std::string_view name) {
    if (name == "throttle") {
        return std::make_shared<ThrottleModel>();
    }
    if (name == "joystick") {
        return std::make_shared<JoystickModel>();
    }
    return nullptr;
}

// Answers one command line; false when the bridge is to end.
bool OnCommand(UhidBridge& bridge, const std::shared_ptr<SimDeviceModel>& model,
               FirmwareModel* firmware, std::string_view line) {
    const size_t blank = line.find(' ');
    const std::string_view command = line.substr(0, blank);
    const std::string_view argument =
        blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    const auto answer = [&](int ok, const std::string& reply) {
        Say(ok ? reply : "error " + bridge.Error());
    };
    if (command == "plug") {
        answer(bridge.Plug(model), "plugged");
    } else if (command == "unplug") {
        answer(bridge.Unplug(), "unplugged");
    } else if (command == "pause") {
        uint64_t sent = 0;
        const int ok = bridge.Pause(sent);
        answer(ok, "paused " + std::to_string(sent));
    } else if (command == "resume") {
        answer(bridge.Resume(), "resumed");
    } else if (command == "send") {
        std::vector<uint8_t> report;
        if (!ParseHex(argument, report)) {
            Say("error send takes the report in hex");
        } else {
            answer(bridge.SendInputReport(std::move(report)), "sent");
        }
    } else if (command == "rate") {
        const std::string text(argument);
        char* end = nullptr;
        const unsigned long rate = std::strtoul(text.c_str(), &end, 10);
        if (firmware == nullptr || text.empty() || *end != '\0' || rate > 100000) {
            Say("error rate takes the reports per second of a model");
        } else {
            firmware->SetReportRate(static_cast<uint32_t>(rate));
            Say("rate " + std::to_string(rate));
        }
    } else if (command == "quit") {
        return false;
    } else {
        Say("error unknown command " + std::string(command));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view first = argc > 1 ? argv[1] : "throttle";
    std::unique_ptr<RecordingPlayer> player;
    std::shared_ptr<SimDeviceModel> model;
    std::shared_ptr<FirmwareModel> firmware;
    if (first == "--replay" && argc == 3) {
        Recording recording;
        RecordingError error;
        if (!ReadRecordingFile(argv[2], recording, error)) {
            std::fprintf(stderr, "vyrn_uhid_bridge: cannot replay %s\n",
                         DescribeRecordingError(argv[2], error).c_str());
            return 1;
        }
        player = std::make_unique<RecordingPlayer>(recording);
        model = player->Model();
    } else if (argc <= 2) {
        firmware = MakeModel(first);
        model = firmware;
    }
    if (!model) {
        std::fprintf(stderr, "usage: vyrn_uhid_bridge [throttle|joystick | --replay FILE]\n");
        return 2;
    }
    UhidBridge bridge(
        "vyrn-uhid-bridge/" + std::to_string(getpid()),
        [](std::span<const uint8_t> report) { Say("output " + ToHex(report)); },
        [&] {
            if (player) {
                player->Start([&](const std::vector<uint8_t>& report) {
                                  bridge.SendInputReport(report);
                              },
                              [&] {
                                  bridge.Unplug();
                                  Say("ended");
                              });
            }
        });
    if (!bridge.Plug(model)) {
        std::fprintf(stderr, "vyrn_uhid_bridge: %s\n", bridge.Error().c_str());
        return 1;
    }
    Say("plugged");
    std::string line;
    while (std::getline(std::cin, line) && OnCommand(bridge, model, firmware.get(), line)) {
    }
    // The player sends through the bridge: it stops first.
    bridge.Unplug();
    player.reset();
    return 0;
}
