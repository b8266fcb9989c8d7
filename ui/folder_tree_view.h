#pragma once
// Shows a FolderTree in a tree-view control ("SysTreeView32", the layout's
// tree control) and turns the user's clicks and keys into ticks. Each item's
// tick is its state image (1 clear, 2 ticked, 3 partly ticked); the control
// asks for its text, picture and expand button when it draws it, so items
// cost little.
// Folders are listed on a worker when they are first opened; a folder of many
// entries is hung in a slice at a time, so the window stays responsive.
//
// Thread: the user-interface thread.
#include <windows.h>
#include <commctrl.h>

#include <deque>
#include <functional>
#include <map>
#include <string>

#include "platform/message_window.h"
#include "selection/folder_tree.h"
#include "selection/tree_jobs.h"

namespace ui {

class FolderTreeView {
public:
    // `ticksChanged` runs after every tick the user makes.
    FolderTreeView(HWND control, selection::FolderTree& model, std::function<void()> ticksChanged,
                   selection::FolderLister::Lister lister = {});
    FolderTreeView(const FolderTreeView&) = delete;
    FolderTreeView& operator=(const FolderTreeView&) = delete;
    ~FolderTreeView();

    // Puts the model's top level into the control.
    void Fill();
    // A WM_NOTIFY of the control; the notification's result.
    LRESULT OnNotify(const NMHDR& header);
    // Shows the model's ticks again (after the model changed otherwise than
    // by a click, as when a saved selection is loaded).
    void Refresh() const;
    // True while a listing is under way or being hung in.
    [[nodiscard]] bool busy() const { return !pending_.empty() || !slices_.empty(); }

private:
    // A listed folder whose children are being put into the control.
    struct Slice {
        HTREEITEM parent;
        selection::TreeNode* folder;
        size_t next = 0;
        bool expand = false;
    };

    static LRESULT CALLBACK Subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR self);
    void OnMessage(UINT message);
    void TakeListings();
    void HangIn(HTREEITEM parent, selection::TreeNode& folder);
    void InsertNext();
    HTREEITEM Insert(HTREEITEM parent, selection::TreeNode* node);
    // True to keep the folder closed for now.
    bool Expanding(const NMTREEVIEWW& change);
    void DisplayInfo(NMTVDISPINFOW& info) const;
    bool ToggleAt(POINT client);
    void ToggleItem(HTREEITEM item);
    void ShowTick(HTREEITEM item) const;
    void ShowTicks(HTREEITEM item) const;  // the item and all below it
    void MakeImages();

    HWND control_;
    selection::FolderTree& model_;
    std::function<void()> ticksChanged_;
    platform::MessageWindow messages_;
    selection::FolderLister lister_;
    std::map<selection::TreeNode*, HTREEITEM> pending_;  // folders being listed, with their item
    std::deque<Slice> slices_;
    std::map<const selection::TreeNode*, std::wstring> rootNames_;
    HIMAGELIST ticks_ = nullptr;     // state images: 1 clear, 2 ticked, 3 partly ticked
    HIMAGELIST pictures_ = nullptr;  // drive, folder, file
};

}  // namespace ui
