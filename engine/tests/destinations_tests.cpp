/*
 * Tests how the default destination is chosen. The remembered folder and disk identity in the user
 * configuration are remapped when the same disk answers under another letter, and the Documents
 * folder is the fallback. Other tests cover finding a product drive by name from injected drive
 * information, the writability probe, and which folders DeleteSetFolder will delete. FakeDrives
 * replaces the drive information source, and tests reset it with nullptr.
 */
#include <gtest/gtest.h>
#include <shlobj.h>

#include "config/configuration.h"
#include "engine/destinations.h"
#include "engine/drives/drive_identity.h"
#include "engine/tests/engine_fixture.h"
#include "platform/guid.h"
#include "platform/path.h"
#include "platform/special_folders.h"

using namespace engine;

namespace {

std::wstring Documents() {
    // The Documents folder with a trailing backslash, or "?" when it cannot be found.
    return platform::WithTrailingBackslash(platform::SpecialFolder(CSIDL_PERSONAL, true).value_or(L"?"));
}

// Drive information as the library would give it: `products` name drives by
// letter; every other drive is asked but nameless.
void FakeDrives(std::vector<std::pair<wchar_t, std::wstring>> products, bool usable = true) {
    SetDriveInfoSourceForTests([products, usable] {
        // 32 entries indexed by letter minus 'A', each asked but with an empty name, so only
        // listed letters carry a name.
        std::vector<DriveInfo> drives(32, DriveInfo{true, L""});
        // usable false marks the named drives as ones the library could not ask.
        for (const auto& [letter, name] : products) drives[letter - L'A'] = DriveInfo{usable, name};
        return std::optional{drives};
    });
}

// Sets the remembered path and identity together, failing the test if either cannot be written.
void Remember(const std::wstring& path, const std::wstring& identity) {
    ASSERT_TRUE(config::SetUserString(config::user::kBackupPath, path));
    ASSERT_TRUE(config::SetUserString(config::user::kDiscGuid, identity));
}

}  // namespace

TEST(Destinations, RemappedThroughTheDriveIdentity) {
    enginetest::ProgramFixture program;
    FakeDrives({});
    const std::wstring e = testkit::CleanTestDrive(L'E');
    const std::wstring f = testkit::CleanTestDrive(L'F');
    testkit::WriteTree(e, {{L"Sets\\A\\", ""}});
    // Remembering a folder also stores the identity of its drive, which is read back here as text.
    RememberDestination(e + L"Sets\\A");
    EXPECT_EQ(config::GetUserString(config::user::kDiscGuid),
              platform::GuidToText(ReadDriveIdentity(L'E', DRIVE_FIXED)));
    EXPECT_EQ(DefaultDestination(), e + L"Sets\\A\\");

    // The disk that was E: now answers as F:, and E: is another disk.
    const std::wstring remembered = config::GetUserString(config::user::kDiscGuid);
    // Clears attributes on F:'s identity file so the move below can replace it.
    SetFileAttributesW((f + L"VelDeviceInfo").c_str(), FILE_ATTRIBUTE_NORMAL);
    // Moving E:'s identity file to F: makes F: answer with the remembered identity.
    ASSERT_TRUE(MoveFileExW((e + L"VelDeviceInfo").c_str(), (f + L"VelDeviceInfo").c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED));
    // The remembered folder is missing on F:, so the root of the remapped drive is used.
    EXPECT_EQ(DefaultDestination(), f) << "the folder is gone, the drive is there";
    testkit::WriteTree(f, {{L"Sets\\A\\", ""}});
    EXPECT_EQ(DefaultDestination(), f + L"Sets\\A\\");

    // A zero identity, an empty path, or an empty identity with a missing folder each fall back to
    // Documents.
    Remember(e + L"Sets\\A", platform::GuidToText(GUID{}));
    EXPECT_EQ(DefaultDestination(), Documents()) << "the zero identity never re-maps";
    Remember(L"", remembered);
    EXPECT_EQ(DefaultDestination(), Documents());
    Remember(e + L"Sets\\Missing", L"");
    EXPECT_EQ(DefaultDestination(), Documents());
    SetDriveInfoSourceForTests(nullptr);
}

