#include "cli/FileCommands.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Programs.h"

namespace {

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

// Every file command names the program, then the file to load, then what it
// needs besides. The file is read once: observer sees its statements.
template <typename Action>
int WithLoadedFile(std::span<char* const> arguments, std::size_t count, Action action,
                   const StatementHandler& observer = {}) {
    if (arguments.size() != count) {
        return kExitUsage;
    }
    const char* path = arguments[1];
    return WithProgram(arguments[0], [&](auto& program) {
        if (!program.Load(path, observer)) {
            return Fail("load", path);
        }
        return action(program);
    });
}

}  // namespace

int RunCheck(std::span<char* const> arguments) {
    // The keys as the load met them, to name those it passed over without a word.
    std::vector<std::string> keysSeen;
    return WithLoadedFile(
        arguments, 2,
        [&](auto& program) {
            for (const auto& key : program.Keys()) {
                std::printf("%.*s = %lld\n", static_cast<int>(key.name.size()), key.name.data(),
                            static_cast<long long>(FieldValue(program.record, key.field)));
            }
            for (const std::string& key : keysSeen) {
                if (FindCalibrationKey(program.Keys(), key) == nullptr) {
                    std::fprintf(stderr, "%s: unknown key \"%s\"\n", arguments[1],
                                 PrintableKey(key).c_str());
                }
            }
            return kExitDone;
        },
        [&](std::string_view key, std::uint32_t) { keysSeen.emplace_back(key); });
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
