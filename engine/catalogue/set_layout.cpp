/*
 * Maps paths between a backup-set folder and the sources saved in it, using the platform path
 * helpers. SetFileOf turns a source path into its place in the set, and SourceFileOf turns a path
 * relative to the set back into a source path; the tests check both directions.
 */
#include "engine/catalogue/set_layout.h"

#include "platform/path.h"

namespace engine {

std::wstring SetNameOf(std::wstring_view destination) {
    return platform::StemOf(platform::WithoutTrailingBackslash(destination));
}

std::wstring SetPathOf(std::wstring_view destination, std::wstring_view setName) {
    return platform::WithTrailingBackslash(destination) + std::wstring(setName);
}

// Leading backslashes are stripped first, so a network source "\\server\share\a" starts with its
// server name, just as "C:\..." starts with its drive letter.
std::wstring SetFileOf(std::wstring_view setFolder, std::wstring_view sourcePath) {
    while (!sourcePath.empty() && sourcePath.front() == L'\\') sourcePath.remove_prefix(1);
    std::wstring file = platform::WithTrailingBackslash(setFolder);
    // Every colon is dropped, not only the one after the drive letter.
    for (wchar_t c : sourcePath)
        if (c != L':') file += c;
    return file;
}

std::optional<std::wstring> SourceFileOf(std::wstring_view pathInSet) {
    while (!pathInSet.empty() && pathInSet.front() == L'\\') pathInSet.remove_prefix(1);
    if (pathInSet.empty()) return std::nullopt;
    // A first component of exactly one letter is read as a drive folder ("C" → "C:", "C\Data" →
    // "C:\Data"). Anything else is taken as a server name and gets "\\" in front.
    const bool driveFolder = pathInSet.size() == 1 || pathInSet[1] == L'\\';
    const wchar_t first = pathInSet[0];
    if (driveFolder && ((first >= L'A' && first <= L'Z') || (first >= L'a' && first <= L'z')))
        return std::wstring{first} + L':' + std::wstring(pathInSet.substr(1));
    return L"\\\\" + std::wstring(pathInSet);
}

}  // namespace engine
