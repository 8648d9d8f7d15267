// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <stdio.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "calfile/TestSupport.h"
#include "cli/DoctorCommand.h"
#include "cli/ListCommand.h"

namespace {

namespace fs = std::filesystem;

// The uid that Facts() reports and that a session has to carry to count as this user's. With a
// fixed number the result does not hang on who runs the tests; kUser + 1 stands for somebody else.
constexpr unsigned kUser = 1000;
// What AddRule writes unless a case passes its own text. The TAG+="uaccess" part matters to the
// doctor: a copy without it is reported as giving no uaccess tag.
constexpr char kRule[] =
    "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"5e1c\", ATTRS{idProduct}==\"7b31\", "
    "TAG+=\"uaccess\"\n";

// A machine in a temporary folder, laid out as the kernel, udev and logind
// lay theirs out, with what depends on who runs the test (may this user open
// a node?) injected.
class FakeSystem {
public:
    // places is built from m_root, so m_root has to stay declared before it: members are
    // initialised in the order of their declaration, whatever this list says.
    FakeSystem() : places(SystemPlaces::Under(m_root.Path().string())) {}

    // hidrawN of the throttle (0x7B31) or joystick (0x7B32), with its udev
    // record holding the uaccess tag or not.
    std::string AddDevice(unsigned number, const char* product, const char* serial = "",
                          bool bTagged = true,
                          const std::string& deviceName = "Orvik Vyrn \x1B[1m") {
        // Builds the three things that describe one device: its sysfs entry, its node and its udev
        // record, which must agree on the number. The default device name ends in a terminal
        // escape sequence, so the expected lines that quote it also check that it is printed
        // escaped. The returned node path serves as key for openErrors and as target for
        // AddHolder.
        const std::string name = "hidraw" + std::to_string(number);
        const fs::path entry = fs::path(places.sysfsClassDir) / name;
        // This also makes the hidraw class folder itself, so adding any device makes the driver
        // count as present. A case with no device but with the driver has to create that folder on
        // its own.
        fs::create_directories(entry / "device");
        // Major and minor number of the node. The udev record below is named after the same pair:
        // device 3 has "245:3" here and "c245:3" there. Change one and the tag is no longer found.
        WriteFileBytes((entry / "dev").string(), "245:" + std::to_string(number) + "\n");
        // HID_ID is bus, vendor and product, the last two in eight digits, so product must be four
        // hex digits: "7B31" gives 0003:00005E1C:00007B31. Without a serial the HID_UNIQ line
        // stays, with an empty value.
        WriteFileBytes((entry / "device" / "uevent").string(),
                       std::string("DRIVER=hid-generic\nHID_ID=0003:00005E1C:0000") + product +
                           "\nHID_NAME=" + deviceName + "\nHID_UNIQ=" + serial + "\n");
        // A Joystick application collection: what the tools' discovery takes.
        WriteFileBytes((entry / "device" / "report_descriptor").string(),
                       std::string("\x05\x01\x09\x04\xA1\x01\x75\x08\x95\x01\x81\x02\xC0", 13));
        // The node is an ordinary empty file. Whether it can be opened comes from openErrors
        // through Facts(), not from this file's mode, so a run as root gives the same result.
        const std::string node = Node(number);
        WriteFileBytes(node, "");
        // G lines are the tags the device has been given, Q lines those it has now. The untagged
        // record keeps the seat tag in both, so a record that merely exists, or holds some other
        // tag, must not pass for uaccess.
        WriteFileBytes(places.udevDataDir + "/c245:" + std::to_string(number),
                       bTagged ? "E:ID_VENDOR=5e1c\nG:seat\nG:uaccess\nQ:seat\nQ:uaccess\n"
                               : "E:ID_VENDOR=5e1c\nG:seat\nQ:seat\n");
        return node;
    }
    std::string Node(unsigned number) const {
        return places.deviceDir + "/hidraw" + std::to_string(number);
    }
    // An empty text makes a file that is there but holds no rule, which is how a case masks a copy
    // in a later folder.
    void AddRule(const std::string& dir, const std::string& text = kRule) {
        WriteFileBytes(dir + "/" + kUdevRuleFileName, text);
    }
    // Writes a session file in logind's KEY=value form. A remote session is given an empty seat by
    // the caller; the state is active in either case.
    void AddSession(const char* id, unsigned uid, const char* seat, bool bRemote) {
        WriteFileBytes(places.sessionsDir + "/" + id,
                       "# This is private data. Do not parse.\nUID=" + std::to_string(uid) +
                           "\nSTATE=active\nREMOTE=" + (bRemote ? "1" : "0") + "\nSEAT=" + seat +
                           "\n");
    }
    // Mimics a process that has the node open: an fd entry linking to it, and comm with the
    // newline the kernel ends it with. The link must hold the same path AddDevice returned. A
    // second call with the same pid throws, since the link already exists.
    void AddHolder(int pid, const char* command, const std::string& node) {
        const fs::path process = fs::path(places.procDir) / std::to_string(pid);
        fs::create_directories(process / "fd");
        WriteFileBytes((process / "comm").string(), std::string(command) + "\n");
        fs::create_symlink(node, process / "fd" / "7");
    }

