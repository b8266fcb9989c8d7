/*
 * Answers destination questions from the user's stored path and drive identity, the install
 * settings, a drive-information library and Win32 volume calls. ChooseDestination combines them: a
 * remembered path is remapped to the drive that now carries its stored identity, a product drive
 * may take precedence when the install setting asks for it, and the fallback is a product drive or
 * the documents folder. The drive list and the file-system name can each be replaced by a test
 * source held in a function-local static.
 */
#include "engine/destinations.h"

#include <shlobj.h>

#include <cwchar>

#include "config/configuration.h"
#include "engine/drives/drive_identity.h"
#include "platform/error_mode.h"
#include "platform/guid.h"
#include "platform/handle.h"
#include "platform/path.h"
#include "platform/special_folders.h"
#include "platform/text.h"

namespace engine {

namespace {

constexpr wchar_t kDriveInfoLibrary[] = L"uDrivescope.dll";
// Each entry in the library's buffer starts with a 32-bit flag, and 512 wide characters of product
// name begin at byte 8: 8 + 512 × 2 = 1032 bytes.
constexpr int kDriveInfoEntrySize = 1032;
constexpr int kDriveInfoNameOffset = 8;
constexpr int kDriveInfoNameCapacity = 512;

DriveInfoSource& TestDriveInfoSource() {
    static DriveInfoSource source;
    return source;
}

std::optional<std::vector<DriveInfo>> DriveList() {
    if (TestDriveInfoSource()) return TestDriveInfoSource()();
    return QueryDriveInfo();
}

std::wstring RootOf(int driveIndex) {
    return std::wstring{static_cast<wchar_t>(L'A' + driveIndex)} + L":\\";
}

bool IsUsableFolder(const std::wstring& folder) {
    return platform::FolderExists(folder) && !IsNotWritable(folder);
}

bool NamedLikeProduct(const DriveInfo& drive, const std::wstring& prefix) {
    return !prefix.empty() && platform::StartsWithNoCase(drive.productName, prefix);
}

// The remembered folder on the drive that now carries the remembered identity.
std::optional<std::wstring> RemapByIdentity(const std::wstring& path, const std::wstring& identityText) {
    // A zero identity is refused before the lookup, and a path shorter than two characters has no
    // drive letter to replace.
    if (platform::EqualsNoCase(identityText, platform::GuidToText(GUID{})) || path.size() < 2) return std::nullopt;
    // Building the table can write identity files onto drives that have none.
    const std::optional<int> drive = FindIdentityInTable(BuildDriveTable(), identityText);
    if (!drive || *drive >= 26) return std::nullopt;
    std::wstring candidate = path;
    // For example, "E:\Sets\Mine" whose identity now sits at index 5 becomes "F:\Sets\Mine"; if
    // that folder is missing or not writable, the root "F:\" is tried next.
    candidate[0] = static_cast<wchar_t>(L'A' + *drive);
    if (IsUsableFolder(candidate)) return candidate;
    if (IsUsableFolder(RootOf(*drive))) return RootOf(*drive);
    return std::nullopt;
}

std::wstring Fallback() {
    if (std::optional<std::wstring> product = FindProductDrive()) return *product;
    return platform::SpecialFolder(CSIDL_PERSONAL, true).value_or(L"");
}

std::wstring ChooseDestination() {
    const std::wstring path = config::GetUserString(config::user::kBackupPath);
    const std::wstring identity = config::GetUserString(config::user::kDiscGuid);
    if (path.empty()) return Fallback();
    // With the product-drive setting off, a remembered identity decides by remapping alone and the
    // stored path is never tried as it stands; without an identity, the stored path is used when
    // it is usable.
    if (!config::GetInstallInt(config::install::kSpecialDriveFirst)) {
        if (!identity.empty()) return RemapByIdentity(path, identity).value_or(Fallback());
        return IsUsableFolder(path) ? path : Fallback();
    }
    // The product's own drive is preferred over the remembered folder.
    if (!identity.empty()) {
        const std::optional<std::wstring> remapped = RemapByIdentity(path, identity);
        // With the setting on, an identity that no longer resolves goes straight to the fallback,
        // not to the stored path.
        if (!remapped) return Fallback();
        if (IsProductDrive(*remapped)) return *remapped;
        // A remapped folder on a drive that is not a product drive gives way to a product drive
        // when one is found.
        return FindProductDrive().value_or(*remapped);
    }
    if (std::optional<std::wstring> product = FindProductDrive()) return *product;
    return IsUsableFolder(path) ? path : Fallback();
}

// The root a volume question is asked about: "\\server\share\" for a network
// path, "X:\" otherwise.
std::wstring VolumeRootOf(const std::wstring& path) {
    if (!path.empty() && path[0] == L'\\') {
        // For "\\srv\sh\dir", the search from index 2 finds the backslash after "srv", and the
        // next search finds the one after "sh", giving "\\srv\sh\". With no further backslash, one
        // is appended to the whole path.
        const size_t share = path.find(L'\\', 2);
        const size_t end = share == std::wstring::npos ? std::wstring::npos : path.find(L'\\', share + 1);
        return end == std::wstring::npos ? platform::WithTrailingBackslash(path) : path.substr(0, end + 1);
    }
    // Any other path is taken to start with a drive letter and colon: "D:\x" gives "D:\".
    return path.substr(0, 2) + L"\\";
}

FileSystemSource& TestFileSystemSource() {
    static FileSystemSource source;
    return source;
}

std::optional<std::wstring> VolumeFileSystem(const std::wstring& root) {
    platform::QuietErrorMode quiet;
    const UINT type = GetDriveTypeW(root.c_str());
    // Unknown or missing roots are refused before volume information is asked for.
    if (type == DRIVE_UNKNOWN || type == DRIVE_NO_ROOT_DIR) return std::nullopt;
    wchar_t fileSystem[MAX_PATH + 1] = {};
    if (!GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, nullptr, fileSystem, MAX_PATH + 1))
        return std::nullopt;
    return std::wstring(fileSystem);
}

bool IsLinkOrJunction(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

void DeleteFolderContents(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    const platform::UniqueFindHandle find{FindFirstFileW(platform::JoinPath(folder, L"*.*").c_str(), &found)};
    if (!find) return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = platform::JoinPath(folder, name);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A junction or directory link is removed as a link; what it
            // points to belongs to somebody else.
            if (!IsLinkOrJunction(found.dwFileAttributes)) DeleteFolderContents(path);
            // Attributes are reset first so read-only or system entries can be removed. Each
            // failure is ignored and left to the caller's existence check.
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            RemoveDirectoryW(path.c_str());
        } else {
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(path.c_str());
        }
    } while (FindNextFileW(find.get(), &found));
}

}  // namespace

