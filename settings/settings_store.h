#pragma once
// The user's selection preferences for the two category sets, kept from one
// run to the next in "MyBackupSetting.ini": one binary record per set, the
// small-file thresholds and the filters' include mode.
#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/drives/drive_identity.h"
#include "platform/profile.h"
#include "selection/category.h"

namespace settings {

inline constexpr wchar_t kSettingsFileName[] = L"MyBackupSetting.ini";

// How the stored drive mask is read.
enum DriveMode : int32_t {
    kDrivesAsStored = 0,   // the mask as stored; what the program writes
    kAllSourceDrives = 2,  // every current source drive; the default record's
    kNewSourceDrives = 4,  // the current source drives that are not in the mask
};

// The record of one set, 544 bytes, little-endian.
struct BackupSettingsStruct {
    uint32_t size = sizeof(BackupSettingsStruct);
    int32_t reserved = 1;
    int32_t excludeProgramFolder = 1;
    int32_t excludeWindowsFolder = 1;
    uint32_t driveMask = 0;  // bit n: drive 'A' + n selected
    int32_t excludeSmallFiles = 0;
    int32_t driveMode = kAllSourceDrives;
    int32_t reservedValue = 0;  // carried to and from the set's reserved field
    std::array<engine::DriveIdentity, engine::kDriveTableEntries> drives{};
};
static_assert(sizeof(BackupSettingsStruct) == 544);

// Small-file thresholds in bytes; -1 means none.
struct SizeLimits {
    int64_t minimum = -1;
    int64_t maximum = -1;
};

using engine::IsEligibleDrive;
// The source drives among C to Z right now, as a mask.
[[nodiscard]] uint32_t CurrentSourceDrives(bool removableDisc);
// Their roots ("C:\", …) in letter order.
[[nodiscard]] std::vector<std::wstring> SourceDriveRoots(bool removableDisc);

class SettingsStore {
public:
    // The file in the per-user data folder.
    SettingsStore();
    explicit SettingsStore(std::wstring path);

    [[nodiscard]] const std::wstring& path() const { return file_.path(); }

    // Defaults, with each drive's identity and every source drive selected.
    [[nodiscard]] BackupSettingsStruct DefaultRecord() const;
    // Reads the set's record and applies its drive mode; false when it is
    // missing or corrupt (wrong size, bad checksum).
    [[nodiscard]] bool ReadBackupSettings(selection::SetIndex index, BackupSettingsStruct& record) const;
    [[nodiscard]] bool WriteBackupSettings(selection::SetIndex index, const BackupSettingsStruct& record) const;
    // False when a key is missing; the values read so far are kept.
    [[nodiscard]] bool ReadSizeLimits(selection::SetIndex index, SizeLimits& limits) const;
    [[nodiscard]] bool WriteSizeLimits(selection::SetIndex index, const SizeLimits& limits) const;
    [[nodiscard]] bool WriteIncludeMode(int32_t includeMode) const;
    [[nodiscard]] int ReadRemovableDisc() const;

    // Start-up: the options and disks of both sets from the file; a missing or
    // corrupt value is replaced by the default and written back.
    void LoadInto(selection::CategorySet& quick, selection::CategorySet& personal) const;
    // A selection page committed: both sets and the include mode are written.
    [[nodiscard]] bool SaveFrom(const selection::CategorySet& quick, const selection::CategorySet& personal,
                                int32_t includeMode) const;

private:
    [[nodiscard]] bool Ready() const;
    void LoadSet(selection::SetIndex index, selection::CategorySet& set) const;
    [[nodiscard]] bool SaveSet(selection::SetIndex index, const selection::CategorySet& set) const;

    platform::ProfileFile file_;
};

}  // namespace settings
