#pragma once
// The backup-set catalogue: one ".DOZ" file (UTF-8 XML, root "BACKUPSET" with
// one "BACKUP" element) in the set itself and a copy in the per-user folder
// "MyBackup", from which the program lists every set made on this computer.
#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/drives/drive_identity.h"

namespace engine {

inline constexpr wchar_t kLocalCatalogueFolderName[] = L"MyBackup";
inline constexpr wchar_t kCatalogueExtension[] = L".DOZ";

// Capacities (terminator included) of the fields in the record layout other
// programs of the family exchange; longer texts are kept whole here.
inline constexpr size_t kCatalogueNameCapacity = 64;
inline constexpr size_t kCatalogueCommentCapacity = 1024;
inline constexpr size_t kCataloguePathCapacity = 260;

// One backup set, as the pages and lists hold it.
struct BackupSetRecord {
    std::wstring password;      // stored as plain text like every other field
    std::wstring projectName;   // the set's name
    std::wstring guid;          // identity text in braces; empty: a new one is made when written
    int64_t totalSize = 0;      // bytes of the selection
    int64_t totalFileNum = 0;   // files saved
    int64_t backupTime = 0;     // FILETIME ticks holding local time
    int32_t backupType = 0;     // 0 full, 2 incremental (as the pages write it)
    int32_t backupProject = 0;  // 2: started from a project's settings page
    std::wstring comment;       // line breaks are "\r\n"
    int32_t saveInHd = 0;
    std::wstring saveTo;           // the backup-set folder
    std::wstring sourceCatalogue;  // the file this record was read from (not stored)
    std::wstring destDozFile;      // the catalogue inside the set
    std::wstring localCatalogue;   // the local copy this record was listed from (not stored)
    std::array<DriveIdentity, kDriveTableEntries> driveTable{};
};

// Writes the catalogue document to `path` in one atomic step (a catalogue
// that could not be completed never replaces a good one). A record without a
// GUID gets a new one in the file.
[[nodiscard]] bool WriteCatalogue(const BackupSetRecord& record, const std::wstring& path);

// Reads a catalogue; `sourceCatalogue` is set to `path`. nullopt when the path
// is empty or the file does not parse or has no root element. Fields after the
// first missing element stay zero.
[[nodiscard]] std::optional<BackupSetRecord> ReadCatalogue(const std::wstring& path);

// The per-user folder of local catalogue copies (created when missing).
[[nodiscard]] std::wstring LocalCatalogueFolder();

// A new catalogue name in `folder` (created with every missing level):
// "yyMMddHHmmss.DOZ" from the local time, with a counter 1, 2, ... before the
// extension when the name is taken; nullopt past 10 000 or when the folder
// cannot be made. The name is claimed with an empty file, so callers racing in
// the same second never get the same name; the caller's write replaces it.
[[nodiscard]] std::optional<std::wstring> NewCatalogueName(const std::wstring& folder);

// Every catalogue of the local folder that reads, with `localCatalogue` set;
// files that do not parse are skipped.
[[nodiscard]] std::vector<BackupSetRecord> ListLocalCatalogues();

// After a completed run: names a catalogue in the set (`saveTo`), stores the
// name in `destDozFile`, writes it, then copies it under a new name into the
// local folder without overwriting and stores that name in `localCatalogue`.
// False when the catalogue in the set could not be written (then no local
// copy exists either) or the copy failed.
[[nodiscard]] bool StoreCatalogueOfSet(BackupSetRecord& record);

// Imports a catalogue the user chose on some medium: the set now lives in the
// chosen file's folder (`saveTo`), its catalogue is the chosen file
// (`destDozFile`), and the record is written as a local catalogue: over
// `replaceLocal` when it relinks a listed set, else under a new name. Returns
// the record as listed (with `localCatalogue`), nullopt when the file does not
// read or the local copy cannot be written.
[[nodiscard]] std::optional<BackupSetRecord> ImportCatalogue(const std::wstring& chosenPath,
                                                             const std::wstring& replaceLocal = {});

}  // namespace engine
