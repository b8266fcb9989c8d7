/*
 * Tests RunBackup from request to finished set, using scratch drives E: and F: and a temporary
 * program folder for the first two tests. The first test declines and then accepts a numbered set
 * name, then checks the copied files, the report, the stored and listed catalogue, and progress
 * that only grows. The second test runs three failing cases from one table and checks that each
 * leaves no set folder, catalogue or report. The third test checks how FreeSetFolder numbers taken
 * names and cleans bad ones. Asked records every callback, and its progress answer can stop a run
 * partway through a file.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/backup_run.h"
#include "engine/catalogue/set_layout.h"
#include "engine/tests/engine_fixture.h"
#include "engine/tests/engine_testing.h"
#include "platform/path.h"
#include "platform/text.h"

using namespace engine;
using enginetest::ScanOf;

namespace {

// True when any catalogue in the local list has a saveTo that matches setFolder ignoring case,
// which shows that the run registered the set.
bool Listed(const std::wstring& setFolder) {
    const std::vector<BackupSetRecord> listed = ListLocalCatalogues();
    return std::any_of(listed.begin(), listed.end(),
                       [&](const BackupSetRecord& set) { return platform::EqualsNoCase(set.saveTo, setFolder); });
}

// The callbacks of a run, recording what the road asked.
struct Asked {
    // Returned from acceptNumberedName, so a test can refuse the numbered folder the run offers.
    bool acceptNumbered = true;
    std::vector<std::wstring> numberedQuestions;  // "requested > numbered"
    int notEnoughSpace = 0;
    std::wstring copyingInto;
    std::vector<BackupProgress> progress;
    // Stops once this many bytes are done inside a file (0: never).
    uint64_t stopInsideFileAfter = 0;
    // Once set, this stays set, so every later progress call also returns false.
    bool stopped = false;

    BackupCallbacks Callbacks() {
        BackupCallbacks callbacks;
        callbacks.acceptNumberedName = [this](const std::wstring& requested, const std::wstring& numbered) {
            numberedQuestions.push_back(requested + L" > " + numbered);
            return acceptNumbered;
        };
        callbacks.notEnoughSpace = [this] { ++notEnoughSpace; };
        callbacks.copying = [this](const std::wstring& folder) { copyingInto = folder; };
        callbacks.progress = [this](const BackupProgress& now) {
            progress.push_back(now);
            // Fires only on reports that carry a current file. For example, with 500'000 the first
            // mid-file report at or past 500'000 bytes stops the run.
            if (stopInsideFileAfter && now.currentFile && now.bytesDone >= stopInsideFileAfter) stopped = true;
            return !stopped;
        };
        return callbacks;
    }
};

}  // namespace

TEST(BackupRun, MakesTheSetWithReportAndCatalogueAndAsksBeforeANumberedName) {
    enginetest::ProgramFixture program;
    const std::wstring source = testkit::CleanTestDrive(L'E');
    const std::wstring destination = testkit::CleanTestDrive(L'F') + L"Sets";
    testkit::WriteTree(source, {{L"a.jpg", "photo"}, {L"music\\b.mp3", std::string(300'000, 'm')}});
    // An existing Holiday folder makes the run offer a numbered name instead of the requested one.
    testkit::WriteTree(destination, {{L"Holiday\\", ""}});
    const selection::ScanResult scan = ScanOf({source + L"a.jpg", source + L"music\\b.mp3"});
    BackupRequest request;
    request.files = &scan;
    request.destination = destination + L"\\";
    request.setName = L"Holiday";
    request.comment = L"summer";
    // The type and comment are stored in the catalogue as given, and the checks below read them
    // back.
    request.backupType = 2;

    Asked declined;
    declined.acceptNumbered = false;
    // With the name declined, the run ends as NameDeclined before any copying, so no folder
    // appears and no progress is reported.
    const BackupOutcome refused = RunBackup(request, declined.Callbacks());
    EXPECT_EQ(BackupProblem::NameDeclined, refused.problem);
    // Exactly one question is asked, and it pairs the requested path with the first numbered path,
    // Holiday0, so numbering starts at 0.
    EXPECT_EQ(std::vector<std::wstring>{destination + L"\\Holiday > " + destination + L"\\Holiday0"},
              declined.numberedQuestions);
    EXPECT_FALSE(platform::FolderExists(destination + L"\\Holiday0"));
    EXPECT_TRUE(declined.progress.empty());

    Asked accepted;
    const BackupOutcome made = RunBackup(request, accepted.Callbacks());
    ASSERT_TRUE(made.completed());
    const std::wstring set = destination + L"\\Holiday0";
    EXPECT_EQ(set, made.setFolder);
    EXPECT_EQ(set, accepted.copyingInto);
    EXPECT_EQ("photo", testkit::ReadFileBytes(SetFileOf(set, source + L"a.jpg")));
    EXPECT_EQ(300'000u, testkit::ReadFileBytes(SetFileOf(set, source + L"music\\b.mp3")).size());
    EXPECT_TRUE(made.reportPath.has_value());
    EXPECT_TRUE(made.catalogueStored);
    EXPECT_TRUE(platform::FileExists(made.catalogue.destDozFile));
    EXPECT_TRUE(platform::StartsWithNoCase(made.catalogue.destDozFile, set));
    EXPECT_TRUE(Listed(set));
    EXPECT_EQ(2, made.catalogue.backupType);
    EXPECT_EQ(L"summer", made.catalogue.comment);
    EXPECT_EQ(2, made.catalogue.totalFileNum);
    // 300'005 is the 5 bytes of "photo" plus the 300'000 bytes of b.mp3.
    EXPECT_EQ(300'005u, made.bytesSaved);

    // Files and bytes only grow, chunk by chunk inside the large file, and
    // end at the totals.
    ASSERT_FALSE(accepted.progress.empty());
    for (size_t i = 1; i < accepted.progress.size(); ++i) {
        EXPECT_GE(accepted.progress[i].bytesDone, accepted.progress[i - 1].bytesDone);
        EXPECT_GE(accepted.progress[i].filesDone, accepted.progress[i - 1].filesDone);
    }
    // A report with one file done and a byte count strictly between 5 and 300'005 exists only if
    // progress is reported inside the large file.
    EXPECT_TRUE(std::any_of(accepted.progress.begin(), accepted.progress.end(), [](const BackupProgress& p) {
        return p.filesDone == 1 && p.bytesDone > 5 && p.bytesDone < 300'005;
    }));
    const BackupProgress& last = accepted.progress.back();
    EXPECT_EQ(100, last.percent);
    EXPECT_EQ(2u, last.filesDone);
    EXPECT_EQ(300'005u, last.bytesDone);
    // At the end, bytesTotal equals bytesDone.
    EXPECT_EQ(last.bytesTotal, last.bytesDone);
}

TEST(BackupRun, RunsThatCannotBeMadeOrAreStoppedLeaveNoSetAndNoCatalogue) {
    enginetest::ProgramFixture program;
    const std::wstring source = testkit::CleanTestDrive(L'E');
    const std::wstring destination = testkit::CleanTestDrive(L'F') + L"Sets";
    testkit::WriteTree(source, {{L"small.txt", "s"}, {L"big.bin", std::string(2'000'000, 'b')}});
    // A sparse file larger than any volume here: the free-space check refuses it.
    testkit::WriteTree(source, {{L"huge\\", ""}});
    {
        // The handle closes at the end of this scope, before the file is scanned. 1 << 42 bytes is
        // 4,398,046,511,104.
        const platform::UniqueHandle huge{CreateFileW((source + L"huge\\huge.bin").c_str(), GENERIC_WRITE, 0, nullptr,
                                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)};
        LARGE_INTEGER size{};
        size.QuadPart = 1LL << 42;  // 4 TiB
        ASSERT_TRUE(SetFilePointerEx(huge.get(), size, nullptr, FILE_BEGIN) && SetEndOfFile(huge.get()));
    }
    // A plain file in the destination folder, used as the destination of the third case.
    testkit::WriteFileBytes(destination + L"\\not a folder", "x");
    const selection::ScanResult copyable = ScanOf({source + L"small.txt", source + L"big.bin"});
    const selection::ScanResult tooLarge = ScanOf({source + L"huge\\huge.bin"});

    struct Case {
        const char* what;
        const selection::ScanResult* files;
        std::wstring destination;
        uint64_t stopInsideFileAfter;
        BackupProblem problem;
        int notEnoughSpace;
    };
    // Each row gives a way to fail, the expected problem, and how often notEnoughSpace should
    // fire. Only the space case expects a call, and exactly one.
    const Case cases[] = {
        {"stop inside the large file", &copyable, destination, 500'000, BackupProblem::Stopped, 0},
        {"not enough space", &tooLarge, destination, 0, BackupProblem::NotEnoughSpace, 1},
        {"destination is a file", &copyable, destination + L"\\not a folder", 0,
         BackupProblem::DestinationUnavailable, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Asked asked;
        asked.stopInsideFileAfter = c.stopInsideFileAfter;
        BackupRequest request;
        request.files = c.files;
        request.destination = c.destination;
        request.setName = L"Never";
        // The count before the run lets the test show that no catalogue was added.
        const size_t listedBefore = ListLocalCatalogues().size();
        const BackupOutcome outcome = RunBackup(request, asked.Callbacks());
        EXPECT_EQ(c.problem, outcome.problem);
        EXPECT_EQ(c.notEnoughSpace, asked.notEnoughSpace);
        // No folder named after the request may be left under the destination, whatever the cause
        // of the failure.
        EXPECT_FALSE(platform::FolderExists(platform::JoinPath(c.destination, L"Never")));
        EXPECT_EQ(listedBefore, ListLocalCatalogues().size());
        EXPECT_FALSE(outcome.reportPath.has_value());
        if (c.stopInsideFileAfter) {
            // The stop came while the large file was being copied, not after it.
            EXPECT_TRUE(asked.stopped);
            // A last report below the total proves the stop came partway through the
            // 2'000'000-byte file.
            EXPECT_LT(asked.progress.back().bytesDone, asked.progress.back().bytesTotal);
        }
    }
}

TEST(BackupRun, FreeSetFolderNumbersTakenNamesAndCleansTheName) {
    const testkit::TempFolder root;
    const std::wstring dest = root / L"dest";
    testkit::WriteTree(dest, {{L"Set\\", ""}, {L"Set0", "a file takes the name too"}, {L"A_B\\", ""}});
    struct Case {
        const wchar_t* name;
        const wchar_t* expected;
    };
    // "Set" is taken by a folder and "Set0" by a file, so the result is Set1. A slash, a colon and
    // an empty name each become an underscore, and for "x:y. " the trailing dot and space are
    // dropped. "A/B" becomes A_B, which is taken, so the result is A_B0.
    for (const Case& c : {Case{L"New", L"New"}, Case{L"Set", L"Set1"}, Case{L"A/B", L"A_B0"}, Case{L"x:y. ", L"x_y"},
                          Case{L"", L"_"}}) {
        // value_or("none") turns a missing result into a visible mismatch instead of an exception.
        EXPECT_EQ(platform::JoinPath(dest, c.expected), FreeSetFolder(dest, c.name).value_or(L"none")) << c.name;
    }
}
