// SPDX-License-Identifier: GPL-3.0-or-later
// vyrncal's restore, verify and backups on any file: the first byte picks the
// command, the device and whether the bytes come as a file or through a pipe;
// the rest is the file. The restore runs dry against a simulated device, so
// that every file that loads reaches the listing of its changes; a file that
// does not load, or sets no field, is refused and must leave the device as
// it was.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzPipe.h"
#include "cli/CommandLine.h"
#include "cli/SafetyCommands.h"
#include "device/Backup.h"
#include "fileio/FileSave.h"
#include "platform/hid/sim/SimHidBackend.h"
#include "simdevice/JoystickModel.h"
#include "simdevice/ThrottleModel.h"

namespace {

// The simulated devices with an EEPROM of a pattern, and a backups folder of
// the run's own, outside any user's state folder.
struct Devices {
    Devices() {
        char folder[] = "/tmp/vyrn-fuzz-XXXXXX";
        if (mkdtemp(folder) == nullptr) {
            std::abort();
        }
        backups = std::string(folder);
        throttleBackend.Attach(throttle);
        joystickBackend.Attach(joystick);
    }
    std::shared_ptr<ThrottleModel> throttle =
        std::make_shared<ThrottleModel>(FirmwareOptions{64, 0});
    std::shared_ptr<JoystickModel> joystick =
        std::make_shared<JoystickModel>(FirmwareOptions{64, 0});
    SimHidBackend throttleBackend;
    SimHidBackend joystickBackend;
    std::string backups;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Devices devices;
    static FuzzFile input;
    if (size == 0) {
        return 0;
    }
    const uint8_t choice = data[0];
    const bool bJoystick = (choice & 1) != 0;
    const bool bPipe = (choice & 2) != 0;
    const FuzzInput fed(input, bPipe, data + 1, size - 1);
    const std::string& path = fed.Path();
    FirmwareModel& model =
        bJoystick ? static_cast<FirmwareModel&>(*devices.joystick) : *devices.throttle;
    HidBackend& backend =
        bJoystick ? static_cast<HidBackend&>(devices.joystickBackend) : devices.throttleBackend;
    const char* device = bJoystick ? "joystick" : "throttle";
    const auto before = model.Eeprom();
    switch ((choice >> 2) % 3) {
        case 0:
            if (RestoreCalibration(backend, device, path.c_str(), true) > kExitFailed) {
                std::abort();
            }
            break;
        case 1:
            if (VerifyCalibration(backend, device, path.c_str()) > kExitFailed) {
                std::abort();
            }
            break;
        default: {
            // The listing reads every file of the folder as a possible backup.
            const std::string copy = devices.backups + "/throttle-20261226-010203.txt";
            std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
            if (!ReplacePrivateFile(copy, bytes)) {
                std::abort();
            }
            for (const BackupListing& listing : ListBackups(devices.backups)) {
                if (listing.header.bytes.size() != listing.header.area.count) {
                    std::abort();
                }
            }
            break;
        }
    }
    if (model.Eeprom() != before) {
        std::abort();  // neither a dry restore nor a verify writes
    }
    return 0;
}
