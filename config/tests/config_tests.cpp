/*
 * Tests how the configuration is resolved: the versioned per-user data folder, the built-in
 * identity and defaults when no product file exists, the priority of per-user over installation
 * over built-in values, and the defaults in the shipped program folder. Most tests build a
 * temporary program folder through ProgramFixture and install it as the process configuration with
 * SetConfiguration, so later calls in the test read that folder. A second fixture in the same test
 * replaces the configuration of the first, which lets one test compare several folders.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include "config/configuration.h"
#include "platform/text.h"
#include "platform/path.h"
#include "platform/special_folders.h"
#include "platform/version_info.h"
#include "tests/support/testkit.h"

using namespace config;

namespace {

// A program folder of the test's own, with the given files, as the process
// configuration; the built main program names the per-user folder.
struct ProgramFixture {
    // Members are built before the constructor body runs, so the temporary folder exists when
    // files are written into it.
    testkit::TempFolder folder;
    explicit ProgramFixture(const std::vector<testkit::FileSpec>& files) {
        testkit::WriteTree(folder.path(), files);
        // The main program path points into the built program folder, not the temporary one, so
        // the per-user folder comes from the built program's version resource.
        SetConfiguration(ResolveConfiguration(folder.path(), platform::JoinPath(testkit::ProgramFolder(), kMainProgramName)));
    }
};

}  // namespace

TEST(VersionFolder, FirstTwoFields) {
    const struct {
        const wchar_t* version;
        const wchar_t* folder;
    } cases[] = {
        {L"1.1.0.10", L"1.1"}, {L"1, 1, 0", L"1. 1"}, {L"2.5", L"2.5"}, {L"3", L"3"}, {L"", L""}, {L"1,1.0,2", L"1.1"},
    };
    for (const auto& c : cases) EXPECT_EQ(VersionFolderName(c.version), c.folder) << c.version;
}

TEST(Configuration, UserDataFolderFromTheVersionResource) {
    const std::wstring program = platform::JoinPath(testkit::ProgramFolder(), kMainProgramName);
    // The product name is asserted first because the expected path below is built from it.
    ASSERT_EQ(platform::ReadVersionString(program, L"ProductName"), L"Velmora Lumenar Backup");
    const std::wstring folder = ResolveUserDataFolder(program);
    const std::wstring appData = *platform::SpecialFolder(CSIDL_APPDATA, false);
    // The levels are the company, the product name and then "1.1", the first two fields of the
    // version.
    EXPECT_EQ(folder, appData + L"\\Velmora\\Velmora Lumenar Backup\\1.1");
    EXPECT_TRUE(platform::FolderExists(folder));
    // This confirms that the folder was made under the redirected test profile and not the real
    // one.
    EXPECT_TRUE(platform::StartsWithNoCase(folder, testkit::ProfileRoot())) << "the test profile is redirected";
    // Without a version resource the product and version levels are left out.
    EXPECT_EQ(ResolveUserDataFolder(L"C:\\windows\\no-such-file.exe"), appData + L"\\Velmora");
}

TEST(Configuration, NoProductFileGivesTheBuiltInIdentity) {
    ProgramFixture program({});
    // With no .set file in the folder, every value comes from the built-in table.
    EXPECT_EQ(GetWindowClassName(), L"Lumenar2FBackupClass");
    EXPECT_EQ(GetWindowName(), L"Velmora Lumenar Backup");
    EXPECT_EQ(GetInstallString(install::kDefaultDrive), L"Tarn");
    EXPECT_TRUE(GetInstallSwitch(install::kShowDlgAlways));
    EXPECT_EQ(GetProductInt(product::kScheduleHour), 5);
    // The per-user file is created with a UTF-16 mark.
    EXPECT_EQ(testkit::ReadFileBytes(Config().user.path()).substr(0, 2), std::string("\xFF\xFE", 2));
}

TEST(Configuration, WindowIdentityFollowsUseRes) {
    // UseRes=1 takes the class and window names from the [LmrBackup] section, and the title source
    // set here is not consulted.
    ProgramFixture program({{L"LmrBackup.set", "[Common]\r\nUseRes=1\r\n[LmrBackup]\r\nClassName=Own\r\nWindowName=Mine\r\n"}});
    SetWindowTitleSource([] { return std::wstring(L"From strings"); });
    EXPECT_EQ(GetWindowClassName(), L"Own");
    EXPECT_EQ(GetWindowName(), L"Mine");
    // With UseRes=0 the class name in the file is ignored and the window title comes from the
    // installed source.
    ProgramFixture plain({{L"LmrBackup.set", "[Common]\r\nUseRes=0\r\n[LmrBackup]\r\nClassName=Own\r\n"}});
    EXPECT_EQ(GetWindowClassName(), L"Lumenar2FBackupClass");
    EXPECT_EQ(GetWindowName(), L"From strings");
    // The title source is global, so it is reset here to keep it out of later tests.
    SetWindowTitleSource({});
}

TEST(Configuration, ColumnWidthPerUserOverInstallationOverBuiltIn) {
    // Only the installation file sets widths, and the per-user value written next takes priority
    // over it.
    ProgramFixture program({{L"TarnBackup.set", "[ColumnWidth]\r\nName=150\r\nStatus=90\r\n"}});
    ASSERT_TRUE(Config().user.SetString(kColumnWidthSection, L"Name", L"333"));
    EXPECT_EQ(ColumnWidth(Column::Name), 333);
    EXPECT_EQ(ColumnWidth(Column::Status), 90);
    // NextRun is in neither file, so its built-in width of 100 applies.
    EXPECT_EQ(ColumnWidth(Column::NextRun), 100);
}

TEST(Configuration, HelpFileMustExist) {
    ProgramFixture missing({{L"HelpFile.set", "[Help]\r\nHelpFile=Help\\guide.html\r\n"}});
    // The help file is named but absent, so no path is returned.
    EXPECT_FALSE(GetHelpFilePath());
    ProgramFixture present({{L"HelpFile.set", "[Help]\r\nHelpFile=Help\\guide.html\r\n"}, {L"Help\\guide.html", "<html/>"}});
    EXPECT_EQ(GetHelpFilePath().value_or(L""), present.folder / L"Help\\guide.html");
    ProgramFixture none({});
    EXPECT_FALSE(GetHelpFilePath());
}

TEST(Configuration, ShippedProgramFolderHoldsTheDocumentedDefaults) {
    SetConfiguration(ResolveConfiguration(testkit::ProgramFolder(),
                                          platform::JoinPath(testkit::ProgramFolder(), kMainProgramName)));
    // Each key is read straight from the installation file with -99 as the fallback. Matching the
    // default therefore shows that the shipped file states the value itself.
    for (const IntKey& key : {install::kShowProgressBar, install::kDeleteTmp, install::kSpecialDriveFirst,
                              install::kShowLastResult, install::kFilterTemp, install::kFilterAllUserTemp,
                              install::kFilterRecycledBin, install::kSupportBackupedFlag, install::kHideBackupedFlag,
                              install::kUserSupportShadowCopy, install::kShadowCopySupportShadowCopy,
                              install::kShowDlgAlways, install::kDeleteTempFile, install::kAutoDeleteProject,
                              install::kAutoRefreshPath})
        EXPECT_EQ(Config().install.GetInt(key.section, key.key, -99), key.fallback) << key.key;
    // Column widths go through the layered getter instead, so either the file or the built-in
    // default may supply them.
    for (const IntKey& key : kColumnWidths) EXPECT_EQ(GetInstallInt(key), key.fallback) << key.key;
    EXPECT_EQ(GetInstallString(install::kLastResultFormat), L" (%s)");
    EXPECT_EQ(GetInstallString(install::kMonitorName), L"uSTMonitor.exe");
    EXPECT_EQ(GetWindowClassName(), L"Lumenar2FBackupClass");
    EXPECT_TRUE(GetHelpFilePath());
    EXPECT_TRUE(platform::FolderExists(platform::JoinPath(testkit::ProgramFolder(), kPluginFolderName)));
}
