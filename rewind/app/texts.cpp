/*
 * Loads the tool's strings from a resource-only library and turns result, problem, argument-error
 * and verification codes into user-facing wording. The library handle sits in a function-local
 * static that LoadTexts fills and Text reads, so LoadTexts must run first; until it succeeds every
 * text comes back as a "#<id>" placeholder. Format fills positional "%1".."%9" slots in a loaded
 * pattern, and the Describe functions pick a string id by enum and add details such as a path or a
 * system error message.
 */
#include "rewind/app/texts.h"

#include <shlwapi.h>

#include "platform/filetime.h"
#include "platform/handle.h"
#include "platform/path.h"
#include "rewind/res/rewind_strings.h"

namespace quickrestore {

namespace {

// A function-local static so one handle is shared by LoadTexts and Text for the life of the
// process; each LoadTexts call replaces the handle held before.
platform::UniqueModule& Library() {
    static platform::UniqueModule library;
    return library;
}

// Link, Unreadable, None and any value not listed fall through to IDS_NAME_LINK.
UINT NameProblemText(NameProblem problem) {
    switch (problem) {
        case NameProblem::Empty:
            return IDS_NAME_EMPTY;
        case NameProblem::DotName:
            return IDS_NAME_DOTS;
        case NameProblem::Separator:
            return IDS_NAME_SEPARATOR;
        case NameProblem::ForbiddenChar:
            return IDS_NAME_CHARACTER;
        case NameProblem::Link:
        case NameProblem::Unreadable:
        case NameProblem::None:
            break;
    }
    return IDS_NAME_LINK;
}

}  // namespace

bool LoadTexts() {
    const std::wstring path = platform::JoinPath(platform::ModuleFolder(), L"RewindRes.dll");
    // Loaded only as data and image resources, so none of the library's code runs; a failed load
    // leaves an empty handle, LoadTexts returns false, and Text falls back to "#<id>".
    Library() = platform::UniqueModule(
        LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    return static_cast<bool>(Library());
}

std::wstring Text(UINT id) {
    const wchar_t* text = nullptr;
    // With a zero length, LoadStringW hands out a read-only pointer to the text itself.
    const int length = Library() ? LoadStringW(Library().get(), id, reinterpret_cast<LPWSTR>(&text), 0) : 0;
    // A missing library or string gives a visible placeholder rather than an empty string, e.g.
    // "#205" for id 205.
    if (length <= 0 || !text) return L"#" + std::to_wstring(id);
    return std::wstring(text, static_cast<size_t>(length));
}

std::wstring Format(UINT id, std::initializer_list<std::wstring_view> values) {
    const std::wstring pattern = Text(id);
    std::wstring result;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const wchar_t next = i + 1 < pattern.size() ? pattern[i + 1] : 0;
        // A digit 1-9 after the current character picks a value; otherwise number equals
        // values.size() and the character is copied as is. For "%2 of %1" with {"3","10"}, "%2"
        // gives index 1, so "10", and the result is "10 of 3". "%3" with two values, "%0" and a
        // lone trailing "%" are copied literally, and "%10" reads as "%1" followed by "0".
        const size_t number = next >= L'1' && next <= L'9' ? size_t(next - L'1') : values.size();
        if (pattern[i] == L'%' && number < values.size()) {
            result += values.begin()[number];
            // Skips the digit that was just consumed.
            ++i;
        } else {
            result += pattern[i];
        }
    }
    return result;
}

std::wstring SystemErrorText(DWORD error) {
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    // When the system has no message for the code, the text becomes "error <n>".
    std::wstring text = length && buffer ? std::wstring(buffer, length) : L"error " + std::to_wstring(error);
    if (buffer) LocalFree(buffer);
    // Trailing newlines, spaces and periods are trimmed so the message can sit mid-sentence inside
    // a pattern.
    while (!text.empty() &&
           (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    return text;
}

std::wstring DescribeResult(const FileResult& result) {
    // A data mismatch outranks the status, so a file that was written but whose contents differ is
    // reported as differing.
    if (result.check == DataCheck::Differs) return Text(IDS_REASON_DIFFERS);
    switch (result.status) {
        case FileStatus::Restored:
            // A plainly restored file has no reason, so this gives an empty string.
            return {};
        case FileStatus::RestoredAsCopy:
            return Format(IDS_RESTORED_AS, {result.targetPath});
        case FileStatus::SkippedExisting:
            return Text(IDS_REASON_SKIPPED);
        case FileStatus::Stopped:
            return Text(IDS_REASON_STOPPED);
        case FileStatus::Refused:
        case FileStatus::Failed:
            break;
    }
    // Only Refused and Failed reach here; their wording depends on the problem.
    switch (result.problem) {
        case Problem::UnsafeName:
            if (result.name == NameProblem::Unreadable) return Text(IDS_REASON_UNREADABLE_FOLDER);
            return Format(IDS_REASON_UNSAFE_NAME, {Text(NameProblemText(result.name))});
        case Problem::OutsideTarget:
            return Text(IDS_REASON_OUTSIDE);
        case Problem::LinkInTarget:
            return Text(IDS_REASON_LINK_IN_TARGET);
        case Problem::NoSuchDrive:
            return Format(IDS_REASON_NO_DRIVE, {OriginalRootOf(result.originalPath)});
        case Problem::FolderInTheWay:
            return Text(IDS_REASON_FOLDER_IN_WAY);
        case Problem::CannotMakeFolder:
            return Format(IDS_REASON_MAKE_FOLDER, {SystemErrorText(result.error)});
        case Problem::CannotRead:
            return Format(IDS_REASON_READ, {SystemErrorText(result.error)});
        case Problem::CannotWrite:
            return Format(IDS_REASON_WRITE, {SystemErrorText(result.error)});
        case Problem::NoFreeName:
            return Text(IDS_REASON_NO_FREE_NAME);
        case Problem::SameNameInSet:
            return Text(IDS_REASON_SAME_NAME);
        case Problem::None:
            break;
    }
    // Problem::None, or any value not listed, falls back to the stopped wording.
    return Text(IDS_REASON_STOPPED);
}

std::wstring DescribeArgumentError(const ParsedArguments& parsed) {
    switch (parsed.error) {
        case ArgumentError::UnknownSwitch:
            return Format(IDS_CLI_UNKNOWN_SWITCH, {parsed.offending});
        case ArgumentError::BadConflictRule:
            return Format(IDS_CLI_BAD_CONFLICT, {parsed.offending});
        case ArgumentError::AllWithOnly:
            return Text(IDS_CLI_ALL_WITH_ONLY);
        case ArgumentError::MissingCatalogue:
            return Text(IDS_CLI_NEEDS_CATALOGUE);
        case ArgumentError::QuietWithWindow:
            return Text(IDS_CLI_QUIET_NEEDS_CHOICE);
        case ArgumentError::EmptyValue:
            return Format(IDS_CLI_EMPTY_VALUE, {parsed.offending});
        case ArgumentError::VerifyWithRestore:
            return Text(IDS_CLI_VERIFY_WITH_RESTORE);
        case ArgumentError::None:
            break;
    }
    // ArgumentError::None gives an empty string.
    return {};
}

std::wstring DescribeCheck(const RestoreReport& report) {
    const size_t differs = report.Count(DataCheck::Differs);
    const size_t checked = report.Count(DataCheck::Matches) + differs;
    // With no check possible, the "not checked" note appears only when at least one file was
    // restored or restored as a copy.
    if (!report.checkable)
        return report.Count(FileStatus::Restored) + report.Count(FileStatus::RestoredAsCopy) ? Text(IDS_NOT_CHECKED)
                                                                                             : std::wstring();
    if (checked == 0) return {};
    // E.g. 5 matches and 0 differing gives the all-match text with "5"; 4 matches and 1 differing
    // gives the other text with "5" and "1".
    if (differs == 0) return Format(IDS_CHECKED_ALL_MATCH, {std::to_wstring(checked)});
    return Format(IDS_CHECKED_SOME_DIFFER, {std::to_wstring(checked), std::to_wstring(differs)});
}

std::wstring DescribeFinding(const engine::VerifyFinding& finding) {
    switch (finding.problem) {
        case engine::VerifyProblem::Missing:
            return Text(IDS_VERIFY_MISSING);
        case engine::VerifyProblem::SizeChanged:
            return Text(IDS_VERIFY_SIZE_CHANGED);
        case engine::VerifyProblem::ContentChanged:
            return Text(IDS_VERIFY_CONTENT_CHANGED);
        case engine::VerifyProblem::Unreadable:
            break;
    }
    // Unreadable, and any value not listed, carries the system's message for the finding's error
    // code.
    return Format(IDS_VERIFY_UNREADABLE, {SystemErrorText(finding.error)});
}

std::wstring FormatBytes(uint64_t bytes) {
    wchar_t buffer[64] = {};
    // The result is written into a fixed 64-character buffer.
    StrFormatByteSizeW(static_cast<LONGLONG>(bytes), buffer, ARRAYSIZE(buffer));
    return buffer;
}

std::wstring FormatLocalTime(const FILETIME& local) {
    const SYSTEMTIME time = platform::ToSystemTime(local);
    return platform::FormatUserDateTime(time);
}

std::wstring FormatFileTime(const FILETIME& utc) {
    FILETIME local{};
    // If the conversion fails, the UTC time is shown unchanged.
    if (!FileTimeToLocalFileTime(&utc, &local)) local = utc;
    return FormatLocalTime(local);
}

}  // namespace quickrestore
