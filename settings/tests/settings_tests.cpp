/*
 * Tests the settings store and the selection state against a profile file in a temporary folder. A
 * second handle on the raw file checks what was actually written. The tests cover drive
 * eligibility, the first-run defaults, a save and reload round trip, the removable-drive switch
 * and the drive modes. They also cover a damaged record falling back to defaults, and a start-up
 * load and commit through the configured user data folder.
 */
#include <gtest/gtest.h>

#include "config/configuration.h"
#include "platform/profile.h"
#include "settings/selection_state.h"
#include "settings/settings_store.h"
#include "tests/support/testkit.h"

using namespace settings;
using selection::CategorySet;
using selection::SetIndex;

namespace {

constexpr wchar_t kSection[] = L"BURNDISCOPTION";

// Which of C..Z the disk list selects, as a mask.
uint32_t SelectedMask(const CategorySet& set) {
    uint32_t mask = 0;
    for (const selection::SourceDisk& disk : set.diskList)
        if (disk.selected) mask |= 1u << (disk.root[0] - L'A');
    return mask;
}

constexpr uint32_t Bit(wchar_t letter) {
    return 1u << (letter - L'A');
}

struct StoreFixture {
    testkit::TempFolder folder;
    SettingsStore store{folder / kSettingsFileName};
    // This handle reads the same file the store writes, independently of the store's own parsing.
    platform::ProfileFile file{folder / kSettingsFileName};

    BackupSettingsStruct StoredRecord(SetIndex index) const {
        BackupSettingsStruct record;
        // The size is zeroed first, so a record that fails to load cannot pass the size check with
        // its default.
        record.size = 0;
        EXPECT_TRUE(file.GetStruct(kSection, index == SetIndex::Quick ? L"BackupSettingQ2" : L"BackupSettingS2",
                                   &record, sizeof record));
        return record;
    }
};

}  // namespace

TEST(SourceDrives, FixedAlwaysRemovableByChoice) {
    const struct {
        UINT type;
        bool withRemovable;
        bool withoutRemovable;
    } cases[] = {
        {DRIVE_FIXED, true, true},   {DRIVE_REMOVABLE, true, false}, {DRIVE_REMOTE, false, false},
        {DRIVE_CDROM, false, false}, {DRIVE_RAMDISK, false, false},  {DRIVE_NO_ROOT_DIR, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsEligibleDrive(c.type, true), c.withRemovable) << c.type;
        EXPECT_EQ(IsEligibleDrive(c.type, false), c.withoutRemovable) << c.type;
    }
    // The test prefix: E: and F: fixed, R: removable.
    EXPECT_EQ(CurrentSourceDrives(true) & (Bit(L'E') | Bit(L'F') | Bit(L'R')), Bit(L'E') | Bit(L'F') | Bit(L'R'));
    // Without removable drives, R: drops out while E: and F: stay; masking to these three letters
    // keeps other drives from mattering.
    EXPECT_EQ(CurrentSourceDrives(false) & (Bit(L'E') | Bit(L'F') | Bit(L'R')), Bit(L'E') | Bit(L'F'));
}

