#include <gtest/gtest.h>

#include "engine/backup_job.h"
#include "engine/destinations.h"
#include "engine/tests/engine_fixture.h"
#include "engine/tests/engine_testing.h"
#include "platform/path.h"

using namespace engine;

namespace {

constexpr wchar_t kSmallDrive[] = L"T:\\";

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
    EXPECT_TRUE(EnoughFreeSpace(L"T:\\Sets\\Set1", free - 1));
    EXPECT_FALSE(EnoughFreeSpace(L"T:\\Sets\\Set1", free)) << "exactly equal is not enough";
    EXPECT_FALSE(EnoughFreeSpace(L"Q:\\nowhere", 0)) << "a drive that cannot be asked";
}

TEST(SmallDrive, DiskFullFailsTheFileAndTheRunGoesOn) {
    if (!HaveSmallDrive()) GTEST_SKIP() << "no small drive T: (mounting a tmpfs is not permitted here)";
    enginetest::ProgramFixture program;
    const std::wstring e = testkit::CleanTestDrive(L'E');
    testkit::WriteTree(e, {{L"src\\big.bin", std::string(2 << 20, 'b')}, {L"src\\small.txt", "small"}});
    const selection::ScanResult scan = enginetest::ScanOf({e + L"src\\big.bin", e + L"src\\small.txt"});

    BackupJob job(&scan, L"T:\\Sets\\Set1", L"", 0);
    BackupSummary summary;
    EXPECT_EQ(job.Run(&summary), 0);
    ASSERT_EQ(summary.failedFiles.size(), 1u);
    EXPECT_EQ(summary.failedFiles[0].reason, FailureReason::DiskFull);
    EXPECT_EQ(summary.filesCopied, 1u);
    EXPECT_FALSE(platform::FileExists(L"T:\\Sets\\Set1\\E\\src\\big.bin")) << "the partial copy is deleted";
    EXPECT_EQ(testkit::ReadFileBytes(L"T:\\Sets\\Set1\\E\\src\\small.txt"), "small");
    testkit::DeleteTree(L"T:\\Sets");
}
