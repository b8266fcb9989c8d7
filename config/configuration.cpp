/*
 * Resolves the program and per-user folders and the four profile files into one Configuration,
 * keeps it in a process-wide global, and reads typed values from it. SetConfiguration has to run
 * before any getter, because every getter reads the global it stores. Each getter pairs a key
 * constant with one file and passes the key's section, key and fallback to that file's read.
 */
#include "config/configuration.h"

#include <windows.h>
#include <shlobj.h>

#include <cwctype>

#include "platform/path.h"
#include "platform/special_folders.h"
#include "platform/version_info.h"

namespace config {

namespace {

// Default-built until SetConfiguration runs; any getter called earlier reads from default-built
// profile files and empty folders.
Configuration g_configuration;
std::function<std::wstring()> g_titleSource;

bool IsKeptCharacter(wchar_t c) { return c == L' ' || std::iswdigit(c) || std::iswalpha(c); }

}  // namespace

std::wstring VersionFolderName(std::wstring_view version) {
    // Trace for "2.0-beta": the separator is ".", and with no second one the whole text is kept;
    // the "." is the first replaced character and stays, the "-" is the second and cuts the text
    // to "2.0".
    const wchar_t separator = version.find(L',') != std::wstring_view::npos ? L',' : L'.';
    // The first two fields.
    const size_t first = version.find(separator);
    // Without a separator both positions stay npos and substr keeps the whole text; an empty
    // version gives an empty name.
    const size_t second = first == std::wstring_view::npos ? first : version.find(separator, first + 1);
    std::wstring text(version.substr(0, second));
    int replaced = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsKeptCharacter(text[i])) continue;
        if (++replaced == 2) {
            text.resize(i);
            break;
        }
        text[i] = L'.';
    }
    return text;
}

std::wstring ResolveUserDataFolder(const std::wstring& versionSource) {
    std::wstring appData = platform::SpecialFolder(CSIDL_APPDATA, true).value_or(std::wstring());
    if (appData.empty()) appData = platform::JoinPath(platform::WindowsFolder(), L"Application Data");
    const std::wstring product = platform::ReadVersionString(versionSource, L"ProductName");
    const std::wstring version = VersionFolderName(platform::ReadVersionString(versionSource, L"ProductVersion"));
    std::wstring folder = platform::JoinPath(appData, L"Velmora");
    // An empty product name or version skips that level rather than adding an empty folder name.
    if (!product.empty()) folder = platform::JoinPath(folder, product);
    if (!version.empty()) folder = platform::JoinPath(folder, version);
    (void)platform::CreateFolderTree(folder);  // failing leaves the writes failing silently
    return folder;
}

Configuration ResolveConfiguration(const std::wstring& programFolder, const std::wstring& versionSource) {
    Configuration c;
    c.programFolder = platform::WithoutTrailingBackslash(programFolder);
    c.userDataFolder = ResolveUserDataFolder(versionSource);
    c.install = platform::ProfileFile(platform::ApplyPathRule(c.programFolder, kInstallFileName));
    c.user = platform::ProfileFile(platform::ApplyPathRule(c.userDataFolder, kUserFileName));
    c.product = platform::ProfileFile(platform::ApplyPathRule(c.programFolder, kProductFileName));
    c.help = platform::ProfileFile(platform::ApplyPathRule(c.programFolder, kHelpSetFileName));
    (void)c.user.EnsureUnicodeFile();
    return c;
}

Configuration ResolveConfigurationForThisProgram() {
    return ResolveConfiguration(platform::ModuleFolder(), platform::ModuleFilePath());
}

Configuration ResolveConfigurationForCompanion() {
    const std::wstring folder = platform::ModuleFolder();
    // The folder is this module's, but the version resource is the main program's, so a companion
    // shares the main program's per-user folder.
    return ResolveConfiguration(folder, platform::JoinPath(folder, kMainProgramName));
}

void SetConfiguration(Configuration configuration) { g_configuration = std::move(configuration); }
const Configuration& Config() { return g_configuration; }

std::wstring ResolveProgramPath(std::wstring_view fileName) {
    return platform::ApplyPathRule(g_configuration.programFolder, fileName);
}

std::wstring ResolveUserDataPath(std::wstring_view fileName) {
    return platform::ApplyPathRule(g_configuration.userDataFolder, fileName);
}

static std::wstring ReadString(const platform::ProfileFile& file, const StringKey& key) {
    return file.GetString(key.section, key.key, key.fallback, key.capacity);
}

int GetInstallInt(const IntKey& key) { return g_configuration.install.GetInt(key.section, key.key, key.fallback); }
// Any nonzero value counts as on, so 2 or -1 switch it on as 1 does.
bool GetInstallSwitch(const IntKey& key) { return GetInstallInt(key) != 0; }
std::wstring GetInstallString(const StringKey& key) { return ReadString(g_configuration.install, key); }
int GetUserInt(const IntKey& key) { return g_configuration.user.GetInt(key.section, key.key, key.fallback); }
std::wstring GetUserString(const StringKey& key) { return ReadString(g_configuration.user, key); }
bool SetUserString(const StringKey& key, const std::wstring& value) {
    return g_configuration.user.SetString(key.section, key.key, value);
}
int GetProductInt(const IntKey& key) { return g_configuration.product.GetInt(key.section, key.key, key.fallback); }
bool GetProductSwitch(const IntKey& key) { return GetProductInt(key) != 0; }
std::wstring GetProductString(const StringKey& key) { return ReadString(g_configuration.product, key); }

std::wstring GetMenuInternetAddress(const std::wstring& code) {
    return g_configuration.product.GetString(product::kMenuInternetSection, code.c_str(),
                                             product::kMenuInternetFallback, 260);
}

std::wstring GetWindowClassName() {
    return GetProductSwitch(product::kUseRes) ? GetProductString(product::kClassName) : kDefaultClassName;
}

std::wstring GetWindowName() {
    // The product file wins when UseRes is set, even over a registered title source; an empty
    // title from the source falls through to the built-in name.
    if (GetProductSwitch(product::kUseRes)) return GetProductString(product::kWindowName);
    if (g_titleSource) {
        std::wstring title = g_titleSource();
        if (!title.empty()) return title;
    }
    return kDefaultWindowName;
}

void SetWindowTitleSource(std::function<std::wstring()> source) { g_titleSource = std::move(source); }

int ColumnWidth(Column column) {
    const IntKey& key = kColumnWidths[static_cast<int>(column)];
    // Status: built-in 80; the installation file setting 90 with no user value gives 90; the user
    // file setting 100 gives 100.
    const int installed = GetInstallInt(key);
    return GetUserInt({key.section, key.key, installed});
}

std::optional<std::wstring> GetHelpFilePath() {
    const std::wstring name = ReadString(g_configuration.help, help::kHelpFile);
    if (name.empty()) return std::nullopt;
    // The name is joined to the program folder; an empty name or a file that does not exist gives
    // no path.
    std::wstring path = platform::JoinPath(g_configuration.programFolder, name);
    if (!platform::FileExists(path)) return std::nullopt;
    return path;
}

}  // namespace config