TEST(SettingsStore, FirstRunSelectsEverySourceDriveAndSavingKeepsTheChoice) {
    StoreFixture fixture;
    CategorySet quick;
    CategorySet personal;
    fixture.store.LoadInto(quick, personal);
    // The first load creates the file with the UTF-16 little-endian byte order mark FF FE.
    EXPECT_EQ(testkit::ReadFileBytes(fixture.store.path()).substr(0, 2), std::string("\xFF\xFE", 2));
    const BackupSettingsStruct stored = fixture.StoredRecord(SetIndex::Quick);
    EXPECT_EQ(stored.size, 544u);
    EXPECT_EQ(stored.driveMode, kAllSourceDrives);
    EXPECT_EQ(fixture.StoredRecord(SetIndex::Personal).driveMode, kAllSourceDrives);
    EXPECT_EQ(stored.drives[L'E' - L'A'], engine::ReadDriveIdentity(L'E', DRIVE_FIXED));
    // The entry for A: in the drive identities is expected to stay empty.
    EXPECT_EQ(stored.drives[0], GUID{});

    // There are 24 entries, one for each letter C to Z.
    ASSERT_EQ(quick.diskList.size(), 24u);
    EXPECT_EQ(quick.diskList.front().root, L"C:\\");
    EXPECT_EQ(quick.diskList.back().root, L"Z:\\");
    EXPECT_EQ(SelectedMask(quick), CurrentSourceDrives(true));
    EXPECT_EQ(quick.excludeProgramFolder, 1);
    EXPECT_EQ(quick.excludeWindowsFolder, 1);
    EXPECT_EQ(quick.excludeSmallFiles, 0);
    EXPECT_EQ(quick.smallFileSizeKB, 0);

    // The user unticks E: and asks for a 10 KiB threshold on the quick set only.
    quick.diskList[L'E' - L'C'].selected = 0;
    // Entry L'E' - L'C' above is E:, since the list starts at C; the 10 KiB threshold is saved as
    // 10240 bytes.
    quick.excludeSmallFiles = 1;
    quick.smallFileSizeKB = 10;
    quick.reserved = 7;
    personal.excludeWindowsFolder = 0;
    ASSERT_TRUE(fixture.store.SaveFrom(quick, personal, 0));
    EXPECT_EQ(fixture.file.GetString(kSection, L"BackupMinQ", L""), L"10240");
    // A save never sets the maximum, so it stays -1; the personal set, without the small-file
    // option, also gets -1 as its minimum.
    EXPECT_EQ(fixture.file.GetString(kSection, L"BackupMaxQ", L""), L"-1");
    EXPECT_EQ(fixture.file.GetString(kSection, L"BackupMinS", L""), L"-1");
    EXPECT_EQ(fixture.file.GetInt(kSection, L"IncludeMode", 9), 0);
    // A save always stores mode kDrivesAsStored, so the reload below keeps E: unticked even though
    // it is still a source drive.
    EXPECT_EQ(fixture.StoredRecord(SetIndex::Quick).driveMode, kDrivesAsStored);

    CategorySet quickAgain;
    CategorySet personalAgain;
    fixture.store.LoadInto(quickAgain, personalAgain);
    EXPECT_EQ(SelectedMask(quickAgain), CurrentSourceDrives(true) & ~Bit(L'E'));
    EXPECT_EQ(quickAgain.excludeSmallFiles, 1);
    EXPECT_EQ(quickAgain.smallFileSizeKB, 10);
    EXPECT_EQ(quickAgain.reserved, 7);
    EXPECT_EQ(personalAgain.excludeWindowsFolder, 0);
    EXPECT_EQ(personalAgain.smallFileSizeKB, 0);
}

TEST(SettingsStore, RemovableDrivesFollowTheSwitch) {
    StoreFixture fixture;
    ASSERT_TRUE(fixture.file.EnsureUnicodeFile());
    // With RemovableDisc 0 the default record leaves removable drives out, so R: is not selected
    // while the fixed E: is.
    ASSERT_TRUE(fixture.file.SetInt(kSection, L"RemovableDisc", 0));
    CategorySet quick;
    CategorySet personal;
    fixture.store.LoadInto(quick, personal);
    EXPECT_EQ(SelectedMask(quick) & (Bit(L'E') | Bit(L'R')), Bit(L'E'));
}

