#pragma once
// Helpers for tests run under Wine: temporary folders, file trees as data, the
// built program folder and the extra drive letters of the test prefix.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace testkit {

// A new empty folder below the test's temporary root, deleted with the object.
class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();
    [[nodiscard]] const std::wstring& path() const { return path_; }
    [[nodiscard]] std::wstring operator/(std::wstring_view name) const;

private:
    std::wstring path_;
};

// One file of a tree written as data: a path relative to the root ("a\b.txt"),
// its content, and attributes to set after writing (0 for none). A path that
// ends in "\" is a folder.
struct FileSpec {
    std::wstring path;
    std::string content;
    DWORD attributes = 0;
};
void WriteTree(const std::wstring& root, const std::vector<FileSpec>& files);
void WriteFileBytes(const std::wstring& path, std::string_view bytes);
[[nodiscard]] std::string ReadFileBytes(const std::wstring& path);
// Every file below `root` as relative path → content, in sorted order.
[[nodiscard]] std::vector<FileSpec> ReadTree(const std::wstring& root);
// Deletes a folder and everything below it (read-only files included).
void DeleteTree(const std::wstring& path);

// The build folder (the test prefix shows it as drive W:).
[[nodiscard]] std::wstring BuildFolder();
// The program folder the build lays out (beside the tests' folder).
[[nodiscard]] std::wstring ProgramFolder();
// This test program's temporary root, removed when the program ends.
[[nodiscard]] const std::wstring& TestRoot();
// The root of the test's own redirected profile.
[[nodiscard]] std::wstring ProfileRoot();

// "E:\" etc.: an extra drive letter of the test prefix (E and F fixed, R
// removable), emptied before it is handed out. Tests that use one are
// declared with DRIVES so that no two run at once.
[[nodiscard]] std::wstring CleanTestDrive(wchar_t letter);
// The disk that was drive `from` comes back as drive `to`: everything on
// `from` (its identity file included) moves to the emptied `to`, and `from`
// is left empty.
void MoveDriveContents(wchar_t from, wchar_t to);

// One argument quoted by the standard Windows rules (those CommandLineToArgvW
// reads), as a script host or another program writes it.
[[nodiscard]] std::wstring QuoteArgument(const std::wstring& argument);
// The ways a starter may write the switch `/name:value`: as written by hand
// (`/name:"value"`), that text with escaped quotes (when the value has no
// blank), and the standard quoting of that text and of the bare `/name:value`.
[[nodiscard]] std::vector<std::wstring> SwitchSpellings(const std::wstring& name, const std::wstring& value);
// Paths that command lines must carry intact: blanks, a trailing backslash
// before the closing quote, letters beyond ASCII.
[[nodiscard]] std::vector<std::wstring> CommandLinePaths();

}  // namespace testkit
