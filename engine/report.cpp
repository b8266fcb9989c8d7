/*
 * Builds the text of the backup report and of the restore note, then writes each as UTF-16 into a
 * Documents folder named after the main program's company and product version strings, opening it
 * when asked. Labels come through a LabelSource. The written files use ReportText, which prefers
 * the resource package's string and falls back to the English in kReportTexts. CompanyAndProduct
 * caches the version strings for each program path under a mutex. ReportFolder creates the folder,
 * and WriteAndShow joins it with the file name before the atomic write.
 */
#include "engine/report.h"

#include <shellapi.h>
#include <shlobj.h>

#include <mutex>
#include <utility>

#include "config/configuration.h"
#include "config/package_strings.h"
#include "platform/atomic_file.h"
#include "platform/filetime.h"
#include "platform/path.h"
#include "platform/special_folders.h"
#include "platform/version_info.h"
#include "selection/scanner.h"

namespace engine {

namespace {

// Resource numbers of the labels these texts use; each has its English entry in kReportTexts.
enum Label : int {
    kTitle = 68,
    kSetName = 69,
    kSetFolder = 70,
    kFilesCopied = 71,
    kStarted = 72,
    kFinished = 73,
    kFilesTotal = 130,
    kFilesFailed = 133,
    kRestoreHelp = 311,
};

// Labels are indented three spaces and failed or skipped paths eight, and every line ends with CR
// LF.
constexpr wchar_t kIndent[] = L"   ";
constexpr wchar_t kFileIndent[] = L"        ";
constexpr wchar_t kLineEnd[] = L"\r\n";
// Used when the main program's version resource lacks the string.
constexpr wchar_t kFallbackCompany[] = L"Velmora";
constexpr wchar_t kFallbackProduct[] = L"Velmora Lumenar Backup";

std::wstring TimeText(const FILETIME& time) {
    // Converted to a SYSTEMTIME first, then formatted in the user's date and time formats.
    const SYSTEMTIME local = platform::ToSystemTime(time);
    return platform::FormatUserDateTime(local);
}

std::wstring Line(std::wstring_view text) {
    return std::wstring(text) + kLineEnd;
}

// The built-in English of every text a report uses.
constexpr std::pair<int, const wchar_t*> kReportTexts[] = {
    {43, L"The backup did not finish. Please check that the destination is available and try again."},
    {61, L"There is not enough free space at the destination for this backup. Please free up some space or choose "
         L"another destination."},
    {68, L"Backup Report"},
    {69, L"Backup name:"},
    {70, L"Saved to:"},
    {71, L"Files backed up:"},
    {72, L"Started:"},
    {73, L"Finished:"},
    {130, L"Total files:"},
    {133, L"Files that could not be backed up:"},
    {140, L"Successful"},
    {141, L"Not completed"},
    {142, L"Failed"},
    {311, L"To restore your files, open the folder above and start the restore program it contains, or copy the "
          L"files back with Windows Explorer."},
    {740, L"The project file of this backup could not be read."},
    {741, L"The list of file types saved with this backup could not be read."},
    {742, L"The backup could not start: the name of its destination folder is too long."},
    {743, L"The backup was stopped before it finished. The files copied so far were removed."},
    {744, L"Result:"},
    {kSkippedLabel, L"Items the backup could not take:"},
    {kSetNotFinishedText, L"The backup set could not be finished: the destination ran out of room or could not be "
                          L"written. The files copied so far were removed."},
    {kScheduleNotUpdatedText, L"The schedule file could not be updated with this run."},
    {kLinkReasonText, L"a link to a file elsewhere"},
    {kSameNameReasonText, L"another file of this set has the same name"},
    {kChangeRuleLabel, L"Changed files found by:"},
    {kArchiveRuleText, L"their archive attribute"},
    {kManifestRuleText, L"comparing size and times with the previous backup (the archive attribute cannot be cleared "
                        L"on these files)"},
    {kUnchangedLabel, L"Unchanged files, kept in earlier backups:"},
    {1900, L"cannot be opened"},
    {1901, L"in use by another program"},
    {1902, L"access denied"},
    {1903, L"no longer exists"},
    {1904, L"read error"},
    {1905, L"too large for the destination's file system"},
    {1906, L"cannot be created in the backup set"},
    {1907, L"write error"},
    {1908, L"destination disk full"},
    {1909, L"backup stopped"},
    {1910, L"path too long"},
    {1911, L"folder cannot be read"},
    {1912, L"link not followed"},
};

std::wstring LabelledLine(const LabelSource& labels, int label, std::wstring_view value) {
    // Both the label and the value are preceded by the three-space indent: "   Started:   " and
    // then the time.
    return Line(kIndent + labels(label) + kIndent + std::wstring(value));
}

std::wstring FailedLine(std::wstring_view path, std::wstring_view reason) {
    // The reason follows the path in parentheses, two spaces after it.
    return Line(kFileIndent + std::wstring(path) + L"  (" + std::wstring(reason) + L")");
}

std::wstring VersionText(const std::wstring& program, const wchar_t* key, const wchar_t* fallback) {
    const std::wstring text = platform::ReadVersionString(program, key);
    // An empty version string counts as absent.
    return text.empty() ? fallback : text;
}

// The company and product names of the main program, which name the report
// folder. Read once for each program folder: reading a version resource maps
// the whole program file, which took longer than writing the report.
std::pair<std::wstring, std::wstring> CompanyAndProduct() {
    static std::mutex guard;
    static std::wstring readFor;
    static std::pair<std::wstring, std::wstring> names;
    // The path is built before locking. The comparison, the cache refill and the copy returned all
    // happen under the lock.
    const std::wstring program = platform::JoinPath(config::Config().programFolder, config::kMainProgramName);
    const std::lock_guard lock(guard);
    // The cache is refilled whenever the configured program folder changes, so a changed folder
    // never gets the old names.
    if (program != readFor) {
        names = {VersionText(program, L"CompanyName", kFallbackCompany),
                 VersionText(program, L"ProductName", kFallbackProduct)};
        readFor = program;
    }
    return names;
}

std::optional<std::wstring> WriteAndShow(const std::wstring& name, const std::wstring& text, bool open) {
    const std::wstring path = platform::JoinPath(ReportFolder(), name);
    // Nothing is opened when the write fails. Once the file is written its path is returned,
    // whether or not a viewer starts.
    if (!platform::WriteUtf16FileAtomically(path, text)) return std::nullopt;
    if (open) ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return path;
}

}  // namespace

int FailureReasonText(FailureReason reason) {
    // Reasons up to Cancelled map to 1900 to 1909 in the package's numbering, and the link and
    // same-name reasons map to the newer constants.
    switch (reason) {
        case FailureReason::CannotOpen:
            return 1900;
        case FailureReason::Locked:
            return 1901;
        case FailureReason::Denied:
            return 1902;
        case FailureReason::Vanished:
            return 1903;
        case FailureReason::ReadError:
            return 1904;
        case FailureReason::TooLarge:
            return 1905;
        case FailureReason::CannotCreate:
            return 1906;
        case FailureReason::WriteError:
            return 1907;
        case FailureReason::DiskFull:
            return 1908;
        case FailureReason::Cancelled:
            return 1909;
        case FailureReason::Link:
            return kLinkReasonText;
        case FailureReason::SameName:
            return kSameNameReasonText;
    }
    // A value outside the listed reasons gets the cannot-open text.
    return 1900;
}

std::wstring BackupReportText(const BackupSummary& summary, const LabelSource& labels) {
    // 146 dashes open and close the report.
    const std::wstring separator(146, L'-');
    std::wstring text = Line(separator) + Line(labels(kTitle));
    text += LabelledLine(labels, kSetName, summary.setName);
    text += LabelledLine(labels, kSetFolder, summary.destination);
    text += LabelledLine(labels, kStarted, TimeText(summary.startedAt));
    // Every selected entry is counted once: saved, failed, or not taken by
    // the scan, and the three add up to the total.
    const size_t skipped = summary.skippedEntries.size();
    text += LabelledLine(labels, kFilesTotal, std::to_wstring(summary.filesTotal + skipped));
    text += LabelledLine(labels, kFilesCopied, std::to_wstring(summary.filesCopied));
    // An incremental run states the rule that picked its files and how many unchanged files
    // earlier sets hold. With no rule, both lines are left out.
    if (summary.changeRule != ChangeRule::None) {
        const int rule = summary.changeRule == ChangeRule::Manifest ? kManifestRuleText : kArchiveRuleText;
        text += LabelledLine(labels, kChangeRuleLabel, labels(rule));
        text += LabelledLine(labels, kUnchangedLabel, std::to_wstring(summary.filesUnchanged));
    }
    text += LabelledLine(labels, kFilesFailed, std::to_wstring(summary.filesFailed));
    // Each failed file is listed under the failed count, with its reason worded through the same
    // labels.
    for (const FailedFile& file : summary.failedFiles)
        text += FailedLine(file.path, labels(FailureReasonText(file.reason)));
    // The skipped heading appears only when the scan skipped something, but its entries are listed
    // in any case.
    if (skipped > 0) text += LabelledLine(labels, kSkippedLabel, std::to_wstring(skipped));
    for (const selection::SkippedEntry& entry : summary.skippedEntries)
        text += FailedLine(entry.path, labels(selection::SkipReasonText(entry.reason)));
    text += LabelledLine(labels, kFinished, TimeText(summary.finishedAt));
    return text + Line(separator);
}

std::wstring RestoreNoteText(const BackupSetRecord& record, const LabelSource& labels) {
    // The record's time is read as a tick count and turned into a FILETIME for formatting.
    FILETIME backupTime = platform::FromTicks(static_cast<uint64_t>(record.backupTime));
    // Unlike the report, these labels have no leading indent, and an empty line sets the restore
    // help apart.
    return Line(labels(kSetName) + kIndent + record.projectName) + Line(labels(kSetFolder) + kIndent + record.saveTo) +
           Line(labels(kFinished) + kIndent + TimeText(backupTime)) + Line(L"") + Line(labels(kRestoreHelp));
}

std::wstring ReportFolder() {
    // Without a Documents folder, the path starts from an empty string.
    const std::wstring documents = platform::SpecialFolder(CSIDL_PERSONAL, true).value_or(L"");
    const auto [company, product] = CompanyAndProduct();
    const std::wstring folder = platform::JoinPath(platform::JoinPath(documents, company), product);
    (void)platform::CreateFolderTree(folder);
    return folder;
}

std::wstring ReportText(int number) {
    // An empty package string counts as missing.
    std::wstring text = config::LoadPackageString(number);
    if (!text.empty()) return text;
    for (const auto& [known, english] : kReportTexts)
        if (known == number) return english;
    // A number known to neither source gives the empty text.
    return text;
}

std::optional<std::wstring> WriteBackupReport(const BackupSummary& summary, bool open) {
    // Written reports always take their labels from ReportText; other sources reach only
    // BackupReportText.
    return WriteAndShow(kBackupReportName, BackupReportText(summary, ReportText), open);
}

std::optional<std::wstring> WriteRestoreNote(const BackupSetRecord& record, bool open) {
    return WriteAndShow(kRestoreNoteName, RestoreNoteText(record, ReportText), open);
}

}  // namespace engine
