#pragma once
// Where a listed backup set is now. Its catalogue keeps the identities the
// drives had at the time of the run, so a disk that comes back under another
// drive letter is found again by its identity file. Only reads drives: no
// identity file is ever written here.
#include <optional>
#include <string>

#include "engine/catalogue/catalogue.h"
#include "engine/drives/drive_identity.h"

namespace engine {

// Changes the drive letter of the set folder (`saveTo`), and of the set's
// catalogue (`destDozFile`) when it lies on the same drive, to the letter
// under which the drive that held the set is connected now (`connected`, from
// LookUpDriveTable). Leaves the record as it is when it holds no identity for
// that drive, when no connected drive carries it, and for network paths.
void FollowDriveLetter(BackupSetRecord& record, const DriveTable& connected);

// Whether the set's own catalogue is there, reads, and belongs to the same
// set (the same GUID).
[[nodiscard]] bool IsSetPresent(const BackupSetRecord& record);

// Whether two records describe the same set: the same GUID when both carry
// one (sets of one project share their name), else the same name without
// regard to case.
[[nodiscard]] bool IsSameSet(const BackupSetRecord& a, const BackupSetRecord& b);

// For a catalogue path whose drive no longer holds it ("E:\Sets\A\x.DOZ"
// after the disk came back as F:): the same path under the letter of the
// connected drive that carries the identity the catalogue found there records
// for its set's drive. nullopt for a path without a drive letter, or when no
// connected drive holds such a catalogue.
[[nodiscard]] std::optional<std::wstring> FindCatalogueOnOtherLetter(const std::wstring& cataloguePath,
                                                                     const DriveTable& connected);

}  // namespace engine
