#include "cli/ListCommand.h"

#include <string>
#include <string_view>

namespace {

// A JSON string: the device's name and serial come from its firmware.
std::string JsonString(std::string_view text) {
    std::string json = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (byte < 0x20) {
            char escaped[7];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned{byte});
            json += escaped;
        } else {
            json += c;
        }
    }
    return json + "\"";
}

std::string IdPair(const SurveyedDevice& device) {
    char ids[10];
    std::snprintf(ids, sizeof ids, "%04x:%04x", unsigned{device.vendorId},
                  unsigned{device.productId});
    return ids;
}

}  // namespace

int ListDevices(const SystemPlaces& places, const SystemFacts& facts, bool bJson, std::FILE* out) {
    const std::vector<SurveyedDevice> devices = SurveyDevices(places, facts);
    if (bJson) {
        std::fprintf(out, "[");
        const char* separator = "\n";
        for (const SurveyedDevice& device : devices) {
            std::fprintf(out, "%s  {\"tool\": \"%s\", \"node\": %s, \"id\": \"%s\", \"name\": %s",
                         separator, device.tool, JsonString(device.node).c_str(),
                         IdPair(device).c_str(), JsonString(device.name).c_str());
            if (!device.serial.empty()) {
                std::fprintf(out, ", \"serial\": %s", JsonString(device.serial).c_str());
            }
            std::fprintf(out, ", \"usable\": %s", device.openError == 0 ? "true" : "false");
            if (device.openError != 0) {
                std::fprintf(out, ", \"problem\": %s",
                             JsonString(OpenProblem(device.openError)).c_str());
            }
            std::fprintf(out, "}");
            separator = ",\n";
        }
        std::fprintf(out, devices.empty() ? "]\n" : "\n]\n");
    } else if (devices.empty()) {
        std::fprintf(out, "No throttle or joystick is attached.\n");
    } else {
        for (const SurveyedDevice& device : devices) {
            std::fprintf(out, "%s  %s  %s  \"%s\"", device.node.c_str(), IdPair(device).c_str(),
                         device.tool, PrintableText(device.name).c_str());
            if (!device.serial.empty()) {
                std::fprintf(out, "  serial %s", PrintableText(device.serial).c_str());
            }
            if (device.openError == 0) {
                std::fprintf(out, "  can be opened\n");
            } else {
                std::fprintf(out, "  cannot be opened: %s (vyrncal doctor tells more)\n",
                             OpenProblem(device.openError).c_str());
            }
        }
    }
    return devices.empty() ? kExitFailed : kExitDone;
}

int RunList(const ParsedCommand& command) {
    return ListDevices(SystemPlaces::Under(""), SystemFacts::OfThisProcess(), command.Has("--json"),
                       stdout);
}
