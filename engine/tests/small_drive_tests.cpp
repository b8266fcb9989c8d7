/*
 * Tests free-space checks and disk-full handling on a small drive T:, skipping each test when that
 * drive is absent. One test compares EnoughFreeSpace with the bytes the drive reports free. The
 * others copy files from a cleaned test drive E: to T: with BackupJob or RunBackup. They check
 * which failures are recorded, which files exist afterwards and whether an unfinished set is
 * removed. Each test that writes to T: deletes T:\Sets at its end.
 */
#include <gtest/gtest.h>

#include "engine/backup_job.h"
#include "engine/backup_run.h"
#include "engine/destinations.h"
#include "engine/tests/engine_fixture.h"
#include "engine/tests/engine_testing.h"
#include "platform/path.h"

using namespace engine;

namespace {

constexpr wchar_t kSmallDrive[] = L"T:\\";

// GetDriveTypeW returns DRIVE_UNKNOWN or DRIVE_NO_ROOT_DIR for a missing root; any higher value
// means the drive is there.
bool HaveSmallDrive() {
    return GetDriveTypeW(kSmallDrive) > DRIVE_NO_ROOT_DIR;
}

uint64_t FreeBytes() {
    ULARGE_INTEGER available{};
    (void)GetDiskFreeSpaceExW(kSmallDrive, &available, nullptr, nullptr);
    return available.QuadPart;
}

}  // namespace

TEST(SmallDrive, FreeSpaceMustExceedTheSize) {
    if (!HaveSmallDrive()) GTEST_SKIP() << "no small drive T: (mounting a tmpfs is not permitted here)";
    const uint64_t free = FreeBytes();
    ASSERT_GT(free, 0u);
    // Free space must be strictly greater than the size: free - 1 bytes fit, free bytes do not.
    EXPECT_TRUE(EnoughFreeSpace(L"T:\\Sets\\Set1", free - 1));
    EXPECT_FALSE(EnoughFreeSpace(L"T:\\Sets\\Set1", free)) << "exactly equal is not enough";
    // A drive whose free space cannot be read never counts as having room, even for 0 bytes.
    EXPECT_FALSE(EnoughFreeSpace(L"Q:\\nowhere", 0)) << "a drive that cannot be asked";
}

TEST(SmallDrive, DiskFullFailsTheFileAndTheRunGoesOn) {
    if (!HaveSmallDrive()) GTEST_SKIP() << "no small drive T: (mounting a tmpfs is not permitted here)";
    enginetest::ProgramFixture program;
    const std::wstring e = testkit::CleanTestDrive(L'E');
    // 2 << 20 is 2,097,152 bytes, expected not to fit on T: while the 5-byte file does.
    testkit::WriteTree(e, {{L"src\\big.bin", std::string(2 << 20, 'b')}, {L"src\\small.txt", "small"}});
    const selection::ScanResult scan = enginetest::ScanOf({e + L"src\\big.bin", e + L"src\\small.txt"});

    BackupJob job(&scan, L"T:\\Sets\\Set1", L"", 0);
    BackupSummary summary;
    // Running the job directly meets the full disk during the copy. The job still returns 0, and
    // the failure is recorded for that one file.
    EXPECT_EQ(job.Run(&summary), 0);
    ASSERT_EQ(summary.failedFiles.size(), 1u);
    EXPECT_EQ(summary.failedFiles[0].reason, FailureReason::DiskFull);
    EXPECT_EQ(summary.filesCopied, 1u);
    EXPECT_FALSE(platform::FileExists(L"T:\\Sets\\Set1\\E\\src\\big.bin")) << "the partial copy is deleted";
    EXPECT_EQ(testkit::ReadFileBytes(L"T:\\Sets\\Set1\\E\\src\\small.txt"), "small");
    testkit::DeleteTree(L"T:\\Sets");
}

// The files fit but the set's own files do not: the free-space check counts
// them, and a run that cannot write them (here started past that check) does
// not complete and leaves nothing half-written. The optional runtime
// libraries may be missing from a finished set.
TEST(SmallDrive, TheSetsOwnFilesCountAndMustAllBeWritten) {
    if (!HaveSmallDrive()) GTEST_SKIP() << "no small drive T: (mounting a tmpfs is not permitted here)";
    const std::wstring e = testkit::CleanTestDrive(L'E');
    // 200 << 10 is 204,800 bytes of data. The 900 << 10 (921,600-byte) file put into the program
    // folder is what crowds the drive.
    testkit::WriteTree(e, {{L"src\\data.bin", std::string(200 << 10, 'd')}});
    const selection::ScanResult scan = enginetest::ScanOf({e + L"src\\data.bin"});
    const std::string large(900 << 10, 't');
    const struct {
        const char* name;
        std::wstring largeFile;  // in the program folder
        int16_t result;
    } cases[] = {
        {"the restore tool does not fit", L"uRewind.exe", kSetNotFinished},
        {"an optional runtime library does not fit", L"msvcp60.dll", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<testkit::FileSpec> program = {
            {L"uRewind.exe", "tool"}, {L"RewindRes.dll", "texts"}, {L"RestoreAutorun.dat", "[autorun]"}};
        program.push_back({c.largeFile, large});
        enginetest::ProgramFixture fixture(program);

        BackupRequest request;
        request.files = &scan;
        request.destination = L"T:\\Sets";
        request.setName = L"Roomy";
        // RunBackup counts the set's own files and refuses before creating the set folder.
        const BackupOutcome road = RunBackup(request, {});
        EXPECT_EQ(road.problem, BackupProblem::NotEnoughSpace);
        EXPECT_FALSE(platform::FolderExists(L"T:\\Sets\\Roomy"));

        BackupJob job(&scan, L"T:\\Sets\\Set1", L"", 0);
        BackupSummary summary;
        // The same scan run as a job copies the data file. Whether the job returns kSetNotFinished
        // depends on which program file failed to fit.
        EXPECT_EQ(job.Run(&summary), c.result);
        EXPECT_EQ(summary.filesCopied, 1u);
        if (c.result == 0) {
            // The restore tool is written and the runtime library is missing, yet the set counts
            // as finished.
            EXPECT_EQ(testkit::ReadFileBytes(L"T:\\Sets\\Set1\\uRewind.exe"), "tool");
            EXPECT_FALSE(platform::FileExists(L"T:\\Sets\\Set1\\msvcp60.dll"));
        } else {
            EXPECT_FALSE(platform::FolderExists(L"T:\\Sets\\Set1")) << "the unfinished set is removed";
        }
        testkit::DeleteTree(L"T:\\Sets");
    }
}
