/*
 * Turns a Manifest into UTF-8 line text and parses it back, and stores that text as the set
 * folder's manifest file. ManifestText writes the header, the archive-clearing flag, one
 * AppendEntryLine line per entry and an end line with the entry count. ParseManifest checks the
 * same lines in the same order through NextLine, Fields and ParseEntry, and it rejects the whole
 * text on any deviation, so it never returns a partial manifest. Writing goes through an atomic
 * file replace, and reading through one whole-file read.
 */
#include "engine/manifest/manifest.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/atomic_file.h"
#include "platform/filetime.h"
#include "platform/path.h"
#include "platform/text.h"

namespace engine {

// Layout: a header line, the archive-clearing line, one line per file, and a
// closing line with the count of files (a cut-off file does not parse).
// Fields are separated by tabs, which no Windows file name can hold:
//   F <checksum> <size> <last-write ticks> <change ticks> <attributes hex> <path> <held by>
namespace {

// The header line must match exactly; any other text in its place fails to parse.
constexpr std::string_view kHeader = "VelBackup manifest 1";
constexpr std::string_view kClearingKey = "archive-clearing";
constexpr std::string_view kFileKey = "F";
constexpr std::string_view kEndKey = "end";
constexpr size_t kFileFields = 8;

void AppendHex(std::string& text, uint64_t value) {
    constexpr char kDigits[] = "0123456789abcdef";
    for (int shift = 60; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
}

template <typename Number>
void AppendNumber(std::string& text, Number value, int base = 10) {
    // Twenty-four characters hold any 64-bit value in base 10 (at most 20 digits) or in base 16.
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, base);
    text.append(digits, end);
}

void AppendEntryLine(std::string& text, const ManifestEntry& entry) {
    text += kFileKey;
    text += '\t';
    AppendHex(text, entry.checksum.high);
    AppendHex(text, entry.checksum.low);
    text += '\t';
    AppendNumber(text, entry.size);
    text += '\t';
    // Times are stored as tick counts, so they come back exactly as written.
    AppendNumber(text, platform::ToTicks(entry.lastWrite));
    text += '\t';
    AppendNumber(text, platform::ToTicks(entry.changeTime));
    text += '\t';
    const size_t attributesAt = text.size();
    AppendNumber(text, static_cast<uint32_t>(entry.attributes), 16);
    // Pads the hex attributes to eight digits. For 0x21 (archive and read-only), "21" is written
    // first and then six zeros are inserted before it, giving 00000021.
    text.insert(attributesAt, 8 - (text.size() - attributesAt), '0');  // eight digits
    text += '\t';
    // The path and the holder are the last two fields. An empty holder leaves the line ending in a
    // tab, which Fields reads as an empty eighth field.
    platform::AppendUtf8(text, entry.path);
    text += '\t';
    platform::AppendUtf8(text, entry.heldBy);
    text += "\r\n";
}

// The tab-separated fields of a line; nullopt unless there are exactly `Count`.
template <size_t Count>
std::optional<std::array<std::string_view, Count>> Fields(std::string_view line) {
    // Each pass cuts at the next tab, and the last field must be the one that runs to the end of
    // the line. With Count 3, "a\tb\tc" gives a, b, then c. With Count 2, the loop ends after b
    // while text remains, and the line fails.
    std::array<std::string_view, Count> fields;
    for (size_t index = 0; index < Count; ++index) {
        const size_t tab = line.find('\t');
        fields[index] = line.substr(0, tab);
        if (tab == std::string_view::npos) {
            if (index + 1 == Count) return fields;
            return std::nullopt;
        }
        line.remove_prefix(tab + 1);
    }
    return std::nullopt;  // more fields than that
}

template <typename Number>
std::optional<Number> ParseNumber(std::string_view text, int base = 10) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Empty text, characters after the digits, a sign, and a value too large for Number all fail.
    // from_chars accepts no minus sign for an unsigned type.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<ManifestEntry> ParseEntry(std::string_view line) {
    const std::optional<std::array<std::string_view, kFileFields>> split = Fields<kFileFields>(line);
    if (!split) return std::nullopt;
    const std::array<std::string_view, kFileFields>& fields = *split;
    // The path must not be empty; the holder may be.
    if (fields[0] != kFileKey || fields[6].empty()) return std::nullopt;
    // The checksum must be exactly 32 hex digits, high half first, as the writer puts them. Low is
    // parsed only when high succeeded, so checking low alone covers both halves.
    const std::optional<uint64_t> high = fields[1].size() == 32 ? ParseNumber<uint64_t>(fields[1].substr(0, 16), 16)
                                                                : std::nullopt;
    const std::optional<uint64_t> low = high ? ParseNumber<uint64_t>(fields[1].substr(16), 16) : std::nullopt;
    const std::optional<uint64_t> size = ParseNumber<uint64_t>(fields[2]);
    const std::optional<uint64_t> lastWrite = ParseNumber<uint64_t>(fields[3]);
    const std::optional<uint64_t> changeTime = ParseNumber<uint64_t>(fields[4]);
    const std::optional<uint32_t> attributes = ParseNumber<uint32_t>(fields[5], 16);
    if (!low || !size || !lastWrite || !changeTime || !attributes) return std::nullopt;
    ManifestEntry entry;
    entry.path = platform::FromUtf8(fields[6]);
    entry.size = *size;
    entry.lastWrite = platform::FromTicks(*lastWrite);
    entry.changeTime = platform::FromTicks(*changeTime);
    entry.attributes = *attributes;
    entry.checksum = {*low, *high};
    entry.heldBy = platform::FromUtf8(fields[7]);
    return entry;
}

// Takes the next line off `text` (without its "\r\n"); false at the end.
bool NextLine(std::string_view& text, std::string_view& line) {
    if (text.empty()) return false;
    const size_t end = text.find('\n');
    line = text.substr(0, end);
    // Splits at LF and then drops one trailing CR, so both CR LF and bare LF line ends are read. A
    // last line with no line end is taken whole.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
}

}  // namespace

