#pragma once
// Questions about a backup destination: which folder to propose, whether a
// drive is the product's own external drive, whether a folder can be written,
// whether the volume has room and can hold files of 4 GiB, and removing a
// partial set.
//
// Threads: the user-interface thread, except DestinationTakesLargeFiles and
// DeleteSetFolder, which the run calls on its worker thread.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// What the drive-information library tells about one drive letter.
struct DriveInfo {
    bool usable = false;       // the library could ask the drive (first value 0)
    std::wstring productName;  // the storage device's product identification
};
// One entry per letter from 'A' (32 entries); nullopt when the library cannot
// be loaded.
using DriveInfoSource = std::function<std::optional<std::vector<DriveInfo>>()>;

// Asks "uDrivescope.dll" in the program folder (loaded for this query only).
[[nodiscard]] std::optional<std::vector<DriveInfo>> QueryDriveInfo();
// Tests install their own drive list; an empty function restores the library.
void SetDriveInfoSourceForTests(DriveInfoSource source);

// Stores the user's chosen destination and the identity of its drive, so it
// can be found again after the drive letter changed.
void RememberDestination(const std::wstring& folder);
// The folder proposed for a new set, ending in a backslash.
[[nodiscard]] std::wstring DefaultDestination();

// The root "X:\" of the first usable, writable product drive.
[[nodiscard]] std::optional<std::wstring> FindProductDrive();
// Whether the drive of `path` is named like a product drive.
[[nodiscard]] bool IsProductDrive(std::wstring_view path);

// True when a probe file cannot be created in `folder`; an empty name counts as
// writable. The probe never replaces an existing file.
[[nodiscard]] bool IsNotWritable(const std::wstring& folder);
// Whether the volume of `path` has strictly more free bytes than `size`.
[[nodiscard]] bool EnoughFreeSpace(const std::wstring& path, uint64_t size);
// False only for file systems known to refuse files of 4 GiB and more (FAT,
// FAT32); any other file system, and any volume that cannot be asked, takes
// them.
[[nodiscard]] bool DestinationTakesLargeFiles(const std::wstring& path);
[[nodiscard]] bool FileSystemTakesLargeFiles(std::wstring_view fileSystemName);
// The file-system name of the volume at `root` ("X:" or "\server\share");
// nullopt when the volume cannot be asked.
using FileSystemSource = std::function<std::optional<std::wstring>(const std::wstring& root)>;
// Tests name the file system of their drives (there is no FAT volume to test
// on); an empty function restores the system's answer.
void SetFileSystemSourceForTests(FileSystemSource source);
// Removes a partial backup set with everything in it, when "DeleteTempFile"
// allows it. Refuses drive roots and network paths; never follows a junction
// or symbolic link but removes the link itself. False when the set (or part of
// it) is still there.
bool DeleteSetFolder(const std::wstring& path);

}  // namespace engine