    SystemFacts Facts() const {
        SystemFacts facts;
        facts.uid = kUser;
        // Stands for the doctor's own process; a holder added with pid 1 must therefore not be
        // reported.
        facts.pid = 1;
        // Looks the node up at the time of the call, so errors set after Facts() still count. It
        // captures this, so the facts must not outlive the FakeSystem. 0 means the node opens.
        facts.openError = [this](const std::string& node) {
            const auto found = openErrors.find(node);
            return found == openErrors.end() ? 0 : found->second;
        };
        return facts;
    }

    // Runs a command against a stream in memory and returns what it printed; the command's own
    // result goes to status.
    std::string Run(const std::function<int(std::FILE*)>& command, int& status) const {
        char* text = nullptr;
        size_t size = 0;
        std::FILE* out = open_memstream(&text, &size);
        status = command(out);
        // text and size are only settled once the stream is flushed or closed, so the close has to
        // come before the string is made. The buffer then belongs to the caller, hence the free
        // below.
        std::fclose(out);
        std::string output(text, size);
        free(text);
        return output;
    }

private:
    // Hides the global function of the same name inside this class, so that the Add functions can
    // write into folders that do not exist yet. The :: on the inner call is needed: without it the
    // function would call itself without end.
    static void WriteFileBytes(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        ::WriteFileBytes(path, text);
    }

