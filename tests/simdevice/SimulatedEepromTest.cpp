// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "StateHome.h"
#include "calfile/TestSupport.h"
#include "simdevice/SimulatedEeprom.h"
#include "simdevice/ThrottleModel.h"

namespace {

std::vector<uint8_t> Command(uint8_t code, uint8_t address, std::vector<uint8_t> data) {
    std::vector<uint8_t> command(64, 0);
    command[0] = kCommandReportId;
    command[kCommandCodeOffset] = code;
    command[kAddressOffset] = address;
    command[kCountOffset] = static_cast<uint8_t>(data.size());
    std::copy(data.begin(), data.end(), command.begin() + kDataOffset);
    return command;
}

std::vector<uint8_t> WriteCommand(uint8_t address, std::vector<uint8_t> data) {
    return Command(kWriteCommand, address, std::move(data));
}

std::vector<uint8_t> ReadCommand(uint8_t address) {
    return Command(kReadCommand, address, {});
}

// Catches a simulated EEPROM that does not start erased, is not saved after
// a write command, is not what the next start of a tool finds, or lands
// anywhere but the user's state folder.
TEST(SimulatedEepromTest, SurvivesARestart) {
    TempFolder folder;
    const ScopedStateHome stateHome(folder.Path());
    std::string reason;
    const auto first = MakeKeptSimulatedDevice<ThrottleModel>(reason);
    ASSERT_TRUE(first) << reason;
    const std::string path = folder.File("vyrn-calibration/simulated/throttle.eeprom");
    EXPECT_EQ(first->EepromFile(), path);
    EXPECT_EQ(ReadFileBytes(path), std::string(256, '\xFF'));

    first->HandleOutputReport(WriteCommand(18, {1, 2, 3}));
    const auto second = MakeKeptSimulatedDevice<ThrottleModel>(reason);
    ASSERT_TRUE(second) << reason;
    EXPECT_EQ(second->Eeprom(), first->Eeprom());
    EXPECT_EQ(second->Eeprom()[19], 2);

    second->EraseEeprom();
    EXPECT_EQ(ReadFileBytes(path), std::string(256, '\xFF'));
}

// Catches a file of another size that is taken for an EEPROM, replaced, or
// refused without saying which file and why.
TEST(SimulatedEepromTest, RefusesAFileOfAnotherSize) {
    TempFolder folder;
    for (const std::string& content :
         {std::string(), std::string(255, 'a'), std::string(257, 'a')}) {
        SCOPED_TRACE(content.size());
        const std::string path = folder.File("throttle.eeprom");
        WriteFileBytes(path, content);
        ThrottleModel model;
        std::string reason;
        EXPECT_FALSE(KeepEepromInFile(model, path, reason));
        EXPECT_NE(reason.find(path), std::string::npos) << reason;
        EXPECT_NE(reason.find("256 bytes"), std::string::npos) << reason;
        model.HandleOutputReport(WriteCommand(18, {1}));
        EXPECT_EQ(ReadFileBytes(path), content);
        EXPECT_TRUE(model.EepromFile().empty());
    }
}

// Catches two programs' simulated throttles that each keep a copy of the
// EEPROM and save it whole: the second one's write undid the first one's,
// and its read missed it.
TEST(SimulatedEepromTest, EachCommandSeesWhatAnotherProgramWrote) {
    TempFolder folder;
    const ScopedStateHome stateHome(folder.Path());
    std::string reason;
    const auto first = MakeKeptSimulatedDevice<ThrottleModel>(reason);
    const auto second = MakeKeptSimulatedDevice<ThrottleModel>(reason);
    ASSERT_TRUE(first && second) << reason;

    first->HandleOutputReport(WriteCommand(18, {1, 2, 3}));
    const std::vector<SimReply> replies = second->HandleOutputReport(ReadCommand(18));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].report[kDataOffset + 1], 2);

    second->HandleOutputReport(WriteCommand(30, {9}));
    const std::string saved =
        ReadFileBytes(folder.File("vyrn-calibration/simulated/throttle.eeprom"));
    EXPECT_EQ(saved[19], 2) << "the second write undid the first";
    EXPECT_EQ(saved[30], 9);
}

}  // namespace
