// The shadow-copy library: a snapshot set of the fixed volumes through the
// volume shadow copy service's backup components.
#include <windows.h>
// The service's headers need the Windows types first.
#include <vsbackup.h>
#include <vss.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

using CreateBackupComponents = HRESULT(STDAPICALLTYPE*)(IVssBackupComponents**);
using FreeSnapshotProperties = void(APIENTRY*)(VSS_SNAPSHOT_PROP*);

// Room in the caller's buffer that VSS_GetFileInShadow fills, terminator included; a mapped path
// of 260 characters or more is refused rather than written.
constexpr size_t kShadowPathCapacity = 260;

// The service library and its two entry points are loaded together by VSS_Initialize and cleared
// by VSS_Uninitialize; a set g_create is what marks the library as ready.
HMODULE g_service = nullptr;
CreateBackupComponents g_create = nullptr;
FreeSnapshotProperties g_freeProperties = nullptr;

// One volume added to the set: its drive letter, upper-cased for lookups; the snapshot id the
// service returned for it; and the snapshot's device path, filled only once the set is created.
struct Volume {
    wchar_t letter;
    VSS_ID snapshot;
    std::wstring device;  // "\\?\GLOBALROOT\Device\HarddiskVolumeShadowCopyN"
};

// The state behind the opaque handle that every export takes. setStarted and setCreated record how
// far the set got, which decides both which calls are allowed and how closing ends the session.
struct Client {
    IVssBackupComponents* components = nullptr;
    std::vector<Volume> volumes;
    bool setStarted = false;
    bool setCreated = false;
};

// Waits for an asynchronous step of the service; true when it finished well.
bool Finish(HRESULT started, IVssAsync* async) {
    // A failed start or a missing operation object fails at once. Otherwise the wait has no time
    // bound, and only the finished status counts as success, so a step that the service cancels or
    // fails yields false.
    if (FAILED(started) || !async) return false;
    HRESULT status = E_FAIL;
    const bool ok = SUCCEEDED(async->Wait(INFINITE)) && SUCCEEDED(async->QueryStatus(&status, nullptr)) &&
                    status == VSS_S_ASYNC_FINISHED;
    // The operation object is released on every path that waited on it, whatever the outcome.
    async->Release();
    return ok;
}

// Only ASCII a–z are folded, so "c:\" and "C:\" name the same volume in the lookup.
wchar_t UpperLetter(wchar_t c) {
    return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

}  // namespace

