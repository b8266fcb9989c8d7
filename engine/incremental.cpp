#include "engine/incremental.h"

#include <algorithm>
#include <unordered_map>

#include "platform/handle.h"
#include "platform/path.h"
#include "platform/text.h"

namespace engine {

namespace {

bool SameTime(const FILETIME& a, const FILETIME& b) {
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// "Photos", "Photos0", "Photos12" belong to the series "Photos".
bool InSeries(std::wstring_view folderName, std::wstring_view setFolderName) {
    if (folderName.size() < setFolderName.size() ||
        !platform::EqualsNoCase(folderName.substr(0, setFolderName.size()), setFolderName))
        return false;
    for (const wchar_t c : folderName.substr(setFolderName.size()))
        if (c < L'0' || c > L'9') return false;
    return true;
}

struct Candidate {
    std::wstring folder;
    FILETIME written{};
};

std::vector<Candidate> SeriesWithManifests(const std::wstring& destination, const std::wstring& setFolderName) {
    std::vector<Candidate> found;
    WIN32_FIND_DATAW data;
    const std::wstring pattern = platform::JoinPath(destination, setFolderName + L"*");
    const platform::UniqueFindHandle find{FindFirstFileW(platform::ExtendedLengthPath(pattern).c_str(), &data)};
    if (!find) return found;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !InSeries(data.cFileName, setFolderName)) continue;
        Candidate candidate{platform::JoinPath(destination, data.cFileName), {}};
        WIN32_FILE_ATTRIBUTE_DATA manifest;
        if (!GetFileAttributesExW(platform::ExtendedLengthPath(ManifestPathOf(candidate.folder)).c_str(),
                                  GetFileExInfoStandard, &manifest))
            continue;
        candidate.written = manifest.ftLastWriteTime;
        found.push_back(std::move(candidate));
    } while (FindNextFileW(find.get(), &data));
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        return CompareFileTime(&a.written, &b.written) > 0;
    });
    return found;
}

// The previous manifest by path, as the file system compares names. Keyed by
// a hash of the upper-case path, so that no key string is made per file.
class ManifestIndex {
public:
    explicit ManifestIndex(const Manifest& manifest) {
        byHash_.reserve(manifest.files.size());
        for (const ManifestEntry& entry : manifest.files) byHash_.emplace(UpperHash(entry.path), &entry);
    }
    [[nodiscard]] const ManifestEntry* Find(const std::wstring& path) const {
        const auto [first, last] = byHash_.equal_range(UpperHash(path));
        for (auto found = first; found != last; ++found)
            if (platform::EqualsNoCase(found->second->path, path)) return found->second;
        return nullptr;
    }

private:
    // FNV-1a over the upper-case characters; ASCII is mapped here, anything
    // else through the system's case mapping.
    static uint64_t UpperHash(const std::wstring& path) {
        uint64_t hash = 14695981039346656037ULL;
        for (const wchar_t c : path) {
            if (c >= 0x80) return UpperHashOf(platform::ToUpper(path));
            hash = (hash ^ static_cast<uint64_t>(c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c)) * 1099511628211ULL;
        }
        return hash;
    }
    static uint64_t UpperHashOf(const std::wstring& upper) {
        uint64_t hash = 14695981039346656037ULL;
        for (const wchar_t c : upper) hash = (hash ^ static_cast<uint64_t>(c)) * 1099511628211ULL;
        return hash;
    }

    std::unordered_multimap<uint64_t, const ManifestEntry*> byHash_;
};

// Sorts the files of `folders` into the plan: saved (kept in folder order)
// or unchanged (held by the previous set, or by the set that held it then).
void Sort(const std::vector<selection::ScannedFolder>& folders, bool archiveSet, const ManifestIndex& index,
          const PreviousSet& previous, ChangeRule rule, IncrementalPlan& plan) {
    for (const selection::ScannedFolder& folder : folders) {
        selection::ScannedFolder saved{folder.folder, {}};
        for (const selection::ScannedFile& file : folder.files) {
            const ManifestEntry* entry = index.Find(file.path);
            const bool save = !entry || (rule == ChangeRule::ArchiveAttribute ? archiveSet : ChangedSince(file, *entry));
            if (save) {
                saved.files.push_back(file);
                continue;
            }
            ManifestEntry held = *entry;
            if (held.heldBy.empty()) held.heldBy = previous.folder;
            plan.unchanged.push_back(std::move(held));
        }
        if (!saved.files.empty()) plan.files->folders.push_back(std::move(saved));
    }
}

}  // namespace

std::optional<PreviousSet> FindPreviousSet(const std::wstring& destination, const std::wstring& setFolderName) {
    for (const Candidate& candidate : SeriesWithManifests(destination, setFolderName))
        if (std::optional<Manifest> manifest = ReadManifest(candidate.folder))
            return PreviousSet{candidate.folder, std::move(*manifest)};
    return std::nullopt;
}

bool ChangedSince(const selection::ScannedFile& file, const ManifestEntry& entry) {
    return file.size != entry.size || !SameTime(file.lastWriteTime, entry.lastWrite) ||
           !SameTime(file.changeTime, entry.changeTime);
}

IncrementalPlan PlanIncremental(const selection::ScanResult& scan, const std::optional<PreviousSet>& previous) {
    IncrementalPlan plan;
    if (!scan.incremental) return plan;
    plan.rule = ChangeRule::ArchiveAttribute;
    if (!previous) return plan;
    plan.archiveClearingWorks = previous->manifest.archiveClearingWorks;
    if (!plan.archiveClearingWorks) plan.rule = ChangeRule::Manifest;

    const ManifestIndex index(previous->manifest);
    plan.files.emplace();
    plan.files->incremental = true;
    plan.files->skipped = scan.skipped;
    Sort(scan.folders, true, index, *previous, plan.rule, plan);
    Sort(scan.unchanged, false, index, *previous, plan.rule, plan);
    return plan;
}

}  // namespace engine
