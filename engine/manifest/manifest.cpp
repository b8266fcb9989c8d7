#include "engine/manifest/manifest.h"

#include <charconv>
#include <cstdio>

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

constexpr std::string_view kHeader = "VelBackup manifest 1";
constexpr std::string_view kClearingKey = "archive-clearing";
constexpr std::string_view kFileKey = "F";
constexpr std::string_view kEndKey = "end";
constexpr size_t kFileFields = 8;

void AppendField(std::string& line, std::string_view field) {
    if (!line.empty()) line += '\t';
    line += field;
}

std::string EntryLine(const ManifestEntry& entry) {
    std::string line;
    AppendField(line, kFileKey);
    AppendField(line, platform::ToUtf8(ChecksumText(entry.checksum)));
    AppendField(line, std::to_string(entry.size));
    AppendField(line, std::to_string(platform::ToTicks(entry.lastWrite)));
    AppendField(line, std::to_string(platform::ToTicks(entry.changeTime)));
    char attributes[9];
    std::snprintf(attributes, sizeof attributes, "%08lx", static_cast<unsigned long>(entry.attributes));
    AppendField(line, attributes);
    AppendField(line, platform::ToUtf8(entry.path));
    AppendField(line, platform::ToUtf8(entry.heldBy));
    return line;
}

std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return fields;
        line.remove_prefix(tab + 1);
    }
}

template <typename Number>
std::optional<Number> ParseNumber(std::string_view text, int base = 10) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<ManifestEntry> ParseEntry(std::string_view line) {
    const std::vector<std::string_view> fields = SplitFields(line);
    if (fields.size() != kFileFields || fields[0] != kFileKey || fields[6].empty()) return std::nullopt;
    const std::optional<Checksum128> checksum = ChecksumFromText(std::wstring(fields[1].begin(), fields[1].end()));
    const std::optional<uint64_t> size = ParseNumber<uint64_t>(fields[2]);
    const std::optional<uint64_t> lastWrite = ParseNumber<uint64_t>(fields[3]);
    const std::optional<uint64_t> changeTime = ParseNumber<uint64_t>(fields[4]);
    const std::optional<uint32_t> attributes = ParseNumber<uint32_t>(fields[5], 16);
    if (!checksum || !size || !lastWrite || !changeTime || !attributes) return std::nullopt;
    ManifestEntry entry;
    entry.path = platform::FromUtf8(fields[6]);
    entry.size = *size;
    entry.lastWrite = platform::FromTicks(*lastWrite);
    entry.changeTime = platform::FromTicks(*changeTime);
    entry.attributes = *attributes;
    entry.checksum = *checksum;
    entry.heldBy = platform::FromUtf8(fields[7]);
    return entry;
}

// Takes the next line off `text` (without its "\r\n"); false at the end.
bool NextLine(std::string_view& text, std::string_view& line) {
    if (text.empty()) return false;
    const size_t end = text.find('\n');
    line = text.substr(0, end);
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
    text.reserve(64 + manifest.files.size() * 160);
    text.append(kHeader).append("\r\n");
    text.append(kClearingKey).append(manifest.archiveClearingWorks ? "\t1\r\n" : "\t0\r\n");
    for (const ManifestEntry& entry : manifest.files) text.append(EntryLine(entry)).append("\r\n");
    text.append(kEndKey).append("\t").append(std::to_string(manifest.files.size())).append("\r\n");
    return text;
}

std::optional<Manifest> ParseManifest(std::string_view text) {
    std::string_view line;
    if (!NextLine(text, line) || line != kHeader) return std::nullopt;
    if (!NextLine(text, line)) return std::nullopt;
    const std::vector<std::string_view> clearing = SplitFields(line);
    if (clearing.size() != 2 || clearing[0] != kClearingKey || (clearing[1] != "0" && clearing[1] != "1"))
        return std::nullopt;
    Manifest manifest;
    manifest.archiveClearingWorks = clearing[1] == "1";
    while (NextLine(text, line)) {
        if (line.starts_with(kEndKey)) {
            const std::vector<std::string_view> end = SplitFields(line);
            if (end.size() != 2 || end[0] != kEndKey || ParseNumber<size_t>(end[1]) != manifest.files.size())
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
    if (!platform::ReadWholeFile(ManifestPathOf(setFolder), bytes)) return std::nullopt;
    return ParseManifest(bytes);
}

bool WriteManifest(const std::wstring& setFolder, const Manifest& manifest) {
    return platform::WriteFileAtomically(ManifestPathOf(setFolder), ManifestText(manifest));
}

}  // namespace engine
