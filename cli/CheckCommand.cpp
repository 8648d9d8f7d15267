// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CheckCommand.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/Devices.h"

namespace {

// Beyond these the list would bury the warnings after it (a file of random
// bytes holds tens of thousands of "keys").
constexpr std::size_t kUnknownKeysListed = 20;
// Enough of an unfinished statement to find it in the file.
constexpr std::size_t kQuotedTextLength = 60;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The value a clean number stands for (decimal, or hex after 0x), held past
// 32 bits so that a cut shows; none when the text is no such number.
std::optional<std::uint64_t> CleanNumber(std::string_view text) {
    unsigned base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    constexpr std::uint64_t kPastAnyField = std::uint64_t{1} << 40;
    std::uint64_t value = 0;
    for (const char c : text) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        value = std::min(value * base + digit, kPastAnyField);
    }
    return value;
}

// What one reading of the file tells beside the record: the keys the program
// does not know and the warnings, in file order.
// The other tool's description: its keys tell a file of the wrong tool.
template <class Description>
using OtherDescription = std::conditional_t<std::is_same_v<Description, ThrottleDescription>,
                                            JoystickDescription, ThrottleDescription>;

template <typename Description>
class CheckReport {
public:
    CheckReport(const char* path, const Description& device)
        : m_path(path), m_device(device), m_seen(device.Keys().size()) {}

    CalibrationReadObserver Observer() {
        return {[this](std::string_view key, std::string_view valueText, std::uint32_t value) {
                    OnStatement(key, valueText, value);
                },
                [this](std::string_view text) {
                    std::string quoted = PrintableText(Trimmed(text).substr(0, kQuotedTextLength));
                    Warn("the last statement has no \";\" and is dropped: \"" + quoted + "\"");
                }};
    }

    // Everything after the field list, on standard error; true when there was
    // anything to tell.
    bool Print() {
        for (const std::string& key : m_unknownKeys) {
            std::fprintf(stderr, "%s: unknown key \"%s\"\n", m_path, key.c_str());
        }
        if (m_unknownKeysUnlisted > 0) {
            std::fprintf(stderr, "%s: %zu more unknown keys\n", m_path, m_unknownKeysUnlisted);
        }
        if (m_otherToolsKeys > m_ownKeys) {
            Warn("looks like a " + std::string(m_other.Name()) +
                 " file: " + std::to_string(m_otherToolsKeys) + " of its keys are the " +
                 m_other.Name() + " tool's");
        }
        std::string missing;
        std::size_t missingCount = 0;
        for (std::size_t i = 0; i < m_seen.size(); ++i) {
            if (!m_seen[i]) {
                missing += (missingCount++ == 0 ? "" : ", ") + std::string(m_device.Keys()[i].name);
            }
        }
        if (missingCount > 0) {
            Warn(std::string("no value for ") + missing +
                 (missingCount == 1 ? ": its" : ": their") + " start value is used");
        }
        for (const std::string& warning : m_warnings) {
            std::fprintf(stderr, "%s: warning: %s\n", m_path, warning.c_str());
        }
        return !m_unknownKeys.empty() || !m_warnings.empty();
    }

private:
    void Warn(std::string text) { m_warnings.push_back(std::move(text)); }
    bool OtherKnows(std::string_view key) const {
        return FindCalibrationKey(m_other.Keys(), key) != nullptr;
    }

    void OnStatement(std::string_view key, std::string_view valueText, std::uint32_t value) {
        const auto keys = m_device.Keys();
        const auto* entry = FindCalibrationKey(keys, key);
        if (entry == nullptr) {
            if (m_unknownKeys.size() < kUnknownKeysListed) {
                m_unknownKeys.push_back(PrintableText(key));
            } else {
                ++m_unknownKeysUnlisted;
            }
            m_otherToolsKeys += OtherKnows(key) ? 1 : 0;
            return;
        }
        m_seen[static_cast<std::size_t>(entry - keys.data())] = true;
        m_ownKeys += OtherKnows(key) ? 0 : 1;

        std::remove_cvref_t<decltype(m_device.CalibrationRecord())> stored{};
        StoreFieldValue(stored, entry->field, value);
        const long long taken = FieldValue(stored, entry->field);
        const std::string name(entry->name);
        const std::string text = PrintableText(Trimmed(valueText).substr(0, kQuotedTextLength));
        const auto number = CleanNumber(Trimmed(valueText));
        if (!number) {
            Warn(name + " = \"" + text + "\" is no number; the tool reads " +
                 std::to_string(taken));
            return;
        }
        const unsigned bits = 8 * static_cast<unsigned>(FieldByteCount(entry->field));
        if (*number >> bits != 0) {
            Warn(name + " = " + text + " does not fit in " + std::to_string(bits) +
                 " bits; the tool keeps " + std::to_string(taken));
        }
    }

    const char* m_path;
    const Description& m_device;
    const OtherDescription<Description> m_other;
    std::vector<bool> m_seen;                // by key table index
    std::vector<std::string> m_unknownKeys;  // the first kUnknownKeysListed
    std::size_t m_unknownKeysUnlisted = 0;
    std::vector<std::string> m_warnings;
    std::size_t m_ownKeys = 0;         // known here and not to the other tool
    std::size_t m_otherToolsKeys = 0;  // known to the other tool only
};

template <typename Record>
void PrintField(const Record& record, const CalibrationKey<Record>& key, bool bHex) {
    const std::int64_t value = FieldValue(record, key.field);
    const int name = static_cast<int>(key.name.size());
    // As the file writer has it: unsigned fields in hex, as many digits as
    // their bytes take; the signed ratios in decimal.
    const bool bSigned = std::holds_alternative<std::int32_t Record::*>(key.field);
    if (bHex && !bSigned) {
        std::printf("%.*s = 0x%.*llX\n", name, key.name.data(),
                    2 * static_cast<int>(FieldByteCount(key.field)),
                    static_cast<unsigned long long>(value));
    } else {
        std::printf("%.*s = %lld\n", name, key.name.data(), static_cast<long long>(value));
    }
}

}  // namespace

int RunCheck(const ParsedCommand& command) {
    const char* path = command.Operand(1);
    return WithDevice(command.Operand(0), [&](auto& device) {
        CheckReport report(path, device);
        const CalibrationReadObserver observer = report.Observer();
        if (!device.Load(path, &observer)) {
            return Fail("load", path);
        }
        for (const auto& key : device.Keys()) {
            PrintField(device.CalibrationRecord(), key, command.Has("--hex"));
        }
        // The fields before what was wrong, also when both go to one pipe.
        std::fflush(stdout);
        const bool bTold = report.Print();
        return bTold && command.Has("--strict") ? kExitWarned : kExitDone;
    });
}
