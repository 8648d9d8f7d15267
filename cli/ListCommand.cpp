// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ListCommand.h"

#include <string>
#include <string_view>

namespace {

// The length of the well-formed UTF-8 sequence text starts with, or 0; in
// invalidPrefix the length of the start of one that breaks off (at least 1),
// which stands for one replacement character as Unicode recommends.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t& invalidPrefix) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Reads the first byte unchecked, so text must not be empty; JsonString's loop condition sees
    // to that.
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    // The lead byte narrows the range of the second byte only; later bytes may be anything from
    // 0x80 to 0xBF.
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead < 0x80) {
        // invalidPrefix stays untouched on success; the caller may use it only when the result is
        // 0.
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII. They
        // keep length 0, as do stray continuation bytes and leads above 0xF4.
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        secondLow = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong form
        secondHigh = lead == 0xED ? 0x9F : 0xBF;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        secondLow = lead == 0xF0 ? 0x90 : 0x80;   // no overlong form
        secondHigh = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    }
    // The lead byte counts even when it is invalid, so the caller always has at least one byte to
    // remove and its loop ends.
    std::size_t valid = 1;
    while (length != 0 && valid < length && valid < text.size()) {
        const unsigned char low = valid == 1 ? secondLow : 0x80;
        const unsigned char high = valid == 1 ? secondHigh : 0xBF;
        // For E2 82 41 the 82 is accepted and the 41 is not: valid stays 2, one replacement stands
        // for both bytes, and the 41 is read afresh as the letter A.
        if (byte(valid) < low || byte(valid) > high) {
            break;
        }
        ++valid;
    }
    // A sequence cut off by the end of the text fails here too, as valid is then below length.
    if (length != 0 && valid == length) {
        return length;
    }
    invalidPrefix = valid;
    return 0;
}

// A JSON string: the device's name and serial come from its firmware, in no
// promised encoding. Bytes that are not UTF-8 become U+FFFD, so the output
// stays valid JSON.
std::string JsonString(std::string_view text) {
    std::string json = "\"";
    while (!text.empty()) {
        std::size_t invalidPrefix = 0;
        const std::size_t length = Utf8SequenceLength(text, invalidPrefix);
        if (length == 0) {
            // The doubled backslash puts the six-character JSON escape into the output, not the
            // character itself.
            json += "\\ufffd";
            text.remove_prefix(invalidPrefix);
            continue;
        }
        // JSON allows characters beyond ASCII unescaped, so a checked sequence is copied whole.
        if (length > 1) {
            json += text.substr(0, length);
            text.remove_prefix(length);
            continue;
        }
        const char c = text.front();
        text.remove_prefix(1);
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
        // Written before each object, with the comma from the second one on, because JSON allows
        // no comma after the last.
        const char* separator = "\n";
        for (const SurveyedDevice& device : devices) {
            // The ID pair goes in without JsonString, since hex digits and a colon need no
            // escaping.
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
        // No device gives [] on one line; otherwise the bracket closes on a line of its own.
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
    // Both formats share this status. A device that cannot be opened still counts as listed,
    // unlike in doctor, where it makes the command fail.
    return devices.empty() ? kExitFailed : kExitDone;
}

int RunList(const ParsedCommand& command) {
    return ListDevices(SystemPlaces::Under(""), SystemFacts::OfThisProcess(), command.Has("--json"),
                       stdout);
}
