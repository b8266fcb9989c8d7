// The set's contents: drive-letter folders back to original paths, the name
// checks that keep crafted names out, the tree model and the command line.
#include <gtest/gtest.h>

#include "platform/path.h"
#include "rewind/arguments.h"
#include "rewind/content_tree.h"
#include "rewind/set_contents.h"
#include "tests/support/testkit.h"

namespace quickrestore {
namespace {

// CheckName refuses only four kinds of name: empty, "." or "..", names with a separator, and names
// with a forbidden character such as a colon or a tab. Reserved device names like CON, names with
// a trailing dot or space, and superscript digits all pass.
TEST(CheckName, RefusesNamesThatLeaveTheFolder) {
    const struct {
        std::wstring_view name;
        NameProblem problem;
    } cases[] = {
        {L"a.txt", NameProblem::None},
        {L"J\u00FCrgen \u65E5\u672C.doc", NameProblem::None},
        {L"console.txt", NameProblem::None},
        {L"COM0", NameProblem::None},
        {L"LPT10.txt", NameProblem::None},
        {L".profile", NameProblem::None},
        {L"", NameProblem::Empty},
        {L".", NameProblem::DotName},
        {L"..", NameProblem::DotName},
        {L"..\\..\\evil.txt", NameProblem::Separator},
        {L"a/b", NameProblem::Separator},
        {L"x:stream", NameProblem::ForbiddenChar},
        {L"what?", NameProblem::ForbiddenChar},
        {L"tab\there", NameProblem::ForbiddenChar},
        // What a backup saves through long-path names comes back the same way.
        {L"trail.", NameProblem::None},
        {L"trail ", NameProblem::None},
        {L"CON", NameProblem::None},
        {L"nul.txt", NameProblem::None},
        {L"con.tar.gz", NameProblem::None},
        {L"aux .log", NameProblem::None},
        {L"Lpt1", NameProblem::None},
        {L"COM\u00B9", NameProblem::None},
        {L"conout$", NameProblem::None},
    };
    // The name is printed as a std::wstring so that a failing case shows which entry of the table
    // broke.
    for (const auto& c : cases) EXPECT_EQ(CheckName(c.name), c.problem) << testing::PrintToString(std::wstring(c.name));
}

TEST(SetPaths, RootsAndPrefixesMatchWholeNames) {
    // A drive path's root keeps its backslash ("C:\"), while a UNC root is server and share with
    // no trailing separator.
    EXPECT_EQ(OriginalRootOf(L"C:\\Data\\a.txt"), L"C:\\");
    EXPECT_EQ(OriginalRootOf(L"\\\\server\\share\\a.txt"), L"\\\\server\\share");
    // A UNC path with a server but no share, or a bare drive with no separator, has no root and
    // yields an empty string.
    EXPECT_EQ(OriginalRootOf(L"\\\\server\\a.txt"), L"");
    EXPECT_EQ(OriginalRootOf(L"C:"), L"");

    // IsUnderPrefix ignores case and a trailing separator on the prefix. A path counts as under
    // itself, and the match must end at a name boundary, so C:\Database is not under C:\Data. An
    // empty prefix matches nothing.
    const struct {
        std::wstring_view path, prefix;
        bool under;
    } cases[] = {
        {L"C:\\Data\\a.txt", L"C:\\Data", true},
        {L"C:\\Data\\a.txt", L"c:\\data\\", true},
        {L"C:\\Data\\a.txt", L"C:\\", true},
        {L"C:\\Data\\a.txt", L"C:", true},
        {L"C:\\Data\\a.txt", L"C:\\Data\\a.txt", true},
        {L"C:\\Database\\a.txt", L"C:\\Data", false},
        {L"C:\\Data\\a.txt", L"D:\\Data", false},
        {L"C:\\Data\\a.txt", L"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsUnderPrefix(c.path, c.prefix), c.under)
            << testing::PrintToString(std::wstring(c.path)) << " " << testing::PrintToString(std::wstring(c.prefix));
}

// In the set, one-letter folders stand for drives and server\share stands for a UNC path. Loose
// files at the top, including a file named E, are not listed, so they never enter contents.files.
TEST(ListSetContents, ListsDriveFoldersOnlyAndRefusesCraftedNames) {
    testkit::TempFolder set;
    testkit::WriteTree(set.path(), {
                                       {L"C\\Data\\b.txt", "bb", FILE_ATTRIBUTE_READONLY},
                                       {L"C\\Data\\a.txt", "a"},
                                       {L"C\\Data\\Sub\\deep.bin", std::string(3000, 'x')},
                                       {L"D\\x.bin", ""},
                                       {L"Autorun.inf", "[autorun]"},
                                       {L"121212150000.DOZ", "<BACKUPSET/>"},
                                       {L"VelBackupedFlag", ""},
                                       {L"server\\share\\n.txt", "network"},
                                       {L"E", "a file, not a drive folder"},
                                   });
    // Names Windows only takes in the long-path form, as a backup saves them.
    testkit::WriteFileBytes(L"\\\\?\\" + set / L"C\\Data\\CON", "device");
    testkit::WriteFileBytes(L"\\\\?\\" + set / L"C\\Data\\Sub\\dot.", "dot");

    SetContents contents;
    ASSERT_TRUE(ListSetContents(set.path(), contents));
    std::vector<std::wstring> relative, original;
    for (const SetFile& file : contents.files) {
        relative.push_back(file.relativePath);
        original.push_back(file.originalPath);
    }
    // The listing comes back sorted without regard to case (CON after b.txt), not in the order
    // WriteTree wrote the files.
    EXPECT_EQ(relative, (std::vector<std::wstring>{L"C\\Data\\a.txt", L"C\\Data\\b.txt", L"C\\Data\\CON",
                                                   L"C\\Data\\Sub\\deep.bin", L"C\\Data\\Sub\\dot.", L"D\\x.bin",
                                                   L"server\\share\\n.txt"}));
    EXPECT_EQ(original, (std::vector<std::wstring>{L"C:\\Data\\a.txt", L"C:\\Data\\b.txt", L"C:\\Data\\CON",
                                                   L"C:\\Data\\Sub\\deep.bin", L"C:\\Data\\Sub\\dot.", L"D:\\x.bin",
                                                   L"\\\\server\\share\\n.txt"}));
    // files[1] is b.txt, and its setPath is the full path of the saved copy inside the set folder.
    EXPECT_EQ(contents.files[1].setPath, set / L"C\\Data\\b.txt");
    EXPECT_TRUE(contents.files[1].attributes & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(contents.files[3].size, 3000u);
    // The total is 3019, from 1 (a) + 2 (bb) + 6 (device) + 3000 (deep) + 3 (dot) + 0 (x.bin) + 7
    // (network).
    EXPECT_EQ(contents.TotalBytes(), 3019u);
    // CON and "dot." are legal names under CheckName, so nothing in this set is refused.
    EXPECT_TRUE(contents.refused.empty());

    // The predicate sees original paths. Only deep.bin and "dot." lie under C:\Data\Sub, and they
    // keep the order of the full listing.
    const SetContents onlyData =
        SelectContents(contents, [](const std::wstring& path) { return IsUnderPrefix(path, L"C:\\Data\\Sub"); });
    ASSERT_EQ(onlyData.files.size(), 2u);
    EXPECT_EQ(onlyData.files[0].originalPath, L"C:\\Data\\Sub\\deep.bin");

    SetContents missing;
    // A set folder that does not exist makes the listing fail instead of returning an empty set.
    EXPECT_FALSE(ListSetContents(set / L"no such set", missing));
}

TEST(ContentTree, TicksFollowFoldersAndTotalsAddUp) {
    SetContents contents;
    // Each file's time goes into the low half of lastWrite only, so the newest-time checks below
    // compare small numbers directly.
    const auto add = [&contents](std::wstring relative, uint64_t size, uint64_t time) {
        SetFile file;
        file.relativePath = relative;
        file.originalPath = OriginalPathOf(relative);
        file.size = size;
        file.lastWrite = {static_cast<DWORD>(time), 0};
        contents.files.push_back(file);
    };
    add(L"D\\z.txt", 1, 5);
    add(L"C\\Data\\b.txt", 10, 7);
    add(L"C\\Data\\Photos\\p.jpg", 100, 9);
    add(L"C\\Data\\a.txt", 1000, 3);
    add(L"server\\share\\n.txt", 1, 1);
    ContentTree tree(contents);

    // Three roots appear (C:, D:, \\server), with C: first even though D:\z.txt was added first.
    ASSERT_EQ(tree.Roots().size(), 3u);
    const size_t c = tree.Roots()[0];
    EXPECT_EQ(tree.Node(c).name, L"C:");
    EXPECT_EQ(tree.PathOf(c), L"C:\\");
    // C: sums its three files, 10 + 100 + 1000 = 1110 bytes. Its lastWrite is the newest of 7, 9
    // and 3, which is 9.
    EXPECT_EQ(tree.Node(c).bytes, 1110u);
    EXPECT_EQ(tree.Node(c).files, 3u);
    EXPECT_EQ(tree.Node(c).lastWrite.dwLowDateTime, 9u);
    const size_t data = tree.Node(c).children[0];
    std::vector<std::wstring> names;
    for (const size_t child : tree.Node(data).children) names.push_back(tree.Node(child).name);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Photos", L"a.txt", L"b.txt"}));  // folders first
    // NodeOfFile takes an index into contents.files, so 2 is the p.jpg added third.
    EXPECT_EQ(tree.PathOf(tree.NodeOfFile(2)), L"C:\\Data\\Photos\\p.jpg");
    // The UNC root is named after the server alone, and its path still rebuilds to the full
    // \\server\share\n.txt.
    EXPECT_EQ(tree.Node(tree.Roots()[2]).name, L"\\\\server");
    EXPECT_EQ(tree.PathOf(tree.NodeOfFile(4)), L"\\\\server\\share\\n.txt");

    EXPECT_EQ(tree.CheckedFiles(), (std::vector<size_t>{0, 1, 2, 3, 4}));
    // Unticking Data unticks its three files, leaving z.txt (0) and n.txt (4). C: is shown
    // unticked because one of its children no longer is.
    tree.SetChecked(data, false);
    EXPECT_EQ(tree.CheckedFiles(), (std::vector<size_t>{0, 4}));
    EXPECT_FALSE(tree.Node(c).checked);
    // Ticking a single file does not tick its folder while other children of that folder stay
    // unticked.
    tree.SetChecked(tree.NodeOfFile(1), true);
    EXPECT_EQ(tree.CheckedFiles(), (std::vector<size_t>{0, 1, 4}));
    EXPECT_FALSE(tree.Node(data).checked);
    tree.SetChecked(tree.NodeOfFile(2), true);
    tree.SetChecked(tree.NodeOfFile(3), true);
    EXPECT_TRUE(tree.Node(data).checked);  // every child ticked again
    EXPECT_TRUE(tree.Node(c).checked);

    // Entries left out of the tree follow the ticks of the folders around them.
    EXPECT_TRUE(tree.IsTickedAround(L"C:\\Data\\Photos\\CON"));
    tree.SetChecked(tree.NodeOfFile(2), false);
    EXPECT_FALSE(tree.IsTickedAround(L"C:\\Data\\Photos\\CON"));
    EXPECT_FALSE(tree.IsTickedAround(L"C:\\Data\\CON"));  // Data is no longer wholly ticked
    // D: is wholly ticked, so an unlisted name under it counts as ticked, while Q: is not in the
    // tree at all.
    EXPECT_TRUE(tree.IsTickedAround(L"D:\\trail."));
    EXPECT_FALSE(tree.IsTickedAround(L"Q:\\elsewhere"));

    // The search ignores case and matches part of a name: "A.T" finds a.txt (file 3) and nothing
    // else. An empty query finds nothing.
    const std::vector<size_t> found = tree.Find(L"A.T");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(tree.Node(found[0]).file, 3u);
    EXPECT_TRUE(tree.Find(L"").empty());
}

TEST(Arguments, CommandLineModeAndItsErrors) {
    // The quoted program path, which contains a space, is the first token and is never taken as a
    // switch.
    const std::wstring program = L"\"C:\\Set 1\\uRewind.exe\" ";
    ParsedArguments parsed =
        ParseArguments(program +
                       L"/F:\"E:\\Sets\\My Set\\121212150000.DOZ\" /To:\"F:\\Back Here\" /Only:C:\\Data /only:\"D:\\\" "
                       L"/Conflict:Newer -quiet");
    ASSERT_EQ(parsed.error, ArgumentError::None);
    const Arguments& args = parsed.arguments;
    EXPECT_EQ(args.catalogue, L"E:\\Sets\\My Set\\121212150000.DOZ");
    EXPECT_EQ(args.targetFolder, L"F:\\Back Here");
    EXPECT_EQ(args.only, (std::vector<std::wstring>{L"C:\\Data", L"D:\\"}));
    EXPECT_EQ(args.conflict, ConflictRule::Newer);
    EXPECT_TRUE(args.quiet);
    // /Quiet makes the run windowless. Without it, as in the next case, the window is shown, and
    // Conflict defaults to Skip.
    EXPECT_TRUE(args.Windowless());

    parsed = ParseArguments(program + L"/F:\"E:\\a.DOZ\"");
    EXPECT_EQ(parsed.error, ArgumentError::None);
    EXPECT_FALSE(parsed.arguments.Windowless());
    EXPECT_EQ(parsed.arguments.conflict, ConflictRule::Skip);
    EXPECT_TRUE(ParseArguments(program + L"/F:x /ALL").arguments.all);
    parsed = ParseArguments(program + L"/F:x /verify /Quiet");
    EXPECT_EQ(parsed.error, ArgumentError::None);
    EXPECT_TRUE(parsed.arguments.verify);
    EXPECT_TRUE(parsed.arguments.Windowless());
    // Starters that quote whole arguments put the quote before the switch.
    parsed = ParseArguments(program + L"\"/F:C:\\My Sets\\a.DOZ\" \"/To:F:\\x y\" \"/All\"");
    EXPECT_EQ(parsed.arguments.catalogue, L"C:\\My Sets\\a.DOZ");
    EXPECT_EQ(parsed.arguments.targetFolder, L"F:\\x y");
    EXPECT_TRUE(parsed.arguments.all);

    // Every path from testkit is tried with every spelling of /F and /To, and each pairing must
    // give back the exact path.
    for (const std::wstring& path : testkit::CommandLinePaths()) {
        for (const std::wstring& catalogue : testkit::SwitchSpellings(L"F", path)) {
            for (const std::wstring& target : testkit::SwitchSpellings(L"To", path)) {
                parsed = ParseArguments(program + catalogue + L" " + target + L" /All");
                SCOPED_TRACE(catalogue + L" " + target);
                EXPECT_EQ(parsed.error, ArgumentError::None);
                EXPECT_EQ(parsed.arguments.catalogue, path);
                EXPECT_EQ(parsed.arguments.targetFolder, path);
                EXPECT_TRUE(parsed.arguments.all);
            }
        }
    }

    // For an unknown switch, offending holds the switch text up to and including any colon. A bad
    // conflict rule reports only its value. Errors that come from combining switches report an
    // empty string.
    const struct {
        std::wstring_view line;
        ArgumentError error;
        std::wstring_view offending;
    } errors[] = {
        {L"/F:x /All /Overwrite", ArgumentError::UnknownSwitch, L"/Overwrite"},
        {L"/F:x /All /Conflct:keep", ArgumentError::UnknownSwitch, L"/Conflct:"},
        {L"/F:x /All /Conflict:always", ArgumentError::BadConflictRule, L"always"},
        {L"/F:x /All /Only:C:\\", ArgumentError::AllWithOnly, L""},
        {L"/All", ArgumentError::MissingCatalogue, L""},
        {L"/F:x /Quiet", ArgumentError::QuietWithWindow, L""},
        {L"/F:x /All /To:\"\"", ArgumentError::EmptyValue, L"/To:"},
        {L"/Verify", ArgumentError::MissingCatalogue, L""},
        {L"/F:x /Verify /All", ArgumentError::VerifyWithRestore, L""},
        {L"/F:x /Verify /Only:C:\\", ArgumentError::VerifyWithRestore, L""},
        {L"/F:x /Verify /To:C:\\x", ArgumentError::VerifyWithRestore, L""},
        {L"/F:x /Verify /Conflict:keep", ArgumentError::VerifyWithRestore, L""},
    };
    for (const auto& c : errors) {
        parsed = ParseArguments(program + std::wstring(c.line));
        EXPECT_EQ(parsed.error, c.error) << testing::PrintToString(std::wstring(c.line));
        EXPECT_EQ(parsed.offending, c.offending);
    }
}

}  // namespace
}  // namespace quickrestore
