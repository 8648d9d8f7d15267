// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "RunCommand.h"
#include "calfile/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The files of the package and their modes. Everything the user needs, and
// nothing of the build beside it (tests, benchmarks, the icon renderer).
std::map<std::string, std::string> ExpectedFiles() {
    std::map<std::string, std::string> files = {
        {"./usr/bin/vyrn-calibration", "-rwxr-xr-x"},
        {"./usr/bin/vyrn-joystick-calibration", "-rwxr-xr-x"},
        {"./usr/bin/vyrncal", "-rwxr-xr-x"},
        {"./usr/lib/vyrn-calibration/VyrnCalibration", "-rwxr-xr-x"},
        {"./usr/lib/vyrn-calibration/VyrnJoystickCalibration", "-rwxr-xr-x"},
        {"./usr/lib/udev/rules.d/70-vyrn-calibration.rules", "-rw-r--r--"},
        {"./usr/share/vyrn-calibration/vyrn_calibration.txt", "-rw-r--r--"},
        {"./usr/share/vyrn-calibration/vyrnJoystickCalibration.txt", "-rw-r--r--"},
        {"./usr/share/doc/vyrn-calibration/copyright", "-rw-r--r--"},
        {"./usr/share/doc/vyrn-calibration/changelog.gz", "-rw-r--r--"},
        {"./usr/share/man/man1/vyrncal.1.gz", "-rw-r--r--"},
        {"./usr/share/man/man1/vyrn-calibration.1.gz", "-rw-r--r--"},
        {"./usr/share/man/man1/vyrn-joystick-calibration.1.gz", "-rw-r--r--"},
        {"./usr/share/bash-completion/completions/vyrncal", "-rw-r--r--"},
    };
    for (const char* id :
         {"org.vyrntools.calibration.throttle", "org.vyrntools.calibration.joystick"}) {
        const std::string icon = id;
        files["./usr/share/applications/" + icon + ".desktop"] = "-rw-r--r--";
        files["./usr/share/metainfo/" + icon + ".metainfo.xml"] = "-rw-r--r--";
        files[std::string("./usr/share/icons/hicolor/scalable/apps/") + icon + ".svg"] =
            "-rw-r--r--";
        for (const char* size : {"16x16", "32x32", "48x48", "64x64", "128x128", "256x256"}) {
            files[std::string("./usr/share/icons/hicolor/") + size + "/apps/" + icon + ".png"] =
                "-rw-r--r--";
        }
    }
    return files;
}

// The package to look at: VYRN_PACKAGE_FILE when set (the one CI installs),
// else one packed here from the build.
class PackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* given = std::getenv("VYRN_PACKAGE_FILE"); given != nullptr) {
            m_package = given;
            return;
        }
        const CommandResult packed =
            RunCommand({VYRN_CPACK_COMMAND, "-G", "DEB", "--config",
                        VYRN_BINARY_DIR "/CPackConfig.cmake", "-B", m_folder.Path().string()});
        ASSERT_EQ(packed.exitCode, 0) << packed.output;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_folder.Path())) {
            if (entry.path().extension() == ".deb") {
                m_package = entry.path();
            }
        }
        ASSERT_FALSE(m_package.empty()) << packed.output;
    }

    std::string Field(const char* name) const {
        const CommandResult field = RunCommand({"dpkg-deb", "-f", m_package.string(), name});
        EXPECT_EQ(field.exitCode, 0) << field.output;
        return field.output.substr(0, field.output.find_last_not_of('\n') + 1);
    }

    TempFolder m_folder;
    fs::path m_package;
};

// Catches a package that lacks a file the install promises (a program, a
// launcher, an entry, its software-centre metadata, an icon size, the rule, a
// sample, the licence, the changelog, a manual page, the completion), lets a file of the build
// stray in, leaves a program not executable, gives files another owner than root, or holds empty
// folders of its own.
TEST_F(PackageTest, HoldsTheToolsAndNothingElse) {
    const CommandResult listing = RunCommand({"dpkg-deb", "-c", m_package.string()});
    ASSERT_EQ(listing.exitCode, 0) << listing.output;
    std::map<std::string, std::string> files;
    std::set<std::string> folders;
    std::istringstream lines(listing.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string mode, owner, size, date, time, path;
        fields >> mode >> owner >> size >> date >> time >> path;
        EXPECT_EQ(owner, "root/root") << line;
        if (path == "./") {
            continue;  // the root of the tree, which every package holds
        }
        if (mode.starts_with("d")) {
            folders.insert(path.substr(0, path.size() - 1));  // without its trailing slash
        } else {
            files[path] = mode;
        }
    }
    EXPECT_EQ(files, ExpectedFiles());
    std::set<std::string> parents;
    for (const auto& [path, mode] : ExpectedFiles()) {
        for (fs::path folder = fs::path(path).parent_path(); folder != ".";
             folder = folder.parent_path()) {
            parents.insert(folder.string());
        }
    }
    EXPECT_EQ(folders, parents);
}

// Catches a package that would install without the libraries the programs
// need (the dependencies taken from the binaries) or Qt's X11 platform
// plugin, without the font the dialogs are laid out for or Qt's Wayland
// platform, or without the scripts that apply the udev rule to a device
// already plugged in and take it back at removal.
TEST_F(PackageTest, ControlNamesTheDependenciesAndTheUdevTrigger) {
    EXPECT_EQ(Field("Package"), "vyrn-calibration");
    const std::string depends = Field("Depends");
    for (const char* library :
         {"libqt6widgets6", "libqt6svg6", "libqt6gui6", "libstdc++6", "qt6-qpa-plugins"}) {
        EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;
    }
    EXPECT_EQ(Field("Recommends"), "fonts-liberation2, qt6-wayland");
    EXPECT_NE(Field("Maintainer"), "");

    const fs::path control = m_folder.Path() / "control";
    const CommandResult extracted =
        RunCommand({"dpkg-deb", "-e", m_package.string(), control.string()});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
    for (const char* name : {"postinst", "postrm"}) {
        const fs::path script = control / name;
        ASSERT_TRUE(fs::exists(script)) << name;
        EXPECT_EQ(fs::status(script).permissions() & fs::perms::owner_exec, fs::perms::owner_exec)
            << name;
        const std::string text = ReadFileBytes(script);
        EXPECT_NE(text.find("udevadm control --reload-rules"), std::string::npos) << name;
        EXPECT_NE(text.find("udevadm trigger --subsystem-match=hidraw"), std::string::npos) << name;
    }
}

}  // namespace
