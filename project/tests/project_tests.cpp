/*
 * Tests the record fill, name trimming, the drive and comment texts, the project document's write
 * and read paths, and the file-naming rules.
 */
#include <gtest/gtest.h>
#include <objbase.h>

#include "config/configuration.h"
#include "platform/guid.h"
#include "platform/path.h"
#include "platform/text.h"
#include "project/project_document.h"
#include "project/project_file_name.h"
#include "tests/support/testkit.h"

using namespace project;

namespace {

constexpr wchar_t kZeroGuidText[] = L"{00000000-0000-0000-0000-000000000000}";

// COM on the test thread and a per-user data folder of the test's own.
class ProjectTest : public testing::Test {
protected:
    void SetUp() override {
        // COM is initialised per test because every DOM call needs it on this thread; the user
        // data folder points into the test's temporary folder, so ProjectFolder and
        // MakeProjectFilePathAt create folders there.
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        config::Configuration configuration;
        configuration.programFolder = testkit::ProgramFolder();
        configuration.userDataFolder = folder_ / L"UserData";
        config::SetConfiguration(configuration);
    }
    void TearDown() override { CoUninitialize(); }

    // The file as text, without its byte-order mark; empty when it is not
    // UTF-16 LE with a mark.
    static std::wstring FileText(const std::wstring& path) {
        const std::string bytes = testkit::ReadFileBytes(path);
        if (bytes.size() < 2 || bytes.substr(0, 2) != std::string("\xFF\xFE", 2)) return {};
        // The bytes after the mark are reinterpreted as wide characters; an odd trailing byte is
        // dropped by the division.
        return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    }

    testkit::TempFolder folder_;
};

// The non-ASCII name and destination check the UTF-16 storage; the comment's outer spaces and CR
// LF check that loading keeps white space and that line breaks convert back. Only drive entries 2
// and 5 are set.
ProjectRecord SampleRecord() {
    ProjectRecord record;
    record.projectId = *platform::NewGuid();
    record.projectName = L"Jürgen 田中";
    record.comment = L"  first line\r\n  second line  ";
    record.backupType = kIncrementalBackup;
    record.destType = kDestinationFolderOnDisk;
    record.destPath = L"E:\\Backups\\Jürgen";
    record.filterHiddenFiles = 1;
    record.driveTable[2] = *platform::NewGuid();
    record.driveTable[5] = *platform::NewGuid();
    return record;
}

// Returns whatever the test puts in its fields, so one page can be changed between fills.
class FakePage : public ProjectPageSource {
public:
    std::wstring comment, name, destination;
    bool incremental = false;
    std::wstring Comment() const override { return comment; }
    bool IncrementalSelected() const override { return incremental; }
    std::wstring ProjectName() const override { return name; }
    std::wstring Destination() const override { return destination; }
};

}  // namespace

TEST(ProjectRecordTest, FillSetsLayoutIdentityAndFieldsEachTime) {
    ProjectRecord record;
    EXPECT_EQ(record.recordSize, kRecordSizeConstructed);
    FakePage page;
    // 2000 and 300 characters exceed the limits and must come back as exactly 1025 and 260.
    page.comment = std::wstring(2000, L'c');
    page.name = std::wstring(300, L'n');
    page.destination = L"E:\\Backups";
    page.incremental = true;
    ASSERT_TRUE(FillProjectFromPage(page, true, record));
    EXPECT_EQ(record.recordSize, kRecordSizeFilled);
    EXPECT_EQ(record.backupType, kIncrementalBackup);
    EXPECT_EQ(record.destType, kDestinationFolderOnDisk);
    EXPECT_EQ(record.destPath, L"E:\\Backups");
    EXPECT_EQ(record.comment.size(), kMaxCommentLength);
    EXPECT_EQ(record.projectName.size(), kMaxProjectNameLength);
    EXPECT_EQ(record.filterHiddenFiles, 1);
    EXPECT_EQ(record.driveTable, engine::BuildDriveTable().entries);
    const GUID first = record.projectId;
    // A second fill of the same record must make a new identity and follow the changed backup
    // choice.
    page.incremental = false;
    ASSERT_TRUE(FillProjectFromPage(page, false, record));
    EXPECT_FALSE(IsEqualGUID(first, record.projectId));
    EXPECT_EQ(record.backupType, kFullBackup);
    // Reset brings back the constructed layout tag and a zero identity.
    record.Reset();
    EXPECT_EQ(record.recordSize, kRecordSizeConstructed);
    EXPECT_TRUE(platform::IsZeroGuid(record.projectId));
}