    TempFolder m_root;

public:
    SystemPlaces places;
    // The errno that opening a node gives, by the node's path. A node without an entry opens.
    std::map<std::string, int> openErrors;
};

// One state of the machine and what the doctor must say about it. Lines not listed are not
// checked, so a case names just those it is about.
struct Situation {
    const char* name;
    std::function<void(FakeSystem&)> setUp;
    int exitCode;
    std::vector<std::string> lines;  // each the start of an output line, {root} the tree
};

// Catches a doctor that misses what stands between the user and the device,
// or says the wrong thing to do: a rule missing or where udev does not read
// it, a rule masked by an empty copy, a device the rule has not reached, no
// access while logged in only remotely, a node another program holds, a
// second device of a kind; and one that reports a problem, or failure, when
// all is well.
TEST(VyrncalDoctorTest, TellsWhatIsWrongAndWhatToDo) {
    // The status tells whether a device can be used, not whether a problem was printed: a stray or
    // masked rule and a second joystick print problems yet end with 0, because the device still
    // opens. No device, no access or another holder gives 1.
    const Situation situations[] = {
        {"all well",
         [](FakeSystem& s) {
             s.AddRule(s.places.ruleDirs[3]);
             s.AddDevice(3, "7B31", "T-0042");
             s.AddSession("2", kUser, "seat0", false);
         },
         0,
         {"ok       hidraw driver: {root}/sys/class/hidraw is there",
          "ok       udev rule: {root}/usr/lib/udev/rules.d/70-vyrn-calibration.rules",
          "ok       throttle: {root}/dev/hidraw3 (5e1c:7b31 \"Orvik Vyrn \\x1B[1m\", serial "
          "T-0042)",
          "ok       {root}/dev/hidraw3: udev gave it the uaccess tag",
          "ok       {root}/dev/hidraw3: this user can read and write it",
          "ok       {root}/dev/hidraw3: no other program holds it open"}},
        {"nothing attached, no rule",
         [](FakeSystem& s) { fs::create_directories(s.places.sysfsClassDir); },
         1,
         {"problem  udev rule: 70-vyrn-calibration.rules is in none of the folders udev reads "
          "({root}/etc/udev/rules.d, ",
          "         sudo cmake --install build", "problem  no throttle or joystick is attached"}},
        {"no hidraw driver",
         [](FakeSystem&) {},
         1,
         {"problem  hidraw driver: {root}/sys/class/hidraw is missing",
          "         Load the driver: sudo modprobe hidraw"}},
        {"rule in a folder udev does not read",
         [](FakeSystem& s) {
             s.AddRule(s.places.strayRuleDirs[0]);
             s.AddDevice(1, "7B32");
         },
         0,
         {"problem  udev rule: 70-vyrn-calibration.rules is in none of the folders udev reads",
          "         sudo cp {root}/usr/local/etc/udev/rules.d/70-vyrn-calibration.rules "
          "/etc/udev/rules.d/",
          "ok       joystick: {root}/dev/hidraw1 (5e1c:7b32 \"Orvik Vyrn \\x1B[1m\")"}},
        {"an empty copy masks the rule",
         [](FakeSystem& s) {
             s.AddRule(s.places.ruleDirs[3]);
             // ruleDirs[0] is /etc/udev/rules.d, which goes before the copy in /usr/lib
             // (ruleDirs[3]). udev takes one file of a given name, so the good rule below it has
             // no effect.
             s.AddRule(s.places.ruleDirs[0], "");
             s.AddDevice(1, "7B32");
         },
         0,
         {"problem  udev rule: {root}/etc/udev/rules.d/70-vyrn-calibration.rules is the copy "
          "udev uses, and it gives no uaccess tag"}},
        {"no access while logged in only remotely",
         [](FakeSystem& s) {
             s.AddRule(s.places.ruleDirs[3]);
             // The tag is there and the open fails all the same: uaccess grants access to the user
             // at the seat, which a remote login is not.
             s.openErrors[s.AddDevice(3, "7B31")] = EACCES;
             s.AddSession("5", kUser, "", true);
             // Somebody else sits at the computer. Matching sessions without looking at the uid
             // would wrongly report this user as logged in there.
             s.AddSession("2", kUser + 1, "seat0", false);
         },
         1,
         {"ok       {root}/dev/hidraw3: udev gave it the uaccess tag",
          "problem  {root}/dev/hidraw3: this user may not read and write it; you are logged in "
          "only remotely",
          "         run the tools from a login there."}},
        {"no access at the computer, the rule not applied",
         [](FakeSystem& s) {
             s.AddRule(s.places.ruleDirs[3]);
             s.openErrors[s.AddDevice(3, "7B31", "", false)] = EACCES;
             s.AddSession("2", kUser, "seat0", false);
         },
         1,
         {"problem  {root}/dev/hidraw3: no uaccess tag: the udev rule has not reached it",
          "problem  {root}/dev/hidraw3: this user may not read and write it; you are logged in "
          "at the computer (seat0)",
          "         The uaccess tag has to reach the device first (see above)."}},
        {"busy",
         [](FakeSystem& s) {
             s.AddRule(s.places.ruleDirs[3]);
             const std::string node = s.AddDevice(3, "7B31");
             s.AddHolder(4242, "VyrnCalibration", node);
             // The expected line ends in a newline right after pid 4242, so naming this process as
             // a further holder on that line would fail the case.
             s.AddHolder(1, "vyrncal", node);  // this process
         },
         1,
         {"problem  {root}/dev/hidraw3: held open by VyrnCalibration (pid 4242)\n"}},
        {"two devices of a kind",
         [](FakeSystem& s) {
             s.AddRule(s.places.ruleDirs[3]);
             s.AddDevice(2, "7B32");
             s.AddDevice(3, "7B31");
             // Nodes 2 and 5 are both joysticks, so 5 is the second and 2 the one the tools take.
             // The throttle between them must not count towards the pair.
             s.AddDevice(5, "7B32");
         },
         0,
         {"ok       joystick: {root}/dev/hidraw5 (5e1c:7b32 \"Orvik Vyrn \\x1B[1m\")",
          "problem  a second joystick is attached: {root}/dev/hidraw5; the tools take the first, "
          "{root}/dev/hidraw2"}},
    };
    for (const Situation& situation : situations) {
        SCOPED_TRACE(situation.name);
        FakeSystem system;
        situation.setUp(system);
        // Cuts the four characters of "/dev" off the device folder to get the root that {root}
        // stands for.
        const std::string root =
            system.places.deviceDir.substr(0, system.places.deviceDir.size() - 4);
        int status = -1;
        const std::string output = system.Run(
            [&](std::FILE* out) { return Diagnose(system.places, system.Facts(), out); }, status);
        EXPECT_EQ(status, situation.exitCode) << output;
        for (std::string line : situation.lines) {
            // Searches from the start again after each replacement, since a line may hold {root}
            // twice, as the one about a second joystick does. 6 is the length of "{root}".
            for (std::size_t at; (at = line.find("{root}")) != std::string::npos;) {
                line.replace(at, 6, root);
            }
            // The newline put before both strings ties the match to the start of a line, the first
            // line of the output included. The order of the lines is not checked.
            EXPECT_NE(("\n" + output).find("\n" + line), std::string::npos)
                << "missing: " << line << "\n"
                << output;
        }
        if (std::string_view(situation.name) == "all well") {
            EXPECT_EQ(output.find("problem"), std::string::npos) << output;
        }
    }
}

// Catches a list that leaves out a device or its serial, shows one without a
// serial with an empty one, gives the wrong reason a node cannot be opened,
// lets the device's name act on the terminal or break the JSON, or ends with
// success when nothing is attached.
TEST(VyrncalListTest, EveryDeviceWithWhetherItCanBeOpened) {
    FakeSystem system;
    fs::create_directories(system.places.sysfsClassDir);
    int status = -1;
    // Each call overwrites status, so it has to be checked before the next call.
    const auto list = [&](bool bJson) {
        return system.Run(
            [&](std::FILE* out) { return ListDevices(system.places, system.Facts(), bJson, out); },
            status);
    };
    EXPECT_EQ(list(false), "No throttle or joystick is attached.\n");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(list(true), "[]\n");
    EXPECT_EQ(status, 1);

    // The quote in the serial must come out as \x22 in the plain list and as \" in the JSON.
    const std::string throttle = system.AddDevice(4, "7B31", "T\"1");
    // Attached after the throttle but with a lower number, and expected first: the list goes by
    // node, not by the order of attaching.
    const std::string joystick = system.AddDevice(2, "7B32");
    // Same vendor, but a product that is neither tool's. It must appear in neither form of the
    // list.
    const std::string other = system.AddDevice(3, "7B33");
    system.openErrors[joystick] = EACCES;
    system.openErrors[other] = EBUSY;
    EXPECT_EQ(list(false), joystick +
                               "  5e1c:7b32  joystick  \"Orvik Vyrn \\x1B[1m\"  cannot be "
                               "opened: permission (vyrncal doctor tells more)\n" +
                               throttle +
                               "  5e1c:7b31  throttle  \"Orvik Vyrn \\x1B[1m\"  serial T\\x221  "
                               "can be opened\n");
    // One usable device and one that is not still give 0; here the status tells that something is
    // attached.
    EXPECT_EQ(status, 0);
    // In the JSON, "serial" is left out for a device that has none, and "problem" appears just for
    // one that cannot be opened.
    EXPECT_EQ(list(true), "[\n  {\"tool\": \"joystick\", \"node\": \"" + joystick +
                              "\", \"id\": \"5e1c:7b32\", \"name\": \"Orvik Vyrn \\u001b[1m\", "
                              "\"usable\": false, \"problem\": \"permission\"},\n"
                              "  {\"tool\": \"throttle\", \"node\": \"" +
                              throttle +
                              "\", \"id\": \"5e1c:7b31\", \"name\": \"Orvik Vyrn \\u001b[1m\", "
                              "\"serial\": \"T\\\"1\", \"usable\": true}\n]\n");

    const struct {
        int osError;
        const char* problem;
    } reasons[] = {{EBUSY, "busy"}, {ENOENT, "gone"}, {ENODEV, "gone"}, {EPERM, "permission"}};
    for (const auto& row : reasons) {
        EXPECT_EQ(OpenProblem(row.osError), row.problem) << row.osError;
    }
}

// Catches a name that is not UTF-8 copied into the JSON as it is (no JSON
// reader takes it), a well-formed character taken for a bad one, and a bad
// sequence that swallows the valid bytes after it.
TEST(VyrncalListTest, JsonStaysValidForANameThatIsNotUtf8) {
    const struct {
        const char* name;  // as the device's firmware gives it
        const char* json;
    } cases[] = {
        {"Vyrn \xFF", "Vyrn \\ufffd"},
        {"Vyrn \xC3\xBC \xE2\x82\xAC \xF0\x9F\x95\xB9",
         "Vyrn \xC3\xBC \xE2\x82\xAC \xF0\x9F\x95\xB9"},
        {"cut \xE2\x82", "cut \\ufffd"},
        {"cut \xE2\x82!", "cut \\ufffd!"},
        {"overlong \xC0\xAF \xE0\x80\xAF", "overlong \\ufffd\\ufffd \\ufffd\\ufffd\\ufffd"},
        {"surrogate \xED\xA0\x80", "surrogate \\ufffd\\ufffd\\ufffd"},
        {"beyond \xF4\x90\x80\x80", "beyond \\ufffd\\ufffd\\ufffd\\ufffd"},
        {"lone \x80\xBF end", "lone \\ufffd\\ufffd end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem system;
        const std::string node = system.AddDevice(0, "7B31", "", true, c.name);
        int status = -1;
        const std::string json = system.Run(
            [&](std::FILE* out) { return ListDevices(system.places, system.Facts(), true, out); },
            status);
        // Compares the whole output, so a stray byte anywhere in it fails the case.
        EXPECT_EQ(json, "[\n  {\"tool\": \"throttle\", \"node\": \"" + node +
                            "\", \"id\": \"5e1c:7b31\", \"name\": \"" + c.json +
                            "\", \"usable\": true}\n]\n");
    }
}

}  // namespace
