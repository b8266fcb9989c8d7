/*
 * Tests drive identities and the drive table against test drives E (fixed) and R (removable), each
 * cleaned by testkit before use. They check that the identity file is made once and then only
 * read, that other drive types and damaged files yield zero, that probing hides boot files, that
 * lookups write nothing, and that the table's header, mask and searches work.
 */
#include <gtest/gtest.h>

#include "engine/drives/drive_identity.h"
#include "platform/guid.h"
#include "platform/text.h"
#include "tests/support/testkit.h"

using namespace engine;

namespace {

// GetFileAttributesW gives INVALID_FILE_ATTRIBUTES for a missing file, which the tests use to show
// that no identity file exists.
DWORD AttributesOf(const std::wstring& path) {
    return GetFileAttributesW(path.c_str());
}
constexpr DWORD kHiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

}  // namespace

TEST(DriveIdentity, CreatedOnceOnFixedAndRemovableDrives) {
    for (const auto& [letter, type] : {std::pair{L'E', DRIVE_FIXED}, std::pair{L'R', DRIVE_REMOVABLE}}) {
        const std::wstring root = testkit::CleanTestDrive(letter);
        ASSERT_EQ(GetDriveTypeW(root.c_str()), static_cast<UINT>(type));
        const DriveIdentity first = ReadDriveIdentity(letter, type);
        EXPECT_FALSE(platform::IsZeroGuid(first));
        // The 20-byte record is a little-endian 32-bit length (20, so 0x14) followed by the 16
        // GUID bytes.
        const std::string record = testkit::ReadFileBytes(root + L"VelDeviceInfo");
        ASSERT_EQ(record.size(), 20u);
        EXPECT_EQ(record.substr(0, 4), std::string("\x14\0\0\0", 4));
        EXPECT_EQ(memcmp(record.data() + 4, &first, 16), 0);
        EXPECT_EQ(AttributesOf(root + L"VelDeviceInfo") & kHiddenSystem, kHiddenSystem);
        EXPECT_TRUE(IsEqualGUID(ReadDriveIdentity(letter, type), first)) << "the file is read, not replaced";
    }
}

TEST(DriveIdentity, OtherDriveTypesAndShortFilesGiveNone) {
    const std::wstring root = testkit::CleanTestDrive(L'E');
    EXPECT_TRUE(platform::IsZeroGuid(ReadDriveIdentity(L'E', DRIVE_CDROM)));
    EXPECT_EQ(AttributesOf(root + L"VelDeviceInfo"), INVALID_FILE_ATTRIBUTES);

    // The length prefix is right but only three bytes follow, so the record is short. Reading must
    // give zero and leave the 7-byte file untouched.
    testkit::WriteFileBytes(root + L"VelDeviceInfo", std::string("\x14\0\0\0abc", 7));
    EXPECT_TRUE(platform::IsZeroGuid(ReadDriveIdentity(L'E', DRIVE_FIXED)));
    EXPECT_EQ(testkit::ReadFileBytes(root + L"VelDeviceInfo").size(), 7u) << "a damaged file is left alone";
}

// The probe uses DRIVE_CDROM, yet the boot files still get hidden, so hiding happens before the
// drive type decides anything.
TEST(DriveIdentity, ProbingHidesBootFiles) {
    const std::wstring root = testkit::CleanTestDrive(L'E');
    testkit::WriteTree(root, {{L"CONFIG.SYS", "files=40"}, {L"AUTOEXEC.BAT", "@echo off"}});
    (void)ReadDriveIdentity(L'E', DRIVE_CDROM);
    for (const wchar_t* name : {L"CONFIG.SYS", L"AUTOEXEC.BAT"})
        EXPECT_EQ(AttributesOf(root + name) & kHiddenSystem, kHiddenSystem) << platform::ToUtf8(name);
}

