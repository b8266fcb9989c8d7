/*
 * Sets up, queries and releases shadow copies of the fixed drives through a library loaded from
 * the program folder at run time. OpenShadowCopies checks the settings and drives, loads the
 * library chosen by system version, and runs PrepareSnapshots, which resolves each export by name
 * and fills the shared ShadowCopyState. ShadowPathOf then maps source paths while shadowActive is
 * set. CloseShadowCopies releases whatever client and library the state still holds, including
 * after an open that stopped half-way.
 */
#include "engine/shadow_copy.h"

#include <versionhelpers.h>

#include "config/configuration.h"
#include "platform/error_mode.h"
#include "platform/path.h"
#include "platform/text.h"

namespace engine {

namespace {

std::wstring Root(wchar_t letter) {
    // For the letter D this gives D:\, the root form both GetDriveTypeW and GetVolumeInformationW
    // take.
    return std::wstring{letter} + L":\\";
}

bool IsFixed(wchar_t letter) {
    return GetDriveTypeW(Root(letter).c_str()) == DRIVE_FIXED;
}

bool HasFixedNtfsDrive() {
    platform::QuietErrorMode quiet;
    // Letters A and B are never examined, here or in PrepareSnapshots.
    for (wchar_t letter = L'C'; letter <= L'Z'; ++letter) {
        wchar_t fileSystem[MAX_PATH + 1] = {};
        // Volume information is read only for fixed drives, and the file-system name is compared
        // without regard to case.
        if (IsFixed(letter) &&
            GetVolumeInformationW(Root(letter).c_str(), nullptr, 0, nullptr, nullptr, nullptr, fileSystem,
                                  MAX_PATH + 1) &&
            platform::EqualsNoCase(fileSystem, L"NTFS"))
            return true;
    }
    return false;
}

// The build for this system: one for XP, one for Server 2003 and later.
const wchar_t* LibraryNameForThisSystem() {
    // Checked newest first, since a Server 2003 or later system also passes the XP test; anything
    // older gets nullptr and no shadow copies.
    if (IsWindowsVersionOrGreater(5, 2, 0)) return L"uSnapline_ws03.dll";
    if (IsWindowsXPOrGreater()) return L"uSnapline_xp.dll";
    return nullptr;
}

// Runs the library's chain; every step only while the previous succeeded.
bool PrepareSnapshots(ShadowCopyState& state) {
    const platform::UniqueModule& library = state.library;
    const auto initialize = library.Export<snapline::Initialize>(snapline::kInitialize);
    // A missing export counts the same as a step that returned zero.
    if (!initialize || !initialize()) return false;
    const auto createClient = library.Export<snapline::CreateClient>(snapline::kCreateClient);
    // The client is stored before the later steps, so a failure further on still leaves it in the
    // state for CloseShadowCopies to release.
    state.client = createClient ? createClient() : nullptr;
    if (!state.client) return false;
    const auto setInit = library.Export<snapline::ClientStep>(snapline::kSetInit);
    if (!setInit || !setInit(state.client)) return false;
    const auto addVolume = library.Export<snapline::AddVolume>(snapline::kAddVolume);
    if (!addVolume) return false;
    // Every fixed drive is added, not only NTFS ones; a single refusal abandons the whole chain.
    for (wchar_t letter = L'C'; letter <= L'Z'; ++letter)
        if (IsFixed(letter) && !addVolume(state.client, Root(letter).c_str())) return false;
    const auto createSet = library.Export<snapline::ClientStep>(snapline::kCreateSet);
    return createSet && createSet(state.client);
}

}  // namespace

void OpenShadowCopies(ShadowCopyState& state) {
    state.shadowActive = false;
    const bool forced = config::GetInstallInt(config::install::kUserSupportShadowCopy) != 0;
    // The USER setting lifts only the NTFS-drive requirement; the install setting checked next can
    // still turn shadow copies off.
    if (!HasFixedNtfsDrive() && !forced) return;
    if (!config::GetInstallInt(config::install::kShadowCopySupportShadowCopy)) return;
    const wchar_t* name = LibraryNameForThisSystem();
    if (!name) return;
    // The library stays in the state even when preparation fails, so CloseShadowCopies can
    // uninitialise and unload it.
    state.library =
        platform::UniqueModule{LoadLibraryW(platform::JoinPath(config::Config().programFolder, name).c_str())};
    state.shadowActive = state.library && PrepareSnapshots(state);
}

std::optional<std::wstring> ShadowPathOf(const ShadowCopyState& state, const std::wstring& source) {
    if (!state.shadowActive || !state.library || !state.client) return std::nullopt;
    // The export is looked up anew on every call.
    const auto inShadow = state.library.Export<snapline::FileInShadow>(snapline::kFileInShadow);
    wchar_t shadowPath[snapline::kShadowPathCapacity] = {};
    if (!inShadow || !inShadow(state.client, source.c_str(), shadowPath)) return std::nullopt;
    // The last element is forced to zero so the string ends inside the 260-element buffer,
    // whatever the library wrote.
    shadowPath[snapline::kShadowPathCapacity - 1] = L'\0';
    return std::wstring(shadowPath);
}

void CloseShadowCopies(ShadowCopyState& state) {
    if (state.library && state.client) {
        // Snapshots are closed through the client before the library is uninitialised and
        // unloaded; a second call finds nothing to release and only clears the flag.
        if (const auto closeAll = state.library.Export<snapline::CloseAll>(snapline::kCloseAll)) closeAll(state.client);
        state.client = nullptr;
    }
    if (state.library) {
        if (const auto uninitialize = state.library.Export<snapline::Uninitialize>(snapline::kUninitialize))
            uninitialize();
        state.library.reset();
    }
    state.shadowActive = false;
}

}  // namespace engine
