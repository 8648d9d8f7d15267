// SPDX-License-Identifier: GPL-3.0-or-later
// The backup header parser on any bytes: a backup is a file in a folder the
// user may have edited or been handed. What it takes must be whole (every
// byte its block declares, inside the EEPROM) and must start as a backup, so
// that a damaged one is never taken for a dump file; a header written again
// from what was taken reads back the same.

#include <cstddef>
#include <cstdint>
#include <string>

#include "VyrnCalibration/ThrottleDescription.h"
#include "VyrnJoystickCalibration/JoystickDescription.h"
#include "device/Backup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<BackupHeader> header = ParseBackupHeader(text);
    if (!header) {
        return 0;
    }
    if (!StartsAsBackup(text) || header->bytes.size() != header->area.count ||
        header->area.End() > 256 || header->area.count == 0) {
        __builtin_trap();
    }
    static ThrottleDescription throttle;
    static JoystickDescription joystick;
    const DeviceDescription& description = header->area == joystick.DumpArea()
                                               ? static_cast<const DeviceDescription&>(joystick)
                                               : throttle;
    if (header->area != description.DumpArea()) {
        return 0;
    }
    const std::optional<BackupHeader> again = ParseBackupHeader(BackupText(description, *header));
    if (!again || again->bytes != header->bytes || again->area != header->area) {
        __builtin_trap();
    }
    return 0;
}
