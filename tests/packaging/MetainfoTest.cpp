// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "RunCommand.h"
#include "calfile/TestSupport.h"
#include "devicelink/DeviceProtocol.h"

namespace {

namespace fs = std::filesystem;

// The texts of every <tag ...>text</tag> in the file, in order. The metadata
// is ours and plain: no nesting of the same tag, no CDATA.
std::vector<std::string> TagTexts(const std::string& xml, const std::string& tag) {
    std::vector<std::string> texts;
    for (size_t at = xml.find("<" + tag); at != std::string::npos;
         at = xml.find("<" + tag, at + 1)) {
        const size_t open = xml.find('>', at);
        const size_t close = xml.find("</" + tag + ">", open);
        const char next = xml[at + tag.size() + 1];
        if (open == std::string::npos || close == std::string::npos ||
            (next != '>' && next != ' ')) {
            continue;  // a longer tag that starts the same, or one without a text
        }
        texts.push_back(xml.substr(open + 1, close - open - 1));
    }
    return texts;
}

std::string DesktopKey(const fs::path& entry, const std::string& key) {
    const std::string text = ReadFileBytes(entry);
    const size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos) {
        return {};
    }
    const size_t start = at + key.size() + 2;
    return text.substr(start, text.find('\n', start) - start);
}

std::string Modalias(uint32_t vendorProductWord) {
    char text[32];
    std::snprintf(text, sizeof text, "usb:v%04Xp%04Xd*", vendorProductWord & 0xFFFFu,
                  vendorProductWord >> 16);
    return text;
}

struct Component {
    const char* id;
    const char* oldId;  // what the tool was known by before it had a reverse-domain id
    uint32_t vendorProductWord;
    const char* screenshotPrefix;  // of the tool's pictures in docs/
};
constexpr Component kComponents[] = {
    {"org.vyrntools.calibration.throttle", "vyrn-calibration", kThrottleVendorProductWord,
     "throttle-"},
    {"org.vyrntools.calibration.joystick", "vyrn-joystick-calibration", kJoystickVendorProductWord,
     "joystick-"},
};

// The first line of the Debian changelog: "vyrn-calibration (1.0.0) unstable; ...".
std::string NewestChangelogVersion() {
    const std::string changelog = ReadFileBytes(VYRN_SOURCE_DIR "/packaging/doc/changelog");
    const size_t open = changelog.find('(');
    return changelog.substr(open + 1, changelog.find(')') - open - 1);
}

// Catches metadata that software centres would refuse or complain of
// (appstreamcli's errors and warnings, and its pedantic remarks), that names
// another desktop entry or other texts than the menu shows, that drops the
// old ids so that what knew the tool by them loses it, that offers the tool
// for another device than the one it opens, that lists releases other than
// the changelog's, captions too long for a software centre, or that points at
// screenshots docs/ and the README do not have.
TEST(MetainfoTest, EachToolIsFoundByItsEntryAndItsDevice) {
    const std::string readme = ReadFileBytes(VYRN_SOURCE_DIR "/README.md");
    for (const Component& c : kComponents) {
        SCOPED_TRACE(c.id);
        const std::string id = c.id;
        const fs::path path = fs::path(VYRN_BINARY_DIR "/packaging") / (id + ".metainfo.xml");
        const CommandResult validation =
            RunCommand({"appstreamcli", "validate", "--pedantic", "--no-net", path.string()});
        EXPECT_EQ(validation.exitCode, 0) << validation.output;
        // Each remark is a line "E: ", "W: ", "I: " or "P: " and its place.
        for (const char* severity : {"E: ", "W: ", "P: "}) {
            EXPECT_EQ(validation.output.find(severity), std::string::npos) << validation.output;
        }

        const std::string xml = ReadFileBytes(path);
        const fs::path entry = fs::path(VYRN_SOURCE_DIR "/packaging") / (id + ".desktop");
        EXPECT_EQ(TagTexts(xml, "id"),
                  (std::vector<std::string>{id, c.oldId, std::string(c.oldId) + ".desktop"}));
        EXPECT_NE(xml.find("<release version=\"" + NewestChangelogVersion() + "\""),
                  std::string::npos);
        EXPECT_EQ(TagTexts(xml, "project_license"), std::vector<std::string>{"GPL-3.0-or-later"});
        for (const std::string& caption : TagTexts(xml, "caption")) {
            EXPECT_LE(caption.size(), 50u) << caption;
        }
        EXPECT_EQ(TagTexts(xml, "launchable"), std::vector<std::string>{id + ".desktop"});
        EXPECT_EQ(TagTexts(xml, "name"),
                  (std::vector<std::string>{DesktopKey(entry, "Name"), VYRN_DEVELOPER_NAME}));
        EXPECT_EQ(TagTexts(xml, "summary"), std::vector<std::string>{DesktopKey(entry, "Comment")});
        EXPECT_EQ(TagTexts(xml, "binary"), std::vector<std::string>{DesktopKey(entry, "Exec")});
        EXPECT_EQ(TagTexts(xml, "url"),
                  (std::vector<std::string>{VYRN_HOMEPAGE_URL, VYRN_BUGTRACKER_URL}));
        EXPECT_EQ(TagTexts(xml, "modalias"),
                  std::vector<std::string>{Modalias(c.vendorProductWord)});
        EXPECT_EQ(TagTexts(xml, "control"), std::vector<std::string>{"keyboard"});

        const std::vector<std::string> images = TagTexts(xml, "image");
        EXPECT_FALSE(images.empty());
        for (const std::string& image : images) {
            const std::string file = image.substr(image.rfind('/') + 1);
            EXPECT_EQ(image, VYRN_SCREENSHOT_BASE_URL "/" + file);
            EXPECT_TRUE(file.starts_with(c.screenshotPrefix)) << file;
            EXPECT_TRUE(fs::exists(fs::path(VYRN_SOURCE_DIR "/docs") / file)) << file;
            EXPECT_NE(readme.find("docs/" + file), std::string::npos) << file;
        }
    }
}

}  // namespace
