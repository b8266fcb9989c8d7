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

// The numbered texts before each value; by default ReportText.
using LabelSource = std::function<std::wstring(int number)>;

// Numbers of the report's texts that the resource package's older numbers do
// not cover.
inline constexpr int kSkippedLabel = 1801;          // before the count of entries the scan could not take
inline constexpr int kSetNotFinishedText = 1802;    // why a run whose set could not be finished did not complete
inline constexpr int kScheduleNotUpdatedText = 1803;  // the run's time and result could not be recorded
inline constexpr int kLinkReasonText = 1804;      // a file that is a link to one elsewhere
inline constexpr int kSameNameReasonText = 1805;  // another file of the set has the same name
inline constexpr int kChangeRuleLabel = 2100;       // before how an incremental run chose its files
inline constexpr int kArchiveRuleText = 2101;       // ... by the archive attribute
inline constexpr int kManifestRuleText = 2102;      // ... by comparing with the previous set
inline constexpr int kUnchangedLabel = 2103;        // before the count of files held by earlier sets

// A numbered text of a report: the resource package's, or the built-in
// English wording when the package lacks it, so that a damaged package still
// gives a report with its labels and result. Knows every text a report uses
// (the schedule library's result words and reasons too).
[[nodiscard]] std::wstring ReportText(int number);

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
