/*
 * Runs BackupJob end to end on test drives and checks its returned value, the progress events a
 * Recorder saw, the summary, the files left in the set and the attributes noted by a
 * MemoryAttributeStore. Each test sets up a ProgramFixture, writes sources with testkit, builds a
 * scan with ScanOf and runs the job through RunBackup. RunBackup's stopAt asks the Recorder to
 * stop at a given callback number. The stop tests number callbacks as Begin first, then one per
 * chunk and one per finished file, and stop at chosen points.
 */
#include <gtest/gtest.h>

#include "engine/backup_job.h"
#include "engine/catalogue/set_layout.h"
#include "engine/destinations.h"
#include "engine/restore_media.h"
#include "engine/tests/engine_fixture.h"
#include "engine/tests/engine_testing.h"
#include "platform/handle.h"
#include "platform/path.h"

using namespace engine;
using enginetest::Recorder;
using enginetest::ScanOf;

namespace {

constexpr BackupEvent kBegin = BackupEvent::Begin;
constexpr BackupEvent kEnd = BackupEvent::End;
constexpr BackupEvent kError = BackupEvent::Error;

struct RunOutcome {
    int16_t value;
    bool aborted;
    BackupSummary summary;
    Recorder recorder;
};

// Gathers everything a test checks from one run; tests leave stopAt at 0 for a run meant to reach
// its end.
RunOutcome RunBackup(const selection::ScanResult& scan, const std::wstring& destination, size_t stopAt = 0) {
    RunOutcome outcome{};
    outcome.recorder.stopAt = stopAt;
    BackupJob job(&scan, destination, L"note", 1234);
    job.SetProgress(&Recorder::Callback, &outcome.recorder);
    outcome.value = job.Run(&outcome.summary);
    outcome.aborted = job.aborted();
    return outcome;
}

std::wstring MakeFile(const std::wstring& path, size_t size, DWORD attributes = 0) {
    // Writes size bytes of 'x' with the given attributes and returns the path, so a call can sit
    // inside ScanOf's list.
    testkit::WriteTree(platform::FolderOf(path), {{platform::FileNameOf(path), std::string(size, 'x'), attributes}});
    return path;
}

}  // namespace

TEST(BackupJob, EmptyScanFinishesTheSet) {
    enginetest::ProgramFixture program;
    const std::wstring set = testkit::CleanTestDrive(L'E') + L"Sets\\Empty";
    const selection::ScanResult scan;
    const RunOutcome run = RunBackup(scan, set);
    EXPECT_EQ(run.value, 0);
    // An empty scan still reports four events: Begin with argument 0, percent steps of 50 and 100,
    // and End with 100.
    ASSERT_EQ(run.recorder.events.size(), 4u);
    EXPECT_EQ(run.recorder.events[0].event, kBegin);
    EXPECT_EQ(run.recorder.events[0].argument, 0);
    EXPECT_EQ(run.recorder.Percents(), (std::vector<int32_t>{50, 100}));
    EXPECT_EQ(run.recorder.events[3].event, kEnd);
    EXPECT_EQ(run.recorder.events[3].argument, 100);
    // The finished set holds only the manifest and the marker, in that order, and the manifest
    // lists no files.
    const std::vector<testkit::FileSpec> tree = testkit::ReadTree(set);
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0].path, kSetManifestName);
    EXPECT_EQ(tree[1].path, kSetMarkerName);
    const std::optional<Manifest> manifest = ReadManifest(set);
    ASSERT_TRUE(manifest);
    EXPECT_TRUE(manifest->files.empty());
}

