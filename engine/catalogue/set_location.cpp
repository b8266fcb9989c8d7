/*
 * Finds listed backup sets again after their disk has come back under another drive letter. It
 * matches the drive identities a catalogue recorded at run time against the identities of the
 * drives connected now. It also tells whether a set's own catalogue is really on its medium. The
 * functions share no state. The two that relocate take the connected-drive table as an argument
 * and only read drives.
 */
#include "engine/catalogue/set_location.h"

#include "platform/error_mode.h"
#include "platform/guid.h"
#include "platform/path.h"
#include "platform/text.h"

namespace engine {

void FollowDriveLetter(BackupSetRecord& record, const DriveTable& connected) {
    // Without a drive index for the set folder there is no stored identity to look up, so the
    // record stays as it is.
    const std::optional<int> stored = DriveIndexOf(record.saveTo, true);
    if (!stored) return;
    const std::optional<int> now = FindIdentityInTable(connected, record.driveTable[*stored]);
    // The identity is at the same index, or the index cannot be turned into a letter. Only 0–25
    // map to A–Z; for example, index 5 gives 'F'.
    if (!now || *now == *stored || *now >= 26) return;
    const wchar_t letter = static_cast<wchar_t>(L'A' + *now);
    // The catalogue path is re-lettered only when it sat on the set's old drive; a catalogue kept
    // elsewhere keeps its letter.
    if (DriveIndexOf(record.destDozFile, true) == stored) record.destDozFile[0] = letter;
    record.saveTo[0] = letter;
}

bool IsSetPresent(const BackupSetRecord& record) {
    platform::QuietErrorMode quiet;  // a drive without its disk raises no system dialog
    if (record.destDozFile.empty() || !platform::FileExists(record.destDozFile)) return false;
    const std::optional<BackupSetRecord> own = ReadCatalogue(record.destDozFile);
    // An own catalogue without a GUID never counts as present, even when the record's GUID is
    // empty too.
    return own && !own->guid.empty() && platform::EqualsNoCase(own->guid, record.guid);
}

bool IsSameSet(const BackupSetRecord& a, const BackupSetRecord& b) {
    if (!a.guid.empty() && !b.guid.empty()) return platform::EqualsNoCase(a.guid, b.guid);
    return platform::EqualsNoCase(a.projectName, b.projectName);
}

std::optional<std::wstring> FindCatalogueOnOtherLetter(const std::wstring& cataloguePath,
                                                       const DriveTable& connected) {
    const std::optional<int> stored = DriveIndexOf(cataloguePath, true);
    if (!stored) return std::nullopt;
    platform::QuietErrorMode quiet;
    // The scan starts at index 2 (C:). It skips the letter the path already has and any table
    // entry with no identity, since no connected drive sits there.
    for (int n = 2; n < 26; ++n) {
        if (n == *stored || platform::IsZeroGuid(connected.entries[n])) continue;
        std::wstring candidate = cataloguePath;
        candidate[0] = static_cast<wchar_t>(L'A' + n);
        if (!platform::FileExists(candidate)) continue;
        const std::optional<BackupSetRecord> record = ReadCatalogue(candidate);
        const std::optional<int> setDrive = record ? DriveIndexOf(record->saveTo, true) : std::nullopt;
        // A file at the candidate path counts only when its record names this drive's current
        // identity for its set's drive. The same path on an unrelated disk is passed over.
        if (setDrive && IsEqualGUID(record->driveTable[*setDrive], connected.entries[n])) return candidate;
    }
    return std::nullopt;
}

}  // namespace engine