TEST(DriveIdentity, LookingUpOnlyReads) {
    const std::wstring root = testkit::CleanTestDrive(L'E');
    // CONFIG.SYS is there to show that a lookup, unlike ReadDriveIdentity, leaves its attributes
    // alone.
    testkit::WriteTree(root, {{L"CONFIG.SYS", "files=40"}});
    EXPECT_TRUE(platform::IsZeroGuid(LookUpDriveIdentity(L'E', DRIVE_FIXED)));
    EXPECT_TRUE(platform::IsZeroGuid(LookUpDriveTable().entries['E' - 'A']));
    EXPECT_EQ(AttributesOf(root + L"VelDeviceInfo"), INVALID_FILE_ATTRIBUTES) << "no identity file is made";
    EXPECT_EQ(AttributesOf(root + L"CONFIG.SYS") & kHiddenSystem, 0u) << "nothing on the drive changes";

    const DriveIdentity made = ReadDriveIdentity(L'E', DRIVE_FIXED);
    EXPECT_TRUE(IsEqualGUID(LookUpDriveIdentity(L'E', DRIVE_FIXED), made));
    EXPECT_TRUE(IsEqualGUID(LookUpDriveTable().entries['E' - 'A'], made));
    EXPECT_TRUE(platform::IsZeroGuid(LookUpDriveIdentity(L'E', DRIVE_CDROM)));
}

TEST(DriveTable, HeaderEntriesAndMask) {
    (void)testkit::CleanTestDrive(L'E');
    (void)testkit::CleanTestDrive(L'R');
    const DriveIdentity e = ReadDriveIdentity(L'E', DRIVE_FIXED);
    const DriveIdentity r = ReadDriveIdentity(L'R', DRIVE_REMOVABLE);

    const DriveTable table = BuildDriveTable(true);
    // The mask depends on the machine's drives, so the header is compared against the table's own
    // mask value.
    EXPECT_EQ(table.header, (std::array<uint32_t, 8>{544, 1, 1, 1, table.driveMask(), 0, 2, 0}));
    EXPECT_TRUE(IsEqualGUID(table.entries['E' - 'A'], e));
    EXPECT_TRUE(IsEqualGUID(table.entries['R' - 'A'], r));
    // Entries 0 and 1 (A and B) and 26 and 31 lie outside C..Z and must stay zero.
    for (int n : {0, 1, 26, 31}) EXPECT_TRUE(platform::IsZeroGuid(table.entries[n])) << n;
    EXPECT_TRUE(table.driveMask() & (1u << ('E' - 'A')));
    EXPECT_TRUE(table.driveMask() & (1u << ('R' - 'A')));
    // Without the removable option, R's bit drops out of the mask.
    EXPECT_FALSE(BuildDriveTable(false).driveMask() & (1u << ('R' - 'A')));

    EXPECT_EQ(FindIdentityInTable(table, e), 'E' - 'A');
    // Lower-cased text still finds R, which proves the match ignores case.
    EXPECT_EQ(FindIdentityInTable(table, platform::ToLower(platform::GuidToText(r))), 'R' - 'A');
    // Unused entries are zero, but a zero identity must still find none.
    EXPECT_FALSE(FindIdentityInTable(table, GUID{}));
}

TEST(DriveTable, IdentityTextOfPath) {
    (void)testkit::CleanTestDrive(L'E');
    const std::wstring expected = platform::GuidToText(ReadDriveIdentity(L'E', DRIVE_FIXED));
    EXPECT_EQ(DriveIdentityText(L"e:\\Sets\\A").value_or(L"?"), expected);
    EXPECT_EQ(DriveIdentityText(L"E:").value_or(L"?"), expected);
    // Each of these lacks a letter followed by a colon at the start.
    for (const wchar_t* bad : {L"", L"E", L"E\\x", L"1:\\", L"\\\\server\\share"})
        EXPECT_FALSE(DriveIdentityText(bad)) << platform::ToUtf8(bad);
}
