// The advanced backup's page of the real program, driven through its tree on
// a fixture of drive E:. What the page shows (ticks and count) is held
// against what the run and a saved project take from the same selection.
#include <gtest/gtest.h>
#include <objbase.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "config/package_strings.h"
#include "platform/file_attributes.h"
#include "platform/path.h"
#include "project/project_document.h"
#include "selection/tree_selection.h"
#include "tests/support/testkit.h"
#include "tests/support/window_kit.h"
#include "ui/text_format.h"

namespace {

using windowkit::Control;
using windowkit::Program;
using windowkit::WaitFor;

constexpr int kClear = 1, kTicked = 2, kPartly = 3;

// Every file a selection takes, relative to `root`, sorted.
std::vector<std::wstring> Collected(const selection::ContentTree& content, const std::wstring& root,
                                    selection::ScanResult* out = nullptr) {
    selection::ScanResult result;
    selection::CollectSelection(content, selection::FilterSet{}, {}, result);
    std::vector<std::wstring> files;
    for (const selection::ScannedFolder& folder : result.folders)
        for (const selection::ScannedFile& file : folder.files) files.push_back(file.path.substr(root.size()));
    std::sort(files.begin(), files.end());
    if (out) *out = std::move(result);
    return files;
}

class FolderTreePage : public testing::Test {
protected:
    void SetUp() override {
        config::SetConfiguration(config::ResolveConfiguration(
            testkit::ProgramFolder(), platform::JoinPath(testkit::ProgramFolder(), L"LmrBackup.exe")));
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    }
    void TearDown() override {
        SetEnvironmentVariableW(platform::kTestJunctionsVariable, nullptr);
        CoUninitialize();
    }

    // The item of `path` below the drive's item, waiting for the listings on the way.
    static HTREEITEM Listed(const Control& tree, std::vector<std::wstring> path) {
        HTREEITEM item = nullptr;
        WaitFor("the tree to list " + std::string(path.back().begin(), path.back().end()),
                [&] { return (item = tree.TreeItem(path)) != nullptr; });
        return item;
    }
    // Waits for the count to end with this selection's files and bytes.
    static void ExpectCount(const Control& frame, const selection::ScanResult& result) {
        const std::wstring expected = config::FormatPackageString(
            1204, {ui::NumberText(result.FileCount()), ui::ByteSizeText(result.ByteCount())});
        WaitFor("the count " + std::string(expected.begin(), expected.end()),
                [&] { return frame.Find(L"view_filenum").Text() == expected; });
    }
};

TEST_F(FolderTreePage, TicksCountRunAndSavedProjectAgreeAndAJunctionLoopIsListedOnce) {
    const std::wstring root = testkit::CleanTestDrive(L'E');
    testkit::WriteTree(root, {{L"Photos\\a.jpg", std::string(100, 'a')},
                              {L"Photos\\b.jpg", std::string(2000, 'b')},
                              {L"Photos\\notes.txt", std::string(30, 'n')},
                              {L"Photos\\old\\c.jpg", std::string(400, 'c')},
                              {L"Loop\\inner\\x.jpg", "x"},
                              {L"Loop\\inner\\back\\inner\\x.jpg", "x"}});
    // "back" stands for a junction to E:\Loop, which Wine cannot make.
    SetEnvironmentVariableW(platform::kTestJunctionsVariable, (root + L"Loop\\inner\\back").c_str());
    Program program;
    const Control frame = program.MainWindow();
    frame.Find(L"chck_Ebackup").Click();
    frame.Find(L"chck_AdBackup").WaitVisible();
    frame.Find(L"chck_AdBackup").Click();
    const Control tree = frame.WaitFor(L"tree_select_folder");
    ASSERT_TRUE(tree);
    EXPECT_EQ(frame.Find(L"view_filenum").Text(), config::LoadPackageString(1206));

    // The drive shows under its shell name, which ends in its letter.
    const std::vector<std::wstring> drives = tree.TreeChildren(nullptr);
    const auto drive = std::find_if(drives.begin(), drives.end(),
                                    [](const std::wstring& name) { return name.find(L"E:") != std::wstring::npos; });
    ASSERT_NE(drive, drives.end());

    // A folder ticked, then one file in it unticked.
    const HTREEITEM photos = Listed(tree, {*drive, L"Photos"});
    tree.ClickTreeStateImage(photos);
    WaitFor("Photos ticked", [&] { return tree.TreeItemStateImage(photos) == kTicked; });
    const HTREEITEM b = Listed(tree, {*drive, L"Photos", L"b.jpg"});
    EXPECT_EQ(tree.TreeItemStateImage(b), kTicked) << "files come in with their folder's tick";
    tree.ClickTreeStateImage(b);
    WaitFor("b.jpg unticked", [&] { return tree.TreeItemStateImage(b) == kClear; });
    EXPECT_EQ(tree.TreeItemStateImage(photos), kPartly);
    EXPECT_EQ(tree.TreeItemStateImage(tree.TreeItem({*drive})), kPartly);
    EXPECT_EQ(tree.TreeItemStateImage(tree.TreeItem({*drive, L"Photos", L"old"})), kTicked);

    // What those ticks select: the run's files, the count and the saved project agree.
    const selection::ContentFolder photosContent{
        root + L"Photos", selection::ContentState::Partial, {{root + L"Photos\\old"}}, {L"a.jpg", L"notes.txt"}};
    const selection::ContentTree content{{root, selection::ContentState::Partial, {photosContent}, {}}};
    selection::ScanResult run;
    const std::vector<std::wstring> files = Collected(content, root, &run);
    EXPECT_EQ(files, (std::vector<std::wstring>{L"Photos\\a.jpg", L"Photos\\notes.txt", L"Photos\\old\\c.jpg"}));
    ExpectCount(frame, run);
    const std::wstring projectFile = platform::JoinPath(testkit::TestRoot(), L"tree.xml");
    ASSERT_TRUE(project::ProjectDocumentWriter::WriteTree(projectFile, content, project::ProjectRecord{}));
    const std::optional<project::ContentTree> saved = project::ProjectDocumentReader::ReadContent(projectFile);
    ASSERT_TRUE(saved);
    EXPECT_EQ(Collected(*saved, root), files);

    // The junction is not listed, not entered, and its files are not counted.
    const HTREEITEM inner = Listed(tree, {*drive, L"Loop", L"inner", L"x.jpg"});
    ASSERT_TRUE(inner);
    EXPECT_EQ(tree.TreeChildren(tree.TreeItem({*drive, L"Loop", L"inner"})), std::vector<std::wstring>{L"x.jpg"});
    tree.ClickTreeStateImage(tree.TreeItem({*drive, L"Loop"}));
    selection::ContentTree withLoop = content;
    withLoop[0].folders.push_back({root + L"Loop"});
    selection::ScanResult loopRun;
    EXPECT_EQ(Collected(withLoop, root, &loopRun).size(), 4u);
    ExpectCount(frame, loopRun);
    EXPECT_EQ(program.Close(), 0u);
}

}  // namespace
