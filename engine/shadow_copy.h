#pragma once
// Shadow copies of the fixed drives for one run, so that files other programs
// hold open can still be read. The work is done by the shadow-copy library
// ("uSnapline_ws03.dll" or "uSnapline_xp.dll" in the program folder); where it
// is missing or the system refuses, the run reads every file directly.
//
// Threads: the run's worker thread, with COM initialised. Opening is done
// under the backup mutex (see backup_job.h).
#include <optional>
#include <string>

#include "platform/handle.h"

namespace engine {

struct ShadowCopyState {
    platform::UniqueModule library;  // the loaded shadow-copy library
    void* client = nullptr;          // the library's snapshot-set client
    bool shadowActive = false;       // shadow paths may be asked for
};

// Prepares shadow copies of every fixed drive when the settings allow it and a
// fixed NTFS drive exists (or "SupportShadowCopy" in "USER" forces it). A
// chain that breaks half-way leaves `shadowActive` clear; whatever was
// obtained is released by CloseShadowCopies.
void OpenShadowCopies(ShadowCopyState& state);

// The path of `source` inside its shadow copy; nullopt without one.
[[nodiscard]] std::optional<std::wstring> ShadowPathOf(const ShadowCopyState& state, const std::wstring& source);

// Releases the snapshots and unloads the library.
void CloseShadowCopies(ShadowCopyState& state);

// The exports of the shadow-copy library, spelled as the library spells them.
namespace snapline {
inline constexpr char kInitialize[] = "VSS_Initialize";
inline constexpr char kCreateClient[] = "VSS_CreateSnapshotSetClinet";
inline constexpr char kSetInit[] = "VSS_SnapshotSetInit";
inline constexpr char kAddVolume[] = "VSS_AddSnapshotSetVolume";
inline constexpr char kCreateSet[] = "VSS_CreateSnapshotSet";
inline constexpr char kFileInShadow[] = "VSS_GetFileInShadow";
inline constexpr char kCloseAll[] = "VSS_CloseAllSnapshots";
inline constexpr char kUninitialize[] = "VSS_Uninitialize";
inline constexpr size_t kShadowPathCapacity = 260;
using Initialize = int (*)();
using CreateClient = void* (*)();
using ClientStep = int (*)(void* client);
using AddVolume = int (*)(void* client, const wchar_t* volumeRoot);
using FileInShadow = int (*)(void* client, const wchar_t* source, wchar_t* shadowPath);
using CloseAll = void (*)(void* client);
using Uninitialize = void (*)();
}  // namespace snapline

}  // namespace engine
