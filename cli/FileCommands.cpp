#include "cli/FileCommands.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "VyrnCalibration/ThrottleCalibrationData.h"
#include "VyrnJoystickCalibration/JoystickCalibrationData.h"

namespace {

// What the file commands need of a program, loaded the way it loads its
// defaults file.
struct ThrottleProgram {
    ThrottleCalibrationData record{};
    std::uint16_t wSlewXCentre = 0;
    std::uint16_t wSlewYCentre = 0;

    static std::span<const CalibrationKey<ThrottleCalibrationData>> Keys() {
        return ThrottleKeys();
    }
    int Load(const char* path) {
        return LoadThrottleFile(path, record, wSlewXCentre, wSlewYCentre);
    }
    int Save(const char* path) const { return SaveThrottleFile(path, record); }
    std::vector<std::uint8_t> Image() const {
        std::array<std::uint8_t, kThrottleImageSize> image{};
        EncodeThrottleImage(record, wSlewXCentre, wSlewYCentre, image);
        return {image.begin(), image.end()};
    }
};

struct JoystickProgram {
    JoystickCalibrationData record{};

    static std::span<const CalibrationKey<JoystickCalibrationData>> Keys() {
        return JoystickKeys();
    }
    int Load(const char* path) { return LoadJoystickFile(path, record); }
    int Save(const char* path) const { return SaveJoystickFile(path, record); }
    std::vector<std::uint8_t> Image() const {
        std::array<std::uint8_t, kJoystickImageSize> image{};
        EncodeJoystickImage(record, image);
        return {image.begin(), image.end()};
    }
};

template <typename Action>
int WithProgram(std::string_view name, Action action) {
    if (name == "throttle") {
        ThrottleProgram program;
        return action(program);
    }
    if (name == "joystick") {
        JoystickProgram program;
        return action(program);
    }
    return kExitUsage;
}

int Fail(const char* what, const char* path) {
    std::fprintf(stderr, "vyrncal: cannot %s %s: %s\n", what, path, std::strerror(errno));
    return kExitFailed;
}

// Keys come from the file as they stand; control bytes and bytes above ASCII
// are shown escaped so that they cannot act on the terminal.
std::string PrintableKey(std::string_view key) {
    std::string printable;
    for (const char c : key) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E || c == '"' || c == '\\') {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned{byte});
            printable += escaped;
        } else {
            printable += c;
        }
    }
    return printable;
}

template <typename Record>
void ReportUnknownKeys(const char* path, std::span<const CalibrationKey<Record>> keys) {
    LoadCalibrationFile(path, [&](std::string_view key, std::uint32_t) {
        if (FindCalibrationKey(keys, key) == nullptr) {
            std::fprintf(stderr, "%s: unknown key \"%s\"\n", path, PrintableKey(key).c_str());
        }
    });
}

// Every file command names the program, then the file to load, then what it
// needs besides.
template <typename Action>
int WithLoadedFile(std::span<char* const> arguments, std::size_t count, Action action) {
    if (arguments.size() != count) {
        return kExitUsage;
    }
    const char* path = arguments[1];
    return WithProgram(arguments[0], [&](auto& program) {
        if (!program.Load(path)) {
            return Fail("load", path);
        }
        return action(program);
    });
}

}  // namespace

int RunCheck(std::span<char* const> arguments) {
    return WithLoadedFile(arguments, 2, [&](auto& program) {
        for (const auto& key : program.Keys()) {
            std::printf("%.*s = %lld\n", static_cast<int>(key.name.size()), key.name.data(),
                        static_cast<long long>(FieldValue(program.record, key.field)));
        }
        // A second reading of the same file, only to name the keys that the
        // load passed over without a word.
        ReportUnknownKeys(arguments[1], program.Keys());
        return kExitDone;
    });
}

int RunConvert(std::span<char* const> arguments) {
    return WithLoadedFile(arguments, 3, [&](auto& program) {
        if (!program.Save(arguments[2])) {
            return Fail("write", arguments[2]);
        }
        return kExitDone;
    });
}

int RunImage(std::span<char* const> arguments) {
    return WithLoadedFile(arguments, 2, [&](auto& program) {
        const char* separator = "";
        for (const std::uint8_t byte : program.Image()) {
            std::printf("%s%02X", separator, unsigned{byte});
            separator = " ";
        }
        std::printf("\n");
        return kExitDone;
    });
}