TEST(BackupJob, CopiesEachDriveIntoItsOwnFolder) {
    enginetest::ProgramFixture program;
    const std::wstring e = testkit::CleanTestDrive(L'E');
    const std::wstring f = testkit::CleanTestDrive(L'F');
    const std::wstring set = testkit::CleanTestDrive(L'R') + L"Sets\\Set1";
    testkit::WriteTree(e, {{L"a.txt", "from E", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN}});
    testkit::WriteTree(f, {{L"a.txt", "from F"}, {L"deep\\er\\b.bin", std::string(200'000, 'b')}});
    const selection::ScanResult scan = ScanOf({e + L"a.txt", f + L"a.txt", f + L"deep\\er\\b.bin"});

    // Created before the run; afterwards it answers whether each source's attributes were written
    // and what they became.
    enginetest::MemoryAttributeStore attributes;
    const RunOutcome run = RunBackup(scan, set);
    EXPECT_EQ(run.value, 0);
    EXPECT_EQ(testkit::ReadFileBytes(set + L"\\E\\a.txt"), "from E");
    EXPECT_EQ(testkit::ReadFileBytes(set + L"\\F\\a.txt"), "from F");
    EXPECT_EQ(testkit::ReadFileBytes(set + L"\\F\\deep\\er\\b.bin").size(), 200'000u);
    // Read-only and hidden carry over from the E: source to its copy.
    EXPECT_EQ(GetFileAttributesW((set + L"\\E\\a.txt").c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(run.summary.filesTotal, 3);
    EXPECT_EQ(run.summary.filesCopied, 3u);
    EXPECT_EQ(run.summary.setName, L"Set1");
    EXPECT_EQ(run.summary.destination, set);
    // Every copied source had its attributes written with the archive bit clear.
    for (const std::wstring& source : {e + L"a.txt", f + L"a.txt", f + L"deep\\er\\b.bin"})
        EXPECT_TRUE(attributes.Changed(source) && !(attributes.Read(source, 0) & FILE_ATTRIBUTE_ARCHIVE));
    // DeleteFileW refuses a read-only file, so the copy is made normal again for whatever next
    // clears the drive.
    SetFileAttributesW((set + L"\\E\\a.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(BackupJob, ProgressMovesByWholeFiles) {
    enginetest::ProgramFixture program;
    const std::wstring e = testkit::CleanTestDrive(L'E');
    // Two chunks and one byte make three chunks for the single file.
    const selection::ScanResult scan = ScanOf({MakeFile(e + L"src\\one.txt", kCopyChunkSize * 2 + 1)});
    const RunOutcome run = RunBackup(scan, e + L"Set");
    EXPECT_EQ(run.value, 0);
    // Three chunks of the only file repeat 0 %, then 1 × 100 / 3 truncated.
    EXPECT_EQ(run.recorder.Percents(), (std::vector<int32_t>{0, 0, 0, 33, 66, 100}));
    // Begin's argument is the file count: 0 for the empty scan, 1 here.
    EXPECT_EQ(run.recorder.events.front().argument, 1);
}

TEST(BackupJob, FailedFileIsReportedAndTheRunGoesOn) {
    enginetest::ProgramFixture program;
    const std::wstring e = testkit::CleanTestDrive(L'E');
    const std::wstring locked = MakeFile(e + L"src\\locked.txt", 10);
    const std::wstring fine = MakeFile(e + L"src\\fine.txt", 10);
    const std::wstring gone = e + L"src\\gone.txt";
    selection::ScanResult scan = ScanOf({locked, gone, fine});
    // The skipped folder goes to skippedEntries but counts neither in filesTotal nor among the
    // Error events.
    scan.skipped.push_back({e + L"src\\too long\\", selection::EntryKind::Folder, selection::SkipReason::PathTooLong});
    // Opened with no sharing, so the job cannot read the file while this handle lives; gone.txt is
    // never created.
    const platform::UniqueHandle holder{
        CreateFileW(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)};
    ASSERT_TRUE(holder);

    enginetest::MemoryAttributeStore attributes;
    const RunOutcome run = RunBackup(scan, e + L"Set");
    EXPECT_EQ(run.value, 0);
    EXPECT_FALSE(run.aborted);
    EXPECT_EQ(run.summary.filesTotal, 3);
    EXPECT_EQ(run.summary.filesCopied, 1u);
    EXPECT_EQ(run.summary.filesFailed, 2u);
    ASSERT_EQ(run.summary.failedFiles.size(), 2u);
    // Failures are listed in scan order: the locked file, then the one that vanished.
    EXPECT_EQ(run.summary.failedFiles[0].path, locked);
    EXPECT_EQ(run.summary.failedFiles[0].reason, FailureReason::Locked);
    EXPECT_EQ(run.summary.failedFiles[1].reason, FailureReason::Vanished);
    EXPECT_EQ(run.summary.skippedEntries.size(), 1u);
    EXPECT_EQ(run.recorder.Count(kError), 2u);
    EXPECT_FALSE(platform::FileExists(e + L"Set\\E\\src\\locked.txt")) << "no partial copy";
    // Only the file actually saved has its attributes written.
    EXPECT_TRUE(attributes.Changed(fine));
    EXPECT_FALSE(attributes.Changed(locked));
}

// A source written to after its copy was made (here while the run says End)
// keeps its archive bit, so the next incremental run saves the newer content.
TEST(BackupJob, FileChangedAfterItsCopyKeepsItsArchiveBit) {
    enginetest::ProgramFixture program;
    const std::wstring e = testkit::CleanTestDrive(L'E');
    const std::wstring unchanged = MakeFile(e + L"src\\unchanged.txt", 10);
    const std::wstring edited = MakeFile(e + L"src\\edited.txt", 10);
    const selection::ScanResult scan = ScanOf({unchanged, edited});

    enginetest::MemoryAttributeStore attributes;
    BackupJob job(&scan, e + L"Set", L"", scan.ByteCount());
    // The callback gets this string through its void* argument and, on End only, rewrites the file
    // and sets a different last-write time.
    std::wstring toEdit = edited;
    job.SetProgress(
        [](BackupEvent event, intptr_t, void* path) -> int16_t {
            if (event != kEnd) return 0;
            const platform::UniqueHandle file{CreateFileW(static_cast<std::wstring*>(path)->c_str(), GENERIC_WRITE,
                                                          0, nullptr, OPEN_EXISTING, 0, nullptr)};
            DWORD written = 0;
            FILETIME later{0, 0x02000000};  // a write time unlike the one saved, whatever the clock's grain
            EXPECT_TRUE(WriteFile(file.get(), "newer", 5, &written, nullptr));
            EXPECT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &later));
            return 0;
        },
        &toEdit);
    BackupSummary summary;
    EXPECT_EQ(job.Run(&summary), 0);
    EXPECT_EQ(summary.filesCopied, 2u);
    EXPECT_TRUE(attributes.Changed(unchanged));
    // The edited file's last-write time no longer matches the saved one, so its bit is not cleared
    // and still reads as set.
    EXPECT_FALSE(attributes.Changed(edited));
    EXPECT_FALSE(IsArchivedAlready(edited));
}

// Two source names that differ only in case (a case-sensitive folder or
// share) meet in one name of the set: the second never replaces the first, it
// fails with its reason. Small files go through the pool, large ones not.
TEST(BackupJob, NamesDifferingOnlyInCaseNeverOverwriteEachOther) {
    enginetest::ProgramFixture program;
    // One size goes through the copy-ahead pool and one just over kCopyAheadMaxSize does not; both
    // must behave alike.
    for (const size_t size : {size_t{10}, size_t{kCopyAheadMaxSize + 1}}) {
        SCOPED_TRACE(size);
        const std::wstring e = testkit::CleanTestDrive(L'E');
        // Only one file exists; the drive's case-insensitive names make all three scan entries
        // reach it.
        MakeFile(e + L"src\\Case.txt", size);
        const selection::ScanResult scan =
            ScanOf({e + L"src\\Case.txt", e + L"src\\case.txt", e + L"src\\CASE.TXT"});
        const std::wstring set = e + L"Sets\\Twins";
        const RunOutcome run = RunBackup(scan, set);
        EXPECT_EQ(run.value, 0);
        EXPECT_EQ(run.summary.filesCopied, 1u);
        ASSERT_EQ(run.summary.failedFiles.size(), 2u);
        // The first spelling is saved, and the second and third each fail with SameName.
        EXPECT_EQ(run.summary.failedFiles[0].path, e + L"src\\case.txt");
        EXPECT_EQ(run.summary.failedFiles[0].reason, FailureReason::SameName);
        EXPECT_EQ(run.summary.failedFiles[1].reason, FailureReason::SameName);
        EXPECT_EQ(run.recorder.Count(kError), 2u);
    }
}

TEST(BackupJob, StopAbortsDeletesTheSetAndKeepsArchiveBits) {
    struct Case {
        const char* name;
        size_t stopAt;  // callback number: 1 Begin, 2..17 chunks of the large file, ...
        bool largeFileFailed;
    };
    // With 16 chunks the large file's callbacks are 2 to 17, so stopping at 3 interrupts it and
    // reports it Cancelled.
    const Case cases[] = {
        {"at Begin", 1, false},
        {"inside the large file", 3, true},
        {"at End, after the set was finished", 0 /* last event */, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enginetest::ProgramFixture program;
        const std::wstring e = testkit::CleanTestDrive(L'E');
        const std::wstring large = MakeFile(e + L"src\\large.bin", kCopyChunkSize * 16);
        const std::wstring small = MakeFile(e + L"src\\small.txt", 5);
        const selection::ScanResult scan = ScanOf({large, small});
        // A probe run to the end counts the events, giving the number of the last callback for the
        // End case.
        const size_t events = RunBackup(scan, e + L"Probe").recorder.events.size();

        enginetest::MemoryAttributeStore attributes;
        const RunOutcome run = RunBackup(scan, e + L"Set", c.stopAt ? c.stopAt : events);
        EXPECT_EQ(run.value, kStopRun);
        EXPECT_TRUE(run.aborted);
        // Whatever the stop point, the set folder is removed and no source's attributes are
        // written, even once the set was finished.
        EXPECT_FALSE(platform::FolderExists(e + L"Set"));
        EXPECT_FALSE(attributes.Changed(large) || attributes.Changed(small));
        ASSERT_EQ(run.summary.failedFiles.size(), c.largeFileFailed ? 1u : 0u);
        if (c.largeFileFailed) {
            EXPECT_EQ(run.summary.failedFiles[0].reason, FailureReason::Cancelled);
        }
    }
}

TEST(BackupJob, StopKeepsTheSetWhenDeletingIsOff) {
    // DeleteTempFile=0 in the USER section keeps a stopped set on disk.
    enginetest::ProgramFixture program({{L"TarnBackup.set", "[USER]\r\nDeleteTempFile=0\r\n"}});
    const std::wstring e = testkit::CleanTestDrive(L'E');
    const selection::ScanResult scan =
        ScanOf({MakeFile(e + L"src\\small.txt", 5), MakeFile(e + L"src\\large.bin", kCopyChunkSize * 4)});
    const RunOutcome run = RunBackup(scan, e + L"Set", 5);  // Begin, small chunk, small done, large chunk 1, 2
    EXPECT_EQ(run.value, kStopRun);
    // The small file finished before the stop and stays; only the large file's partial copy goes.
    EXPECT_TRUE(platform::FileExists(e + L"Set\\E\\src\\small.txt"));
    EXPECT_FALSE(platform::FileExists(e + L"Set\\E\\src\\large.bin")) << "the partial copy is deleted";
}

// Small files are copied ahead of their events: a stop must leave in a kept
// set exactly the files reported saved before it, none copied ahead.
TEST(BackupJob, StopAmongSmallFilesKeepsOnlyTheReportedOnes) {
    struct Case {
        const char* name;
        size_t stopAt;  // 1 Begin, then per file: its one chunk, its progress
        uint32_t saved;
        bool cancelled;
    };
    // Callback 2 + 2 × 10 = 22 is the 11th file's chunk, so ten are saved and the 11th is
    // cancelled; 23 is its progress, so eleven are saved and none fail.
    const Case cases[] = {
        {"at the chunk of the 11th file", 2 + 2 * 10, 10, true},
        {"after the 11th file", 3 + 2 * 10, 11, false},
    };
    constexpr size_t kFiles = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enginetest::ProgramFixture program({{L"TarnBackup.set", "[USER]\r\nDeleteTempFile=0\r\n"}});
        const std::wstring e = testkit::CleanTestDrive(L'E');
        std::vector<std::wstring> files;
        for (size_t i = 0; i < kFiles; ++i) files.push_back(MakeFile(e + L"src\\f" + std::to_wstring(i) + L".txt", 10));
        const RunOutcome run = RunBackup(ScanOf(files), e + L"Set", c.stopAt);
        EXPECT_EQ(run.value, kStopRun);
        EXPECT_EQ(run.summary.filesCopied, c.saved);
        EXPECT_EQ(run.summary.failedFiles.size(), c.cancelled ? 1u : 0u);
        // Files past the saved count must be absent, even though small files are copied ahead of
        // their events.
        for (size_t i = 0; i < kFiles; ++i)
            EXPECT_EQ(platform::FileExists(e + L"Set\\E\\src\\f" + std::to_wstring(i) + L".txt"), i < c.saved) << i;
    }
}

TEST(BackupJob, FilesOf4GiBOnlyWhereTheFileSystemTakesThem) {
    enginetest::ProgramFixture program;
    const std::wstring e = testkit::CleanTestDrive(L'E');
    const std::wstring f = testkit::CleanTestDrive(L'F');
    const std::wstring huge = e + L"huge.bin";
    {
        platform::UniqueHandle file{CreateFileW(huge.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr)};
        ASSERT_TRUE(file);
        LARGE_INTEGER size;
        // One byte past the largest file FAT32 can hold, 4,294,967,295 bytes.
        size.QuadPart = 1LL << 32;
        ASSERT_TRUE(SetFilePointerEx(file.get(), size, nullptr, FILE_BEGIN) && SetEndOfFile(file.get()));
    }
    const selection::ScanResult scan = ScanOf({huge});
    ASSERT_EQ(scan.folders[0].files[0].size, 1ULL << 32);
    for (const wchar_t* fileSystem : {L"FAT32", L"NTFS"}) {
        // The file-system name is overridden per case and reset to nullptr after the loop, so
        // later code reads the real one.
        SetFileSystemSourceForTests([fileSystem](const std::wstring&) { return std::wstring(fileSystem); });
        const bool fat = fileSystem[0] == L'F';
        // On NTFS the copy starts; stopping at its first chunk shows that.
        const RunOutcome run = RunBackup(scan, f + L"Set", fat ? 0 : 2);
        ASSERT_EQ(run.summary.failedFiles.size(), 1u);
        EXPECT_EQ(run.summary.failedFiles[0].reason, fat ? FailureReason::TooLarge : FailureReason::Cancelled);
        EXPECT_EQ(run.value, fat ? 0 : kStopRun);
        EXPECT_EQ(run.recorder.Count(kError), fat ? 1u : 0u);
    }
    SetFileSystemSourceForTests(nullptr);
    // exFAT and ReFS take large files by name, FAT does not.
    EXPECT_TRUE(FileSystemTakesLargeFiles(L"exFAT"));
    EXPECT_TRUE(FileSystemTakesLargeFiles(L"ReFS"));
    EXPECT_FALSE(FileSystemTakesLargeFiles(L"FAT"));
    EXPECT_TRUE(DestinationTakesLargeFiles(L"\\\\nowhere-server\\share\\set")) << "unreadable shares are attempted";
}

TEST(BackupJob, RefusesWhatDoesNotFit) {
    enginetest::ProgramFixture program;
    const std::wstring e = testkit::CleanTestDrive(L'E');
    const selection::ScanResult scan = ScanOf({MakeFile(e + L"a.txt", 1)});
    struct Case {
        const selection::ScanResult* entries;
        std::wstring destination;
        std::wstring note;
        JobProblem problem;
    };
    // Each case breaks one precondition: no scan, an empty destination, a destination longer than
    // MAX_PATH, and a note of exactly kNoteCapacity characters.
    const Case cases[] = {
        {nullptr, e + L"Set", L"", JobProblem::NoEntries},
        {&scan, L"", L"", JobProblem::NoDestination},
        {&scan, e + std::wstring(MAX_PATH, L'd'), L"", JobProblem::DestinationTooLong},
        {&scan, e + L"Set", std::wstring(kNoteCapacity, L'n'), JobProblem::NoteTooLong},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        BackupJob job(c.entries, c.destination, c.note, 0);
        job.SetProgress(&Recorder::Callback, &recorder);
        // A refused job returns kJobRefused with the matching problem, is not marked aborted and
        // reports no events, even with a null summary.
        EXPECT_EQ(job.Run(nullptr), kJobRefused);
        EXPECT_EQ(job.problem(), c.problem);
        EXPECT_FALSE(job.aborted());
        EXPECT_TRUE(recorder.events.empty());
    }
    // No refused job creates the set folder.
    EXPECT_FALSE(platform::FolderExists(e + L"Set"));
}