extern "C" {

// A second call after success returns 1 without loading again. The entry points are looked up
// under their Internal export names; if either one is missing, the library is released and 0 is
// returned.
__declspec(dllexport) int VSS_Initialize() {
    if (g_create) return 1;
    g_service = LoadLibraryW(L"vssapi.dll");
    if (!g_service) return 0;
    g_create = reinterpret_cast<CreateBackupComponents>(
        reinterpret_cast<void*>(GetProcAddress(g_service, "CreateVssBackupComponentsInternal")));
    g_freeProperties = reinterpret_cast<FreeSnapshotProperties>(
        reinterpret_cast<void*>(GetProcAddress(g_service, "VssFreeSnapshotPropertiesInternal")));
    if (g_create && g_freeProperties) return 1;
    FreeLibrary(g_service);
    g_service = nullptr;
    g_create = nullptr;
    return 0;
}

// Opens one backup session as a copy backup, without component selection and without bootable
// system state; any failing step releases the components and returns null. The returned pointer is
// the handle for every later call and is freed only by VSS_CloseAllSnapshots.
__declspec(dllexport) void* VSS_CreateSnapshotSetClinet() {
    if (!g_create) return nullptr;
    IVssBackupComponents* components = nullptr;
    if (FAILED(g_create(&components)) || !components) return nullptr;
    if (FAILED(components->InitializeForBackup(nullptr)) ||
        FAILED(components->SetBackupState(false, false, VSS_BT_COPY, false))) {
        components->Release();
        return nullptr;
    }
    // With nothrow, an allocation failure comes back as null, so the components can still be
    // released on that path.
    Client* client = new (std::nothrow) Client;
    if (!client) {
        components->Release();
        return nullptr;
    }
    client->components = components;
    return client;
}

// Comes after VSS_CreateSnapshotSetClinet: writer metadata is gathered and waited for first, and
// only then is the set started. The set id is not kept, because each volume is tracked by its own
// snapshot id.
__declspec(dllexport) int VSS_SnapshotSetInit(void* handle) {
    Client* client = static_cast<Client*>(handle);
    if (!client || !client->components) return 0;
    IVssAsync* async = nullptr;
    if (!Finish(client->components->GatherWriterMetadata(&async), async)) return 0;
    VSS_ID set{};
    // setStarted gates adding volumes and creating the set, and makes closing abort a set that was
    // never created.
    client->setStarted = SUCCEEDED(client->components->StartSnapshotSet(&set));
    return client->setStarted ? 1 : 0;
}

// volumeRoot is a volume root such as "C:\"; only its first character is kept as the letter, so a
// later "C:\x" finds this volume. GUID_NULL leaves the choice of provider to the service, and a
// failed add leaves the list unchanged.
__declspec(dllexport) int VSS_AddSnapshotSetVolume(void* handle, const wchar_t* volumeRoot) {
    Client* client = static_cast<Client*>(handle);
    if (!client || !client->setStarted || !volumeRoot || !volumeRoot[0]) return 0;
    VSS_ID snapshot{};
    if (FAILED(client->components->AddToSnapshotSet(const_cast<wchar_t*>(volumeRoot), GUID_NULL, &snapshot))) return 0;
    // The device path stays empty here; VSS_CreateSnapshotSet fills it in.
    client->volumes.push_back({UpperLetter(volumeRoot[0]), snapshot, {}});
    return 1;
}

// Needs a started set with at least one volume. Preparation and the snapshot itself run in that
// order, each waited to the end, and then each volume's device path is read from its snapshot's
// properties.
__declspec(dllexport) int VSS_CreateSnapshotSet(void* handle) {
    Client* client = static_cast<Client*>(handle);
    if (!client || !client->setStarted || client->volumes.empty()) return 0;
    IVssAsync* async = nullptr;
    if (!Finish(client->components->PrepareForBackup(&async), async)) return 0;
    async = nullptr;
    if (!Finish(client->components->DoSnapshotSet(&async), async)) return 0;
    // Set before the properties are read: the snapshots exist from here on, so even if a step
    // below fails, closing completes the backup instead of aborting it.
    client->setCreated = true;
    for (Volume& volume : client->volumes) {
        VSS_SNAPSHOT_PROP properties{};
        if (FAILED(client->components->GetSnapshotProperties(volume.snapshot, &properties))) return 0;
        if (properties.m_pwszSnapshotDeviceObject) volume.device = properties.m_pwszSnapshotDeviceObject;
        // The property strings are freed through the service's own routine once the device path
        // has been copied into the wstring.
        g_freeProperties(&properties);
        // A snapshot without a device path fails the whole call, since no file on that volume
        // could be mapped.
        if (volume.device.empty()) return 0;
    }
    return 1;
}

// Maps "X:\rest" to the device path of X's snapshot followed by "\rest". For example,
// "C:\windows\win.ini" with device "...HarddiskVolumeShadowCopy3" gives
// "...HarddiskVolumeShadowCopy3\windows\win.ini". A letter that is not in the set returns 0, and
// shadowPath is left untouched on every failure.
__declspec(dllexport) int VSS_GetFileInShadow(void* handle, const wchar_t* source, wchar_t* shadowPath) {
    Client* client = static_cast<Client*>(handle);
    if (!client || !client->setCreated || !source || !shadowPath) return 0;
    // The || stops at the first test that is true, so a one- or two-character source is never read
    // past its terminator.
    if (source[0] == L'\0' || source[1] != L':' || source[2] != L'\\') return 0;
    for (const Volume& volume : client->volumes) {
        if (volume.letter != UpperLetter(source[0])) continue;
        const std::wstring path = volume.device + (source + 2);
        // At most 259 characters pass, leaving the last slot for the terminator that wmemcpy
        // copies along.
        if (path.size() >= kShadowPathCapacity) return 0;
        wmemcpy(shadowPath, path.c_str(), path.size() + 1);
        return 1;
    }
    return 0;
}

// Ends the session according to how far it got. A created set is completed with BackupComplete,
// and the result is ignored. A set that was only started is aborted. The components are then
// released and the handle deleted, so the handle must not be used again. A null handle is ignored.
__declspec(dllexport) void VSS_CloseAllSnapshots(void* handle) {
    Client* client = static_cast<Client*>(handle);
    if (!client) return;
    if (client->components) {
        // Releasing the components deletes the snapshots of a backup that
        // keeps none.
        if (client->setCreated) {
            IVssAsync* async = nullptr;
            (void)Finish(client->components->BackupComplete(&async), async);
        } else if (client->setStarted) {
            client->components->AbortBackup();
        }
        client->components->Release();
    }
    delete client;
}

// Clears all three globals, so that a later VSS_Initialize loads the library afresh; this also
// works when nothing was loaded.
__declspec(dllexport) void VSS_Uninitialize() {
    if (g_service) FreeLibrary(g_service);
    g_service = nullptr;
    g_create = nullptr;
    g_freeProperties = nullptr;
}

}  // extern "C"
