// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/hid/ReportDescriptor.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

// Walks a HID report descriptor item by item and works out the device's top-level usage and the
// length of each report. Global items update a running state that lasts until changed or popped,
// while local usages last only until the next main item. Each input, output or feature item adds
// its bits to a total kept by direction and report ID. After the last item the totals become byte
// lengths, and the longest of each direction is recorded. Malformed input ends the walk with
// false, possibly leaving out partly filled.
constexpr uint8_t kLongItemPrefix = 0xFE;

enum ItemType : uint8_t { kMain = 0, kGlobal = 1, kLocal = 2 };
enum MainTag : uint8_t { kInput = 0x8, kOutput = 0x9, kCollection = 0xA, kFeature = 0xB, kEndCollection = 0xC };
enum GlobalTag : uint8_t {
    kUsagePage = 0x0,
    kReportSize = 0x7,
    kReportId = 0x8,
    kReportCount = 0x9,
    kPush = 0xA,
    kPop = 0xB
};
enum LocalTag : uint8_t { kUsage = 0x0 };
constexpr uint32_t kApplicationCollection = 0x01;
constexpr uint16_t kGenericDesktopPage = 0x01;
// Bounds the stack of saved states, which a descriptor of nothing but push items would otherwise
// grow with its size.
constexpr size_t kMaxPushDepth = 32;
// Report lengths, ID byte included, must fit the 16-bit lengths of HidCaps.
constexpr uint64_t kMaxReportBits = 65534ull * 8;

// The values that push saves and pop brings back, all together. A reportId of 0 means that no
// report ID applies, since the parser refuses 0 as a declared ID.
struct GlobalState {
    uint32_t usagePage = 0;
    uint32_t reportSize = 0;
    uint32_t reportCount = 0;
    uint8_t reportId = 0;
};

// Puts the bytes together with the lowest first: 01 02 gives 0x0201. No bytes give 0, and values
// are never sign-extended.
uint32_t ItemValue(std::span<const uint8_t> data) {
    uint32_t v = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        v |= static_cast<uint32_t>(data[i]) << (8 * i);
    }
    return v;
}

// Called only for the input, output and feature tags, so the default case stands for feature.
HidDescriptor::Direction DirectionOf(uint8_t mainTag) {
    switch (mainTag) {
        case kInput:
            return HidDescriptor::Direction::Input;
        case kOutput:
            return HidDescriptor::Direction::Output;
        default:
            return HidDescriptor::Direction::Feature;
    }
}

}  // namespace

