#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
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

// The rules of the file, one per line, each as its sorted keys; an empty rule
// stands for a line that is not made of comma-separated keys.
std::vector<std::vector<RuleKey>> ReadRules(const std::filesystem::path& path) {
    static const std::regex kKey(
        R"re(\s*([A-Z_]+(?:\{[^}]*\})?)\s*(==|!=|\+=|-=|:=|=)\s*"([^"]*)"\s*(,|$))re");
    std::vector<std::vector<RuleKey>> rules;
    std::istringstream text(ReadFileBytes(path));
    for (std::string line; std::getline(text, line);) {
        if (line.find_first_not_of(" \t") == std::string::npos || line.starts_with("#")) {
            continue;
        }
        std::vector<RuleKey> keys;
        auto at = line.cbegin();
        std::smatch match;
        while (at != line.cend() && std::regex_search(at, line.cend(), match, kKey,
                                                      std::regex_constants::match_continuous)) {
            keys.push_back({match[1], match[2], match[3]});
            at = match[0].second;
            if (match[4].length() == 0) {
                break;
            }
        }
        if (at != line.cend()) {
            keys.clear();
        }
        std::sort(keys.begin(), keys.end());
        rules.push_back(keys);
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