std::optional<std::vector<DriveInfo>> QueryDriveInfo() {
    using GetDriveInfo = int (*)(int firstLetter, int lastLetter, void* buffer);
    const platform::UniqueModule library{
        LoadLibraryW(platform::JoinPath(config::Config().programFolder, kDriveInfoLibrary).c_str())};
    // The module is released when library goes out of scope, at the end of this call.
    if (!library) return std::nullopt;
    std::vector<unsigned char> buffer(static_cast<size_t>(kDriveTableEntries) * kDriveInfoEntrySize, 0);
    std::vector<DriveInfo> drives(kDriveTableEntries);
    const auto query = library.Export<GetDriveInfo>("DSC_GetDriveInfo2");
    if (!query) return drives;  // an old library without the query: no drive matches
    // Letters 'A' to 'Z' are asked for; a zero return from the query gives nullopt, just as a
    // library that cannot be loaded does.
    if (!query('A', 'Z', buffer.data())) return std::nullopt;
    for (int n = 0; n < kDriveTableEntries; ++n) {
        const unsigned char* entry = buffer.data() + static_cast<size_t>(n) * kDriveInfoEntrySize;
        uint32_t flag;
        memcpy(&flag, entry, sizeof flag);
        wchar_t name[kDriveInfoNameCapacity + 1] = {};
        memcpy(name, entry + kDriveInfoNameOffset, kDriveInfoNameCapacity * sizeof(wchar_t));
        drives[n] = DriveInfo{flag == 0, name};
    }
    return drives;
}

void SetDriveInfoSourceForTests(DriveInfoSource source) {
    TestDriveInfoSource() = std::move(source);
}

void RememberDestination(const std::wstring& folder) {
    (void)config::SetUserString(config::user::kBackupPath, folder);
    (void)config::SetUserString(config::user::kDiscGuid, L"");
    // Looking up the identity can create the identity file on the folder's drive.
    if (const std::optional<std::wstring> identity = DriveIdentityText(folder))
        (void)config::SetUserString(config::user::kDiscGuid, *identity);
}

std::wstring DefaultDestination() {
    return platform::WithTrailingBackslash(ChooseDestination());
}