TEST(Destinations, ProductDriveRules) {
    const std::wstring e = testkit::CleanTestDrive(L'E');
    const std::wstring r = testkit::CleanTestDrive(L'R');
    testkit::WriteTree(e, {{L"Sets\\A\\", ""}});
    struct Case {
        const char* name;
        const char* settings;
        std::wstring discGuid;  // "*": E:'s identity
        std::wstring expected;
    };
    // With SPECIALDRIVEFIRST=1 the product drive wins even over a remapped folder. An empty
    // DEFAULTDRIVE leaves nothing to match, so the remembered folder is used again.
    const Case cases[] = {
        {"remembered folder first", "", L"", e + L"Sets\\A\\"},
        {"product drive first", "SPECIALDRIVEFIRST=1\r\n", L"", r},
        {"product drive over a re-mapped folder", "SPECIALDRIVEFIRST=1\r\n", L"*", r},
        {"no product prefix", "SPECIALDRIVEFIRST=1\r\nDEFAULTDRIVE=\r\n", L"*", e + L"Sets\\A\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new program folder with its own settings file.
        enginetest::ProgramFixture program({{L"TarnBackup.set", std::string("[USER]\r\n") + c.settings}});
        FakeDrives({{L'R', L"TARN Portable 2TB"}, {L'F', L"Other disk"}});
        Remember(e + L"Sets\\A",
                 c.discGuid == L"*" ? platform::GuidToText(ReadDriveIdentity(L'E', DRIVE_FIXED)) : c.discGuid);
        EXPECT_EQ(DefaultDestination(), c.expected);
    }
    enginetest::ProgramFixture program;
    FakeDrives({{L'R', L"Tarn Portable"}});
    EXPECT_EQ(FindProductDrive().value_or(L"-"), r);
    // The drive letter is compared ignoring case.
    EXPECT_TRUE(IsProductDrive(L"r:\\x"));
    EXPECT_FALSE(IsProductDrive(L"E:\\x"));
    FakeDrives({{L'R', L"Tarn Portable"}}, false);
    // An unusable drive is not found, yet IsProductDrive still matches it by its name.
    EXPECT_FALSE(FindProductDrive()) << "a drive the library could not ask";
    EXPECT_TRUE(IsProductDrive(L"R:\\")) << "the name alone decides";
    // A source that returns no list at all also finds no product drive.
    SetDriveInfoSourceForTests([] { return std::optional<std::vector<DriveInfo>>{}; });
    EXPECT_FALSE(FindProductDrive());
    SetDriveInfoSourceForTests(nullptr);
}

TEST(Destinations, WritableProbe) {
    const std::wstring e = testkit::CleanTestDrive(L'E');
    // The drive root is writable, an empty path is not reported as not writable, and a missing
    // folder is.
    EXPECT_FALSE(IsNotWritable(e));
    EXPECT_FALSE(IsNotWritable(L""));
    EXPECT_TRUE(IsNotWritable(e + L"missing"));
    EXPECT_TRUE(testkit::ReadTree(e).empty()) << "the probe is removed";
}

TEST(Destinations, DeleteSetFolder) {
    enginetest::ProgramFixture program;
    const std::wstring e = testkit::CleanTestDrive(L'E');
    // Read-only, hidden and system files must not stop the deletion.
    testkit::WriteTree(e, {{L"Sets\\Set1\\C\\a.txt", "a", FILE_ATTRIBUTE_READONLY},
                           {L"Sets\\Set1\\C\\sub\\b.txt", "b", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
                           {L"Elsewhere\\keep.txt", "keep"}});
    // A drive root, a bare drive letter and a network path are all refused.
    EXPECT_FALSE(DeleteSetFolder(e));
    EXPECT_FALSE(DeleteSetFolder(L"E:"));
    EXPECT_FALSE(DeleteSetFolder(L"\\\\server\\share\\set"));
    EXPECT_TRUE(platform::FolderExists(e + L"Sets\\Set1"));
    EXPECT_TRUE(DeleteSetFolder(e + L"Sets\\Set1"));
    EXPECT_FALSE(platform::FolderExists(e + L"Sets\\Set1"));
    EXPECT_EQ(testkit::ReadFileBytes(e + L"Elsewhere\\keep.txt"), "keep");

    // DeleteTempFile=0 in the user settings turns deletion off.
    enginetest::ProgramFixture off({{L"TarnBackup.set", "[USER]\r\nDeleteTempFile=0\r\n"}});
    testkit::WriteTree(e, {{L"Sets\\Set2\\a.txt", "a"}});
    EXPECT_FALSE(DeleteSetFolder(e + L"Sets\\Set2"));
    EXPECT_TRUE(platform::FileExists(e + L"Sets\\Set2\\a.txt"));
}

TEST(Destinations, DeleteSetFolderLeavesLinkTargetsAlone) {
    enginetest::ProgramFixture program;
    const std::wstring e = testkit::CleanTestDrive(L'E');
    testkit::WriteTree(e, {{L"Sets\\Set1\\C\\a.txt", "a"}, {L"Elsewhere\\keep.txt", "keep"}});
    const std::wstring link = e + L"Sets\\Set1\\link";
    (void)CreateSymbolicLinkW(link.c_str(), (e + L"Elsewhere").c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY);
    // The test runs only when a directory link really exists as a reparse point.
    const DWORD attributes = GetFileAttributesW(link.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "this system makes no directory links (Wine 8 reports success and creates nothing)";
    // Deleting the set must remove the link without touching the folder it points to.
    EXPECT_TRUE(DeleteSetFolder(e + L"Sets\\Set1"));
    EXPECT_EQ(testkit::ReadFileBytes(e + L"Elsewhere\\keep.txt"), "keep");
}
