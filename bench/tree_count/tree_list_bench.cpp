// Folder-tree listing benchmark: opens a folder of 50,000 files (laid out by
// run.sh, or here when missing) in the tree control of the advanced page's
// view and prints how long it took until every item was in, beside the
// longest time the window's thread did not answer its messages meanwhile (the
// listing runs on a worker; the items go in a slice at a time).
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/handle.h"
#include "platform/path.h"
#include "platform/text.h"
#include "selection/folder_tree.h"
#include "ui/folder_tree_view.h"

namespace {

constexpr int kFiles = 50000;
// Set only while the view lives, so the parent procedure ignores notifications before the view
// exists and after it is released.
ui::FolderTreeView* g_view = nullptr;

// Creates 50,000 empty files and then a marker file whose presence makes later runs skip the
// layout; a failure on any file returns false before the marker is written.
bool LayOutFolder(const std::wstring& folder) {
    if (platform::FileExists(platform::JoinPath(folder, L"complete"))) return true;
    if (!platform::CreateFolderTree(folder)) return false;
    for (int file = 0; file < kFiles; ++file) {
        platform::UniqueHandle handle(CreateFileW(platform::JoinPath(folder, L"f" + std::to_wstring(file) + L".txt").c_str(),
                                                  GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                                  nullptr));
        if (!handle) return false;
    }
    platform::UniqueHandle done(CreateFileW(platform::JoinPath(folder, L"complete").c_str(), GENERIC_WRITE, 0, nullptr,
                                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return done.valid();
}

LRESULT CALLBACK ParentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The tree control sends its notifications to its parent, so this procedure forwards them to
    // the view.
    if (message == WM_NOTIFY && g_view) return g_view->OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring folder = argc > 1 ? std::wstring(argv[1]) : L"E:\\lmr-list-bench";
    std::printf("laying out %d files (once)...\n", kFiles);
    if (!LayOutFolder(folder)) return 1;
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ParentProcedure;
    windowClass.lpszClassName = L"TreeListBench";
    RegisterClassW(&windowClass);
    HWND parent = CreateWindowExW(0, L"TreeListBench", L"", WS_OVERLAPPEDWINDOW, 0, 0, 600, 800, nullptr, nullptr,
                                  nullptr, nullptr);
    HWND control = CreateWindowExW(0, WC_TREEVIEWW, L"", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES, 0, 0,
                                   580, 760, parent, nullptr, nullptr, nullptr);
    ShowWindow(parent, SW_SHOWNOACTIVATE);

    selection::FolderTree tree;
    // The tree starts at the folder's drive root, its first three characters, and only that root's
    // children are listed here.
    tree.SetRoots({folder.substr(0, 3)});
    selection::TreeNode& root = *tree.roots()[0];
    tree.ApplyListing(root, selection::ListChildren(root.path, false));
    ui::FolderTreeView view(control, tree, [] {});
    g_view = &view;
    view.Fill();
    HTREEITEM drive = TreeView_GetRoot(control);
    TreeView_Expand(control, drive, TVE_EXPAND);
    HTREEITEM item = TreeView_GetChild(control, drive);
    const std::wstring name = platform::FileNameOf(folder);
    while (item) {
        TVITEMW data{};
        data.mask = TVIF_PARAM;
        data.hItem = item;
        TreeView_GetItem(control, &data);
        // Each item's parameter holds its TreeNode, so the bench folder's item is found by
        // comparing node names among the drive's children; no match ends the run with 1.
        if (data.lParam && reinterpret_cast<selection::TreeNode*>(data.lParam)->name == name) break;
        item = TreeView_GetNextSibling(control, item);
    }
    if (!item) return 1;

    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    double longest = 0;
    // A 10 ms timer keeps messages arriving, so GetMessageW returns regularly and a long gap
    // between dispatches reflects a busy thread rather than an empty queue.
    SetTimer(parent, 1, 10, nullptr);
    // Expanding starts the listing; the clock began just before, so the total covers it.
    TreeView_Expand(control, item, TVE_EXPAND);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
        const auto now = std::chrono::steady_clock::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        // The loop ends once the view reports it is no longer busy, after the message that
        // finished the insertion was dispatched.
        if (!view.busy()) break;
    }
    const double total = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    int items = 0;
    // Counts the inserted items by walking the expanded item's children.
    for (HTREEITEM child = TreeView_GetChild(control, item); child; child = TreeView_GetNextSibling(control, child))
        ++items;
    std::printf("folder of %d entries listed and in the tree: %8.1f ms (%d items)\n", kFiles, total, items);
    std::printf("longest the window's thread was busy:        %8.1f ms\n", longest);
    // Cleared before the window is destroyed so no late notification reaches the view.
    g_view = nullptr;
    DestroyWindow(parent);
    return 0;
}
