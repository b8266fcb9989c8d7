/*
 * Gives each fixed or removable drive a lasting identity stored in an identity file named from its
 * letter, and builds a table from letters to those identities. ReadDriveIdentity reads that file
 * or creates one with a new GUID, while LookUpDriveIdentity only reads. MakeDriveTable applies one
 * of them to each present letter from C to Z and sets a bit for each eligible drive. The table is
 * then searched by identity, or by its text, to find the letter where a drive now sits.
 */
#include "engine/drives/drive_identity.h"

#include <cwchar>

#include "platform/error_mode.h"
#include "platform/file_attributes.h"
#include "platform/guid.h"
#include "platform/handle.h"
#include "platform/text.h"

namespace engine {

namespace {

std::wstring RootFile(wchar_t letter, const wchar_t* name) {
    return std::wstring{letter} + L":\\" + name;
}

std::wstring IdentityFilePath(wchar_t letter) {
    wchar_t path[32];
    swprintf(path, 32, kDriveIdentityFileFormat, letter);
    return path;
}

// Old boot files in a drive's root stay out of the user's sight.
void HideBootFiles(wchar_t letter) {
    for (const wchar_t* name : {L"CONFIG.SYS", L"AUTOEXEC.BAT"}) {
        const std::wstring path = RootFile(letter, name);
        const DWORD attributes = platform::ReadFileAttributes(path);
        // Attributes are added only to files that exist; a missing boot file is not created.
        if (attributes != INVALID_FILE_ATTRIBUTES)
            (void)platform::WriteFileAttributes(path, attributes | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    }
}

bool WriteAll(HANDLE file, const void* data, DWORD size) {
    DWORD written = 0;
    return WriteFile(file, data, size, &written, nullptr) && written == size;
}

std::optional<DriveIdentity> ReadIdentityFile(const std::wstring& path) {
    platform::UniqueHandle file{CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!file) return std::nullopt;
    unsigned char record[kDriveIdentityRecordSize] = {};
    DWORD read = 0;
    DriveIdentity identity{};
    // A file that opens but holds a short record still yields a zero identity rather than nullopt,
    // so ReadDriveIdentity does not replace it.
    if (ReadFile(file.get(), record, sizeof record, &read, nullptr) && read == sizeof record)
        memcpy(&identity, record + 4, sizeof identity);
    return identity;
}

DriveIdentity CreateIdentityFile(const std::wstring& path) {
    const std::optional<GUID> identity = platform::NewGuid();
    bool written = false;
    {
        platform::UniqueHandle file{
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
        if (!file) return DriveIdentity{};
        const uint32_t length = kDriveIdentityRecordSize;
        // A failed GUID creation also counts as not written, so no empty identity file is left
        // behind.
        written = identity && WriteAll(file.get(), &length, sizeof length) &&
                  WriteAll(file.get(), &*identity, sizeof *identity);
    }
    if (!written) {
        DeleteFileW(path.c_str());
        return DriveIdentity{};
    }
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    return *identity;
}

DriveTable MakeDriveTable(bool removableDrivesCount, DriveIdentity (*identityOf)(wchar_t, UINT)) {
    DriveTable table;
    table.header = {sizeof(DriveTable), 1, 1, 1, 0, 0, 2, 0};
    // A letter that names no drive keeps a zero entry; asking after it would
    // cost three calls for that answer.
    const DWORD letters = GetLogicalDrives();
    for (wchar_t letter = L'C'; letter <= L'Z'; ++letter) {
        const int index = letter - L'A';
        // When GetLogicalDrives fails it returns 0, and every letter is then asked.
        if (letters != 0 && !(letters & (1u << index))) continue;
        const UINT type = GetDriveTypeW(RootFile(letter, L"").c_str());
        table.entries[index] = identityOf(letter, type);
        // Bit n of header[4] marks an eligible drive: drive E, at index 4, sets 1 << 4 = 16.
        if (IsEligibleDrive(type, removableDrivesCount)) table.header[4] |= 1u << index;
    }
    return table;
}

}  // namespace

DriveIdentity ReadDriveIdentity(wchar_t letter, UINT driveType) {
    platform::QuietErrorMode quiet;
    // Boot files are hidden on every drive asked, before the type check turns other drive types
    // away.
    HideBootFiles(letter);
    if (driveType != DRIVE_REMOVABLE && driveType != DRIVE_FIXED) return DriveIdentity{};
    const std::wstring path = IdentityFilePath(letter);
    // A new identity is created only when the identity file cannot be opened.
    if (const std::optional<DriveIdentity> existing = ReadIdentityFile(path)) return *existing;
    return CreateIdentityFile(path);
}

DriveIdentity LookUpDriveIdentity(wchar_t letter, UINT driveType) {
    if (driveType != DRIVE_REMOVABLE && driveType != DRIVE_FIXED) return DriveIdentity{};
    platform::QuietErrorMode quiet;
    return ReadIdentityFile(IdentityFilePath(letter)).value_or(DriveIdentity{});
}

bool IsEligibleDrive(UINT driveType, bool removableDrivesCount) {
    return driveType == DRIVE_FIXED || (driveType == DRIVE_REMOVABLE && removableDrivesCount);
}

DriveTable BuildDriveTable(bool removableDrivesCount) {
    return MakeDriveTable(removableDrivesCount, ReadDriveIdentity);
}

DriveTable LookUpDriveTable(bool removableDrivesCount) {
    return MakeDriveTable(removableDrivesCount, LookUpDriveIdentity);
}

std::optional<int> DriveIndexOf(std::wstring_view path, bool needColon) {
    // With needColon, the path must start with a letter and a colon; without it, only the first
    // character counts.
    if (path.empty() || (needColon && (path.size() < 2 || path[1] != L':'))) return std::nullopt;
    // Lowercase letters map the same way: "e:\" gives index 4.
    const wchar_t letter = platform::ToUpper(std::wstring(1, path[0]))[0];
    if (letter < L'A' || letter > L'Z') return std::nullopt;
    return letter - L'A';
}

std::optional<std::wstring> DriveIdentityText(std::wstring_view path) {
    const std::optional<int> index = DriveIndexOf(path, true);
    if (!index) return std::nullopt;
    const wchar_t letter = static_cast<wchar_t>(L'A' + *index);
    // Entries outside C..Z are always zero in a drive table.
    if (letter < L'C') return platform::GuidToText(GUID{});
    // Asking for the text can create an identity file on the drive.
    return platform::GuidToText(ReadDriveIdentity(letter, GetDriveTypeW(RootFile(letter, L"").c_str())));
}

std::optional<int> FindIdentityInTable(const DriveTable& table, std::wstring_view identityText) {
    for (int n = 0; n < kDriveTableEntries; ++n)
        if (platform::EqualsNoCase(platform::GuidToText(table.entries[n]), identityText)) return n;
    return std::nullopt;
}

std::optional<int> FindIdentityInTable(const DriveTable& table, const DriveIdentity& identity) {
    // A zero identity is refused because entries for absent drives and other drive types are zero
    // too.
    if (platform::IsZeroGuid(identity)) return std::nullopt;
    for (int n = 0; n < kDriveTableEntries; ++n)
        if (IsEqualGUID(table.entries[n], identity)) return n;
    return std::nullopt;
}

}  // namespace engine
