#include "engine/report.h"

#include <shellapi.h>
#include <shlobj.h>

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

constexpr wchar_t kIndent[] = L"   ";
constexpr wchar_t kFileIndent[] = L"        ";
constexpr wchar_t kLineEnd[] = L"\r\n";
constexpr wchar_t kFallbackCompany[] = L"Velmora";
constexpr wchar_t kFallbackProduct[] = L"Velmora Lumenar Backup";

std::wstring TimeText(const FILETIME& time) {
    const SYSTEMTIME local = platform::ToSystemTime(time);
    return platform::FormatUserDate(local) + L" " + platform::FormatUserTime(local);
}

std::wstring Line(std::wstring_view text) {
    return std::wstring(text) + kLineEnd;
}

std::wstring LabelledLine(const LabelSource& labels, int label, std::wstring_view value) {
    return Line(kIndent + labels(label) + kIndent + std::wstring(value));
}

std::wstring FailedLine(std::wstring_view path, std::wstring_view reason) {
    return Line(kFileIndent + std::wstring(path) + L"  (" + std::wstring(reason) + L")");
}

std::wstring VersionText(const wchar_t* key, const wchar_t* fallback) {
    const std::wstring text =
        platform::ReadVersionString(platform::JoinPath(config::Config().programFolder, config::kMainProgramName), key);
    return text.empty() ? fallback : text;
}

std::optional<std::wstring> WriteAndShow(const std::wstring& name, const std::wstring& text, bool open) {
    const std::wstring path = platform::JoinPath(ReportFolder(), name);
    if (!platform::WriteUtf16FileAtomically(path, text)) return std::nullopt;
    if (open) ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return path;
}

}  // namespace

int FailureReasonText(FailureReason reason) {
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
    }
    return 1900;
}

std::wstring BackupReportText(const BackupSummary& summary, const LabelSource& labels) {
    const std::wstring separator(146, L'-');
    std::wstring text = Line(separator) + Line(labels(kTitle));
    text += LabelledLine(labels, kSetName, summary.setName);
    text += LabelledLine(labels, kSetFolder, summary.destination);
    text += LabelledLine(labels, kStarted, TimeText(summary.startedAt));
    text += LabelledLine(labels, kFilesTotal, std::to_wstring(summary.filesTotal));
    text += LabelledLine(labels, kFilesCopied, std::to_wstring(summary.filesCopied));
    text += LabelledLine(labels, kFilesFailed, std::to_wstring(summary.filesFailed + summary.skippedEntries.size()));
    for (const FailedFile& file : summary.failedFiles)
        text += FailedLine(file.path, labels(FailureReasonText(file.reason)));
    for (const selection::SkippedEntry& entry : summary.skippedEntries)
        text += FailedLine(entry.path, labels(selection::SkipReasonText(entry.reason)));
    text += LabelledLine(labels, kFinished, TimeText(summary.finishedAt));
    return text + Line(separator);
}

std::wstring RestoreNoteText(const BackupSetRecord& record, const LabelSource& labels) {
    FILETIME backupTime = platform::FromTicks(static_cast<uint64_t>(record.backupTime));
    return Line(labels(kSetName) + kIndent + record.projectName) + Line(labels(kSetFolder) + kIndent + record.saveTo) +
           Line(labels(kFinished) + kIndent + TimeText(backupTime)) + Line(L"") + Line(labels(kRestoreHelp));
}

std::wstring ReportFolder() {
    const std::wstring documents = platform::SpecialFolder(CSIDL_PERSONAL, true).value_or(L"");
    const std::wstring folder =
        platform::JoinPath(platform::JoinPath(documents, VersionText(L"CompanyName", kFallbackCompany)),
                           VersionText(L"ProductName", kFallbackProduct));
    (void)platform::CreateFolderTree(folder);
    return folder;
}

std::optional<std::wstring> WriteBackupReport(const BackupSummary& summary, bool open) {
    return WriteAndShow(kBackupReportName, BackupReportText(summary, config::LoadPackageString), open);
}

std::optional<std::wstring> WriteRestoreNote(const BackupSetRecord& record, bool open) {
    return WriteAndShow(kRestoreNoteName, RestoreNoteText(record, config::LoadPackageString), open);
}

}  // namespace engine
