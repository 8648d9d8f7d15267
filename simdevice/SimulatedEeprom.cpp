#include "simdevice/SimulatedEeprom.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "device/StatePaths.h"
#include "platform/os/Os.h"

std::string SimulatedEepromPath(const FirmwareModel& model) {
    const std::string folder = SimulatedFolder();
    return folder.empty() ? folder : folder + "/" + model.Name() + ".eeprom";
}

bool KeepEepromInFile(FirmwareModel& model, const std::string& path, std::string& reason) {
    const std::size_t slash = path.find_last_of(kPathSeparators);
    if (path.empty() || !MakePrivateFolder(path.substr(0, slash), reason)) {
        reason = "Cannot keep the simulated " + model.Name() +
                 "'s EEPROM: " + (path.empty() ? std::string("no folder for it") : reason) + ".";
        return false;
    }
    std::FILE* file = OpenStream(path, "rb");
    if (file == nullptr && errno != ENOENT) {
        reason = "Cannot read " + path + ": " + std::strerror(errno) + ".";
        return false;
    }
    if (file == nullptr) {
        model.SaveEepromTo(path);
        model.EraseEeprom();  // a new device comes erased; the erase saves it
        if (const int error = model.LastEepromSaveError(); error != 0) {
            model.SaveEepromTo({});
            reason = "Cannot create " + path + ": " + std::strerror(error) + ".";
            return false;
        }
        return true;
    }
    std::array<uint8_t, kEepromSize + 1> bytes{};
    const std::size_t count = std::fread(bytes.data(), 1, bytes.size(), file);
    const bool bReadError = std::ferror(file) != 0;
    std::fclose(file);
    if (bReadError || count != kEepromSize) {
        reason = path + (bReadError ? " cannot be read" : " is not a simulated EEPROM") +
                 " (it must hold exactly 256 bytes). Move it away to start with an erased one.";
        return false;
    }
    model.PresetEeprom(0, std::span(bytes).first(kEepromSize));
    model.SaveEepromTo(path);
    return true;
}
