// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "calfile/TestSupport.h"
#include "devicelink/OpenFailure.h"

namespace {

const std::filesystem::path kRule = VYRN_SOURCE_DIR "/packaging/70-vyrn-calibration.rules";

// One key of a rule as udev reads it: ATTRS{idVendor} == "5e1c".
struct RuleKey {
    std::string key;
    std::string op;
    std::string value;
    friend bool operator<(const RuleKey& a, const RuleKey& b) {
        return std::tie(a.key, a.op, a.value) < std::tie(b.key, b.op, b.value);
    }
    friend bool operator==(const RuleKey&, const RuleKey&) = default;
};

void PrintTo(const RuleKey& k, std::ostream* os) {
    *os << k.key << k.op << '"' << k.value << '"';
}

// The keys of one rule line, KEY{attribute} OP "value" separated by commas;
// nothing when the line is not made of such keys.
std::optional<std::vector<RuleKey>> ParseRule(std::string_view line) {
    std::vector<RuleKey> keys;
    size_t at = 0;
    const auto skipBlanks = [&] {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
            ++at;
        }
    };
    for (;;) {
        skipBlanks();
        const size_t keyStart = at;
        while (at < line.size() &&
               (std::isupper(static_cast<unsigned char>(line[at])) || line[at] == '_')) {
            ++at;
        }
        if (at == keyStart) {
            return std::nullopt;
        }
        if (at < line.size() && line[at] == '{') {
            at = line.find('}', at);
            if (at == std::string_view::npos) {
                return std::nullopt;
            }
            ++at;
        }
        RuleKey key{std::string(line.substr(keyStart, at - keyStart)), {}, {}};
        skipBlanks();
        for (const char* op : {"==", "!=", "+=", "-=", ":=", "="}) {
            if (line.substr(at).starts_with(op)) {
                key.op = op;
                at += key.op.size();
                break;
            }
        }
        skipBlanks();
        const size_t valueEnd =
            at < line.size() && line[at] == '"' ? line.find('"', at + 1) : std::string_view::npos;
        if (key.op.empty() || valueEnd == std::string_view::npos) {
            return std::nullopt;
        }
        key.value = std::string(line.substr(at + 1, valueEnd - at - 1));
        keys.push_back(std::move(key));
        at = valueEnd + 1;
        skipBlanks();
        if (at == line.size()) {
            std::sort(keys.begin(), keys.end());
            return keys;
        }
        if (line[at] != ',') {
            return std::nullopt;
        }
        ++at;
    }
}

// The rules of the file, one per line, each as its sorted keys; an empty rule
// stands for a line that is not made of comma-separated keys.
std::vector<std::vector<RuleKey>> ReadRules(const std::filesystem::path& path) {
    std::vector<std::vector<RuleKey>> rules;
    std::istringstream text(ReadFileBytes(path));
    for (std::string line; std::getline(text, line);) {
        if (line.find_first_not_of(" \t") == std::string::npos || line.starts_with("#")) {
            continue;
        }
        rules.push_back(ParseRule(line).value_or(std::vector<RuleKey>{}));
    }
    return rules;
}

// Catches a rule that misses one of the two devices or takes in others, one
// that udev would never match (upper-case hex: sysfs gives lower case; the
// IDs on the hidraw node itself, where they are not), one that opens the
// devices to every user or a group instead of the user at the computer, and
// a line udev cannot read.
TEST(UdevRuleTest, GivesTheUserAtTheComputerTheTwoDevicesOnly) {
    auto rule = [](const char* product) {
        std::vector<RuleKey> keys = {{"SUBSYSTEM", "==", "hidraw"},
                                     {"ATTRS{idVendor}", "==", "5e1c"},
                                     {"ATTRS{idProduct}", "==", product},
                                     {"TAG", "+=", "uaccess"}};
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    EXPECT_EQ(ReadRules(kRule), (std::vector{rule("7b31"), rule("7b32")}));
}

// Catches a rule file that udev reads after systemd's 73-seat-late.rules,
// where the uaccess tag is acted on: the tag would come too late and the
// user would get no access.
TEST(UdevRuleTest, SortsBeforeTheRuleThatGrantsUaccess) {
    const std::string name = kRule.filename().string();
    EXPECT_TRUE(name.ends_with(".rules"));
    EXPECT_LT(name, "73-seat-late.rules");
}

// Catches a permission remedy that tells the user to install a rule file of
// another name than the one the tools ship.
TEST(UdevRuleTest, PermissionRemedyNamesTheShippedRule) {
    const std::string remedy = DescribeOpenFailure(EACCES, "/dev/hidraw0");
    EXPECT_NE(remedy.find(kRule.filename().string()), std::string::npos) << remedy;
}

}  // namespace
