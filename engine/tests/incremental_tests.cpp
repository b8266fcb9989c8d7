/*
 * Tests incremental backups: which rule decides that a file changed, how the previous set is
 * found, and what each run's manifest records. The rule is either the archive attribute or the
 * previous set's manifest, which holds sizes, change times and checksums. A Series helper repeats
 * RunBackup over one source folder into one destination, so each run sees the sets made before it.
 * Its readers turn a set's manifest into a map keyed by path or a sorted list of files copied into
 * that set. An entry with a non-empty heldBy names the earlier set that holds the copy. The
 * planner test calls PlanIncremental directly with a hand-built scan and manifest.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "engine/backup_run.h"
#include "engine/catalogue/set_layout.h"
#include "engine/incremental.h"
#include "engine/manifest/manifest.h"
#include "engine/tests/engine_fixture.h"
#include "engine/tests/engine_testing.h"
#include "platform/filetime.h"
#include "platform/handle.h"
#include "platform/path.h"
#include "platform/text.h"
#include "selection/tree_selection.h"

using namespace engine;

namespace {

// A series of runs of one selection (a folder taken whole) into one
// destination, as a project repeats them.
class Series {
public:
    // The source is filled with kTree on construction; the destination starts empty.
    Series() { testkit::WriteTree(source.path(), kTree); }

    // Collects the whole source folder with an empty filter set. The incremental flag sets both
    // the collect option and the request's backup type. Every run is expected to complete, and its
    // setFolder is what the manifest readers open.
    BackupOutcome Run(bool incremental) {
        selection::ScanResult scan;
        selection::FilterSet everything;
        selection::CollectOptions options;
        options.fullBackup = !incremental;
        selection::CollectSelection({{source.path(), selection::ContentState::Whole, {}, {}}}, everything, options,
                                    scan);
        BackupRequest request;
        request.files = &scan;
        request.destination = destination.path();
        request.setName = L"Series";
        request.backupType = incremental ? 2 : 0;
        BackupOutcome outcome = RunBackup(request, {});
        EXPECT_TRUE(outcome.completed());
        return outcome;
    }

    // Original path → the entry of the set's manifest.
    std::map<std::wstring, ManifestEntry> ManifestOf(const BackupOutcome& run) const {
        // A missing or unreadable manifest fails the expectation and gives an empty map.
        const std::optional<Manifest> manifest = ReadManifest(run.setFolder);
        EXPECT_TRUE(manifest);
        std::map<std::wstring, ManifestEntry> byPath;
        if (manifest)
            for (const ManifestEntry& entry : manifest->files) byPath[entry.path] = entry;
        return byPath;
    }

    // Keeps only entries with an empty heldBy, that is, files copied into this set itself. Bare
    // file names are sorted so they can be compared with Names.
    static std::vector<std::wstring> Saved(const BackupOutcome& run) {
        std::vector<std::wstring> names;
        const std::optional<Manifest> manifest = ReadManifest(run.setFolder);
        for (const ManifestEntry& entry : manifest ? manifest->files : std::vector<ManifestEntry>{})
            if (entry.heldBy.empty()) names.push_back(platform::FileNameOf(entry.path));
        std::sort(names.begin(), names.end());
        return names;
    }

    // Builds a path inside the source folder, such as series / L"same.txt".
    std::wstring operator/(std::wstring_view name) const { return source / name; }

    // One untouched file, one rewritten normally, two rewritten with their old write time put back
    // (one growing, one keeping its size), and a 200,000-byte file in a subfolder.
    inline static const std::vector<testkit::FileSpec> kTree = {
        {L"same.txt", "unchanged"},
        {L"touched.txt", "old text"},
        {L"grown.txt", "short"},
        {L"kept-time.txt", "first"},
        {L"sub\\deep.bin", std::string(200'000, 'd')},
    };
    testkit::TempFolder source;
    testkit::TempFolder destination;
};

FILETIME WriteTimeOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    EXPECT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
    return data.ftLastWriteTime;
}

// New content with the old write time put back, as some programs do.
void RewriteKeepingWriteTime(const std::wstring& path, std::string_view content) {
    // The write time is read before rewriting so it can be put back afterwards.
    const FILETIME before = WriteTimeOf(path);
    testkit::WriteFileBytes(path, content);
    // FILE_WRITE_ATTRIBUTES is enough for SetFileTime. The null creation and access times are left
    // as they are, so only the write time returns to its old value.
    const platform::UniqueHandle file{
        CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr)};
    ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &before));
}

// Sorts the expected names the same way Saved sorts its result.
std::vector<std::wstring> Names(std::initializer_list<const wchar_t*> names) {
    std::vector<std::wstring> sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

}  // namespace

// Wine never clears the archive attribute: the first run finds that out, and
// the incremental runs after it go by the manifest.
TEST(Incremental, WhereClearingFailsTheManifestDecides) {
    // No MemoryAttributeStore here, so attributes go to the real file system. The full run records
    // there that clearing failed.
    enginetest::ProgramFixture program;
    Series series;
    const BackupOutcome full = series.Run(false);
    const std::map<std::wstring, ManifestEntry> first = series.ManifestOf(full);
    // One manifest entry for each file in kTree.
    ASSERT_EQ(first.size(), Series::kTree.size());
    for (const auto& [path, entry] : first) {
        EXPECT_TRUE(entry.heldBy.empty());
        // Each entry's checksum matches the source file, and its change time is set.
        EXPECT_EQ(entry.checksum, ChecksumOfFile(path)) << platform::ToUtf8(path);
        EXPECT_NE(platform::ToTicks(entry.changeTime), 0u);
    }
    EXPECT_FALSE(ReadManifest(full.setFolder)->archiveClearingWorks);

    // Nothing changed: the manifest rule copies no file, counts all five as unchanged and points
    // every entry at the full set.
    const BackupOutcome unchanged = series.Run(true);
    EXPECT_EQ(unchanged.summary.changeRule, ChangeRule::Manifest);
    EXPECT_EQ(unchanged.summary.filesCopied, 0u);
    EXPECT_EQ(unchanged.summary.filesUnchanged, Series::kTree.size());
    for (const auto& [path, entry] : series.ManifestOf(unchanged)) {
        EXPECT_EQ(entry.heldBy, full.setFolder);
        EXPECT_EQ(entry.checksum, first.at(path).checksum);
    }

    Sleep(20);  // past the file system's time granularity
    // Same size as before, but a newer write time.
    testkit::WriteFileBytes(series / L"touched.txt", "new text");
    // Grows from 5 to 10 bytes while keeping its old write time, so only the size and the change
    // time show the edit.
    RewriteKeepingWriteTime(series / L"grown.txt", "longer now");
    RewriteKeepingWriteTime(series / L"kept-time.txt", "again");  // same size: only the change time moved
    // Not in the previous manifest, so it must be saved.
    testkit::WriteFileBytes(series / L"added.txt", "new file");
    const BackupOutcome changed = series.Run(true);
    // Exactly the four edited or new files are copied; same.txt and sub\deep.bin stay with the
    // full set.
    EXPECT_EQ(Series::Saved(changed), Names({L"added.txt", L"grown.txt", L"kept-time.txt", L"touched.txt"}));
    const std::map<std::wstring, ManifestEntry> third = series.ManifestOf(changed);
    EXPECT_EQ(third.at(series / L"same.txt").heldBy, full.setFolder) << "the set that holds the copy";
    EXPECT_EQ(third.at(series / L"grown.txt").checksum, ChecksumOfFile(series / L"grown.txt"));
    // SetFileOf maps an original path to its copy's place in the set; the copy must hold the new
    // content.
    EXPECT_EQ(testkit::ReadFileBytes(SetFileOf(changed.setFolder, series / L"kept-time.txt")), "again");

    // Sets made before manifests: the archive attribute alone, as ever.
    for (const BackupOutcome* run : {&full, &unchanged, &changed})
        ASSERT_TRUE(DeleteFileW(ManifestPathOf(run->setFolder).c_str()));
    // With every manifest gone no previous set is found, so the archive rule applies. Clearing
    // never worked here, so all 5 original files plus added.txt are copied: 6.
    const BackupOutcome older = series.Run(true);
    EXPECT_EQ(older.summary.changeRule, ChangeRule::ArchiveAttribute);
    EXPECT_EQ(older.summary.filesCopied, Series::kTree.size() + 1);
}

// Where clearing works, the archive attribute decides; a file whose
// attribute is set is saved whatever the manifest says.
TEST(Incremental, WhereClearingWorksTheArchiveAttributeDecides) {
    enginetest::ProgramFixture program;
    // With the store in scope, the full run records that clearing worked.
    enginetest::MemoryAttributeStore attributes;
    Series series;
    const BackupOutcome full = series.Run(false);
    EXPECT_TRUE(ReadManifest(full.setFolder)->archiveClearingWorks);

    const BackupOutcome unchanged = series.Run(true);
    // A previous manifest that says clearing works selects the archive rule.
    EXPECT_EQ(unchanged.summary.changeRule, ChangeRule::ArchiveAttribute);
    EXPECT_EQ(unchanged.summary.filesCopied, 0u);
    EXPECT_EQ(series.ManifestOf(unchanged).size(), Series::kTree.size());

    const std::wstring marked = series / L"same.txt";
    // Sets the archive bit on a file whose content is unchanged.
    ASSERT_TRUE(platform::WriteFileAttributes(marked, platform::ReadFileAttributes(marked) | FILE_ATTRIBUTE_ARCHIVE));
    const BackupOutcome again = series.Run(true);
    // Only same.txt is copied, although its size and times match the manifest.
    EXPECT_EQ(Series::Saved(again), Names({L"same.txt"}));
    // An unchanged file points at the set that holds its copy, the full set, not at the run before
    // this one.
    EXPECT_EQ(series.ManifestOf(again).at(series / L"touched.txt").heldBy, full.setFolder);
}

TEST(Incremental, ThePreviousSetIsTheNewestOfItsSeriesWithAManifest) {
    testkit::TempFolder destination;
    Manifest older;
    older.files.push_back({L"C:\\old.txt"});
    Manifest newer;
    newer.files.push_back({L"C:\\new.txt"});
    // Four candidate folders: the bare series name, two names with a number added, and one with
    // another suffix.
    ASSERT_TRUE(platform::CreateFolderTree(destination / L"Series") &&
                platform::CreateFolderTree(destination / L"Series7") &&
                platform::CreateFolderTree(destination / L"Series-other") &&
                platform::CreateFolderTree(destination / L"Series8"));
    ASSERT_TRUE(WriteManifest(destination / L"Series7", older));
    // The pauses give each manifest a later time than the one before it.
    Sleep(20);
    ASSERT_TRUE(WriteManifest(destination / L"Series", newer));
    Sleep(20);
    ASSERT_TRUE(WriteManifest(destination / L"Series-other", older));  // another series
    // Series8's manifest is written last but cannot be read, so it must be passed over.
    testkit::WriteFileBytes(ManifestPathOf(destination / L"Series8"), "damaged");

    // The lowercase name still finds "Series", so series names are matched without regard to case.
    // "Series" wins over the older "Series7".
    const std::optional<PreviousSet> previous = FindPreviousSet(destination.path(), L"series");
    ASSERT_TRUE(previous);
    EXPECT_EQ(previous->folder, destination / L"Series");
    // "Series-other" is not taken as a set of a series called "Other".
    EXPECT_FALSE(FindPreviousSet(destination.path(), L"Other"));
}

// The manifest rule file by file: names are compared as the file system
// compares them, beyond ASCII too.
TEST(Incremental, ThePlanComparesEachFileWithItsManifestEntry) {
    // FILETIME ticks are 100 ns, so changed is 100,000,000 ticks, or 10 seconds, after written.
    const FILETIME written = platform::FromTicks(133'000'000'000'000'000ULL);
    const FILETIME changed = platform::FromTicks(133'000'000'100'000'000ULL);
    PreviousSet previous{L"E:\\Sets\\Series", {}};
    // Clearing marked as not working makes the plan use the manifest rule.
    previous.manifest.archiveClearingWorks = false;
    // Four entries of 5 bytes with the time 'written' and an empty heldBy, so the previous set
    // itself holds them.
    for (const wchar_t* path : {L"C:\\Same.txt", L"C:\\Grown.txt", L"C:\\Touched.txt", L"C:\\\u00C9t\u00E9.txt"})
        previous.manifest.files.push_back({path, 5, written, written, 0, {1, 2}, {}});
    // Already held by an earlier set; when unchanged, it must keep that holder.
    previous.manifest.files.push_back({L"C:\\Older.txt", 5, written, written, 0, {3, 4}, L"E:\\Sets\\First"});

    struct Case {
        const wchar_t* path;
        uint64_t size;
        FILETIME changeTime;
        const wchar_t* heldBy;  // null: saved
    } const cases[] = {
        {L"c:\\SAME.TXT", 5, written, L"E:\\Sets\\Series"},
        {L"C:\\\u00E9T\u00C9.txt", 5, written, L"E:\\Sets\\Series"},
        {L"C:\\Older.txt", 5, written, L"E:\\Sets\\First"},
        {L"C:\\Grown.txt", 6, written, nullptr},
        {L"C:\\Touched.txt", 5, changed, nullptr},
        {L"C:\\New.txt", 5, written, nullptr},
    };
    selection::ScanResult scan;
    scan.incremental = true;
    scan.folders.push_back({L"C:\\", {}});
    // Every scanned file gets 'written' as its write time, so only size and change time differ
    // between the cases.
    for (const Case& c : cases) scan.folders[0].files.push_back({c.path, c.size, 0, written, -1, c.changeTime});

    const IncrementalPlan plan = PlanIncremental(scan, previous);
    EXPECT_EQ(plan.rule, ChangeRule::Manifest);
    ASSERT_TRUE(plan.files);
    std::map<std::wstring, std::wstring> outcome;  // path → holder, "" for saved
    for (const selection::ScannedFolder& folder : plan.files->folders)
        for (const selection::ScannedFile& file : folder.files) outcome[platform::ToUpper(file.path)] = L"";
    for (const ManifestEntry& entry : plan.unchanged) outcome[platform::ToUpper(entry.path)] = entry.heldBy;
    // Every case appears exactly once, either saved or unchanged.
    ASSERT_EQ(outcome.size(), std::size(cases));
    for (const Case& c : cases)
        EXPECT_EQ(outcome[platform::ToUpper(c.path)], c.heldBy ? c.heldBy : L"") << platform::ToUtf8(c.path);
}
