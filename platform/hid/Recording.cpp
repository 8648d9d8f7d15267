// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/hid/Recording.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "fileio/FileRead.h"

namespace {

// Turns the text of a recording into a Recording and writes the same line forms back out.
// ParseRecording cuts the text into lines and hands them in order to one Parser, which stores each
// accepted line in the Recording and remembers which lines it has seen. The first refused line
// ends the parse, and the half-filled Recording is emptied before the error goes back. The Format
// functions produce times, lengths and hex bytes in the shape the parser demands, so changes to
// one side have to be matched on the other.
constexpr std::string_view kOutputPrefix = "# >";
constexpr uint64_t kMicrosecondsPerSecond = 1000000;
// More seconds than any session lasts, few enough that the microseconds fit 64 bits.
constexpr size_t kMaxSecondsDigits = 12;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimLeft(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

// The next blank-separated word of text, taken off its front.
std::string_view NextWord(std::string_view& text) {
    // Blanks after the word stay in text: " 12 ab" yields "12" and leaves " ab". An empty word
    // means that nothing but blanks was left, which the callers use as the end of the line.
    text = TrimLeft(text);
    size_t end = 0;
    while (end < text.size() && !IsBlank(text[end])) {
        ++end;
    }
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

// Accepts a word only if from_chars uses it up entirely, so "12x" fails although 12 was read from
// it. A number too large for Number fails as well. On false, value may already have been
// overwritten.
template <typename Number>
bool ParseNumber(std::string_view word, Number& value, int base) {
    if (word.empty() || word.front() == '-' || word.front() == '+') {
        return false;
    }
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    return ec == std::errc{} && end == word.data() + word.size();
}

// Empty text does not count as digits, so a time such as ".500000" is refused.
bool IsDigits(std::string_view text) {
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return !text.empty();
}

// SECONDS.MICROSECONDS, the microseconds always six digits.
bool ParseTime(std::string_view word, uint64_t& timeUs) {
    const size_t dot = word.find('.');
    if (dot == word.npos) {
        return false;
    }
    const std::string_view seconds = word.substr(0, dot);
    const std::string_view micros = word.substr(dot + 1);
    // Exactly six digits are required because the fraction is read as a whole number: the 5 of
    // "1.5" would otherwise count as 5 microseconds instead of half a second.
    if (!IsDigits(seconds) || seconds.size() > kMaxSecondsDigits || micros.size() != 6 ||
        !IsDigits(micros)) {
        return false;
    }
    uint64_t s = 0;
    uint64_t us = 0;
    if (!ParseNumber(seconds, s, 10) || !ParseNumber(micros, us, 10)) {
        return false;
    }
    // "000001.500000" gives 1 * 1000000 + 500000 = 1500000. Twelve digits of seconds stay below
    // 10^18 microseconds, well inside 64 bits.
    timeUs = s * kMicrosecondsPerSecond + us;
    return true;
}

// "LENGTH BYTES...": the length in decimal, then exactly that many bytes in
// hex. Sets reason and returns false otherwise.
bool ParseLengthAndBytes(std::string_view text, size_t maxLength, std::vector<uint8_t>& bytes,
                         std::string& reason) {
    size_t length = 0;
    const std::string_view lengthWord = NextWord(text);
    if (!ParseNumber(lengthWord, length, 10)) {
        reason = "the length \"" + std::string(lengthWord) + "\" is not a number";
        return false;
    }
    // Checked before the reserve below, so a huge length in the file cannot ask for a huge
    // allocation.
    if (length == 0 || length > maxLength) {
        reason = "the length " + std::to_string(length) + " is outside 1 to " +
                 std::to_string(maxLength);
        return false;
    }
    bytes.clear();
    bytes.reserve(length);
    for (std::string_view word = NextWord(text); !word.empty(); word = NextWord(text)) {
        uint8_t byte = 0;
        // Two digits are required, so "5" is refused and has to be written "05". The message
        // quotes at most 16 characters of the word, which could be nearly as long as the line.
        if (word.size() != 2 || !ParseNumber(word, byte, 16)) {
            reason = "\"" + std::string(word.substr(0, 16)) + "\" is not a hex byte";
            return false;
        }
        // Tested before the byte is stored, so the vector never grows past the length that was
        // checked and reserved.
        if (bytes.size() == length) {
            reason = "more bytes than the length " + std::to_string(length);
            return false;
        }
        bytes.push_back(byte);
    }
    if (bytes.size() != length) {
        reason = "the length says " + std::to_string(length) + " bytes, the line holds " +
                 std::to_string(bytes.size());
        return false;
    }
    return true;
}

// Holds the state that one recording needs across its lines: what has been seen and the time of
// the last report. It writes straight into the caller's Recording, so after a refused line the
// contents are partial and have to be thrown away, as ParseRecording does.
class Parser {
public:
    explicit Parser(Recording& recording) : m_recording(recording) {}

    // One line without its end; false with reason set when it is refused.
    bool Line(std::string_view line, std::string& reason) {
        if (line.empty()) {
            return true;
        }
        // Has to come before the test for '#': an output report also starts with that character
        // and would be skipped as a comment.
        if (line.starts_with(kOutputPrefix)) {
            return Report(RecordedReport::Direction::Output, line.substr(kOutputPrefix.size()),
                          reason);
        }
        if (line.front() == '#') {
            return true;
        }
        // The size test comes first because line[1] does not exist in a line of one character.
        if (line.size() < 2 || line[1] != ':') {
            reason = "unknown line";
            return false;
        }
        const std::string_view rest = line.substr(2);
        switch (line[0]) {
            case 'D':
                return Device(rest, reason);
            case 'R':
                return Descriptor(rest, reason);
            case 'N':
                return Text(m_bName, m_recording.name, "N:", rest, reason);
            case 'P':
                return Text(m_bPhys, m_recording.phys, "P:", rest, reason);
            case 'I':
                return Identity(rest, reason);
            case 'E':
                return Report(RecordedReport::Direction::Input, rest, reason);
            default:
                reason = "unknown line";
                return false;
        }
    }

private:
    // Accepts only device number 0, and only once. A recording without any D: line is not refused
    // for that.
    bool Device(std::string_view rest, std::string& reason) {
        unsigned index = 0;
        const std::string_view word = NextWord(rest);
        if (!ParseNumber(word, index, 10) || !TrimLeft(rest).empty()) {
            reason = "D: needs one device number";
            return false;
        }
        if (index != 0 || m_bDevice) {
            reason = "the recording holds more than one device";
            return false;
        }
        m_bDevice = true;
        return BeforeReports("D:", reason);
    }

    bool Descriptor(std::string_view rest, std::string& reason) {
        if (m_bDescriptor) {
            reason = "a second R: line";
            return false;
        }
        // The shared helper knows nothing of the line's kind, so the key is put in front of its
        // reason here. The bytes land in the Recording directly, even when the line is then
        // refused.
        if (!ParseLengthAndBytes(rest, kMaxRecordedDescriptorBytes, m_recording.descriptor,
                                 reason)) {
            reason = "R: " + reason;
            return false;
        }
        m_bDescriptor = true;
        return BeforeReports("R:", reason);
    }

    // Serves both N: and P:, with the caller passing the matching flag and field. The flag is
    // needed because an empty value is allowed, so the field itself cannot tell whether the line
    // came. Blanks in front are dropped, those at the end are kept.
    bool Text(bool& seen, std::string& value, const char* key, std::string_view rest,
              std::string& reason) {
        if (seen) {
            reason = std::string("a second ") + key + " line";
            return false;
        }
        seen = true;
        value = std::string(TrimLeft(rest));
        return BeforeReports(key, reason);
    }

    bool Identity(std::string_view rest, std::string& reason) {
        if (m_bIdentity) {
            reason = "a second I: line";
            return false;
        }
        uint16_t* const fields[] = {&m_recording.bus, &m_recording.vendorId,
                                    &m_recording.productId};
        // Takes the words in the fixed order bus, vendor, product: "3 1234 00ab" gives 0x3, 0x1234
        // and 0x00ab. A missing word arrives empty and fails in ParseNumber.
        for (uint16_t* field : fields) {
            const std::string_view word = NextWord(rest);
            if (word.size() > 4 || !ParseNumber(word, *field, 16)) {
                reason = "I: needs bus, vendor and product in hex";
                return false;
            }
        }
        if (!TrimLeft(rest).empty()) {
            reason = "I: needs bus, vendor and product in hex";
            return false;
        }
        m_bIdentity = true;
        return BeforeReports("I:", reason);
    }

    // Both directions go through here and share one clock and one list, so input and output
    // reports keep the order in which they happened.
    bool Report(RecordedReport::Direction direction, std::string_view rest, std::string& reason) {
        const char* const key = direction == RecordedReport::Direction::Input ? "E: " : "# > ";
        if (!m_bDescriptor || !m_bIdentity) {
            reason = std::string(key) + "report before the device's R: and I: lines";
            return false;
        }
        RecordedReport report;
        report.direction = direction;
        const std::string_view timeWord = NextWord(rest);
        if (!ParseTime(timeWord, report.timeUs)) {
            reason = std::string(key) + "\"" + std::string(timeWord.substr(0, 24)) +
                     "\" is not a time in seconds.microseconds";
            return false;
        }
        // Tested before the bytes are parsed, so the list stops at exactly kMaxRecordedReports
        // entries.
        if (m_recording.reports.size() == kMaxRecordedReports) {
            reason = "more than " + std::to_string(kMaxRecordedReports) + " reports";
            return false;
        }
        // Equal times pass, since two reports may fall into the same microsecond. The first report
        // is compared with 0 and so may have any time.
        if (report.timeUs < m_lastTimeUs) {
            reason = std::string(key) + "the time goes backwards";
            return false;
        }
        if (!ParseLengthAndBytes(rest, kMaxRecordedReportBytes, report.bytes, reason)) {
            reason = key + reason;
            return false;
        }
        // Moved on only once the whole line has been accepted.
        m_lastTimeUs = report.timeUs;
        m_recording.reports.push_back(std::move(report));
        return true;
    }

    // The device's lines describe it once, before what it did.
    bool BeforeReports(const char* key, std::string& reason) const {
        // The callers ask this last, after storing their value. That does no harm because a
        // refusal makes ParseRecording empty the whole Recording.
        if (!m_recording.reports.empty()) {
            reason = std::string(key) + " line after the first report";
            return false;
        }
        return true;
    }

    // Borrowed from the caller, and has to outlive the parser.
    Recording& m_recording;
    // One flag for each kind of line that may come only once. The R: and I: flags also open the
    // way for reports.
    bool m_bDevice = false;
    bool m_bDescriptor = false;
    bool m_bName = false;
    bool m_bPhys = false;
    bool m_bIdentity = false;
    uint64_t m_lastTimeUs = 0;
};

// Puts a blank before each byte, not after it, so the result can follow a length directly and
// leaves no blank at the end: 01 1f becomes " 01 1f".
void AppendHex(std::string& out, std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (const uint8_t byte : bytes) {
        out += ' ';
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0x0F];
    }
}

// A name or path on one line: a control character could end the line early
// or pass for another kind of line.
std::string OneLine(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and every
        // non-ASCII letter of a UTF-8 name would turn into question marks.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    return out;
}

}  // namespace

bool ParseRecording(std::string_view text, Recording& recording, RecordingError& error) {
    recording = Recording{};
    error = RecordingError{};
    // Faults found here and after the loop leave error.line at 0, which marks the whole file as at
    // fault.
    if (text.size() > kMaxRecordingFileBytes) {
        error.reason =
            "larger than " + std::to_string(kMaxRecordingFileBytes / (1024 * 1024)) + " MiB";
        return false;
    }
    Parser parser(recording);
    size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        // Without a further '\n', find returns npos and the minimum becomes the text's size, so a
        // last line without an end is still parsed.
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        // Removes the '\n' too. The minimum keeps the cut inside the text when the last line has
        // none.
        text.remove_prefix(std::min(end + 1, text.size()));
        // Measured before a '\r' is taken off, so that character counts towards the limit.
        if (line.size() > kMaxRecordingLineLength) {
            error = {lineNumber,
                     "line longer than " + std::to_string(kMaxRecordingLineLength) + " characters"};
            recording = Recording{};
            return false;
        }
        // Lets files with Windows line ends parse like the others; otherwise the '\r' would stick
        // to the last word of each line.
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (std::string reason; !parser.Line(line, reason)) {
            error = {lineNumber, std::move(reason)};
            recording = Recording{};
            return false;
        }
    }
    // Only a file that never had an R: line gets here with an empty descriptor, because a length
    // of 0 is refused. A recording without reports passes.
    if (recording.descriptor.empty()) {
        error.reason = "no R: line with the device's report descriptor";
        recording = Recording{};
        return false;
    }
    return true;
}