TEST(ProjectRecordTest, TrimProjectName) {
    const struct {
        const wchar_t* name;
        const wchar_t* trimmed;
        bool accepted;
    } cases[] = {
        {L"  Photos \t", L"Photos", true},
        {L"My  set", L"My  set", true},
        {L" \t\r\n ", L"", false},
        {L"", L"", false},
    };
    // The names that are all white space or empty both end empty and are rejected; the double
    // space inside "My  set" survives.
    for (const auto& c : cases) {
        ProjectRecord record;
        record.projectName = c.name;
        EXPECT_EQ(TrimProjectName(record), c.accepted) << c.name;
        EXPECT_EQ(record.projectName, c.trimmed);
    }
}

TEST(DriveInfoTest, TextOfThirtyTwoEntriesAndShortOrBadTexts) {
    DriveEntries zero{};
    std::wstring allZero;
    // A default table writes 32 zero GUID texts.
    for (int i = 0; i < 32; ++i) allZero += kZeroGuidText;
    EXPECT_EQ(DriveInfoText(zero), allZero);

    const DriveEntries entries = SampleRecord().driveTable;
    const std::wstring text = DriveInfoText(entries);
    ASSERT_EQ(text.size(), 32 * platform::kGuidTextLength);
    EXPECT_EQ(ParseDriveInfo(text), entries);

    // Only whole, valid slices fill entries; the rest stays zero.
    DriveEntries firstThree{};
    firstThree[2] = entries[2];
    // 3*38+20 characters hold three whole slices; the sample's entries 0 and 1 are zero, so only
    // entry 2 is expected.
    EXPECT_EQ(ParseDriveInfo(text.substr(0, 3 * 38 + 20)), firstThree);
    DriveEntries spoiled = entries;
    spoiled[2] = GUID{};
    // Slice 2, replaced by 38 'x' characters, fails to parse and zeroes only entry 2; the slices
    // after it still parse.
    EXPECT_EQ(ParseDriveInfo(text.substr(0, 2 * 38) + std::wstring(38, L'x') + text.substr(3 * 38)), spoiled);
}

TEST(CommentTest, LineBreaksInTheFile) {
    EXPECT_EQ(CommentToFile(L"a\r\nb\r\n\r\nc"), L"a\n\nb\n\n\n\nc");
    EXPECT_EQ(CommentFromFile(L"a\n\nb\n\n\n\nc"), L"a\r\nb\r\n\r\nc");
    EXPECT_EQ(CommentFromFile(L"lone\nbreak"), L"lone\nbreak");
    // Of three LFs, the first two form a pair and become CR LF, and the third is left alone.
    EXPECT_EQ(CommentFromFile(L"odd\n\n\nrun"), L"odd\r\n\nrun");
}

TEST(ContentTreeTest, OneFolderSitsUnderPartlySelectedParentsUpToItsDrive) {
    const ContentFolder picked{L"E:\\a\\b", ContentState::Whole, {}, {}};
    const ContentFolder a{L"E:\\a", ContentState::Partial, {picked}, {}};
    // One wholly selected folder is expected nested under Partial copies of each ancestor up to
    // the drive root "E:\"; a folder directly below the root gets only the root above it.
    EXPECT_EQ(ContentTreeFromDriveRoot(picked), (ContentTree{{L"E:\\", ContentState::Partial, {a}, {}}}));
    const ContentFolder top{L"E:\\top", ContentState::Whole, {}, {}};
    EXPECT_EQ(ContentTreeFromDriveRoot(top), (ContentTree{{L"E:\\", ContentState::Partial, {top}, {}}}));
}

