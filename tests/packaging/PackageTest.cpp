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
        {"./usr/share/applications/vyrn-calibration.desktop", "-rw-r--r--"},
        {"./usr/share/applications/vyrn-joystick-calibration.desktop", "-rw-r--r--"},
        {"./usr/share/metainfo/vyrn-calibration.metainfo.xml", "-rw-r--r--"},
        {"./usr/share/metainfo/vyrn-joystick-calibration.metainfo.xml", "-rw-r--r--"},
        {"./usr/share/vyrn-calibration/vyrn_calibration.txt", "-rw-r--r--"},
        {"./usr/share/vyrn-calibration/vyrnJoystickCalibration.txt", "-rw-r--r--"},
    };
    for (const char* icon : {"vyrn-calibration", "vyrn-joystick-calibration"}) {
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
// sample), lets a file of the build stray in, leaves a program not
// executable, gives files another owner than root, or holds empty folders of
// its own.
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
// need (the dependencies taken from the binaries), without the font the
// dialogs are laid out for or Qt's Wayland platform, without the script that
// applies the udev rule to a device already plugged in, or that the
// hardware-to-package matchers would not offer for a throttle or joystick
// plugged in.
TEST_F(PackageTest, ControlNamesTheDependenciesAndTheUdevTrigger) {
    EXPECT_EQ(Field("Package"), "vyrn-calibration");
    const std::string depends = Field("Depends");
    for (const char* library : {"libqt6widgets6", "libqt6svg6", "libqt6gui6", "libstdc++6"}) {
        EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;
    }
    EXPECT_EQ(Field("Recommends"), "fonts-liberation2, qt6-wayland");
    EXPECT_EQ(Field("Modaliases"), "usbhid(usb:v5E1Cp7B31d*, usb:v5E1Cp7B32d*)");
    EXPECT_NE(Field("Maintainer"), "");

    const fs::path control = m_folder.Path() / "control";
    const CommandResult extracted =
        RunCommand({"dpkg-deb", "-e", m_package.string(), control.string()});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
    const fs::path postinst = control / "postinst";
    ASSERT_TRUE(fs::exists(postinst));
    EXPECT_EQ(fs::status(postinst).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    EXPECT_NE(ReadFileBytes(postinst).find("udevadm trigger --subsystem-match=hidraw"),
              std::string::npos);
}

}  // namespace
