/*
 * Keeps the two category sets' preferences in one profile section. Each set has a binary record of
 * options, a drive mask and drive identities, plus minimum and maximum size strings; the section
 * also holds the include mode. LoadSet turns a record into a set's options and a disk list for C
 * to Z, writing defaults back when a value is missing or unreadable. SaveSet does the reverse
 * starting from DefaultRecord, so the drive identities are refreshed on every save. Drive masks
 * use bit n for letter 'A' + n.
 */
#include "settings/settings_store.h"

#include "config/configuration.h"
#include "platform/path.h"
#include "platform/text.h"

namespace settings {

namespace {

constexpr wchar_t kSection[] = L"BURNDISCOPTION";
constexpr wchar_t kIncludeModeKey[] = L"IncludeMode";
constexpr wchar_t kRemovableDiscKey[] = L"RemovableDisc";
// This is the default returned for an absent key, so an absent key can be told apart from a
// present but empty value.
constexpr wchar_t kMissing[] = L"?";
// Only C to Z, 24 letters, are scanned or listed, so these loops never set the bits for A and B.
constexpr wchar_t kFirstLetter = L'C';
constexpr wchar_t kLastLetter = L'Z';

struct SetKeys {
    const wchar_t* record;
    const wchar_t* minimum;
    const wchar_t* maximum;
};

SetKeys KeysOf(selection::SetIndex index) {
    // Any index other than Quick gets the personal set's keys.
    return index == selection::SetIndex::Quick ? SetKeys{L"BackupSettingQ2", L"BackupMinQ", L"BackupMaxQ"}
                                               : SetKeys{L"BackupSettingS2", L"BackupMinS", L"BackupMaxS"};
}

std::wstring DriveRoot(wchar_t letter) {
    return std::wstring(1, letter) + L":\\";
}

bool ReadInt64(const platform::ProfileFile& file, const wchar_t* key, int64_t& value) {
    // This returns false only when the key is absent; otherwise the text is parsed as base 10, so
    // "10240" gives 10240.
    const std::wstring text = file.GetString(kSection, key, kMissing, 64);
    if (text == kMissing) return false;
    wchar_t* end = nullptr;
    value = std::wcstoll(text.c_str(), &end, 10);
    return true;
}

uint32_t SelectedDiskMask(const selection::CategorySet& set) {
    uint32_t mask = 0;
    for (const selection::SourceDisk& disk : set.diskList) {
        if (!disk.selected || disk.root.empty()) continue;
        // The root's first character is upper-cased, so "e:\" sets bit 4 (0x10); roots that do not
        // start with a letter are left out.
        const wchar_t letter = platform::ToUpper(disk.root.substr(0, 1))[0];
        if (letter >= L'A' && letter <= L'Z') mask |= 1u << (letter - L'A');
    }
    return mask;
}

}  // namespace

uint32_t CurrentSourceDrives(bool removableDisc) {
    uint32_t mask = 0;
    for (wchar_t letter = kFirstLetter; letter <= kLastLetter; ++letter)
        if (IsEligibleDrive(GetDriveTypeW(DriveRoot(letter).c_str()), removableDisc)) mask |= 1u << (letter - L'A');
    return mask;
}

std::vector<std::wstring> SourceDriveRoots(bool removableDisc) {
    const uint32_t mask = CurrentSourceDrives(removableDisc);
    std::vector<std::wstring> roots;
    for (wchar_t letter = kFirstLetter; letter <= kLastLetter; ++letter)
        if (mask & (1u << (letter - L'A'))) roots.push_back(DriveRoot(letter));
    return roots;
}

SettingsStore::SettingsStore() : SettingsStore(config::ResolveUserDataPath(kSettingsFileName)) {}

SettingsStore::SettingsStore(std::wstring path) : file_(std::move(path)) {}

bool SettingsStore::Ready() const {
    // Each read and write first calls this and fails when it does.
    return file_.EnsureUnicodeFile();
}

int SettingsStore::ReadRemovableDisc() const {
    // With no stored value, removable drives count as source drives.
    return file_.GetInt(kSection, kRemovableDiscKey, 1);
}

BackupSettingsStruct SettingsStore::DefaultRecord() const {
    const engine::DriveTable table = engine::BuildDriveTable(ReadRemovableDisc() != 0);
    BackupSettingsStruct record;
    record.driveMask = table.driveMask();
    record.drives = table.entries;
    return record;
}

bool SettingsStore::ReadBackupSettings(selection::SetIndex index, BackupSettingsStruct& record) const {
    BackupSettingsStruct stored;
    if (!Ready() || !file_.GetStruct(kSection, KeysOf(index).record, &stored, sizeof stored)) return false;
    // Take current source drives C, E and F and a stored mask holding F. Mode 2 gives C, E and F,
    // and mode 4 gives C and E. Any other mode keeps the stored mask.
    const uint32_t sources = stored.driveMode == kAllSourceDrives || stored.driveMode == kNewSourceDrives
                                 ? CurrentSourceDrives(ReadRemovableDisc() != 0)
                                 : 0;
    if (stored.driveMode == kAllSourceDrives) stored.driveMask = sources;
    if (stored.driveMode == kNewSourceDrives) stored.driveMask = sources & ~stored.driveMask;
    record = stored;
    return true;
}

bool SettingsStore::WriteBackupSettings(selection::SetIndex index, const BackupSettingsStruct& record) const {
    return Ready() && file_.SetStruct(kSection, KeysOf(index).record, &record, sizeof record);
}

bool SettingsStore::ReadSizeLimits(selection::SetIndex index, SizeLimits& limits) const {
    if (!Ready()) return false;
    const SetKeys keys = KeysOf(index);
    const bool minimum = ReadInt64(file_, keys.minimum, limits.minimum);
    const bool maximum = ReadInt64(file_, keys.maximum, limits.maximum);
    return minimum && maximum;
}

bool SettingsStore::WriteSizeLimits(selection::SetIndex index, const SizeLimits& limits) const {
    const SetKeys keys = KeysOf(index);
    return Ready() && file_.SetString(kSection, keys.minimum, std::to_wstring(limits.minimum)) &&
           file_.SetString(kSection, keys.maximum, std::to_wstring(limits.maximum));
}

bool SettingsStore::WriteIncludeMode(int32_t includeMode) const {
    return Ready() && file_.SetInt(kSection, kIncludeModeKey, includeMode);
}

void SettingsStore::LoadSet(selection::SetIndex index, selection::CategorySet& set) const {
    BackupSettingsStruct record;
    if (!ReadBackupSettings(index, record)) {
        record = DefaultRecord();
        (void)WriteBackupSettings(index, record);  // failing leaves the defaults in use
    }
    SizeLimits limits;
    // When either key is missing, both are written back from limits: a minimum that was read is
    // kept, and a missing value stays -1.
    if (!ReadSizeLimits(index, limits)) (void)WriteSizeLimits(index, limits);
    set.excludeProgramFolder = record.excludeProgramFolder;
    set.excludeWindowsFolder = record.excludeWindowsFolder;
    // The record has no library-folder field, so this option always loads as 0.
    set.excludeLibraryFolder = 0;
    set.excludeSmallFiles = record.excludeSmallFiles;
    set.reserved = record.reservedValue;
    set.diskList.clear();
    // The disk list is rebuilt with one entry per letter C to Z, selected when that letter's mask
    // bit is set.
    for (wchar_t letter = kFirstLetter; letter <= kLastLetter; ++letter)
        set.diskList.push_back({static_cast<int32_t>((record.driveMask >> (letter - L'A')) & 1u), DriveRoot(letter)});
    // Bytes become whole KiB, rounded down: 10240 gives 10 and 1500 gives 1, while -1 (none) gives
    // 0.
    set.smallFileSizeKB = limits.minimum >= 0 ? static_cast<int32_t>(limits.minimum / 1024) : 0;
}

void SettingsStore::LoadInto(selection::CategorySet& quick, selection::CategorySet& personal) const {
    LoadSet(selection::SetIndex::Quick, quick);
    LoadSet(selection::SetIndex::Personal, personal);
}

bool SettingsStore::SaveSet(selection::SetIndex index, const selection::CategorySet& set) const {
    // Starting from DefaultRecord refreshes the drive identities. Mode kDrivesAsStored makes the
    // next read take the mask as written, not the current drives.
    BackupSettingsStruct record = DefaultRecord();
    record.excludeProgramFolder = set.excludeProgramFolder;
    record.excludeWindowsFolder = set.excludeWindowsFolder;
    record.excludeSmallFiles = set.excludeSmallFiles;
    record.driveMode = kDrivesAsStored;
    record.reservedValue = set.reserved;
    record.driveMask = SelectedDiskMask(set);
    SizeLimits limits;
    // Only the minimum is set, from KiB, so 10 gives 10240. Without the small-file option it stays
    // -1, as the maximum always does.
    if (set.excludeSmallFiles) limits.minimum = static_cast<int64_t>(set.smallFileSizeKB) * 1024;
    const bool written = WriteBackupSettings(index, record);
    // Both writes run, the record first.
    return WriteSizeLimits(index, limits) && written;
}

bool SettingsStore::SaveFrom(const selection::CategorySet& quick, const selection::CategorySet& personal,
                             int32_t includeMode) const {
    const bool quickSaved = SaveSet(selection::SetIndex::Quick, quick);
    const bool personalSaved = SaveSet(selection::SetIndex::Personal, personal);
    // WriteIncludeMode runs after both sets, whatever their results.
    return WriteIncludeMode(includeMode) && quickSaved && personalSaved;
}

}  // namespace settings