TEST_F(ProjectTest, TreeProjectRoundTripAsUtf16) {
    const ProjectRecord record = SampleRecord();
    const std::wstring path = folder_ / L"tree.xml";
    // An empty selection still writes every option; the fixed declaration at the start shows the
    // program wrote the text rather than the component.
    ASSERT_TRUE(ProjectDocumentWriter::WriteTree(path, {}, record));

    const std::wstring text = FileText(path);
    EXPECT_TRUE(text.starts_with(L"<?xml version='1.0' encoding='UTF-16'?>")) << "UTF-16 LE with a mark";
    EXPECT_NE(text.find(L"Jürgen 田中"), std::wstring::npos);

    ProjectRecord read;
    ASSERT_TRUE(ProjectDocumentReader::Read(path, read));
    EXPECT_EQ(read.projectIdText, platform::GuidToText(record.projectId));
    // StopID is generated, so only its form is checked.
    EXPECT_TRUE(platform::GuidFromText(read.stopIdText).has_value());
    EXPECT_EQ(read.projectName, record.projectName);
    EXPECT_EQ(read.comment, record.comment);
    EXPECT_EQ(read.backupType, record.backupType);
    EXPECT_EQ(read.destType, record.destType);
    EXPECT_EQ(read.destPath, record.destPath);
    EXPECT_EQ(read.filterHiddenFiles, 1);
    // WriteTree always writes the tree kind.
    EXPECT_EQ(read.projectKind, kTreeProject);
    EXPECT_EQ(read.driveTable, record.driveTable);
    EXPECT_TRUE(read.categoryFile.empty());
}

TEST_F(ProjectTest, EverySaveKeepsPrjIdAndMakesANewStopId) {
    ProjectRecord record;
    record.projectId = *platform::NewGuid();
    const std::wstring path = folder_ / L"again.xml";
    ProjectRecord first, second;
    // Two saves of one record: prjID must repeat and StopID must differ.
    ASSERT_TRUE(ProjectDocumentWriter(kQuickCategoryProject).WriteCategory(path, record, L"C:\\copy.xml"));
    ASSERT_TRUE(ProjectDocumentReader::Read(path, first));
    ASSERT_TRUE(ProjectDocumentWriter(kQuickCategoryProject).WriteCategory(path, record, L"C:\\copy.xml"));
    ASSERT_TRUE(ProjectDocumentReader::Read(path, second));
    EXPECT_EQ(first.projectIdText, second.projectIdText);
    EXPECT_NE(first.stopIdText, second.stopIdText);
    std::wstring allZero;
    for (int i = 0; i < 32; ++i) allZero += kZeroGuidText;
    // The record's drive table was never set, so DriveInfo holds 32 zero GUID texts.
    EXPECT_NE(FileText(path).find(L"<DriveInfo>" + allZero + L"</DriveInfo>"), std::wstring::npos);
}

TEST_F(ProjectTest, CategoryProjectWritesItsKindAndCategoryCopy) {
    for (const int32_t kind : {kPersonalCategoryProject, kQuickCategoryProject}) {
        const std::wstring path = folder_ / L"category.xml";
        ASSERT_TRUE(ProjectDocumentWriter(kind).WriteCategory(path, SampleRecord(), L"C:\\Data\\Kopie 田.xml"));
        ProjectRecord read;
        // projectKind is preset to 7 to show that Read overwrites it from the file.
        read.projectKind = 7;
        ASSERT_TRUE(ProjectDocumentReader::Read(path, read));
        EXPECT_EQ(read.projectKind, kind);
        EXPECT_EQ(read.categoryFile, L"C:\\Data\\Kopie 田.xml");
        const std::optional<ContentTree> content = ProjectDocumentReader::ReadContent(path);
        ASSERT_TRUE(content);
        // A category project's Content element is written empty, so ReadContent succeeds with no
        // folders.
        EXPECT_TRUE(content->empty());
    }
}