TEST(SettingsStore, CorruptOrMissingValuesFallBackToDefaults) {
    StoreFixture fixture;
    BackupSettingsStruct record = fixture.store.DefaultRecord();
    record.driveMode = kDrivesAsStored;
    // The quick record holds only F:, in stored mode, with one option cleared, and is damaged
    // later; the personal record reuses it in mode 4.
    record.driveMask = Bit(L'F');
    record.excludeProgramFolder = 0;
    ASSERT_TRUE(fixture.store.WriteBackupSettings(SetIndex::Quick, record));

    // Drive mode 4: the current source drives that the stored mask does not hold.
    record.driveMode = kNewSourceDrives;
    ASSERT_TRUE(fixture.store.WriteBackupSettings(SetIndex::Personal, record));
    BackupSettingsStruct read;
    ASSERT_TRUE(fixture.store.ReadBackupSettings(SetIndex::Personal, read));
    EXPECT_EQ(read.driveMask, CurrentSourceDrives(true) & ~Bit(L'F'));

    // A damaged checksum makes the record unreadable; the defaults replace it.
    std::wstring text = fixture.file.GetString(kSection, L"BackupSettingQ2", L"", 2048);
    // The stored text has two characters per record byte plus two more; flipping the last one
    // between 0 and 1 changes it but keeps it well formed.
    ASSERT_EQ(text.size(), 2 * 544u + 2);
    text.back() = text.back() == L'0' ? L'1' : L'0';
    ASSERT_TRUE(fixture.file.SetString(kSection, L"BackupSettingQ2", text));
    EXPECT_FALSE(fixture.store.ReadBackupSettings(SetIndex::Quick, read));
    SizeLimits limits{5, 6};
    // No size keys have been written yet, so this read fails.
    EXPECT_FALSE(fixture.store.ReadSizeLimits(SetIndex::Quick, limits));
    CategorySet quick;
    CategorySet personal;
    fixture.store.LoadInto(quick, personal);
    // Loading replaces the unreadable record with the defaults: the option set to 1, every source
    // drive selected, and mode 2 written back.
    EXPECT_EQ(quick.excludeProgramFolder, 1);
    EXPECT_EQ(SelectedMask(quick), CurrentSourceDrives(true));
    EXPECT_EQ(fixture.StoredRecord(SetIndex::Quick).driveMode, kAllSourceDrives) << "written back";
    EXPECT_EQ(fixture.file.GetString(kSection, L"BackupMinQ", L""), L"-1");
    ASSERT_TRUE(fixture.store.ReadSizeLimits(SetIndex::Quick, limits));
    EXPECT_EQ(limits.minimum, -1);
}

TEST(SelectionState, StartUpAndCommitKeepEveryFileInStep) {
    testkit::TempFolder user;
    config::Configuration configuration;
    configuration.programFolder = testkit::ProgramFolder();
    configuration.userDataFolder = user.path();
    // The default-constructed store resolves its path from this configuration's user data folder.
    config::SetConfiguration(configuration);
    const SettingsStore store;
    EXPECT_EQ(store.path(), user / kSettingsFileName);

    SelectionState state;
    LoadSelectionState(state, store);
    ASSERT_EQ(state.quickSet.categories.size(), 3u) << "seeded from the predefined file";
    EXPECT_EQ(state.quickSet.diskList.size(), 24u);
    EXPECT_EQ(state.filters.filtersEmpty, 1);

    selection::FilterLists lists;
    lists.includeMode = 0;
    lists.excludeLines = {L"Temporary(*.tmp)"};
    state.quickSet.categories[2].category.selected = 0;
    state.quickSet.excludeSmallFiles = 1;
    state.quickSet.smallFileSizeKB = 4;
    ASSERT_TRUE(CommitSelectionOptions(state, lists, store));
    // The pattern "Temporary(*.tmp)" yields the upper-case extension TMP.
    EXPECT_EQ(state.filters.excludeList, std::vector<std::wstring>{L"TMP"});
    EXPECT_EQ(state.filters.filtersEmpty, 0);

    SelectionState again;
    LoadSelectionState(again, store);
    EXPECT_EQ(again.quickSet.categories[2].category.selected, 0);
    EXPECT_EQ(again.quickSet.smallFileSizeKB, 4);
    EXPECT_EQ(again.filters.includeMode, 0);
    const std::wstring dotted = L".TMP.";
    // The exclude list file holds the extensions as raw UTF-16 text wrapped in dots, with no byte
    // order mark.
    EXPECT_EQ(testkit::ReadFileBytes(user / L"BackupExclude.dat"),
              std::string(reinterpret_cast<const char*>(dotted.data()), dotted.size() * 2));
    // The fallback of 9 makes a missing IncludeMode key fail this check.
    EXPECT_EQ(platform::ProfileFile(store.path()).GetInt(L"BURNDISCOPTION", L"IncludeMode", 9), 0);
}