bool ParseReportDescriptor(std::span<const uint8_t> bytes, HidDescriptor& out) {
    out = HidDescriptor{};
    if (bytes.empty()) {
        return false;
    }
    GlobalState global;
    std::vector<GlobalState> pushed;
    std::vector<uint32_t> usages;  // local usages since the last main item
    int collectionDepth = 0;
    bool topLevelFound = false;
    // Set once a field with bits was declared while no report ID applied; checked against
    // usesReportIds at the end.
    bool sawReportZeroData = false;
    // Fields of one report may be spread over the descriptor, so their bits are summed by
    // direction and ID. The map's order also fixes the order of out.reports.
    std::map<std::pair<HidDescriptor::Direction, uint8_t>, uint64_t> reportBits;

    size_t pos = 0;
    while (pos < bytes.size()) {
        const uint8_t prefix = bytes[pos];
        if (prefix == kLongItemPrefix) {
            // Long items carry no data we use; skip them whole.
            if (bytes.size() - pos < 3) {
                return false;
            }
            const size_t dataSize = bytes[pos + 1];
            // Written as a subtraction from what is left, which cannot wrap because the three
            // header bytes are known to be there.
            if (bytes.size() - pos - 3 < dataSize) {
                return false;
            }
            pos += 3 + dataSize;
            continue;
        }
        // The low two bits give the data size, where 3 stands for four bytes. The prefix 0x75, for
        // example, splits into size 1, type 1 (global) and tag 7 (report size), so 75 08 sets a
        // report size of 8 bits.
        const size_t sizeCode = prefix & 0x3;
        const size_t dataSize = sizeCode == 3 ? 4 : sizeCode;
        if (bytes.size() - pos - 1 < dataSize) {
            return false;
        }
        const auto data = bytes.subspan(pos + 1, dataSize);
        const uint32_t value = ItemValue(data);
        const uint8_t type = (prefix >> 2) & 0x3;
        const uint8_t tag = prefix >> 4;
        // Moved on before the item is handled, so every branch below can simply finish and the
        // loop goes on with the next item.
        pos += 1 + dataSize;

        if (type == kMain) {
            switch (tag) {
                case kInput:
                case kOutput:
                case kFeature: {
                    // Widened first because both factors may use all 32 bits. The product fits 64
                    // bits, and adding it to a total that has passed the check below cannot wrap
                    // either.
                    const uint64_t bits = static_cast<uint64_t>(global.reportSize) * global.reportCount;
                    // An item without bits puts nothing on the wire: it declares
                    // no report, wherever it stands (also before the first ID).
                    if (bits == 0) {
                        break;
                    }
                    uint64_t& total = reportBits[{DirectionOf(tag), global.reportId}];
                    total += bits;
                    // The limit is 65534 bytes of data; with the ID byte that makes 65535, the
                    // largest 16-bit length.
                    if (total > kMaxReportBits) {
                        return false;
                    }
                    sawReportZeroData = sawReportZeroData || global.reportId == 0;
                    break;
                }
                case kCollection:
                    // Only the first application collection at the outermost level names the
                    // device; later and nested ones just count towards the depth.
                    if (collectionDepth == 0 && !topLevelFound && value == kApplicationCollection) {
                        // With several usages in front of the collection the first one counts, and
                        // with none the usage is 0.
                        const uint32_t usage = usages.empty() ? 0 : usages.front();
                        // A four-byte usage carries its own page in the high half.
                        out.usagePage = static_cast<uint16_t>(usage > 0xFFFF ? usage >> 16 : global.usagePage);
                        out.usage = static_cast<uint16_t>(usage & 0xFFFF);
                        topLevelFound = true;
                    }
                    ++collectionDepth;
                    break;
                case kEndCollection:
                    if (collectionDepth == 0) {
                        return false;
                    }
                    --collectionDepth;
                    break;
                default:
                    break;
            }
            // Done after every main item, collections included, so a usage never carries over to a
            // later item.
            usages.clear();
        } else if (type == kGlobal) {
            switch (tag) {
                case kUsagePage:
                    global.usagePage = value;
                    break;
                case kReportSize:
                    global.reportSize = value;
                    break;
                case kReportCount:
                    global.reportCount = value;
                    break;
                case kReportId:
                    // 0 is kept for "no report ID", and an ID has to fit the one byte in front of
                    // a report.
                    if (value == 0 || value > 0xFF) {
                        return false;
                    }
                    global.reportId = static_cast<uint8_t>(value);
                    out.usesReportIds = true;
                    break;
                case kPush:
                    if (pushed.size() == kMaxPushDepth) {
                        return false;
                    }
                    pushed.push_back(global);
                    break;
                case kPop:
                    if (pushed.empty()) {
                        return false;
                    }
                    // Restores the report ID along with the sizes and the usage page, so the
                    // fields that follow count towards the report that was current at the push.
                    global = pushed.back();
                    pushed.pop_back();
                    break;
                default:
                    break;
            }
        } else if (type == kLocal && tag == kUsage) {
            usages.push_back(value);
        }
    }
    // Every collection must be closed. A device also either numbers all of its reports or none, so
    // data declared before the first report ID makes the descriptor invalid.
    if (collectionDepth != 0 || (out.usesReportIds && sawReportZeroData)) {
        return false;
    }

    for (const auto& [key, bits] : reportBits) {
        // Rounds up to whole bytes and adds one for the ID byte, which is counted even on a device
        // without report IDs: 12 bits give 2 + 1 = 3.
        const uint32_t byteLength = static_cast<uint32_t>((bits + 7) / 8) + 1;
        out.reports.push_back({key.first, key.second, byteLength});
        // Picks the maximum that belongs to this direction; it stays as it was for a direction
        // without reports.
        uint32_t& longest = key.first == HidDescriptor::Direction::Input    ? out.inputReportByteLength
                            : key.first == HidDescriptor::Direction::Output ? out.outputReportByteLength
                                                                            : out.featureReportByteLength;
        longest = std::max(longest, byteLength);
    }
    return true;
}

bool IsGameControllerUsage(uint16_t usagePage, uint16_t usage) {
    // These numbers mean controllers only on the generic desktop page, so the page is compared as
    // well.
    constexpr uint16_t kJoystick = 0x04, kGamePad = 0x05, kMultiAxisController = 0x08;
    return usagePage == kGenericDesktopPage &&
           (usage == kJoystick || usage == kGamePad || usage == kMultiAxisController);
}
