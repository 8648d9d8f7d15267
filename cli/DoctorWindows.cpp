// doctor on Windows: what applies there between a plugged-in device and a tool
// that can use it. Windows has no device nodes, udev rules or login seats: a
// device is present, it opens now or another program holds it (a sharing
// violation), and a second one of a kind is told.
#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <string>

#include "cli/DoctorCommand.h"

namespace {

class Report {
public:
    explicit Report(std::FILE* out) : m_out(out) {}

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

void CheckAccess(const SurveyedDevice& device, Report& report) {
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
    Report report(out);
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
        char ids[10];
        std::snprintf(ids, sizeof ids, "%04x:%04x", unsigned{device.vendorId},
                      unsigned{device.productId});
        report.Ok(std::string(device.tool) + ": " + device.node + " (" + ids + " \"" +
                  PrintableText(device.name) + "\"" +
                  (device.serial.empty() ? "" : ", serial " + PrintableText(device.serial)) + ")");
        CheckAccess(device, report);
        bAllUsable = bAllUsable && device.openError == 0;

        const auto first =
            std::find_if(devices.begin(), devices.begin() + static_cast<long>(i),
                         [&](const SurveyedDevice& d) { return d.tool == device.tool; });
        if (first != devices.begin() + static_cast<long>(i)) {
            report.Problem(std::string("a second ") + device.tool + " is attached: " + device.node +
                               "; the tools take the first, " + first->node,
                           {"Unplug the one you do not mean to calibrate."});
        }
    }
    return bAllUsable ? kExitDone : kExitFailed;
}

int RunDoctor(const ParsedCommand&) {
    return Diagnose(SystemPlaces::Under(""), SystemFacts::OfThisProcess(), stdout);
}
