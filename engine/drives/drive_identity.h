#pragma once
// Drive identities and the drive table.
//
// Every fixed or removable drive the program probes gets a hidden, system
// file "X:\VelDeviceInfo" holding a GUID made when the file was created; the
// table of these identities, indexed by drive letter, lets a backup set or a
// project find its drive again after the drive letter changed.
#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

inline constexpr wchar_t kDriveIdentityFileFormat[] = L"%c:\\VelDeviceInfo";
inline constexpr uint32_t kDriveIdentityRecordSize = 20;
inline constexpr int kDriveTableEntries = 32;

using DriveIdentity = GUID;

// The table as programs of the family exchange it: eight 32-bit header values
// (544, 1, 1, 1, drive mask, 0, 2, 0), then one identity per letter, entry n
// for letter 'A' + n. Entries 0, 1 and 26..31 are always zero. Catalogues,
// projects and settings keep only `entries` (512 bytes).
struct DriveTable {
    std::array<uint32_t, 8> header{};
    std::array<DriveIdentity, kDriveTableEntries> entries{};

    // Bit n: letter 'A' + n is a fixed drive, or a removable one that counts.
    [[nodiscard]] uint32_t driveMask() const { return header[4]; }
};
static_assert(sizeof(DriveTable) == 544);
static_assert(sizeof(DriveTable::entries) == 512);

// The identity of drive `letter` of the given drive type (GetDriveTypeW),
// creating the identity file when the drive has none; zero for other drive
// types and when the file cannot be read or written. Marks CONFIG.SYS and
// AUTOEXEC.BAT in the drive's root hidden and system on the way. Runs with the
// critical-error boxes turned off, so empty drives raise no dialog.
[[nodiscard]] DriveIdentity ReadDriveIdentity(wchar_t letter, UINT driveType);

// The identity drive `letter` already carries, only read: never creates the
// identity file nor changes anything else on the drive. Zero for other drive
// types and drives without a readable identity file. Lists of backup sets and
// the restore tool look drives up this way, so that looking never writes.
[[nodiscard]] DriveIdentity LookUpDriveIdentity(wchar_t letter, UINT driveType);

// Source drives: fixed drives always, removable drives while the user lets
// them count; never network, optical or RAM drives.
[[nodiscard]] bool IsEligibleDrive(UINT driveType, bool removableDrivesCount);

// The table for the letters C to Z. `removableDrivesCount` is the user's
// "RemovableDisc" option: whether removable drives enter the drive mask.
[[nodiscard]] DriveTable BuildDriveTable(bool removableDrivesCount = true);
// The same table from LookUpDriveIdentity: the drives connected now, read only.
[[nodiscard]] DriveTable LookUpDriveTable(bool removableDrivesCount = true);

// The identity text ("{...}", 38 characters) of the drive of `path`
// ("X:..."); nullopt when the path does not start with a drive letter.
[[nodiscard]] std::optional<std::wstring> DriveIdentityText(std::wstring_view path);

// The drive letter index (0 = 'A') of `path`'s first character, upper-cased;
// nullopt unless it is a letter A..Z (or a..z) followed by ':' when
// `needColon`.
[[nodiscard]] std::optional<int> DriveIndexOf(std::wstring_view path, bool needColon);

// The first entry whose identity text equals `identityText` without regard to
// case; nullopt when none does.
[[nodiscard]] std::optional<int> FindIdentityInTable(const DriveTable& table, std::wstring_view identityText);

// The first entry holding `identity`; nullopt for the zero identity or none.
[[nodiscard]] std::optional<int> FindIdentityInTable(const DriveTable& table, const DriveIdentity& identity);

}  // namespace engine
