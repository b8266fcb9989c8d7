#include <gtest/gtest.h>
#include <objbase.h>

#include "config/configuration.h"
#include "engine/destinations.h"
#include "engine/shadow_copy.h"
#include "engine/tests/engine_fixture.h"
#include "platform/path.h"

using namespace engine;

namespace {

// The built program folder with its libraries, and chosen settings.
struct BuiltProgram {
    explicit BuiltProgram(const std::string& installSettings) {
        testkit::WriteTree(folder.path(), {{config::kInstallFileName, installSettings}});
        config::Configuration configuration = config::ResolveConfiguration(
            testkit::ProgramFolder(), platform::JoinPath(testkit::ProgramFolder(), config::kMainProgramName));
        configuration.install = platform::ProfileFile(folder / config::kInstallFileName);
        config::SetConfiguration(std::move(configuration));
    }
    testkit::TempFolder folder;
};

}  // namespace

// Without a shadow-copy service that answers (Wine, or no administrator
// rights) the chain stops, nothing is asked of it later, and closing unloads
// the library; with the switch off the library is never loaded.
TEST(ShadowCopies, FailCleanlyAndCloseEverything) {
    CoInitialize(nullptr);
    for (const char* settings : {"[ShadowCopy]\r\nSupportShadowCopy=1\r\n[USER]\r\nSupportShadowCopy=1\r\n",
                                 "[ShadowCopy]\r\nSupportShadowCopy=0\r\n[USER]\r\nSupportShadowCopy=1\r\n"}) {
        SCOPED_TRACE(settings);
        BuiltProgram program(settings);
        ShadowCopyState state;
        OpenShadowCopies(state);
        const bool allowed = std::string(settings).find("SupportShadowCopy=0") == std::string::npos;
        EXPECT_EQ(static_cast<bool>(state.library), allowed);
        if (!state.shadowActive) {
            EXPECT_FALSE(ShadowPathOf(state, L"C:\\windows\\win.ini"));
        }
        CloseShadowCopies(state);
        EXPECT_FALSE(state.library);
        EXPECT_EQ(state.client, nullptr);
        EXPECT_FALSE(state.shadowActive);
    }
    CoUninitialize();
}

TEST(DriveInformation, AskedFromTheLibraryInTheProgramFolder) {
    BuiltProgram program("");
    const std::optional<std::vector<DriveInfo>> drives = QueryDriveInfo();
    ASSERT_TRUE(drives);
    ASSERT_EQ(drives->size(), 32u);
    EXPECT_FALSE((*drives)['Q' - 'A'].usable) << "a letter without a drive";
    enginetest::ProgramFixture without;
    EXPECT_FALSE(QueryDriveInfo()) << "no library, no answer";
}
