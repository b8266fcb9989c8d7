#pragma once
// The manifest of a backup set: every file of the selection with its size,
// times, attributes and checksum, and where the saved copy lies (this set or
// an earlier one). It lies beside the set's catalogue as UTF-8 text, one file
// a line; sets made before manifests existed have none.
//
// Threads: any; nothing is shared.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/manifest/checksum.h"

namespace engine {

inline constexpr wchar_t kSetManifestName[] = L"VelBackup.manifest";

struct ManifestEntry {
    std::wstring path;      // the file's original full path
    uint64_t size = 0;
    FILETIME lastWrite{};
    FILETIME changeTime{};  // FILE_BASIC_INFO ChangeTime at the scan; zero when unknown
    DWORD attributes = 0;
    Checksum128 checksum;
    std::wstring heldBy;  // empty: saved in this set; else the folder of the earlier set that holds it
};

struct Manifest {
    std::vector<ManifestEntry> files;
    bool archiveClearingWorks = true;  // read back after the run that wrote it
};

[[nodiscard]] std::wstring ManifestPathOf(const std::wstring& setFolder);
// nullopt: the set has no manifest (older sets) or it does not parse.
[[nodiscard]] std::optional<Manifest> ReadManifest(const std::wstring& setFolder);
// Written in one atomic step: a manifest that could not be completed never
// replaces a good one.
[[nodiscard]] bool WriteManifest(const std::wstring& setFolder, const Manifest& manifest);

// The text of a manifest and back (ReadManifest and WriteManifest without the
// file); nullopt when the text does not parse.
[[nodiscard]] std::string ManifestText(const Manifest& manifest);
[[nodiscard]] std::optional<Manifest> ParseManifest(std::string_view text);

}  // namespace engine
