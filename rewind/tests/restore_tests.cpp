// Restoring a set tree: into a folder and to the original places, the conflict
// rules, stopping, and the refusals that keep every write below the target.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/path.h"
#include "rewind/restore.h"
#include "tests/support/testkit.h"

namespace quickrestore {
namespace {

// One day in FILETIME units of 100 nanoseconds: 86,400 seconds times 10,000,000 gives
// 864,000,000,000.
constexpr uint64_t kDay = 24ULL * 3600 * 10'000'000;
const uint64_t kSavedTime = 132'000'000'000'000'000ULL;  // a day in 2019

// Splits a 64-bit tick count into the low and high halves of a FILETIME; LastWriteOf joins them
// back the same way.
FILETIME Ticks(uint64_t ticks) {
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Goes through the extended-length form so names such as "dot." or "blank " are found exactly as
// written.
uint64_t LastWriteOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    EXPECT_TRUE(GetFileAttributesExW(platform::ExtendedLengthPath(path).c_str(), GetFileExInfoStandard, &data))
        << testing::PrintToString(path);
    return (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// Sets the creation, access and write times all to `ticks`. The attributes are read first, cleared
// to normal for the change and put back afterwards, so a read-only or hidden file keeps its marks.
void SetLastWrite(const std::wstring& plainPath, uint64_t ticks) {
    const std::wstring path = platform::ExtendedLengthPath(plainPath);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const FILETIME time = Ticks(ticks);
    EXPECT_TRUE(SetFileTime(file, &time, &time, &time));
    CloseHandle(file);
    SetFileAttributesW(path.c_str(), attributes);
}

constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;

// A set folder written as data, with every file given the saved time.
struct SetTree {
    testkit::TempFolder folder;
    SetContents contents;
    // Writes the tree and stamps every file with kSavedTime before listing it, so the listed
    // times, and the times a restore gives back, are kSavedTime. A failed listing is reported, but
    // the object is still built.
    explicit SetTree(const std::vector<testkit::FileSpec>& files) {
        testkit::WriteTree(folder.path(), files);
        for (const testkit::FileSpec& entry : files) SetLastWrite(folder / entry.path, kSavedTime);
        EXPECT_TRUE(ListSetContents(folder.path(), contents));
    }
};

// Uses a fresh progress for each call; an empty target restores to the original places.
RestoreReport Restore(const SetContents& contents, std::wstring target, ConflictRule rule = ConflictRule::Skip) {
    RestoreProgress progress;
    return RestoreFiles(contents, {std::move(target), rule}, progress);
}

// The files below `folder`, its folders left out.
std::vector<testkit::FileSpec> FilesIn(const std::wstring& folder) {
    // ReadTree reports folders with a trailing backslash; dropping them leaves only files to count
    // and compare.
    std::vector<testkit::FileSpec> files = testkit::ReadTree(folder);
    std::erase_if(files, [](const testkit::FileSpec& entry) { return entry.path.back() == L'\\'; });
    return files;
}

// Each of `files` lies below `target` with its saved bytes, time and attributes.
void ExpectRestored(const testkit::TempFolder& target, const std::vector<testkit::FileSpec>& files) {
    // Compares each file's bytes, its exact saved last-write time and only its read-only and
    // hidden marks.
    for (const testkit::FileSpec& entry : files) {
        const std::wstring path = target / entry.path;
        EXPECT_EQ(testkit::ReadFileBytes(path), entry.content) << testing::PrintToString(entry.path);
        EXPECT_EQ(LastWriteOf(path), kSavedTime) << testing::PrintToString(entry.path);
        EXPECT_EQ(GetFileAttributesW(path.c_str()) & kKeptAttributes, entry.attributes & kKeptAttributes)
            << testing::PrintToString(entry.path);
    }
}

// Three top folders: drive C, drive D and server\share, whose files restore below a folder like
// any other. Within the user folder, the four files are listed first (empty.dat sorts first by
// upper-case name), then the Documents and photo folders.
const std::vector<testkit::FileSpec> kFixture = {
    {L"C\\Users\\J\u00FCrgen\\Fotos \u65E5\u672C\\\u00E9t\u00E9.jpg", "photo bytes"},
    {L"C\\Users\\J\u00FCrgen\\Documents\\a\\b\\c\\deep.txt", "deep"},
    {L"C\\Users\\J\u00FCrgen\\readonly.txt", "read only", FILE_ATTRIBUTE_READONLY},
    {L"C\\Users\\J\u00FCrgen\\hidden.ini", "hidden", FILE_ATTRIBUTE_HIDDEN},
    {L"C\\Users\\J\u00FCrgen\\empty.dat", ""},
    {L"C\\Users\\J\u00FCrgen\\exact.bin", std::string(10240, '\x5A')},
    {L"D\\Other drive.txt", "d"},
    {L"server\\share\\From the network.txt", "net"},
};

TEST(RestoreFiles, IntoAFolderKeepsPathsBytesTimesAndAttributes) {
    SetTree set(kFixture);
    testkit::TempFolder target;
    const RestoreReport report = Restore(set.contents, target.path());

    // Complete, together with a Restored count of eight, means no file was refused, skipped,
    // stopped or failed. bytesWritten must equal the sum of all listed sizes.
    EXPECT_TRUE(report.Complete());
    EXPECT_EQ(report.Count(FileStatus::Restored), kFixture.size());
    EXPECT_EQ(report.bytesWritten, set.contents.TotalBytes());
    const std::vector<testkit::FileSpec> restored = FilesIn(target.path());
    // Exactly eight files below the target means nothing extra, such as a temporary copy, was
    // left.
    ASSERT_EQ(restored.size(), kFixture.size());
    ExpectRestored(target, kFixture);
    // With no refused entries, the first result is the first listed file. Its target is the target
    // folder joined with its relative path, with the drive letter as a folder.
    EXPECT_EQ(report.files[0].targetPath, target / set.contents.files[0].relativePath);
}

// Over an earlier restore of other contents, read-only and hidden: every file
// is replaced whole with the saved bytes, time and attributes, and no
// temporary file stays.
TEST(RestoreFiles, OverwritingTakesTheSavedBytesTimesAndAttributes) {
    // Every earlier content starts with "earlier " and carries both read-only and hidden. The
    // overwrite must therefore replace read-only files and drop marks the saved files lack.
    std::vector<testkit::FileSpec> earlier = kFixture;
    for (testkit::FileSpec& entry : earlier) {
        entry.content = "earlier " + entry.content;
        entry.attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
    }
    testkit::TempFolder target;
    // A first restore into the empty target lays these files down under the same names.
    ASSERT_TRUE(Restore(SetTree(earlier).contents, target.path()).Complete());

    SetTree set(kFixture);
    const RestoreReport report = Restore(set.contents, target.path(), ConflictRule::Overwrite);
    EXPECT_EQ(report.Count(FileStatus::Restored), kFixture.size());
    const std::vector<testkit::FileSpec> restored = FilesIn(target.path());
    // Eight files afterwards means each temporary written beside a replaced file either took the
    // final name or was removed.
    EXPECT_EQ(restored.size(), kFixture.size());
    ExpectRestored(target, kFixture);
}

TEST(RestoreFiles, ToTheOriginalPlaces) {
    const std::wstring drive = testkit::CleanTestDrive(L'E');
    SetTree set({{L"E\\Data\\Sub\\a.txt", "a", FILE_ATTRIBUTE_READONLY}, {L"E\\top.txt", "top"}});
    // An empty target means the original places: E\Data\Sub\a.txt goes to E:\Data\Sub\a.txt, with
    // the folders on the way created.
    const RestoreReport report = Restore(set.contents, {});
    EXPECT_TRUE(report.Complete());
    EXPECT_EQ(testkit::ReadFileBytes(L"E:\\Data\\Sub\\a.txt"), "a");
    EXPECT_EQ(testkit::ReadFileBytes(L"E:\\top.txt"), "top");
    EXPECT_EQ(LastWriteOf(L"E:\\top.txt"), kSavedTime);
    // The saved read-only mark comes back on a file restored to its original place.
    EXPECT_TRUE(GetFileAttributesW(L"E:\\Data\\Sub\\a.txt") & FILE_ATTRIBUTE_READONLY);
    (void)testkit::CleanTestDrive(L'E');
}

TEST(RestoreFiles, ADriveThatIsNotHereFailsItsFiles) {
    wchar_t missing = 0;
    // Looks for a letter from Z down to G whose bit (letter minus 'A') is clear in the drive mask,
    // and stops at the first one found. The assertion fails if G to Z are all present.
    for (wchar_t letter = L'Z'; letter >= L'G' && !missing; --letter)
        if (!(GetLogicalDrives() & (1u << (letter - L'A')))) missing = letter;
    ASSERT_NE(missing, 0);
    // A top folder named after that letter maps to an original path on the missing drive.
    SetTree set({{std::wstring(1, missing) + L"\\a.txt", "a"}});
    const RestoreReport report = Restore(set.contents, {});
    ASSERT_EQ(report.files.size(), 1u);
    EXPECT_EQ(report.files[0].status, FileStatus::Failed);
    EXPECT_EQ(report.files[0].problem, Problem::NoSuchDrive);
    EXPECT_FALSE(report.Complete());
}

TEST(RestoreFiles, ConflictRules) {
    // One day before and after the saved time. The Newer case at exactly kSavedTime shows that
    // equal times count as not newer.
    const uint64_t older = kSavedTime - kDay, newer = kSavedTime + kDay;
    const struct {
        ConflictRule rule;
        uint64_t existingTime;
        FileStatus status;
        std::string contentAfter;  // of the existing name
        const wchar_t* copyName;   // where a kept copy goes, or null
    } cases[] = {
        {ConflictRule::Skip, older, FileStatus::SkippedExisting, "existing", nullptr},
        {ConflictRule::Overwrite, newer, FileStatus::Restored, "saved", nullptr},
        {ConflictRule::Newer, older, FileStatus::Restored, "saved", nullptr},
        {ConflictRule::Newer, kSavedTime, FileStatus::SkippedExisting, "existing", nullptr},
        {ConflictRule::Newer, newer, FileStatus::SkippedExisting, "existing", nullptr},
        {ConflictRule::Keep, older, FileStatus::RestoredAsCopy, "existing", L"C\\a (2).txt"},
    };
    // One saved file at C\a.txt, shared by every case.
    SetTree set({{L"C\\a.txt", "saved"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.rule));
        // Each case starts from a fresh target: a.txt with the case's time, made read-only, a
        // (1).txt already taken, and an unrelated x.
        testkit::TempFolder target;
        // The existing file is read-only: overwriting must still work and must
        // leave the saved attributes, not the existing ones.
        testkit::WriteTree(target.path(), {{L"C\\a.txt", "existing"}, {L"C\\a (1).txt", "taken"}, {L"C\\x", "x"}});
        SetLastWrite(target / L"C\\a.txt", c.existingTime);
        SetFileAttributesW((target / L"C\\a.txt").c_str(), FILE_ATTRIBUTE_READONLY);

        const RestoreReport report = Restore(set.contents, target.path(), c.rule);
        ASSERT_EQ(report.files.size(), 1u);
        EXPECT_EQ(report.files[0].status, c.status);
        EXPECT_EQ(testkit::ReadFileBytes(target / L"C\\a.txt"), c.contentAfter);
        // a (1).txt is taken, so the Keep case has to write a (2).txt and leave a (1).txt as it
        // was.
        EXPECT_EQ(testkit::ReadFileBytes(target / L"C\\a (1).txt"), "taken");
        EXPECT_EQ(testkit::ReadFileBytes(target / L"C\\x"), "x");  // nothing else touched
        // When the saved copy replaced the read-only file, the file carries the saved attributes,
        // which have no read-only mark.
        if (c.contentAfter == "saved") {
            EXPECT_FALSE(GetFileAttributesW((target / L"C\\a.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
        }
        if (c.copyName) {
            EXPECT_EQ(report.files[0].targetPath, target / c.copyName);
            EXPECT_EQ(testkit::ReadFileBytes(target / c.copyName), "saved");
        }
        // ReadTree also lists the C folder, so three files plus that folder make 4, and a kept
        // copy makes 5.
        EXPECT_EQ(testkit::ReadTree(target.path()).size(), c.copyName ? 5u : 4u);  // no temporary left
    }
}

TEST(RestoreFiles, AFolderInTheWayFailsUnlessKeepingBoth) {
    SetTree set({{L"C\\a.txt", "saved"}});
    // For Skip and Overwrite, a folder named a.txt fails the file with FolderInTheWay. Keep writes
    // it under the first free numbered name, a (1).txt here.
    for (const ConflictRule rule : {ConflictRule::Skip, ConflictRule::Overwrite, ConflictRule::Keep}) {
        testkit::TempFolder target;
        testkit::WriteTree(target.path(), {{L"C\\a.txt\\inside.txt", "folder content"}});
        const RestoreReport report = Restore(set.contents, target.path(), rule);
        ASSERT_EQ(report.files.size(), 1u);
        if (rule == ConflictRule::Keep) {
            EXPECT_EQ(report.files[0].status, FileStatus::RestoredAsCopy);
            EXPECT_EQ(testkit::ReadFileBytes(target / L"C\\a (1).txt"), "saved");
        } else {
            EXPECT_EQ(report.files[0].status, FileStatus::Failed);
            EXPECT_EQ(report.files[0].problem, Problem::FolderInTheWay);
        }
        // Whatever the rule, the folder and its content stay as they were.
        EXPECT_EQ(testkit::ReadFileBytes(target / L"C\\a.txt\\inside.txt"), "folder content");
    }
}

TEST(RestoreFiles, CraftedPathsAreRefusedAndNothingIsWrittenOutside) {
    SetTree set({{L"C\\Data\\good.txt", "good"}, {L"C\\Data\\evil.txt", "evil"}});
    testkit::TempFolder outer;
    const std::wstring target = outer / L"target";
    // The crafted entries copy the first listed file, evil.txt, which sorts before good.txt by
    // upper-case name, so any of them that is restored gets evil's bytes.
    SetContents crafted = set.contents;
    // Paths no listing of ours produces, but which a caller could hand over.
    for (const std::wstring relative :
         {L"C\\..\\..\\evil.txt", L"C\\Data\\x:evil.txt", L"..\\evil.txt", L"C:\\evil.txt", L"C\\Data\\NUL"}) {
        SetFile file = set.contents.files[0];
        file.relativePath = relative;
        file.originalPath = OriginalPathOf(relative);
        crafted.files.push_back(file);
    }
    // A refused entry handed in with the contents is reported as Refused too, ahead of the files.
    crafted.refused.push_back({L"C\\Data\\x|y", L"C:\\Data\\x|y", NameProblem::ForbiddenChar});

    const RestoreReport report = Restore(crafted, target);
    EXPECT_FALSE(report.Complete());
    EXPECT_EQ(report.Count(FileStatus::Restored), 3u);  // the device name is an ordinary name in the long-path form
    // Four crafted paths plus the refused entry that was handed in.
    EXPECT_EQ(report.Count(FileStatus::Refused), 5u);
    EXPECT_EQ(report.files[0].originalPath, L"C:\\Data\\x|y");  // refused entries come first
    // Listing the outer folder rather than the target shows that nothing landed beside or above
    // the target.
    const std::vector<testkit::FileSpec> everything = FilesIn(outer.path());
    ASSERT_EQ(everything.size(), 3u);
    EXPECT_EQ(everything[0].path, L"target\\C\\Data\\NUL");
    EXPECT_EQ(everything[1].path, L"target\\C\\Data\\evil.txt");
    EXPECT_EQ(everything[2].path, L"target\\C\\Data\\good.txt");
}

TEST(RestoreFiles, StopLeavesNoPartialFileAndReportsTheRest) {
    SetTree set({{L"C\\a.txt", "a"}, {L"C\\b.txt", "b"}});
    testkit::TempFolder target;
    RestoreProgress progress;
    // A stop asked before the run starts: no file is written and both files are reported Stopped.
    progress.RequestStop();
    const RestoreReport report = RestoreFiles(set.contents, {target.path(), ConflictRule::Skip}, progress);
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(report.Count(FileStatus::Stopped), 2u);
    EXPECT_FALSE(report.Complete());
    EXPECT_TRUE(testkit::ReadTree(target.path()).empty());
    // The progress still counts both stopped files as done, with bytesDone at bytesTotal.
    const RestoreProgress::Snapshot snapshot = progress.Read();
    EXPECT_EQ(snapshot.filesDone, 2u);
    EXPECT_EQ(snapshot.bytesDone, snapshot.bytesTotal);
}

// Names a backup saves through long-path names (ending in a dot or a blank,
// device names) come back under the same names, below a folder and to the
// original places.
TEST(RestoreFiles, NamesOnlyTheLongPathFormTakesComeBack) {
    // Device names with and without an extension, a blank before an extension, a trailing dot, a
    // trailing blank, and a folder whose name ends in a dot. All of them must be listed as files,
    // not refused.
    const std::vector<testkit::FileSpec> files = {
        {L"E\\Data\\CON", "con"},         {L"E\\Data\\nul.txt", "nul"}, {L"E\\Data\\com1.log", "com1"},
        {L"E\\Data\\aux .log", "aux"},    {L"E\\Data\\dot.", "dot"},    {L"E\\Data\\blank ", "blank"},
        {L"E\\Data\\dir.\\inside", "in"},
    };
    SetTree set(files);
    ASSERT_EQ(set.contents.files.size(), files.size());
    testkit::TempFolder target;
    const std::wstring drive = testkit::CleanTestDrive(L'E');
    // The same contents go once below the target (E as a folder) and once to the original places
    // on E:, which an empty target selects; substr(2) drops the leading "E\".
    for (const std::wstring& root : {target / L"E", drive}) {
        SCOPED_TRACE(testing::PrintToString(root));
        const RestoreReport report = Restore(set.contents, root == drive ? L"" : target.path());
        EXPECT_TRUE(report.Complete());
        for (const testkit::FileSpec& entry : files) {
            const std::wstring path = platform::JoinPath(root, entry.path.substr(2));
            EXPECT_EQ(testkit::ReadFileBytes(path), entry.content) << testing::PrintToString(path);
            EXPECT_EQ(LastWriteOf(path), kSavedTime);
        }
    }
    (void)testkit::CleanTestDrive(L'E');
}

// A stop asked while a large file is being written, into a free name and over
// an existing file: neither a partial file nor a temporary one stays, and the
// existing file is untouched.
TEST(RestoreFiles, StopInTheMiddleOfALargeFileLeavesNothingBehind) {
    // 96 << 20 is 96 MiB, 100,663,296 bytes.
    constexpr size_t kLarge = 96u << 20;
    // big.bin sorts before small.txt, so it is the first file of the set.
    SetTree set({{L"C\\big.bin", std::string(kLarge, 'L')}, {L"C\\small.txt", "small"}});
    for (const bool overExisting : {false, true}) {
        SCOPED_TRACE(overExisting ? "over an existing file" : "into an empty folder");
        bool stoppedInside = false;
        // The stop is asked from another thread as soon as the first bytes
        // are written; should the machine be too slow to catch the file
        // before its end, the run is made again.
        for (int attempt = 0; attempt < 3 && !stoppedInside; ++attempt) {
            testkit::TempFolder target;
            if (overExisting) testkit::WriteTree(target.path(), {{L"C\\big.bin", "existing"}});
            RestoreProgress progress;
            std::atomic<bool> done{false};
            // Yields the processor in a loop until the first bytes are counted or the run has
            // ended, then asks for the stop.
            std::thread stopper([&] {
                while (!done && progress.Read().bytesDone == 0) SwitchToThread();
                progress.RequestStop();
            });
            const RestoreReport report =
                RestoreFiles(set.contents, {target.path(), ConflictRule::Overwrite}, progress);
            // Setting done releases the stopper even when the run ended before any byte was
            // counted.
            done = true;
            stopper.join();
            ASSERT_EQ(report.files.size(), 2u);
            // The small file follows the large one in set order and is expected as Stopped in
            // every attempt.
            EXPECT_EQ(report.files[1].status, FileStatus::Stopped);
            // If the large file was finished before the stop came, the attempt proves nothing and
            // is made again, up to three times in all.
            if (report.files[0].status != FileStatus::Stopped) continue;
            stoppedInside = true;
            const std::vector<testkit::FileSpec> left = FilesIn(target.path());
            // Over an existing file, only the untouched original may remain; into an empty folder,
            // nothing may remain, neither a partial copy nor a temporary.
            if (overExisting) {
                ASSERT_EQ(left.size(), 1u);
                EXPECT_EQ(left[0].path, L"C\\big.bin");
                EXPECT_EQ(left[0].content, "existing");
            } else {
                EXPECT_TRUE(left.empty());
            }
        }
        EXPECT_TRUE(stoppedInside) << "the stop never came while the large file was written";
    }
}

TEST(RestoreFiles, AttributesOfARestoredFile) {
    constexpr DWORD kReadOnly = FILE_ATTRIBUTE_READONLY, kHidden = FILE_ATTRIBUTE_HIDDEN;
    // Off a disc, the saved marks pass through unchanged. On a disc, read-only is dropped, and
    // when no mark remains the result is FILE_ATTRIBUTE_NORMAL. Compressed and sparse are not
    // among the carried marks, so they too give FILE_ATTRIBUTE_NORMAL.
    EXPECT_EQ(RestoredAttributes(kReadOnly | kHidden | FILE_ATTRIBUTE_ARCHIVE, false),
              kReadOnly | kHidden | FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(RestoredAttributes(kReadOnly | kHidden, true), kHidden);
    EXPECT_EQ(RestoredAttributes(kReadOnly, true), DWORD(FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(RestoredAttributes(FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_SPARSE_FILE, false),
              DWORD(FILE_ATTRIBUTE_NORMAL));
}

TEST(RestoreFiles, NumberedNames) {
    // The number goes before the last extension only: "archive.tar.gz" keeps ".tar" in the stem. A
    // name without a dot, or whose only dot is its first character as in ".profile", gets the
    // number at the end.
    EXPECT_EQ(NumberedName(L"C:\\T\\a.txt", 1), L"C:\\T\\a (1).txt");
    EXPECT_EQ(NumberedName(L"C:\\T\\archive.tar.gz", 12), L"C:\\T\\archive.tar (12).gz");
    EXPECT_EQ(NumberedName(L"C:\\T\\README", 2), L"C:\\T\\README (2)");
    EXPECT_EQ(NumberedName(L"C:\\T\\.profile", 3), L"C:\\T\\.profile (3)");
}

}  // namespace
}  // namespace quickrestore
