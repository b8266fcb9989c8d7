#pragma once
// The text report of a completed run ("BackupReport.txt") and the note for a
// set whose restore tool cannot be started ("Restore.txt"): UTF-16 with a
// byte-order mark, CR LF line ends, times in the user's formats. Both live in
// Documents\<company>\<product> and are replaced each time.
//
// Threads: any; the pages call them on the user-interface thread, the
// scheduled run on its worker thread.
#include <functional>
#include <optional>
#include <string>

#include "engine/backup_job.h"
#include "engine/catalogue/catalogue.h"

namespace engine {

inline constexpr wchar_t kBackupReportName[] = L"BackupReport.txt";
inline constexpr wchar_t kRestoreNoteName[] = L"Restore.txt";

// The numbered texts before each value; by default the resource package's.
using LabelSource = std::function<std::wstring(int number)>;

// The number of the resource package's text that says why a file was not
// saved ("in use by another program"); the report, the file list and the
// result dialog word reasons alike.
[[nodiscard]] int FailureReasonText(FailureReason reason);

// The report's text.
[[nodiscard]] std::wstring BackupReportText(const BackupSummary& summary, const LabelSource& labels);
[[nodiscard]] std::wstring RestoreNoteText(const BackupSetRecord& record, const LabelSource& labels);

// The folder of both files (created when missing).
[[nodiscard]] std::wstring ReportFolder();

// Writes the file in one step and, with `open`, shows it with the user's
// viewer. The path written, or nullopt when it could not be written.
std::optional<std::wstring> WriteBackupReport(const BackupSummary& summary, bool open);
std::optional<std::wstring> WriteRestoreNote(const BackupSetRecord& record, bool open);

}  // namespace engine