// Options this program never writes but older files hold, and the comment as
// other writers leave it.
TEST_F(ProjectTest, ReaderAcceptsOptionsThatAreNeverWritten) {
    const std::wstring path = folder_ / L"old.xml";
    // A UTF-8 file with a non-GUID StopID, an extra attribute and an unknown option must still
    // read.
    testkit::WriteFileBytes(path,
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                            "<Project prjID=\"{11111111-2222-3333-4444-555555555555}\" StopID=\"S\" Other=\"x\">"
                            "<Backup><Option><Compression>3</Compression><Verify>1</Verify>"
                            "<Filter><Include>*.JPG</Include><Exclude>*.TMP</Exclude></Filter>"
                            "<BackupType>junk</BackupType><STComment>one&#10;two&#10;&#10;three</STComment>"
                            "<DriveInfo>{00000000-0000-0000-0000-000000000000}{0A0B0C0D-0E0F-1011-1213-141516171819}"
                            "</DriveInfo><Unknown>9</Unknown></Option></Backup></Project>");
    ProjectRecord read;
    ASSERT_TRUE(ProjectDocumentReader::Read(path, read));
    EXPECT_EQ(read.projectIdText, L"{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(read.stopIdText, L"S");
    EXPECT_EQ(read.compression, 3);
    EXPECT_EQ(read.verify, 1);
    EXPECT_EQ(read.includeList, L"*.JPG");
    EXPECT_EQ(read.excludeList, L"*.TMP");
    EXPECT_EQ(read.backupType, 0);
    // The character references give "one\ntwo\n\nthree": the lone LF stays, and the pair becomes
    // CR LF.
    EXPECT_EQ(read.comment, L"one\ntwo\r\nthree");
    DriveEntries expected{};
    expected[1] = *platform::GuidFromText(L"{0A0B0C0D-0E0F-1011-1213-141516171819}");
    // With only two slices, entry 0 parses as zero, entry 1 as the given GUID, and the rest stay
    // zero.
    EXPECT_EQ(read.driveTable, expected);
}

TEST_F(ProjectTest, ReadFailsOnMissingOrMalformedFile) {
    ProjectRecord read;
    EXPECT_FALSE(ProjectDocumentReader::Read(folder_ / L"missing.xml", read));
    // Unclosed elements make the load fail, so both reads report failure.
    testkit::WriteFileBytes(folder_ / L"bad.xml", "<Project><Backup>");
    EXPECT_FALSE(ProjectDocumentReader::Read(folder_ / L"bad.xml", read));
    EXPECT_FALSE(ProjectDocumentReader::ReadContent(folder_ / L"bad.xml"));
}

TEST_F(ProjectTest, ContentTreeRoundTripLeavesOutVanishedFolders) {
    // Creates src with folders whole and part\deep and the file a.txt; gone is never created, and
    // b 田.txt stays because files are not checked for existence.
    testkit::WriteTree(folder_.path(), {{L"src\\whole\\", ""}, {L"src\\part\\deep\\", ""}, {L"src\\a.txt", "a"}});
    const std::wstring src = folder_ / L"src";
    const ContentFolder part{
        src + L"\\part", ContentState::Partial, {{src + L"\\part\\deep", ContentState::Whole}}, {}};
    const ContentFolder whole{src + L"\\whole", ContentState::Whole};
    const ContentFolder gone{src + L"\\gone", ContentState::Partial, {{src + L"\\gone\\x", ContentState::Whole}}, {}};
    // Given in mixed order: the file holds wholly selected folders, files,
    // then partly selected folders.
    const ContentTree selection{{src, ContentState::Partial, {part, gone, whole}, {L"a.txt", L"b 田.txt"}}};
    const std::wstring path = folder_ / L"content.xml";
    ASSERT_TRUE(ProjectDocumentWriter::WriteTree(path, selection, SampleRecord()));

    const std::optional<ContentTree> read = ProjectDocumentReader::ReadContent(path);
    ASSERT_TRUE(read);
    // A top-level folder that is not a drive root reads back by its own name.
    const ContentTree expected{
        {L"src",
         ContentState::Partial,
         {{L"src\\whole", ContentState::Whole},
          {L"src\\part", ContentState::Partial, {{L"src\\part\\deep", ContentState::Whole}}, {}}},
         {L"a.txt", L"b 田.txt"}}};
    EXPECT_EQ(*read, expected);
    const std::wstring text = FileText(path);
    // Position checks confirm the order wholes, files, partials; gone and its child must be
    // absent.
    EXPECT_LT(text.find(L"Name=\"whole\""), text.find(L"Name=\"a.txt\""));
    EXPECT_LT(text.find(L"Name=\"a.txt\""), text.find(L"Name=\"part\""));
    EXPECT_EQ(text.find(L"gone"), std::wstring::npos);
}

TEST_F(ProjectTest, DriveRootsAndTheirPathsRoundTrip) {
    // A partly selected drive root and a shell item path; the shell path cannot be tested for
    // existence, so it is kept.
    const ContentTree selection{{L"C:\\", ContentState::Partial, {{L"C:\\windows", ContentState::Whole}}, {L"x.txt"}},
                                {L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", ContentState::Whole}};
    const std::wstring path = folder_ / L"roots.xml";
    ASSERT_TRUE(ProjectDocumentWriter::WriteTree(path, selection, SampleRecord()));
    // The drive root is written without its backslash, with Partial as its number.
    EXPECT_NE(FileText(path).find(L"<Folder Name=\"C:\" State=\"3\">"), std::wstring::npos);
    const std::optional<ContentTree> read = ProjectDocumentReader::ReadContent(path);
    ASSERT_TRUE(read);
    // Reading turns "C:" back into "C:\" and joins the child name to it, giving back the exact
    // selection.
    EXPECT_EQ(*read, selection);
}

TEST_F(ProjectTest, NamesInTheSameSecondAreNumbered) {
    // A fixed local time, so the stamp is known in advance.
    const SYSTEMTIME time{2026, 3, 0, 7, 9, 5, 4, 0};
    const std::wstring folder = ProjectFolder();
    // ProjectFolder creates UserData\BackupProject below the test folder and ends with a
    // backslash.
    EXPECT_EQ(folder, folder_ / L"UserData\\BackupProject\\");
    EXPECT_TRUE(platform::FolderExists(folder));

    // A category project: its category copy takes the plain name, the project
    // file the next number; a second project in that second the one after.
    const std::optional<std::wstring> copy = MakeProjectFilePathAt(time);
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, folder + L"260307090504.xml");
    testkit::WriteFileBytes(*copy, "copy");
    // Once the plain name is taken, the number 1 goes straight after the stamp, before the
    // extension.
    EXPECT_EQ(MakeProjectFilePathAt(time), folder + L"2603070905041.xml");
    testkit::WriteFileBytes(folder + L"2603070905041.xml", "project");
    EXPECT_EQ(MakeProjectFilePathAt(time), folder + L"2603070905042.xml");

    const SYSTEMTIME evening{2026, 12, 0, 31, 23, 59, 58, 0};
    // Folder and extension are parameters; the Other folder is also created under UserData.
    EXPECT_EQ(MakeProjectFilePathAt(evening, L"Other", L".dat"), folder_ / L"UserData\\Other\\261231235958.dat");
}