std::optional<std::wstring> FindProductDrive() {
    const std::wstring prefix = config::GetInstallString(config::install::kDefaultDrive);
    if (prefix.empty()) return std::nullopt;
    const std::optional<std::vector<DriveInfo>> drives = DriveList();
    if (!drives) return std::nullopt;
    // Drives are checked in letter order and the first match wins; the writability probe runs only
    // for names that match.
    for (int n = 0; n < static_cast<int>(drives->size()) && n < 26; ++n) {
        const DriveInfo& drive = (*drives)[n];
        if (drive.usable && NamedLikeProduct(drive, prefix) && IsUsableFolder(RootOf(n))) return RootOf(n);
    }
    return std::nullopt;
}

bool IsProductDrive(std::wstring_view path) {
    // Only the first character is used, and no colon is required; an empty product prefix never
    // matches.
    const std::optional<int> drive = DriveIndexOf(path, false);
    if (!drive) return false;
    const std::wstring prefix = config::GetInstallString(config::install::kDefaultDrive);
    const std::optional<std::vector<DriveInfo>> drives = DriveList();
    return drives && *drive < static_cast<int>(drives->size()) && NamedLikeProduct((*drives)[*drive], prefix);
}

bool IsNotWritable(const std::wstring& folder) {
    if (folder.empty()) return false;
    SYSTEMTIME now;
    GetSystemTime(&now);
    wchar_t stamp[64];
    // The probe is named from the UTC time fields joined by hyphens; later attempts append "-1",
    // "-2" and so on.
    swprintf(stamp, 64, L"%d-%d-%d-%d-%d-%d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
    // A new name every attempt: the probe must never truncate a file that
    // happens to carry the same name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring probe =
            platform::JoinPath(folder, stamp + (attempt ? L"-" + std::to_wstring(attempt) : std::wstring{}));
        platform::UniqueHandle file{
            CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)};
        if (file) {
            file.reset();
            DeleteFileW(probe.c_str());
            return false;
        }
        // Any failure other than the name already existing means the folder cannot be written; 100
        // names that are all taken also count as not writable.
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return true;
    }
    return true;
}

bool EnoughFreeSpace(const std::wstring& path, uint64_t size) {
    if (path.empty()) return false;
    const std::wstring root = VolumeRootOf(path);
    platform::QuietErrorMode quiet;
    ULARGE_INTEGER available, total, free;
    // The bytes available to the calling user are compared, so quotas count.
    if (GetDiskFreeSpaceExW(root.c_str(), &available, &total, &free)) return available.QuadPart > size;
    DWORD sectorsPerCluster, bytesPerSector, freeClusters, clusters;
    if (!GetDiskFreeSpaceW(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters)) return false;
    // The older call is the fallback. The product is formed in 64 bits: 2,000,000 free clusters ×
    // 512 bytes × 8 sectors is 8,192,000,000, beyond the 32-bit range.
    return uint64_t{freeClusters} * bytesPerSector * sectorsPerCluster > size;
}

bool DestinationTakesLargeFiles(const std::wstring& path) {
    if (path.empty()) return true;
    const std::wstring root = VolumeRootOf(path);
    const std::optional<std::wstring> fileSystem =
        TestFileSystemSource() ? TestFileSystemSource()(root) : VolumeFileSystem(root);
    return !fileSystem || FileSystemTakesLargeFiles(*fileSystem);
}

bool FileSystemTakesLargeFiles(std::wstring_view fileSystemName) {
    return !platform::StartsWithNoCase(fileSystemName, L"FAT");  // FAT12, FAT16, FAT32; exFAT takes them
}

void SetFileSystemSourceForTests(FileSystemSource source) {
    TestFileSystemSource() = std::move(source);
}

bool DeleteSetFolder(const std::wstring& path) {
    // Nothing is removed unless the install setting allows it, the path contains a colon and the
    // folder exists.
    if (!config::GetInstallInt(config::install::kDeleteTempFile) || path.find(L':') == std::wstring::npos ||
        !platform::FolderExists(path))
        return false;
    const std::wstring folder = platform::WithTrailingBackslash(path);
    // With the trailing backslash added, a drive root such as "D:\" has three characters and is
    // refused, while "D:\a\" has five and passes.
    if (folder.size() < 4 || folder[0] == L'\\') return false;
    const std::wstring target = platform::ExtendedLengthPath(platform::WithoutTrailingBackslash(folder));
    // If the set folder is itself a link, only the link is removed.
    if (!IsLinkOrJunction(GetFileAttributesW(target.c_str()))) DeleteFolderContents(target);
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(target.c_str());
    // Success is judged by the folder being gone, because the results of the removal calls are not
    // checked.
    return !platform::FolderExists(path);
}

}  // namespace engine