bool ReadRecordingFile(const std::string& path, Recording& recording, RecordingError& error) {
    recording = Recording{};
    error = RecordingError{};
    std::string text;
    if (!ReadWholeFile(path, text, {kMaxRecordingFileBytes})) {
        // errno is looked at right after the failed read, before another call can change it. EFBIG
        // gets the same wording that ParseRecording uses for text over the limit.
        error.reason =
            errno == EFBIG
                ? "larger than " + std::to_string(kMaxRecordingFileBytes / (1024 * 1024)) + " MiB"
                : std::strerror(errno);
        return false;
    }
    return ParseRecording(text, recording, error);
}

std::string DescribeRecordingError(const std::string& path, const RecordingError& error) {
    if (error.line == 0) {
        return path + ": " + error.reason;
    }
    return path + ":" + std::to_string(error.line) + ": " + error.reason;
}

// Writes the lines in an order the parser accepts, with R: and I: ahead of any report. A
// descriptor of the two bytes 05 01 becomes "R: 2 05 01". Texts from outside pass through OneLine,
// so each stays on its own line.
std::string FormatRecordingHeader(std::string_view madeBy, const Recording& device) {
    std::string out = "# Recorded by " + OneLine(madeBy) + "\n";
    // Starts with "# T", not "# >", so the parser skips this explanation as a comment.
    out +=
        "# The lines \"# > TIME LENGTH BYTES\" are the reports the program sent to the device.\n";
    out += "D: 0\n";
    out += "R: " + std::to_string(device.descriptor.size());
    AppendHex(out, device.descriptor);
    out += "\nN: " + OneLine(device.name) + "\nP: " + OneLine(device.phys) + "\n";
    // The longest result, three values of four digits, takes 18 characters and the closing null.
    char identity[32];
    std::snprintf(identity, sizeof identity, "I: %x %04x %04x\n", device.bus, device.vendorId,
                  device.productId);
    out += identity;
    return out;
}

// The text "> x" becomes "#  > x", where the second blank keeps the line from matching
// kOutputPrefix.
std::string FormatRecordingComment(std::string_view text) {
    // A comment must never read as one of our "# >" report lines.
    return (text.starts_with('>') ? "#  " : "# ") + OneLine(text) + "\n";
}

std::string FormatRecordedReport(RecordedReport::Direction direction, uint64_t timeUs,
                                 std::span<const uint8_t> bytes) {
    char start[64];
    // An input report of 01 ff at 1500000 microseconds becomes "E: 000001.500000 2 01 ff". The
    // zeros in front of the microseconds are essential, as ParseTime insists on six digits; those
    // of the seconds only align the lines. Even the largest 64-bit time and length fit into start.
    std::snprintf(start, sizeof start, "%s %06llu.%06llu %zu",
                  direction == RecordedReport::Direction::Input ? "E:" : "# >",
                  static_cast<unsigned long long>(timeUs / kMicrosecondsPerSecond),
                  static_cast<unsigned long long>(timeUs % kMicrosecondsPerSecond), bytes.size());
    std::string out = start;
    AppendHex(out, bytes);
    out += '\n';
    return out;
}
