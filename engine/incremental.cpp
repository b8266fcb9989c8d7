#include "engine/incremental.h"

#include <algorithm>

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

// The previous manifest by path, as the file system compares names: its
// entries sorted by a hash of the upper-case path, so that neither a key
// string nor a node is made per file.
class ManifestIndex {
public:
    explicit ManifestIndex(Manifest& manifest) {
        byHash_.reserve(manifest.files.size());
        for (ManifestEntry& entry : manifest.files) byHash_.push_back({UpperHash(entry.path), &entry});
        std::sort(byHash_.begin(), byHash_.end(), ByHash);
    }
    [[nodiscard]] ManifestEntry* Find(const std::wstring& path) const {
        const Slot key{UpperHash(path), nullptr};
        for (auto found = std::lower_bound(byHash_.begin(), byHash_.end(), key, ByHash);
             found != byHash_.end() && found->hash == key.hash; ++found)
            if (platform::EqualsNoCase(found->entry->path, path)) return found->entry;
        return nullptr;
    }

private:
    struct Slot {
        uint64_t hash;
        ManifestEntry* entry;
    };
    static bool ByHash(const Slot& a, const Slot& b) { return a.hash < b.hash; }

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

    std::vector<Slot> byHash_;
};

// Sorts the files of `folders` into the plan: saved (kept in folder order)
// or unchanged (held by the previous set, or by the set that held it then).
// An unchanged file's entry is moved out of the previous manifest, so each
// entry serves once: a path met again is saved, as an unknown one is.
void Sort(const std::vector<selection::ScannedFolder>& folders, bool archiveSet, const ManifestIndex& index,
          const std::wstring& previousFolder, ChangeRule rule, IncrementalPlan& plan) {
    for (const selection::ScannedFolder& folder : folders) {
        selection::ScannedFolder saved{folder.folder, {}};
        for (const selection::ScannedFile& file : folder.files) {
            ManifestEntry* entry = index.Find(file.path);
            const bool save = !entry || (rule == ChangeRule::ArchiveAttribute ? archiveSet : ChangedSince(file, *entry));
            if (save) {
                saved.files.push_back(file);
                continue;
            }
            plan.unchanged.push_back(std::move(*entry));
            entry->path.clear();
            if (plan.unchanged.back().heldBy.empty()) plan.unchanged.back().heldBy = previousFolder;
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

IncrementalPlan PlanIncremental(const selection::ScanResult& scan, std::optional<PreviousSet> previous) {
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
    plan.unchanged.reserve(previous->manifest.files.size());
    Sort(scan.folders, true, index, previous->folder, plan.rule, plan);
    Sort(scan.unchanged, false, index, previous->folder, plan.rule, plan);
    return plan;
}

}  // namespace engine
