/*
 * Loads each of the two builds of the shadow-copy library from the program folder and resolves
 * every export. It then runs the chain: initialize, create a client, start a set, add C:\, create
 * the set, map a file. Where the service makes a snapshot, the mapped path must end in the file's
 * own path. Where any step fails, the mapping must fail and leave the buffer as it was. A null
 * handle must be refused in either case.
 */
#include <gtest/gtest.h>
#include <objbase.h>

#include "platform/handle.h"
#include "platform/path.h"
#include "tests/support/testkit.h"

namespace {

using Initialize = int (*)();
using CreateClient = void* (*)();
using ClientStep = int (*)(void*);
using AddVolume = int (*)(void*, const wchar_t*);
using FileInShadow = int (*)(void*, const wchar_t*, wchar_t*);
using CloseAll = void (*)(void*);
using Uninitialize = void (*)();

}  // namespace

// Both builds export the whole interface, and where the service cannot make
// a snapshot the chain stops with a failure instead of a crash, and closing
// releases what was obtained.
TEST(Snapline, ExportsAndFailsCleanlyWithoutTheService) {
    // The service's backup components are COM objects, so COM is initialized on this thread around
    // both builds.
    CoInitialize(nullptr);
    for (const wchar_t* name : {L"uSnapline_ws03.dll", L"uSnapline_xp.dll"}) {
        const platform::UniqueModule library{LoadLibraryW(platform::JoinPath(testkit::ProgramFolder(), name).c_str())};
        ASSERT_TRUE(library);
        const auto initialize = library.Export<Initialize>("VSS_Initialize");
        const auto createClient = library.Export<CreateClient>("VSS_CreateSnapshotSetClinet");
        const auto setInit = library.Export<ClientStep>("VSS_SnapshotSetInit");
        const auto addVolume = library.Export<AddVolume>("VSS_AddSnapshotSetVolume");
        const auto createSet = library.Export<ClientStep>("VSS_CreateSnapshotSet");
        const auto inShadow = library.Export<FileInShadow>("VSS_GetFileInShadow");
        const auto closeAll = library.Export<CloseAll>("VSS_CloseAllSnapshots");
        const auto uninitialize = library.Export<Uninitialize>("VSS_Uninitialize");
        ASSERT_TRUE(initialize && createClient && setInit && addVolume && createSet && inShadow && closeAll &&
                    uninitialize);

        // Sentinel text: a mapping that fails must leave it exactly as written.
        wchar_t shadow[260] = L"untouched";
        bool created = false;
        void* client = nullptr;
        if (initialize() && (client = createClient()) != nullptr) {
            // && stops at the first failing step, so created is true only when the whole chain
            // succeeded.
            created = setInit(client) && addVolume(client, L"C:\\") && createSet(client);
            // The mapping must succeed exactly when the set was created; it runs before closing,
            // while the handle is still valid.
            EXPECT_EQ(inShadow(client, L"C:\\windows\\win.ini", shadow) != 0, created);
            closeAll(client);
        }
        if (created) {
            // "\windows\win.ini" is 16 characters long, so it must sit at the very end of the
            // mapped path.
            EXPECT_EQ(std::wstring(shadow).find(L"\\windows\\win.ini"), std::wstring(shadow).size() - 16);
        } else {
            EXPECT_STREQ(shadow, L"untouched");
        }
        // Runs even when initialization failed, so the null check is tested on every path.
        EXPECT_EQ(inShadow(nullptr, L"C:\\a", shadow), 0);
        uninitialize();
    }
    CoUninitialize();
}
