// Verifying a set: saved copies damaged in every way after the run are each
// reported, files an earlier set holds are not looked for, and a set without
// a readable manifest is never called good.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/catalogue/set_layout.h"
#include "engine/manifest/manifest.h"
#include "engine/verify.h"
#include "platform/handle.h"
#include "platform/path.h"
#include "tests/support/testkit.h"

namespace engine {
namespace {

Checksum128 ChecksumOf(const std::string& content) {
    ChecksumStream stream;
    stream.Add(content.data(), content.size());
    return stream.Finish();
}

struct SavedFile {
    std::wstring path;  // original path
    std::string content;
};

const std::vector<SavedFile> kSaved = {
    {L"C:\\Data\\good.txt", "unchanged"},
    {L"C:\\Data\\flipped.bin", std::string(200'000, 'a')},
    {L"C:\\Data\\gone.doc", "deleted from the set"},
    {L"C:\\Data\\grown.txt", "grows"},
    {L"C:\\Data\\J\u00FCrgen\\locked.jpg", "held open by another program"},
    {L"\\\\server\\share\\empty.dat", ""},
};

// A set as a run leaves it: each file's copy where the layout puts it, and a
// manifest that also names a file an earlier set holds.
void WriteSet(const std::wstring& setFolder) {
    Manifest manifest;
    for (const SavedFile& file : kSaved) {
        testkit::WriteFileBytes(SetFileOf(setFolder, file.path), file.content);
        ManifestEntry entry;
        entry.path = file.path;
        entry.size = file.content.size();
        entry.checksum = ChecksumOf(file.content);
        manifest.files.push_back(entry);
    }
    ManifestEntry earlier;
    earlier.path = L"C:\\Data\\kept elsewhere.txt";
    earlier.size = 5;
    earlier.heldBy = L"E:\\Sets\\Monday";
    manifest.files.insert(manifest.files.begin() + 1, earlier);
    ASSERT_TRUE(WriteManifest(setFolder, manifest));
}

TEST(VerifySet, AGoodSetReadsBackAsSaved) {
    testkit::TempFolder set;
    WriteSet(set.path());
    VerifyProgress progress;
    const VerifyResult result = VerifySet(set.path(), progress);
    EXPECT_EQ(result.outcome, VerifyOutcome::Good);
    EXPECT_EQ(result.filesInSet, kSaved.size());
    EXPECT_EQ(result.filesChecked, kSaved.size());
    EXPECT_TRUE(result.findings.empty());
    uint64_t bytes = 0;
    for (const SavedFile& file : kSaved) bytes += file.content.size();
    EXPECT_EQ(result.bytesRead, bytes);
    const VerifyProgress::Snapshot end = progress.Read();
    EXPECT_EQ(end.filesDone, kSaved.size());
    EXPECT_EQ(end.bytesDone, end.bytesTotal);
}

TEST(VerifySet, EveryDamagedCopyIsReportedInOrder) {
    testkit::TempFolder set;
    WriteSet(set.path());
    const auto copy = [&](size_t index) { return SetFileOf(set.path(), kSaved[index].path); };
    // The same size with one byte changed: only the checksum can tell.
    std::string flipped = kSaved[1].content;
    flipped[123'456] = 'b';
    testkit::WriteFileBytes(copy(1), flipped);
    ASSERT_TRUE(DeleteFileW(copy(2).c_str()));
    testkit::WriteFileBytes(copy(3), "grows longer");
    const platform::UniqueHandle locked(
        CreateFileW(copy(4).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(locked.valid());

    VerifyProgress progress;
    const VerifyResult result = VerifySet(set.path(), progress);
    EXPECT_EQ(result.outcome, VerifyOutcome::Problems);
    EXPECT_EQ(result.filesChecked, kSaved.size());
    const struct {
        size_t file;
        VerifyProblem problem;
    } expected[] = {
        {1, VerifyProblem::ContentChanged},
        {2, VerifyProblem::Missing},
        {3, VerifyProblem::SizeChanged},
        {4, VerifyProblem::Unreadable},
    };
    ASSERT_EQ(result.findings.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(result.findings[i].path, kSaved[expected[i].file].path);
        EXPECT_EQ(result.findings[i].problem, expected[i].problem) << i;
    }
    EXPECT_EQ(result.findings[3].error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(result.Count(VerifyProblem::Missing), 1u);
}

TEST(VerifySet, ASetWithoutAReadableManifestIsNotVerifiable) {
    testkit::TempFolder set;
    WriteSet(set.path());
    VerifyProgress progress;
    // Cut short, as by a full disk outside the atomic write.
    const std::string text = testkit::ReadFileBytes(ManifestPathOf(set.path()));
    testkit::WriteFileBytes(ManifestPathOf(set.path()), text.substr(0, text.size() / 2));
    VerifyResult result = VerifySet(set.path(), progress);
    EXPECT_EQ(result.outcome, VerifyOutcome::NotVerifiable);
    EXPECT_EQ(result.filesChecked, 0u);

    // A set made before manifests: the copies are there, but nothing says what they should be.
    ASSERT_TRUE(DeleteFileW(ManifestPathOf(set.path()).c_str()));
    result = VerifySet(set.path(), progress);
    EXPECT_EQ(result.outcome, VerifyOutcome::NotVerifiable);
    EXPECT_TRUE(result.findings.empty());
}

TEST(VerifySet, AStopEndsTheCheckAsStopped) {
    testkit::TempFolder set;
    WriteSet(set.path());
    VerifyProgress progress;
    progress.RequestStop();
    const VerifyResult result = VerifySet(set.path(), progress);
    EXPECT_EQ(result.outcome, VerifyOutcome::Stopped);
    EXPECT_EQ(result.filesChecked, 0u);
    EXPECT_TRUE(result.findings.empty());
}

}  // namespace
}  // namespace engine
