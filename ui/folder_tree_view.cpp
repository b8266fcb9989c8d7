/*
 * Shows a selection::FolderTree in a Win32 tree-view control with a tick box on each item, and
 * lists folders only when they are opened. Each item carries its node as lParam and asks for its
 * text, image and children flag through callbacks, which DisplayInfo answers. Opening an unlisted
 * folder puts a placeholder under it and asks the lister. The listing comes back as a message to
 * messages_, is applied to the model and is hung in slice by slice through posted messages. Ticks
 * change through the model, after which the item, its subtree and its parents redraw their state
 * images.
 */
#include "ui/folder_tree_view.h"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cwchar>

#include "config/package_strings.h"

namespace ui {
namespace {

constexpr UINT kListedMessage = WM_APP + 0x20;
constexpr UINT kHangInMessage = WM_APP + 0x21;
constexpr UINT_PTR kSubclassId = 0x7E5D;
// Items put into the control per message while a folder is hung in.
constexpr size_t kSliceSize = 1500;
constexpr int kListingText = 1202;
constexpr int kUnreadableText = 1203;

enum ImageKind { kDriveImage, kFolderImage, kFileImage, kImageKinds };

// State images: 0 none, then one per tick, numbered as `Tick`.
UINT StateOf(selection::Tick tick) {
    // The tick's value goes straight into the state-image bits, so Tick values must match the
    // image order drawn in MakeImages: 1 clear, 2 ticked, 3 partly ticked.
    return INDEXTOSTATEIMAGEMASK(static_cast<UINT>(tick));
}

HICON SmallIcon(const wchar_t* path, DWORD attributes, UINT flags) {
    SHFILEINFOW info{};
    SHGetFileInfoW(path, attributes, &info, sizeof(info), SHGFI_ICON | SHGFI_SMALLICON | flags);
    return info.hIcon;
}

// A 32-bit image list filled by `draw` (on a white square of `size`) once per entry of `count`.
HIMAGELIST DrawnImages(int size, int count, const std::function<void(HDC dc, int index)>& draw) {
    HIMAGELIST images = ImageList_Create(size, size, ILC_COLOR32, count, 0);
    if (!images) return nullptr;
    BITMAPINFO format{};
    // The negative height makes the bitmap top-down with 32 bits per pixel, so `bits` holds size *
    // size pixels row by row from the top.
    format.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HDC dc = CreateCompatibleDC(nullptr);
    for (int index = 0; index < count; ++index) {
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(dc, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!bitmap) continue;
        HGDIOBJ old = SelectObject(dc, bitmap);
        RECT all{0, 0, size, size};
        FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
        draw(dc, index);
        SelectObject(dc, old);
        // GDI leaves the alpha byte empty: every pixel is opaque.
        auto* pixel = static_cast<uint32_t*>(bits);
        for (int i = 0; i < size * size; ++i) pixel[i] |= 0xFF000000u;
        // The image list keeps its own copy, so the bitmap is deleted right after it is added.
        ImageList_Add(images, bitmap, nullptr);
        DeleteObject(bitmap);
    }
    DeleteDC(dc);
    return images;
}

}  // namespace

FolderTreeView::FolderTreeView(HWND control, selection::FolderTree& model, std::function<void()> ticksChanged,
                               selection::FolderLister::Lister lister)
    : control_(control),
      model_(model),
      ticksChanged_(std::move(ticksChanged)),
      messages_([this](UINT message, WPARAM, LPARAM) { OnMessage(message); }),
      lister_(messages_.handle(), kListedMessage, std::move(lister)) {
    // lister_ is given messages_' handle, so messages_ must already be built; the subclass catches
    // presses on tick boxes before the control sees them.
    MakeImages();
    SetWindowSubclass(control_, &FolderTreeView::Subclass, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

// A press on a tick box ticks, wherever the pointer was when the press was
// sent (the control's click notification carries no point).
LRESULT CALLBACK FolderTreeView::Subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                          DWORD_PTR self) {
    if ((message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) &&
        reinterpret_cast<FolderTreeView*>(self)->ToggleAt({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}))
        return 0;
    return DefSubclassProc(window, message, wParam, lParam);
}

FolderTreeView::~FolderTreeView() {
    RemoveWindowSubclass(control_, &FolderTreeView::Subclass, kSubclassId);
    if (control_ && IsWindow(control_)) {
        TreeView_SetImageList(control_, nullptr, TVSIL_STATE);
        TreeView_SetImageList(control_, nullptr, TVSIL_NORMAL);
    }
    for (HIMAGELIST images : {ticks_, pictures_})
        if (images) ImageList_Destroy(images);
}

void FolderTreeView::MakeImages() {
    const int size = GetSystemMetrics(SM_CXSMICON);
    // Ticks as the system draws check boxes: none, clear, ticked, partly ticked.
    ticks_ = DrawnImages(size, 4, [size](HDC dc, int index) {
        if (index == 0) return;
        RECT box{1, 1, size - 1, size - 1};
        const UINT state = index == 1   ? DFCS_BUTTONCHECK
                           : index == 2 ? DFCS_BUTTONCHECK | DFCS_CHECKED
                                        : DFCS_BUTTON3STATE | DFCS_CHECKED;
        DrawFrameControl(dc, &box, DFC_BUTTON, state | DFCS_FLAT);
    });
    // A drive icon comes from the C: root; the folder and file icons are chosen by attributes
    // alone, without reading a real path.
    const HICON icons[kImageKinds] = {
        SmallIcon(L"C:\\", 0, 0),
        SmallIcon(L"folder", FILE_ATTRIBUTE_DIRECTORY, SHGFI_USEFILEATTRIBUTES),
        SmallIcon(L"file", FILE_ATTRIBUTE_NORMAL, SHGFI_USEFILEATTRIBUTES),
    };
    pictures_ = DrawnImages(size, kImageKinds, [&](HDC dc, int index) {
        if (icons[index]) DrawIconEx(dc, 0, 0, icons[index], size, size, 0, nullptr, DI_NORMAL);
    });
    for (HICON icon : icons)
        if (icon) DestroyIcon(icon);
    TreeView_SetImageList(control_, ticks_, TVSIL_STATE);
    TreeView_SetImageList(control_, pictures_, TVSIL_NORMAL);
}

void FolderTreeView::Fill() {
    TreeView_DeleteAllItems(control_);
    for (const std::unique_ptr<selection::TreeNode>& root : model_.roots()) {
        SHFILEINFOW info{};
        SHGetFileInfoW(root->path.c_str(), 0, &info, sizeof(info), SHGFI_DISPLAYNAME);
        // Root names come from the shell and fall back to the node's own name when the shell gives
        // none; DisplayInfo prefers this map.
        rootNames_[root.get()] = info.szDisplayName[0] ? std::wstring(info.szDisplayName) : root->name;
        Insert(TVI_ROOT, root.get());
    }
}

HTREEITEM FolderTreeView::Insert(HTREEITEM parent, selection::TreeNode* node) {
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_PARAM | TVIF_STATE;
    insert.item.stateMask = TVIS_STATEIMAGEMASK;
    insert.item.state = StateOf(node->tick);
    // Text, image and children flag are asked for later through TVN_GETDISPINFO; only the tick
    // state is stored in the item.
    insert.item.pszText = LPSTR_TEXTCALLBACKW;
    insert.item.iImage = insert.item.iSelectedImage = I_IMAGECALLBACK;
    insert.item.cChildren = I_CHILDRENCALLBACK;
    // The node pointer is the item's only link to the model, so nodes must outlive the items that
    // point at them.
    insert.item.lParam = reinterpret_cast<LPARAM>(node);
    return TreeView_InsertItem(control_, &insert);
}

LRESULT FolderTreeView::OnNotify(const NMHDR& header) {
    switch (header.code) {
        case TVN_GETDISPINFOW:
            DisplayInfo(*reinterpret_cast<NMTVDISPINFOW*>(const_cast<NMHDR*>(&header)));
            return 0;
        case TVN_ITEMEXPANDINGW:
            return Expanding(reinterpret_cast<const NMTREEVIEWW&>(header)) ? 1 : 0;
        case TVN_KEYDOWN:
            // Only Space is taken: it toggles the selected item, and returning 1 keeps the key out
            // of the control's incremental search.
            if (reinterpret_cast<const NMTVKEYDOWN&>(header).wVKey != VK_SPACE) return 0;
            ToggleItem(TreeView_GetSelection(control_));
            return 1;
        default:
            return 0;
    }
}

void FolderTreeView::DisplayInfo(NMTVDISPINFOW& info) const {
    const auto* node = reinterpret_cast<const selection::TreeNode*>(info.item.lParam);
    if (!node) return;
    if (info.item.mask & TVIF_TEXT && info.item.pszText && info.item.cchTextMax > 0) {
        const auto root = rootNames_.find(node);
        std::wstring text = root != rootNames_.end() ? root->second : node->name;
        if (node->state == selection::FolderState::Unreadable)
            text = config::FormatPackageString(kUnreadableText, text);
        // Text longer than the control's buffer is cut to cchTextMax - 1 characters and
        // terminated.
        wcsncpy(info.item.pszText, text.c_str(), static_cast<size_t>(info.item.cchTextMax) - 1);
        info.item.pszText[info.item.cchTextMax - 1] = 0;
    }
    if (info.item.mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE)) {
        // Image 0 is a drive for a root (no parent), 1 a folder and 2 a file, as built in
        // MakeImages.
        const int kind = node->isFile ? kFileImage : node->parent ? kFolderImage : kDriveImage;
        info.item.iImage = info.item.iSelectedImage = kind;
    }
    if (info.item.mask & TVIF_CHILDREN)
        info.item.cChildren =
            !node->isFile && (node->state == selection::FolderState::NotListed || !node->children.empty()) ? 1 : 0;
}

bool FolderTreeView::Expanding(const NMTREEVIEWW& change) {
    // Collapsing is never stopped; returning true cancels an expand.
    if (!(change.action & TVE_EXPAND)) return false;
    auto* node = reinterpret_cast<selection::TreeNode*>(change.itemNew.lParam);
    // A folder being filled opens when it is full.
    for (Slice& slice : slices_) {
        if (slice.folder != node) continue;
        slice.expand = true;
        // The folder is still being filled: the expand is refused now, and InsertNext opens the
        // folder once its last item is in.
        return true;
    }
    if (!node || node->isFile || pending_.count(node)) return false;
    // A folder the model listed before the control showed it.
    if (node->state != selection::FolderState::NotListed) {
        // Items are hung in only when the control shows none under the folder yet, so a folder
        // opened again is not refilled.
        if (!node->children.empty() && !TreeView_GetChild(control_, change.itemNew.hItem))
            HangIn(change.itemNew.hItem, *node);
        return false;
    }
    pending_[node] = change.itemNew.hItem;
    const std::wstring listing = config::LoadPackageString(kListingText);
    TVINSERTSTRUCTW insert{};
    insert.hParent = change.itemNew.hItem;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    insert.item.pszText = const_cast<wchar_t*>(listing.c_str());
    // The placeholder has no node in lParam, so ToggleItem ignores it; HangIn deletes it when the
    // listing arrives.
    insert.item.iImage = insert.item.iSelectedImage = kImageKinds;
    TreeView_InsertItem(control_, &insert);
    lister_.Request(node->path, model_.filterHiddenFiles());
    return false;
}

void FolderTreeView::OnMessage(UINT message) {
    if (message == kListedMessage) TakeListings();
    if (message == kHangInMessage) InsertNext();
}

void FolderTreeView::TakeListings() {
    for (selection::FolderChildren& ready : lister_.TakeReady()) {
        const auto found = std::find_if(pending_.begin(), pending_.end(),
                                        [&](const auto& entry) { return entry.first->path == ready.folder; });
        // A listing for a folder that is no longer pending is dropped; folders are matched by
        // path.
        if (found == pending_.end()) continue;
        selection::TreeNode& folder = *found->first;
        const HTREEITEM item = found->second;
        pending_.erase(found);
        model_.ApplyListing(folder, std::move(ready));
        HangIn(item, folder);
    }
}

void FolderTreeView::HangIn(HTREEITEM parent, selection::TreeNode& folder) {
    while (HTREEITEM child = TreeView_GetChild(control_, parent)) TreeView_DeleteItem(control_, child);
    if (folder.children.empty()) {
        // An empty folder is closed and repainted so it shows nothing under it.
        TreeView_Expand(control_, parent, TVE_COLLAPSE);
        InvalidateRect(control_, nullptr, TRUE);
        return;
    }
    // Items put under an open folder cost more the more it holds: a large
    // folder is filled while closed and opened when it is full.
    Slice slice{parent, &folder, 0, false};
    if (folder.children.size() > kSliceSize) {
        // A folder above the slice size remembers whether it was open and closes until it is full:
        // 4000 children go in as 1500, 1500 and 1000 over three turns.
        slice.expand = (TreeView_GetItemState(control_, parent, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
        TreeView_Expand(control_, parent, TVE_COLLAPSE);
    }
    slices_.push_back(slice);
    // Only the first queued slice starts at once; when slices are already queued, a posted message
    // is under way and will reach this one.
    if (slices_.size() == 1) InsertNext();
}

void FolderTreeView::InsertNext() {
    if (slices_.empty()) return;
    Slice& slice = slices_.front();
    const size_t end = std::min(slice.folder->children.size(), slice.next + kSliceSize);
    SendMessageW(control_, WM_SETREDRAW, FALSE, 0);
    for (; slice.next < end; ++slice.next) Insert(slice.parent, slice.folder->children[slice.next].get());
    SendMessageW(control_, WM_SETREDRAW, TRUE, 0);
    if (slice.next == slice.folder->children.size()) {
        if (slice.expand) TreeView_Expand(control_, slice.parent, TVE_EXPAND);
        slices_.pop_front();
    }
    InvalidateRect(control_, nullptr, TRUE);
    if (!slices_.empty()) PostMessageW(messages_.handle(), kHangInMessage, 0, 0);
}

bool FolderTreeView::ToggleAt(POINT client) {
    TVHITTESTINFO hit{};
    hit.pt = client;
    TreeView_HitTest(control_, &hit);
    // Only a hit on the state image counts; a press anywhere else falls through to the control.
    if (!hit.hItem || !(hit.flags & TVHT_ONITEMSTATEICON)) return false;
    SetFocus(control_);
    TreeView_SelectItem(control_, hit.hItem);
    ToggleItem(hit.hItem);
    return true;
}

void FolderTreeView::ToggleItem(HTREEITEM item) {
    if (!item) return;
    TVITEMW data{};
    data.mask = TVIF_PARAM;
    data.hItem = item;
    if (!TreeView_GetItem(control_, &data) || !data.lParam) return;
    // The model changes the tick; the item's subtree and every parent are then redrawn, since
    // their ticks may follow.
    model_.Toggle(*reinterpret_cast<selection::TreeNode*>(data.lParam));
    ShowTicks(item);
    for (HTREEITEM parent = TreeView_GetParent(control_, item); parent; parent = TreeView_GetParent(control_, parent))
        ShowTick(parent);
    if (ticksChanged_) ticksChanged_();
}

void FolderTreeView::ShowTick(HTREEITEM item) const {
    TVITEMW data{};
    data.mask = TVIF_PARAM;
    data.hItem = item;
    if (!TreeView_GetItem(control_, &data) || !data.lParam) return;
    const auto* node = reinterpret_cast<const selection::TreeNode*>(data.lParam);
    TreeView_SetItemState(control_, item, StateOf(node->tick), TVIS_STATEIMAGEMASK);
}

void FolderTreeView::ShowTicks(HTREEITEM item) const {
    ShowTick(item);
    // This recurses only through items present in the control; children not yet hung in get their
    // state when they are inserted.
    for (HTREEITEM child = TreeView_GetChild(control_, item); child; child = TreeView_GetNextSibling(control_, child))
        ShowTicks(child);
}

void FolderTreeView::Refresh() const {
    for (HTREEITEM root = TreeView_GetRoot(control_); root; root = TreeView_GetNextSibling(control_, root))
        ShowTicks(root);
}

}  // namespace ui
