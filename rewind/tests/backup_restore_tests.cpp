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
#include "tests/support/testkit.h"

namespace quickrestore {
namespace {

constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;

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

SourceState StateOf(const std::wstring& path) {
    SourceState state{testkit::ReadFileBytes(path)};
    WIN32_FILE_ATTRIBUTE_DATA data{};
    EXPECT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) << testing::PrintToString(path);
    state.lastWrite = data.ftLastWriteTime;
    state.created = data.ftCreationTime;
    state.attributes = data.dwFileAttributes & kKeptAttributes;
    return state;
}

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
    const std::wstring sourceRoot = testkit::CleanTestDrive(L'E');
    testkit::WriteTree(sourceRoot, kSources);
    selection::ScanResult scan;
    std::vector<SourceState> sources;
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
    ASSERT_EQ(job.Run(&summary), 0);
    ASSERT_EQ(summary.filesCopied, kSources.size());
    engine::BackupSetRecord record;
    record.projectName = job.result().setName;
    record.saveTo = setFolder;
    record.comment = L"before the move";
    ASSERT_TRUE(engine::StoreCatalogueOfSet(record));
    // The set carries the tool, its texts and the autorun file that starts it.
    const std::wstring tool = platform::JoinPath(setFolder, engine::kRestoreToolName);
    ASSERT_TRUE(platform::FileExists(tool));
    EXPECT_TRUE(platform::FileExists(platform::JoinPath(setFolder, L"RewindRes.dll")));
    EXPECT_NE(testkit::ReadFileBytes(platform::JoinPath(setFolder, L"Autorun.inf")).find("open=uRewind.exe"),
              std::string::npos);

    testkit::TempFolder elsewhere;
    const auto intoFolder = platform::StartProgram(
        tool, L"/F:\"" + record.destDozFile + L"\" /To:\"" + elsewhere.path() + L"\" /All /Quiet", true);
    ASSERT_TRUE(intoFolder.has_value());
    EXPECT_EQ(*intoFolder, static_cast<DWORD>(kExitAllRestored));
    ExpectSame(sources, elsewhere / L"E");

    testkit::DeleteTree(sourceRoot + L"Data");
    const auto toOriginal = platform::StartProgram(tool, L"/F:\"" + record.destDozFile + L"\" /All /Quiet", true);
    ASSERT_TRUE(toOriginal.has_value());
    EXPECT_EQ(*toOriginal, static_cast<DWORD>(kExitAllRestored));
    ExpectSame(sources, sourceRoot);

    (void)testkit::CleanTestDrive(L'E');
    (void)testkit::CleanTestDrive(L'F');
}

}  // namespace
}  // namespace quickrestore
