/*
 * Tests the folder tree against a cleaned test drive: ticks that spread down to children and up to
 * parents, Content and LoadContent carrying those ticks into a tree that has listed nothing,
 * collection and background counting agreeing under the same filters, and a background lister that
 * leaves out reparse points and marks folders it cannot read. Background workers report by posting
 * messages; the tests give them a message-only window, pump it with WaitFor, and count the
 * arrivals per message id in g_messages, which the window's constructor clears.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <map>

#include "platform/path.h"
#include "platform/text.h"
#include "selection/folder_tree.h"
#include "selection/tree_jobs.h"
#include "selection/tree_selection.h"
#include "tests/support/testkit.h"

using namespace selection;

namespace {

// A message-only window that counts the messages of the tree's workers.
std::map<UINT, int> g_messages;

LRESULT CALLBACK CountingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only messages from WM_APP up are counted, while system messages still reach the default
    // procedure.
    if (message >= WM_APP) ++g_messages[message];
    return DefWindowProcW(window, message, wParam, lParam);
}

struct MessageWindow {
    HWND handle = nullptr;
    MessageWindow() {
        g_messages.clear();
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = CountingProcedure;
        windowClass.lpszClassName = L"TreeTestWindow";
        RegisterClassW(&windowClass);
        // HWND_MESSAGE makes a message-only window: it receives posted messages but is never
        // shown.
        handle = CreateWindowExW(0, L"TreeTestWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }
    ~MessageWindow() { DestroyWindow(handle); }
    // Dispatches messages until `message` has arrived `times` times (at most 20 s).
    bool WaitFor(UINT message, int times = 1) const {
        // Waits up to 50 ms for input, dispatches everything queued and checks the count again,
        // until the count is reached or the deadline passes; the result tells the two apart, so a
        // timeout fails the ASSERT around it.
        const ULONGLONG end = GetTickCount64() + 20000;
        while (g_messages[message] < times && GetTickCount64() < end) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        }
        return g_messages[message] >= times;
    }
};

// The id the lister is told to post in the listing test.
constexpr UINT kListedMessage = WM_APP + 20;

// Files of a result relative to `root`, sorted.
std::vector<std::wstring> Files(const ScanResult& result, const std::wstring& root) {
    std::vector<std::wstring> files;
    for (const ScannedFolder& folder : result.folders)
        for (const ScannedFile& file : folder.files) files.push_back(file.path.substr(root.size()));
    std::sort(files.begin(), files.end());
    return files;
}

std::wstring Ticks(const FolderTree& tree, std::initializer_list<const wchar_t*> paths) {
    std::wstring text;
    for (const wchar_t* path : paths) {
        const TreeNode* node = tree.Find(path);
        // One character per path: the tick as a number, or "-" when the path has no node, as in
        // "32221".
        text += node ? std::to_wstring(static_cast<int>(node->tick)) : L"-";
    }
    return text;
}

struct TreeFixture {
    std::wstring root = testkit::CleanTestDrive(L'E');
    FolderTree tree;
    // The drive root becomes the tree's only root, and nothing under it is listed until List is
    // called.
    TreeFixture() { tree.SetRoots({root}); }
    TreeNode& Node(const std::wstring& relative) {
        TreeNode* node = tree.Find(root + relative);
        EXPECT_NE(node, nullptr) << relative.c_str();
        return *node;
    }
    void List(const std::wstring& relative) {
        TreeNode& node = Node(relative);
        // Lists the node's children from the disk at once, on this thread, and applies them to the
        // node.
        tree.ApplyListing(node, ListChildren(node.path, tree.filterHiddenFiles()));
    }
};

}  // namespace

TEST(FolderTree, TicksFollowChildrenAndParents) {
    TreeFixture fixture;
    testkit::WriteTree(fixture.root,
                       {{L"A\\1.jpg", "1"}, {L"A\\2.txt", "22"}, {L"A\\sub\\3.jpg", "333"}, {L"B\\4.jpg", "4"}});
    fixture.List(L"");
    fixture.List(L"A");
    // A holds the folder sub and the two files, but not the unlisted file inside sub.
    ASSERT_EQ(fixture.Node(L"A").children.size(), 3u);
    EXPECT_EQ(fixture.Node(L"A").children[0]->name, L"sub") << "folders first, then files";

    // Each step, then the ticks of E:\, A, A\2.txt, A\sub and B (1 none, 2 whole, 3 partly).
    struct Step {
        const wchar_t* node;
        bool tick;
        const wchar_t* ticks;
    };
    const Step steps[] = {
        {L"A", true, L"32221"},       // a folder: all below it, its parent partly
        {L"A\\2.txt", false, L"33121"},  // one file out: its folder partly
        {L"A\\2.txt", true, L"32221"},   // back in: whole again
        {L"B", true, L"22222"},       // every child whole: the drive whole
        {L"A\\sub", false, L"33212"},
        {L"", false, L"11111"},       // the drive: everything out
    };
    for (const Step& step : steps) {
        // Each step changes one tick and then reads the five ticks in the same fixed order.
        fixture.tree.SetTick(fixture.Node(step.node), step.tick);
        const std::wstring& r = fixture.root;
        EXPECT_EQ(Ticks(fixture.tree, {r.c_str(), (r + L"A").c_str(), (r + L"A\\2.txt").c_str(),
                                       (r + L"A\\sub").c_str(), (r + L"B").c_str()}),
                  step.ticks)
            << step.node << " " << step.tick;
    }
    EXPECT_FALSE(fixture.tree.HasSelection());
    // Once the drive is unticked, nothing is selected and the content is empty.
    EXPECT_TRUE(fixture.tree.Content().empty());
}

TEST(FolderTree, ContentRoundTripKeepsPartlyTickedFolders) {
    TreeFixture fixture;
    const std::wstring& r = fixture.root;
    testkit::WriteTree(r, {{L"A\\1.jpg", "1"}, {L"A\\2.txt", "2"}, {L"A\\sub\\3.jpg", "3"}, {L"B\\4.jpg", "4"}});
    fixture.List(L"");
    fixture.List(L"A");
    fixture.tree.SetTick(fixture.Node(L"A"), true);
    fixture.tree.SetTick(fixture.Node(L"A\\2.txt"), false);
    const ContentTree content = fixture.tree.Content();
    // A is partial; it lists sub as a whole folder and names 1.jpg as its ticked file, while the
    // unticked 2.txt and the untouched B do not appear.
    const ContentFolder a{r + L"A", ContentState::Partial, {{r + L"A\\sub", ContentState::Whole}}, {L"1.jpg"}};
    EXPECT_EQ(content, (ContentTree{{r, ContentState::Partial, {a}, {}}}));

    // A new tree (nothing listed) reads the same ticks back, and keeps them when
    // the folders are listed; a named file gone from the disk goes.
    testkit::WriteTree(r, {{L"A\\new.jpg", "n"}});
    DeleteFileW((r + L"A\\1.jpg").c_str());
    FolderTree loaded;
    loaded.SetRoots({r});
    // The loaded tree has listed nothing, yet its content and ticks must match the saved ones.
    loaded.LoadContent(content);
    EXPECT_EQ(loaded.Content(), content);
    EXPECT_EQ(Ticks(loaded, {r.c_str(), (r + L"A").c_str(), (r + L"A\\sub").c_str()}), L"332");
    for (const wchar_t* folder : {L"", L"A"}) {
        TreeNode* node = loaded.Find(r + folder);
        loaded.ApplyListing(*node, ListChildren(node->path, false));
    }
    // After listing, B and the new file in the partial folder A are unticked, 2.txt stays out, sub
    // stays whole and A stays partial.
    EXPECT_EQ(Ticks(loaded, {(r + L"B").c_str(), (r + L"A\\new.jpg").c_str(), (r + L"A\\2.txt").c_str(),
                             (r + L"A\\sub").c_str(), (r + L"A").c_str()}),
              L"1112" L"3");
    EXPECT_EQ(loaded.Find(r + L"A\\1.jpg"), nullptr);
}

TEST(FolderTree, CountMatchesCollectionUnderFilters) {
    TreeFixture fixture;
    const std::wstring& r = fixture.root;
    testkit::WriteTree(r, {{L"A\\1.jpg", "1"},
                           {L"A\\2.JPG", "22"},
                           {L"A\\3.txt", "333"},
                           {L"A\\deep\\4.jpg", std::string(3 << 20, 'x')},
                           {L"A\\deep\\5.doc", "55555"},
                           {L"B\\6.jpg", "666666"},
                           {L"Gone\\7.jpg", "7"},
                           {L"Protected\\8.jpg", "8"}});
    // Protected is hidden and a system folder, so hidden filtering must leave it out.
    SetFileAttributesW((r + L"Protected").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    fixture.List(L"");
    fixture.List(L"A");
    fixture.tree.SetTick(fixture.Node(L"A"), true);       // "deep" never expanded: walked on disk
    fixture.tree.SetTick(fixture.Node(L"A\\1.jpg"), false);
    fixture.tree.SetTick(fixture.Node(L"Gone"), true);
    fixture.tree.SetTick(fixture.Node(L"Protected"), true);
    testkit::DeleteTree(r + L"Gone");  // deleted after it was ticked

    FilterSet filters;
    filters.includeList = {L"JPG"};
    filters.filtersEmpty = 0;
    CollectOptions options;
    options.filterHiddenFiles = true;
    const ContentTree content = fixture.tree.Content();
    ScanResult collected;
    CollectSelection(content, filters, options, collected);
    // 1.jpg is unticked, the txt and doc files fail the JPG filter, 2.JPG passes regardless of
    // case, and Protected's file is hidden.
    EXPECT_EQ(Files(collected, r), (std::vector<std::wstring>{L"A\\2.JPG", L"A\\deep\\4.jpg"}));
    ASSERT_EQ(collected.skipped.size(), 1u);
    // The deleted folder is reported as skipped, with a trailing backslash; the hidden one is not.
    EXPECT_EQ(collected.skipped[0].path, r + L"Gone\\");

    MessageWindow window;
    // The counter posts its progress and its finish to this window.
    SelectionCounter counter(window.handle);
    counter.Start(content, filters, options);
    ASSERT_TRUE(window.WaitFor(kCountFinishedMessage));
    const SelectionTotals totals = counter.Totals();
    EXPECT_TRUE(totals.finished);
    // The background count must agree with the collection on the same content and filters.
    EXPECT_EQ(totals.files, collected.FileCount());
    EXPECT_EQ(totals.bytes, collected.ByteCount());
    EXPECT_GE(g_messages[kCountChangedMessage], 2) << "at the start and at the end";

    // A new tick starts the count afresh: the totals are the new count's.
    fixture.tree.SetTick(fixture.Node(L"B"), true);
    counter.Start(fixture.tree.Content(), filters, options);
    ASSERT_TRUE(window.WaitFor(kCountFinishedMessage, 2));
    // A restart counts 2.JPG, 4.jpg and B's 6.jpg, adding the six bytes of 6.jpg to the earlier
    // total.
    EXPECT_EQ(counter.Totals().files, 3u);
    EXPECT_EQ(counter.Totals().bytes, collected.ByteCount() + 6);
}

TEST(FolderTree, ListingLeavesOutLinksAndSaysWhatCannotBeRead) {
    // Wine makes no junctions: the lister stands in for a disk where
    // Loop\inner\back is a junction to Loop. The tree must list Loop once.
    TreeFixture fixture;
    const std::wstring& r = fixture.root;
    testkit::WriteTree(r, {{L"Loop\\inner\\a.jpg", "a"}, {L"Loop\\inner\\back\\", ""}, {L"Locked\\", ""}});
    const std::wstring link = r + L"Loop\\inner\\back\\";
    // Locked returns an empty listing with ERROR_ACCESS_DENIED; every other folder is listed from
    // the disk, but the entry for back is marked as a mount-point reparse point.
    const FolderLister::Lister lister = [&](const std::wstring& folder, bool filterHidden) {
        // The path is given a trailing backslash and compared without regard to case, so both
        // spellings of the folder match.
        if (platform::EqualsNoCase(platform::WithTrailingBackslash(folder), r + L"Locked\\"))
            return FolderListing{{}, ERROR_ACCESS_DENIED};
        FolderListing listing = ListFolder(folder, filterHidden);
        for (ListedEntry& entry : listing.entries) {
            if (entry.path == link) {
                entry.attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
                entry.reparseTag = IO_REPARSE_TAG_MOUNT_POINT;
            }
        }
        return listing;
    };
    MessageWindow window;
    // The lister runs requests off this thread and posts kListedMessage for each finished one;
    // results are collected with TakeReady.
    FolderLister folders(window.handle, kListedMessage, lister);
    int expected = 0;
    // Folders are requested one at a time, each waiting for one more message, so each folder's
    // node exists from the listing before it when its own listing is applied.
    for (const wchar_t* path : {L"", L"Loop", L"Loop\\inner", L"Locked"}) {
        folders.Request(r + path, false);
        ASSERT_TRUE(window.WaitFor(kListedMessage, ++expected));
        for (FolderChildren& ready : folders.TakeReady()) {
            TreeNode* folder = fixture.tree.Find(ready.folder);
            ASSERT_NE(folder, nullptr);
            fixture.tree.ApplyListing(*folder, std::move(ready));
        }
    }
    const TreeNode& inner = fixture.Node(L"Loop\\inner");
    // back is left out as a link, so inner holds only a.jpg and Loop is not listed a second time
    // beneath itself.
    ASSERT_EQ(inner.children.size(), 1u);
    EXPECT_EQ(inner.children[0]->name, L"a.jpg");
    EXPECT_EQ(fixture.Node(L"Locked").state, FolderState::Unreadable);
    // The error code from the listing is kept on the node along with the unreadable state.
    EXPECT_EQ(fixture.Node(L"Locked").error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(fixture.Node(L"Loop").state, FolderState::Listed);
}
