// SPDX-License-Identifier: GPL-3.0-or-later
// doctor on Windows: what applies there between a plugged-in device and a tool
// that can use it. Windows has no device nodes, udev rules or login seats: a
// device is present, it opens now or another program holds it (a sharing
// violation), and a second one of a kind is told.
#include <cerrno>
#include <string>

#include "cli/DoctorCommand.h"
#include "cli/DoctorReport.h"

namespace {

void CheckAccess(const SurveyedDevice& device, DoctorReport& report) {
    const std::string& path = device.node;
    switch (device.openError) {
        case 0:
            report.Ok(path + ": this user can read and write it, no other program holds it");
            return;
        case EBUSY:
            report.Problem(path + ": busy: another program holds the device",
                           {"Close that program."});
            return;
        case ENOENT:
        case ENODEV:
        case ENXIO:
            report.Problem(path + ": gone: the device was unplugged or reset",
                           {"Plug it in again."});
            return;
        default:
            report.Problem(path + ": cannot be opened: " + OpenProblem(device.openError), {});
            return;
    }
}

}  // namespace

int Diagnose(const SystemPlaces& places, const SystemFacts& facts, std::FILE* out) {
    DoctorReport report(out);
    const std::vector<SurveyedDevice> devices = SurveyDevices(places, facts);
    if (devices.empty()) {
        report.Problem("no throttle or joystick is attached",
                       {"Plug it in. When the computer sees it, Device Manager lists the throttle",
                        "as VID_5E1C&PID_7B31, the joystick as VID_5E1C&PID_7B32."});
        return kExitFailed;
    }
    bool bAllUsable = true;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const SurveyedDevice& device = devices[i];
        ReportDeviceFound(device, report);
        CheckAccess(device, report);
        bAllUsable = bAllUsable && device.openError == 0;
        ReportSecondOfItsKind(devices, i, report);
    }
    return bAllUsable ? kExitDone : kExitFailed;
}

int RunDoctor(const ParsedCommand&) {
    return Diagnose(SystemPlaces::Under(""), SystemFacts::OfThisProcess(), stdout);
}
