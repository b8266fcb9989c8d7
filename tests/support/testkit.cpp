/*
 * File-system helpers for tests, all working below one temporary root per test program. The root
 * is created on first use and named by process id and tick count; TempFolder hands out numbered
 * subfolders from an atomic counter. Trees move in both directions as lists of FileSpec, with a
 * folder marked by a trailing backslash. ReadTree sorts by path, so each folder comes before its
 * contents. The command-line helpers build quoted arguments by the rules CommandLineToArgvW reads.
 */
#include "tests/support/testkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "platform/path.h"
#include "platform/special_folders.h"
#include "platform/text.h"

namespace testkit {

namespace {

std::wstring g_root;  // this test program's temporary root
std::atomic<int> g_counter{0};

// A failure to create the root is recorded as a test failure but the path is still returned, so
// later file operations below it fail on their own.
std::wstring MakeRoot() {
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    std::wstring root = platform::JoinPath(temp, L"lmrtest-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                                     std::to_wstring(GetTickCount64()));
    if (!platform::CreateFolderTree(root)) ADD_FAILURE() << "cannot create the test root";
    return root;
}

}  // namespace

const std::wstring& TestRoot() {
    // Created lazily on the first call; every later call returns the same path.
    if (g_root.empty()) g_root = MakeRoot();
    return g_root;
}

TempFolder::TempFolder() {
    // The counter is atomic, so TempFolders made on different threads get distinct names (t1, t2,
    // ...); whatever an earlier run left under that name is deleted first.
    path_ = platform::JoinPath(TestRoot(), L"t" + std::to_wstring(++g_counter));
    DeleteTree(path_);
    if (!platform::CreateFolderTree(path_)) ADD_FAILURE() << "cannot create a temporary folder";
}

TempFolder::~TempFolder() { DeleteTree(path_); }

std::wstring TempFolder::operator/(std::wstring_view name) const { return platform::JoinPath(path_, name); }

void WriteFileBytes(const std::wstring& path, std::string_view bytes) {
    (void)platform::CreateFolderTree(platform::FolderOf(path));
    HANDLE file = CreateFileW(platform::ExtendedLengthPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // In a void function, ASSERT ends only this helper; the calling test goes on, with the failure
    // recorded.
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << platform::ToUtf8(path);
    DWORD written = 0;
    // WriteFile is skipped for empty content, which leaves written at 0 and matches the size check
    // below.
    if (!bytes.empty()) WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    ASSERT_EQ(written, bytes.size());
}

std::string ReadFileBytes(const std::wstring& path) {
    std::string bytes;
    HANDLE file = CreateFileW(platform::ExtendedLengthPath(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    // A file that cannot be opened reads as empty, just like an empty file.
    if (file == INVALID_HANDLE_VALUE) return bytes;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

void WriteTree(const std::wstring& root, const std::vector<FileSpec>& files) {
    for (const FileSpec& entry : files) {
        const std::wstring path = platform::JoinPath(root, entry.path);
        // A trailing backslash marks a folder: it is created, and no file is written.
        if (!entry.path.empty() && entry.path.back() == L'\\') {
            (void)platform::CreateFolderTree(path);
        } else {
            WriteFileBytes(path, entry.content);
        }
        // Attributes are applied last, so a read-only attribute does not block the write above.
        if (entry.attributes != 0) SetFileAttributesW(platform::ExtendedLengthPath(path).c_str(), entry.attributes);
    }
}

// Depth-first: each folder's entry (with a trailing backslash) is appended before its contents are
// collected, and each file is read in full. Attributes are recorded as 0.
static void CollectTree(const std::wstring& root, const std::wstring& relative, std::vector<FileSpec>& out) {
    WIN32_FIND_DATAW data;
    const std::wstring folder = relative.empty() ? root : platform::JoinPath(root, relative);
    HANDLE find = FindFirstFileW(platform::ExtendedLengthPath(platform::JoinPath(folder, L"*")).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring rel = relative.empty() ? name : relative + L"\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out.push_back({rel + L"\\", {}, 0});
            CollectTree(root, rel, out);
        } else {
            out.push_back({rel, ReadFileBytes(platform::JoinPath(root, rel)), 0});
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

std::vector<FileSpec> ReadTree(const std::wstring& root) {
    std::vector<FileSpec> files;
    CollectTree(root, L"", files);
    // Ordinal sort: "a\" sorts before "a\b.txt" as its prefix, so writing the list back in order
    // creates every folder before its files.
    std::sort(files.begin(), files.end(), [](const FileSpec& a, const FileSpec& b) { return a.path < b.path; });
    return files;
}

void DeleteTree(const std::wstring& path) {
    const std::wstring longPath = platform::ExtendedLengthPath(path);
    const DWORD attributes = GetFileAttributesW(longPath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    // Files and reparse points are deleted as leaves, so a link is removed without descending into
    // its target. When DeleteFile fails, as it does on a folder link, RemoveDirectory is tried.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        SetFileAttributesW(longPath.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!DeleteFileW(longPath.c_str())) RemoveDirectoryW(longPath.c_str());
        return;
    }
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(platform::ExtendedLengthPath(platform::JoinPath(path, L"*")).c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            if (name != L"." && name != L"..") DeleteTree(platform::JoinPath(path, name));
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    // Read-only is cleared before removal, once every child has been deleted.
    SetFileAttributesW(longPath.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(longPath.c_str());
}

std::wstring BuildFolder() { return platform::FolderOf(platform::ModuleFolder()); }

std::wstring ProgramFolder() { return platform::JoinPath(BuildFolder(), L"program"); }

std::wstring ProfileRoot() { return platform::JoinPath(TestRoot(), L"profile"); }

// Deletes everything at the root of the drive letter, with the same rules as DeleteTree, and
// returns "X:\".
std::wstring CleanTestDrive(wchar_t letter) {
    const std::wstring root = std::wstring(1, letter) + L":\\";
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((root + L"*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            if (name != L"." && name != L"..") DeleteTree(root + name);
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    return root;
}

void MoveDriveContents(wchar_t from, wchar_t to) {
    const std::wstring source = std::wstring(1, from) + L":\\";
    const std::wstring target = CleanTestDrive(to);
    // Entries come in sorted order, so each folder is written before its files; files then take
    // the attributes they had on the source, while folders keep what WriteTree gives them.
    for (const FileSpec& file : ReadTree(source)) {
        WriteTree(target, {file});
        if (file.path.back() != L'\\')
            SetFileAttributesW((target + file.path).c_str(), GetFileAttributesW((source + file.path).c_str()));
    }
    (void)CleanTestDrive(from);
}

std::wstring QuoteArgument(const std::wstring& argument) {
    // Arguments with no blank, tab or quote pass unchanged; an empty argument becomes "".
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quote: n of them become 2n+1 plus the quote (a\"b gives
        // a\\\"b), while elsewhere they stay as they are.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    return quoted.append(backslashes * 2, L'\\') + L"\"";
}

std::vector<std::wstring> SwitchSpellings(const std::wstring& name, const std::wstring& value) {
    const std::wstring byHand = L"/" + name + L":\"" + value + L"\"";
    // For name "set" and value "x.xml": /set:"x.xml", then "/set:\"x.xml\"", then /set:x.xml (no
    // blank, so unquoted).
    std::vector<std::wstring> spellings{byHand, QuoteArgument(byHand), QuoteArgument(L"/" + name + L":" + value)};
    // Without its outer quotes, the escaped form would split at a blank, so it is offered only for
    // values without one.
    if (value.find_first_of(L" \t") == std::wstring::npos) {
        const std::wstring quoted = QuoteArgument(byHand);
        spellings.push_back(quoted.substr(1, quoted.size() - 2));  // escaped, without the outer quotes
    }
    return spellings;
}

std::vector<std::wstring> CommandLinePaths() {
    return {L"C:\\My Projects\\p.xml", L"C:\\Users\\J\u00FCrgen\\a.xml", L"E:\\", L"E:\\My Sets\\", L"C:\\x.xml"};
}

}  // namespace testkit
