// SPDX-License-Identifier: GPL-3.0-or-later
#include "simdevice/SimulatedEeprom.h"

#include <cerrno>
#include <cstring>

#include "device/StatePaths.h"
#include "fileio/FileRead.h"
#include "fileio/FileSave.h"
#include "platform/os/Os.h"

std::string SimulatedEepromPath(const FirmwareModel& model) {
    const std::string folder = SimulatedFolder();
    return folder.empty() ? folder : folder + "/" + model.Name() + ".eeprom";
}

std::string KeptDevicePath(const FirmwareModel& model) {
    return "sim:" + model.Name();
}

bool KeepEepromInFile(FirmwareModel& model, const std::string& path, std::string& reason) {
    const std::size_t slash = path.find_last_of(kPathSeparators);
    if (path.empty() || !MakePrivateFolder(path.substr(0, slash), reason)) {
        reason = "Cannot keep the simulated " + model.Name() +
                 "'s EEPROM: " + (path.empty() ? std::string("no folder for it") : reason) + ".";
        return false;
    }
    // What a crash left of an earlier save is of no use to anyone.
    RemoveStaleTemporaries(path.substr(0, slash), kStaleTemporarySeconds);
    std::string bytes;
    // The file is the program's own: a link or a FIFO planted in its place is
    // refused, never followed or waited on.
    if (!ReadWholeFile(path, bytes, {kEepromSize, true})) {
        if (errno == ENOENT) {
            model.SaveEepromTo(path);
            model.EraseEeprom();  // a new device comes erased; the erase saves it
            if (const int error = model.LastEepromSaveError(); error != 0) {
                model.SaveEepromTo({});
                reason = "Cannot create " + path + ": " + std::strerror(error) + ".";
                return false;
            }
            return true;
        }
        if (errno != EFBIG && errno != EINVAL && errno != ELOOP) {
            reason = "Cannot read " + path + ": " + std::strerror(errno) + ".";
            return false;
        }
    }
    if (bytes.size() != kEepromSize) {
        reason = path +
                 " is not a simulated EEPROM (it must be a file of exactly 256 bytes). Move it "
                 "away to start with an erased one.";
        return false;
    }
    model.PresetEeprom(0, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), kEepromSize));
    model.SaveEepromTo(path);
    return true;
}
