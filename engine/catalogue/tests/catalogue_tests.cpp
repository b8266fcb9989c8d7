/*
 * Google Test cases for the catalogue file and the set layout. They write catalogues into
 * temporary folders and read them back, and check the exact stored bytes. They also cover foreign
 * and partial files, counter names within one second and across threads, storing in a set with
 * local listing, importing and relinking, and path mapping. Tests that count local catalogues
 * first delete the per-user folder so the count starts from nothing.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "engine/catalogue/catalogue.h"
#include "engine/catalogue/set_layout.h"
#include "engine/tests/engine_fixture.h"
#include "platform/guid.h"
#include "platform/path.h"
#include "platform/text.h"

using namespace engine;

namespace {

// Stresses the writer with a non-ASCII name, a comment holding &, <, quotes and "\r\n", and a size
// above 32 bits. Identities sit only at indices 2 and 4, leaving empty entries before and between
// them.
BackupSetRecord SampleRecord() {
    BackupSetRecord record;
    record.projectName = L"Photos \u00E9t\u00E9";
    record.guid = L"{0A1B2C3D-0000-1111-2222-333344445555}";
    record.comment = L"Tom & Jerry <3\r\nsaid \"hi\" 'there'";
    record.saveTo = L"E:\\Sets\\Photos";
    record.totalSize = 5'000'000'000LL;
    record.totalFileNum = 1234;
    record.backupTime = 133'000'000'000'000'000LL;
    record.backupType = 2;
    record.backupProject = 1;
    record.saveInHd = 7;
    record.destDozFile = L"E:\\Sets\\Photos\\261212120000.DOZ";
    record.driveTable[2] = *platform::NewGuid();
    record.driveTable[4] = *platform::NewGuid();
    return record;
}

// Only fields that go into the file are compared: sourceCatalogue and localCatalogue come from
// reading and listing. The drive tables are compared byte for byte.
void ExpectSameStoredFields(const BackupSetRecord& a, const BackupSetRecord& b) {
    EXPECT_EQ(a.password, b.password);
    EXPECT_EQ(a.projectName, b.projectName);
    EXPECT_EQ(a.guid, b.guid);
    EXPECT_EQ(a.comment, b.comment);
    EXPECT_EQ(a.saveTo, b.saveTo);
    EXPECT_EQ(a.totalSize, b.totalSize);
    EXPECT_EQ(a.totalFileNum, b.totalFileNum);
    EXPECT_EQ(a.backupTime, b.backupTime);
    EXPECT_EQ(a.backupType, b.backupType);
    EXPECT_EQ(a.backupProject, b.backupProject);
    EXPECT_EQ(a.saveInHd, b.saveInHd);
    EXPECT_EQ(a.destDozFile, b.destDozFile);
    EXPECT_EQ(0, memcmp(a.driveTable.data(), b.driveTable.data(), sizeof a.driveTable));
}

}  // namespace

TEST(Catalogue, RoundTripAndStoredForm) {
    enginetest::ProgramFixture program;
    testkit::TempFolder folder;
    const BackupSetRecord record = SampleRecord();
    ASSERT_TRUE(WriteCatalogue(record, folder / L"a.DOZ"));

    const std::string bytes = testkit::ReadFileBytes(folder / L"a.DOZ");
    // rfind at position 0 checks that the file begins with the XML declaration.
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\"?>", 0), 0u) << bytes;
    // The expected bytes escape & and < but leave quotes literal, hold the name in UTF-8, and show
    // the comment's "\r\n" stored as two line feeds.
    EXPECT_NE(bytes.find("<BACKUPSET><BACKUP GUID=\"{0A1B2C3D-0000-1111-2222-333344445555}\"><PASSWORD/>"
                         "<PROJECTNAME>Photos \xC3\xA9t\xC3\xA9</PROJECTNAME>"
                         "<COMMENT>Tom &amp; Jerry &lt;3\n\nsaid \"hi\" 'there'</COMMENT>"
                         "<SAVETO>E:\\Sets\\Photos</SAVETO><TOTALSIZE>5000000000</TOTALSIZE>"),
              std::string::npos)
        << bytes;
    // Empty table entries are written as GUID text too, in table order, so entry 2 follows two of
    // them.
    EXPECT_NE(bytes.find("<DriveInfo>{00000000-0000-0000-0000-000000000000}{00000000-0000-0000-0000-000000000000}" +
                         platform::ToUtf8(platform::GuidToText(record.driveTable[2]))),
              std::string::npos);

    const std::optional<BackupSetRecord> read = ReadCatalogue(folder / L"a.DOZ");
    ASSERT_TRUE(read);
    ExpectSameStoredFields(*read, record);
    EXPECT_EQ(read->sourceCatalogue, folder / L"a.DOZ");

    BackupSetRecord noGuid = record;
    noGuid.guid.clear();
    ASSERT_TRUE(WriteCatalogue(noGuid, folder / L"b.DOZ"));
    // A GUID text that parses shows that one was generated for the record written without one.
    EXPECT_TRUE(platform::GuidFromText(ReadCatalogue(folder / L"b.DOZ")->guid)) << "a new GUID is made";
}

TEST(Catalogue, ReadsForeignAndPartialFiles) {
    enginetest::ProgramFixture program;
    testkit::TempFolder folder;
    struct Case {
        const char* name;
        std::string xml;
        bool reads;
        std::wstring comment;
        std::wstring saveTo;
        int64_t totalSize;
    };
    // The second case has no SAVETO, so TOTALSIZE and SAVEINHD stay 0 although present. The third
    // case's BACKUP lacks the GUID attribute, so it reads but yields no fields.
    const Case cases[] = {
        {"lone line feed",
         "<?xml version=\"1.0\"?><BACKUPSET><BACKUP GUID=\"{1}\"><PASSWORD/><PROJECTNAME>P</PROJECTNAME>"
         "<COMMENT>one\ntwo\n\n\nthree</COMMENT><SAVETO>E:\\S</SAVETO><TOTALSIZE>12</TOTALSIZE>"
         "</BACKUP></BACKUPSET>",
         true, L"one\r\ntwo\r\n\r\nthree", L"E:\\S", 12},
        {"no SAVETO stops the chain",
         "<BACKUPSET><BACKUP GUID=\"{1}\"><PASSWORD>pw</PASSWORD><PROJECTNAME>P</PROJECTNAME>"
         "<COMMENT>c</COMMENT><TOTALSIZE>12</TOTALSIZE><SAVEINHD>5</SAVEINHD>"
         "</BACKUP></BACKUPSET>",
         true, L"c", L"", 0},
        {"element without GUID ignored", "<BACKUPSET><BACKUP><PROJECTNAME>P</PROJECTNAME></BACKUP></BACKUPSET>", true,
         L"", L"", 0},
        {"not XML", "this is not a catalogue", false, L"", L"", 0},
        {"empty file", "", false, L"", L"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::WriteFileBytes(folder / L"c.DOZ", c.xml);
        const std::optional<BackupSetRecord> read = ReadCatalogue(folder / L"c.DOZ");
        ASSERT_EQ(read.has_value(), c.reads);
        if (!read) continue;
        EXPECT_EQ(read->comment, c.comment);
        EXPECT_EQ(read->saveTo, c.saveTo);
        EXPECT_EQ(read->totalSize, c.totalSize);
        // SAVEINHD never reaches the record: it is absent in the first case, cut off in the
        // second, and ignored in the third.
        EXPECT_EQ(read->saveInHd, 0);
    }
    EXPECT_FALSE(ReadCatalogue(L""));
}

TEST(Catalogue, NamesInTheSameSecondGetACounter) {
    testkit::TempFolder folder;
    // Up to five tries, because the clock may tick between the two calls. Only a pair within one
    // second proves the counter.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::wstring first = NewCatalogueName(folder / L"new\\level").value_or(L"");
        // 16 characters: twelve digits of "yyMMddHHmmss" plus ".DOZ".
        ASSERT_EQ(platform::FileNameOf(first).size(), 16u) << platform::ToUtf8(first);
        testkit::WriteFileBytes(first, "x");
        const std::wstring second = NewCatalogueName(folder / L"new\\level").value_or(L"");
        if (platform::StemOf(second).substr(0, 12) != platform::StemOf(first)) continue;  // the second ticked over
        // For example, if "261212120000.DOZ" is taken, the next name is "2612121200001.DOZ".
        EXPECT_EQ(second, first.substr(0, first.size() - 4) + L"1.DOZ");
        return;
    }
    FAIL() << "never named twice within one second";
}

// Two runs that finish in the same second store their catalogues side by side.
TEST(Catalogue, NamesTakenAtOnceNeverCollide) {
    testkit::TempFolder folder;
    // 4 × 25 = 100 names; every one must exist as a claim file and be distinct from the others.
    constexpr int kThreads = 4, kNamesEach = 25;
    std::vector<std::vector<std::wstring>> names(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int n = 0; n < kNamesEach; ++n) names[t].push_back(NewCatalogueName(folder.path()).value_or(L""));
        });
    for (std::thread& thread : threads) thread.join();
    std::set<std::wstring> distinct;
    for (const std::vector<std::wstring>& list : names)
        for (const std::wstring& name : list) {
            EXPECT_TRUE(platform::FileExists(name)) << platform::ToUtf8(name);
            distinct.insert(name);
        }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kNamesEach));
}

TEST(Catalogue, StoredInSetAndListedLocally) {
    enginetest::ProgramFixture program;
    testkit::DeleteTree(LocalCatalogueFolder());
    testkit::TempFolder folder;
    BackupSetRecord record = SampleRecord();
    // With the GUID cleared, the record passes through StoreCatalogueOfSet without one.
    record.guid.clear();
    record.saveTo = folder / L"Set1";
    ASSERT_TRUE(StoreCatalogueOfSet(record));
    // The set folder "Set1" did not exist beforehand; naming creates it, and the catalogue lands
    // directly inside it.
    EXPECT_EQ(platform::FolderOf(record.destDozFile), record.saveTo);
    EXPECT_TRUE(platform::FileExists(record.destDozFile));
    EXPECT_EQ(platform::FolderOf(record.localCatalogue), LocalCatalogueFolder());
    // The local copy is byte-identical to the catalogue in the set.
    EXPECT_EQ(testkit::ReadFileBytes(record.localCatalogue), testkit::ReadFileBytes(record.destDozFile));

    // "broken.DOZ" never closes its root and must be skipped. "bare.DOZ" stops before SAVETO, so
    // it lists with zero size and no catalogue path.
    testkit::WriteFileBytes(platform::JoinPath(LocalCatalogueFolder(), L"broken.DOZ"), "<BACKUPSET>");
    testkit::WriteFileBytes(platform::JoinPath(LocalCatalogueFolder(), L"bare.DOZ"),
                            "<BACKUPSET><BACKUP GUID=\"{2}\"><PASSWORD/><PROJECTNAME>Bare</PROJECTNAME>"
                            "<COMMENT/></BACKUP></BACKUPSET>");
    const std::vector<BackupSetRecord> listed = ListLocalCatalogues();
    ASSERT_EQ(listed.size(), 2u);
    // The listing order is not assumed, so the two records are told apart by name.
    const BackupSetRecord& stored = listed[0].projectName == L"Bare" ? listed[1] : listed[0];
    const BackupSetRecord& bare = listed[0].projectName == L"Bare" ? listed[0] : listed[1];
    ExpectSameStoredFields(stored, record);
    EXPECT_EQ(stored.localCatalogue, record.localCatalogue);
    EXPECT_EQ(bare.totalSize, 0);
    EXPECT_TRUE(bare.destDozFile.empty());

    BackupSetRecord unwritable = SampleRecord();
    testkit::WriteFileBytes(folder / L"file", "x");
    // The set folder would lie under a regular file, so it cannot be made and the store fails. The
    // local count staying at 2 shows that no local copy was written.
    unwritable.saveTo = folder / L"file\\Set2";
    EXPECT_FALSE(StoreCatalogueOfSet(unwritable));
    EXPECT_EQ(ListLocalCatalogues().size(), 2u) << "no local copy without the catalogue in the set";
}

TEST(Catalogue, ImportTakesTheFoundFolder) {
    enginetest::ProgramFixture program;
    testkit::DeleteTree(LocalCatalogueFolder());
    testkit::TempFolder folder;
    BackupSetRecord record = SampleRecord();
    ASSERT_TRUE(platform::CreateFolderTree(folder / L"Moved"));
    ASSERT_TRUE(WriteCatalogue(record, folder / L"Moved\\x.DOZ"));
    const std::optional<BackupSetRecord> imported = ImportCatalogue(folder / L"Moved\\x.DOZ");
    ASSERT_TRUE(imported);
    // The imported set folder is the chosen file's folder with a trailing backslash.
    EXPECT_EQ(imported->saveTo, folder / L"Moved\\");
    EXPECT_EQ(imported->destDozFile, folder / L"Moved\\x.DOZ");
    EXPECT_EQ(ReadCatalogue(imported->localCatalogue)->saveTo, imported->saveTo);

    // Relinking writes over the listed local catalogue instead of adding one, so the listing still
    // holds a single record.
    const std::optional<BackupSetRecord> relinked = ImportCatalogue(folder / L"Moved\\x.DOZ", imported->localCatalogue);
    ASSERT_TRUE(relinked);
    EXPECT_EQ(relinked->localCatalogue, imported->localCatalogue);
    EXPECT_EQ(ListLocalCatalogues().size(), 1u);
    EXPECT_FALSE(ImportCatalogue(folder / L"missing.DOZ"));
}

TEST(SetLayout, PathsInTheSet) {
    EXPECT_EQ(SetNameOf(L"E:\\Sets\\Set1"), L"Set1");
    EXPECT_EQ(SetNameOf(L"E:\\Sets\\Set1\\"), L"Set1");
    // The set name is appended even when the destination already ends with it.
    EXPECT_EQ(SetPathOf(L"E:\\Sets\\Set1", L"Set1"), L"E:\\Sets\\Set1\\Set1");
    EXPECT_EQ(SetFileOf(L"E:\\Sets\\Set1", L"C:\\Data\\a.txt"), L"E:\\Sets\\Set1\\C\\Data\\a.txt");
    EXPECT_EQ(SetFileOf(L"E:\\Sets\\Set1\\", L"D:\\a.txt"), L"E:\\Sets\\Set1\\D\\a.txt");
    EXPECT_EQ(SetFileOf(L"E:\\S", L"\\\\server\\share\\a"), L"E:\\S\\server\\share\\a");
    EXPECT_EQ(SourceFileOf(L"C\\Data\\a.txt").value_or(L""), L"C:\\Data\\a.txt");
    EXPECT_EQ(SourceFileOf(L"server\\share\\a").value_or(L""), L"\\\\server\\share\\a");
    EXPECT_FALSE(SourceFileOf(L""));
}