std::wstring ManifestPathOf(const std::wstring& setFolder) {
    return platform::JoinPath(setFolder, kSetManifestName);
}

std::string ManifestText(const Manifest& manifest) {
    std::string text;
    // About 160 bytes a line is only a first guess; the string grows past it when needed.
    text.reserve(64 + manifest.files.size() * 160);
    text.append(kHeader).append("\r\n");
    text.append(kClearingKey).append(manifest.archiveClearingWorks ? "\t1\r\n" : "\t0\r\n");
    for (const ManifestEntry& entry : manifest.files) AppendEntryLine(text, entry);
    text.append(kEndKey).append("\t").append(std::to_string(manifest.files.size())).append("\r\n");
    return text;
}

std::optional<Manifest> ParseManifest(std::string_view text) {
    std::string_view line;
    if (!NextLine(text, line) || line != kHeader) return std::nullopt;
    if (!NextLine(text, line)) return std::nullopt;
    const auto clearing = Fields<2>(line);
    if (!clearing || (*clearing)[0] != kClearingKey || ((*clearing)[1] != "0" && (*clearing)[1] != "1"))
        return std::nullopt;
    Manifest manifest;
    manifest.archiveClearingWorks = (*clearing)[1] == "1";
    // Each remaining LF ends at most one entry line, so this bounds the entry count and the vector
    // is sized once.
    manifest.files.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
    while (NextLine(text, line)) {
        // Entry lines begin with the file key, so only the end line can begin with the end key.
        // Its count must equal the number of entries parsed.
        if (line.starts_with(kEndKey)) {
            const auto end = Fields<2>(line);
            if (!end || (*end)[0] != kEndKey || ParseNumber<size_t>((*end)[1]) != manifest.files.size())
                return std::nullopt;
            if (NextLine(text, line)) return std::nullopt;  // nothing may follow the end
            return manifest;
        }
        std::optional<ManifestEntry> entry = ParseEntry(line);
        if (!entry) return std::nullopt;
        manifest.files.push_back(std::move(*entry));
    }
    return std::nullopt;  // cut off before its end line
}

std::optional<Manifest> ReadManifest(const std::wstring& setFolder) {
    std::string bytes;
    // A missing file and unparsable text both give nullopt.
    if (!platform::ReadWholeFile(ManifestPathOf(setFolder), bytes)) return std::nullopt;
    return ParseManifest(bytes);
}

bool WriteManifest(const std::wstring& setFolder, const Manifest& manifest) {
    return platform::WriteFileAtomically(ManifestPathOf(setFolder), ManifestText(manifest));
}

}  // namespace engine
