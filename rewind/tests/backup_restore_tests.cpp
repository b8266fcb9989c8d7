// Back up with the engine, then get everything back with the tool the set
// carries: into a new folder and to the original places, byte for byte, with
// the same times and attributes.
#include <gtest/gtest.h>

#include "config/configuration.h"
#include "engine/backup_job.h"
#include "engine/catalogue/catalogue.h"
#include "engine/catalogue/set_layout.h"
#include "platform/path.h"
#include "platform/process.h"
#include "rewind/arguments.h"
#include "selection/scan_result.h"
#include "selection/scanner.h"
#include "tests/support/testkit.h"

namespace quickrestore {
namespace {

// Only the read-only and hidden marks take part in the comparison; any other attribute bit of a
// source or restored file is ignored.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;

// Covers non-ASCII names, a deep folder chain, both kept attributes, an empty file, a 10240-byte
// file and data with bytes outside plain text. Each path is relative to the test drive's root.
const std::vector<testkit::FileSpec> kSources = {
    {L"Data\\J\u00FCrgen \u65E5\u672C\\\u00E9t\u00E9 photo.jpg", "photo bytes \x01\x02\xFF"},
    {L"Data\\a\\b\\c\\d\\deep.txt", "deep"},
    {L"Data\\readonly.txt", "read only", FILE_ATTRIBUTE_READONLY},
    {L"Data\\hidden.ini", "hidden", FILE_ATTRIBUTE_HIDDEN},
    {L"Data\\empty.dat", ""},
    {L"Data\\exact.bin", std::string(10240, '\x5A')},
};

struct SourceState {
    std::string content;
    FILETIME lastWrite{};
    FILETIME created{};
    DWORD attributes = 0;
};

// Reads the bytes first, then the times and the masked attributes. A failed attribute read is
// reported with the path and leaves zeroed times behind.
SourceState StateOf(const std::wstring& path) {
    SourceState state{testkit::ReadFileBytes(path)};
    WIN32_FILE_ATTRIBUTE_DATA data{};
    EXPECT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) << testing::PrintToString(path);
    state.lastWrite = data.ftLastWriteTime;
    state.created = data.ftCreationTime;
    state.attributes = data.dwFileAttributes & kKeptAttributes;
    return state;
}

// `expected` is indexed like kSources, and each file is looked up below `root` under the same
// relative path. Creation and last-write times must both match exactly, so the restore has to set
// the saved times rather than keep the time of writing.
void ExpectSame(const std::vector<SourceState>& expected, const std::wstring& root) {
    for (size_t i = 0; i < kSources.size(); ++i) {
        const std::wstring path = platform::JoinPath(root, kSources[i].path);
        SCOPED_TRACE(testing::PrintToString(path));
        const SourceState restored = StateOf(path);
        EXPECT_EQ(restored.content, expected[i].content);
        EXPECT_EQ(CompareFileTime(&restored.lastWrite, &expected[i].lastWrite), 0);
        EXPECT_EQ(CompareFileTime(&restored.created, &expected[i].created), 0);
        EXPECT_EQ(restored.attributes, expected[i].attributes);
    }
}

TEST(BackupThenRestore, TheSetsOwnToolGivesEverythingBack) {
    // The installed program folder, so that the set is equipped with the tool.
    config::SetConfiguration(config::ResolveConfiguration(
        testkit::ProgramFolder(), platform::JoinPath(testkit::ProgramFolder(), config::kMainProgramName)));
    // The root is joined to relative paths by plain concatenation here, and the long-path test
    // strips three characters from its paths, so the root ends in a backslash ("E:\").
    const std::wstring sourceRoot = testkit::CleanTestDrive(L'E');
    testkit::WriteTree(sourceRoot, kSources);
    selection::ScanResult scan;
    std::vector<SourceState> sources;
    // The scan is built by hand: one folder holding every source with its size, masked attributes
    // and last-write time, the same state the restored files are compared with.
    scan.folders.push_back({});
    for (const testkit::FileSpec& entry : kSources) {
        const std::wstring path = sourceRoot + entry.path;
        sources.push_back(StateOf(path));
        scan.folders[0].files.push_back(
            {path, entry.content.size(), sources.back().attributes, sources.back().lastWrite});
    }

    const std::wstring setFolder = testkit::CleanTestDrive(L'F') + L"Sets\\Family";
    engine::BackupJob job(&scan, setFolder, L"before the move", scan.ByteCount());
    engine::BackupSummary summary;
    // Run returns 0 on success, and every source must have been copied for the restore checks
    // below to mean anything.
    ASSERT_EQ(job.Run(&summary), 0);
    ASSERT_EQ(summary.filesCopied, kSources.size());
    engine::BackupSetRecord record;
    record.projectName = job.result().setName;
    record.saveTo = setFolder;
    record.comment = L"before the move";
    // record.destDozFile is not set anywhere in this test before this call, yet it is passed to
    // the tool with /F: below.
    ASSERT_TRUE(engine::StoreCatalogueOfSet(record));
    // The set carries the tool, its texts and the autorun file that starts it.
    const std::wstring tool = platform::JoinPath(setFolder, engine::kRestoreToolName);
    ASSERT_TRUE(platform::FileExists(tool));
    EXPECT_TRUE(platform::FileExists(platform::JoinPath(setFolder, L"RewindRes.dll")));
    EXPECT_NE(testkit::ReadFileBytes(platform::JoinPath(setFolder, L"Autorun.inf")).find("open=uRewind.exe"),
              std::string::npos);

    testkit::TempFolder elsewhere;
    // Runs the tool from the set with /To: a fresh folder, /All and /Quiet. The optional result
    // holds its exit code, which must be kExitAllRestored.
    const auto intoFolder = platform::StartProgram(
        tool, L"/F:\"" + record.destDozFile + L"\" /To:\"" + elsewhere.path() + L"\" /All /Quiet", true);
    ASSERT_TRUE(intoFolder.has_value());
    EXPECT_EQ(*intoFolder, static_cast<DWORD>(kExitAllRestored));
    // Below a folder, each file keeps its original path with the drive letter as a folder:
    // E:\Data\x comes back as <folder>\E\Data\x.
    ExpectSame(sources, elsewhere / L"E");

    // The sources are removed, so the second run, without /To, has to recreate them in their
    // original places; they are compared with the state taken before the backup.
    testkit::DeleteTree(sourceRoot + L"Data");
    const auto toOriginal = platform::StartProgram(tool, L"/F:\"" + record.destDozFile + L"\" /All /Quiet", true);
    ASSERT_TRUE(toOriginal.has_value());
    EXPECT_EQ(*toOriginal, static_cast<DWORD>(kExitAllRestored));
    ExpectSame(sources, sourceRoot);

    (void)testkit::CleanTestDrive(L'E');
    (void)testkit::CleanTestDrive(L'F');
}

// A source path of exactly `length` characters below `root`: folders of up to
// 200 characters, then the file name.
std::wstring PathOfLength(const std::wstring& root, size_t length, wchar_t letter) {
    // Trace for 300 with root "E:\": "E:\Long" is 7 characters, and one 200-character folder
    // brings it to 208. The backslash makes 209, and a name of 87 letters plus ".bin" ends at 300.
    // For 1000, four folders reach 811 and the name is 184 letters. length must be at least six
    // more than the size of root plus "Long".
    std::wstring path = root + L"Long";
    while (length - path.size() > 201) path += L"\\" + std::wstring(200, letter);
    path += L"\\";
    return path + std::wstring(length - path.size() - 4, letter) + L".bin";
}

// Long source paths and names that only the long-path form takes (ending in
// a dot or a blank, device names) are saved by a scanned backup and come back
// byte for byte through the set's tool, below a folder and to their places.
TEST(BackupThenRestore, LongPathsAndLongPathOnlyNamesComeBack) {
    config::SetConfiguration(config::ResolveConfiguration(
        testkit::ProgramFolder(), platform::JoinPath(testkit::ProgramFolder(), config::kMainProgramName)));
    const std::wstring sourceRoot = testkit::CleanTestDrive(L'E');
    // Two paths of exactly 300 and 1000 characters, longer than MAX_PATH. Then four names only the
    // long-path form takes: device names with and without an extension, a trailing dot and a
    // trailing blank.
    const std::vector<std::wstring> sources = {
        PathOfLength(sourceRoot, 300, L'p'), PathOfLength(sourceRoot, 1000, L'q'), sourceRoot + L"Names\\CON",
        sourceRoot + L"Names\\nul.txt",     sourceRoot + L"Names\\dot.",        sourceRoot + L"Names\\blank ",
    };
    for (size_t i = 0; i < sources.size(); ++i)
        testkit::WriteFileBytes(sources[i], "content " + std::to_string(i) + std::string(i * 7000, 'x'));
    ASSERT_EQ(sources[0].size(), 300u);
    ASSERT_EQ(sources[1].size(), 1000u);

    // The real scanner is used here, with an empty filter set and no folder exclusions, so long
    // paths and these names must get through it too; no entry may be skipped.
    selection::FilterSet everything;
    selection::ScanFolders noExclusions;
    selection::ScanContext context;
    context.filters = &everything;
    context.mode = 2;
    context.folders = &noExclusions;
    selection::ScanResult scan;
    ASSERT_TRUE(selection::ScanFolder(context, sourceRoot, scan));
    EXPECT_TRUE(scan.skipped.empty());
    ASSERT_EQ(scan.FileCount(), sources.size());

    const std::wstring setFolder = testkit::CleanTestDrive(L'F') + L"Sets\\Long";
    engine::BackupJob job(&scan, setFolder, L"", scan.ByteCount());
    engine::BackupSummary summary;
    ASSERT_EQ(job.Run(&summary), 0);
    EXPECT_EQ(summary.filesCopied, sources.size());
    engine::BackupSetRecord record;
    record.projectName = job.result().setName;
    record.saveTo = setFolder;
    ASSERT_TRUE(engine::StoreCatalogueOfSet(record));
    const std::wstring tool = platform::JoinPath(setFolder, engine::kRestoreToolName);

    testkit::TempFolder elsewhere;
    const auto intoFolder = platform::StartProgram(
        tool, L"/F:\"" + record.destDozFile + L"\" /To:\"" + elsewhere.path() + L"\" /All /Quiet", true);
    ASSERT_TRUE(intoFolder.has_value());
    EXPECT_EQ(*intoFolder, static_cast<DWORD>(kExitAllRestored));
    // substr(3) drops "E:\", so each source is expected at <folder>\E\<rest of its path>.
    for (size_t i = 0; i < sources.size(); ++i)
        EXPECT_EQ(testkit::ReadFileBytes(platform::JoinPath(elsewhere / L"E", sources[i].substr(3))),
                  testkit::ReadFileBytes(sources[i]))
            << i;

    // The bytes are kept before the source folders are deleted, to compare with what the second
    // run writes back to the original places.
    std::vector<std::string> saved;
    for (const std::wstring& source : sources) saved.push_back(testkit::ReadFileBytes(source));
    testkit::DeleteTree(sourceRoot + L"Long");
    testkit::DeleteTree(sourceRoot + L"Names");
    const auto toOriginal = platform::StartProgram(tool, L"/F:\"" + record.destDozFile + L"\" /All /Quiet", true);
    ASSERT_TRUE(toOriginal.has_value());
    EXPECT_EQ(*toOriginal, static_cast<DWORD>(kExitAllRestored));
    for (size_t i = 0; i < sources.size(); ++i) EXPECT_EQ(testkit::ReadFileBytes(sources[i]), saved[i]) << i;

    (void)testkit::CleanTestDrive(L'E');
    (void)testkit::CleanTestDrive(L'F');
}

}  // namespace
}  // namespace quickrestore
