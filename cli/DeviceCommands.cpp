#include "cli/DeviceCommands.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "devicelink/DeviceLink.h"
#include "platform/hid/hidraw/HidrawBackend.h"
#include "platform/hid/replay/TracedBackend.h"
#include "platform/hid/sim/SimHidBackend.h"
#include "simdevice/JoystickModel.h"
#include "simdevice/ThrottleModel.h"

namespace {

// The device link as the command line uses it: its messages go to standard
// error, and a successful EEPROM read keeps the bytes.
class CommandLineLink : public DeviceLink {
public:
    using DeviceLink::DeviceLink;
    ~CommandLineLink() override { CloseDevice(); }

    std::vector<uint8_t> bytesRead;

protected:
    void OnEepromRead(std::span<const uint8_t> bytes) override {
        bytesRead.assign(bytes.begin(), bytes.end());
    }
    void ShowDebugMessage(const std::string& text, const std::string& detail) override {
        std::fprintf(stderr, "vyrncal: %s\n", text.c_str());
        if (!detail.empty()) {
            std::fprintf(stderr, "%s\n", detail.c_str());
        }
    }
};

}  // namespace

int DumpCalibration(HidBackend& backend, std::string_view programName, const char* outPath) {
    return WithProgram(programName, [&](auto& program) {
        using Program = std::remove_reference_t<decltype(program)>;
        // The lines the EEPROM does not hold come from the defaults file in the
        // working directory, as in the tool; without one, from the start values.
        program.Load(Program::kDefaultsFileName);
        CommandLineLink link(backend, Program::kVendorProductWord);
        link.DiscoverDevice();
        if (!link.IsDeviceReady()) {
            std::fprintf(stderr, "vyrncal: no %s is plugged in\n", Program::kName);
            return kExitFailed;
        }
        if (!link.IsConnected()) {
            return kExitFailed;  // the open has said why
        }
        std::array<uint8_t, Program::kEepromCount> image{};
        if (!link.ReadEeprom(Program::kEepromAddress, Program::kEepromCount, image)) {
            std::fprintf(stderr, "vyrncal: Cannot read EEPROM!\n");
            return kExitFailed;
        }
        program.Decode(image);
        if (!program.Save(outPath)) {
            return Fail("write", outPath);
        }
        return kExitDone;
    });
}

int RunDump(std::span<char* const> arguments) {
    if (arguments.size() < 2) {
        return kExitUsage;
    }
    bool bSimulate = false;
    std::string replayPath;
    std::string recordPath;
    for (size_t i = 2; i < arguments.size(); ++i) {
        const std::string_view option = arguments[i];
        if (option == "--simulate") {
            bSimulate = true;
        } else if ((option == "--replay" || option == "--record") && i + 1 < arguments.size() &&
                   arguments[i + 1][0] != '\0' && arguments[i + 1][0] != '-') {
            (option == "--replay" ? replayPath : recordPath) = arguments[++i];
        } else {
            return kExitUsage;
        }
    }
    if (bSimulate && !replayPath.empty()) {
        return kExitUsage;
    }
    const std::string_view program = arguments[0];
    HidrawBackend hidraw;
    SimHidBackend simulated;
    if (bSimulate) {
        if (program == ThrottleProgram::kName) {
            simulated.Attach(std::make_shared<ThrottleModel>());
        } else if (program == JoystickProgram::kName) {
            simulated.Attach(std::make_shared<JoystickModel>());
        }
    }
    TracedBackend traced;
    std::string message;
    if (!traced.SetUp(bSimulate ? static_cast<HidBackend&>(simulated) : hidraw, replayPath,
                      recordPath, std::string("vyrncal ") + VYRN_VERSION, message)) {
        std::fprintf(stderr, "vyrncal: %s\n", message.c_str());
        return kExitFailed;
    }
    const int status = DumpCalibration(traced.Backend(), program, arguments[1]);
    if (!traced.Finish(message)) {
        std::fprintf(stderr, "vyrncal: %s\n", message.c_str());
        return kExitFailed;
    }
    return status;
}
