/*
 * Runs the restore window: a tree of the set with tick boxes that is filled as folders open, a
 * virtual list beside it, the restore options below, and a worker thread that restores the ticked
 * files. RestoreWindow holds the set, its ContentTree and all control state; the static window
 * procedure forwards messages to Handle, which dispatches them to the tree, list and restore
 * handlers. Ticks live in the ContentTree and are copied onto the inserted tree items after each
 * change. A restore copies the ticked files into chosen_, runs RestoreFiles on the worker while a
 * timer polls RestoreProgress, and the worker posts kRestoreEnded so the UI thread joins it and
 * shows the report.
 */
#include "rewind/app/restore_window.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <uxtheme.h>
#include <windowsx.h>

#include <map>
#include <memory>
#include <optional>

#include "platform/folder_dialog.h"
#include "platform/full_path.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/worker_thread.h"
#include "rewind/app/texts.h"
#include "rewind/app/window_ids.h"
#include "rewind/content_tree.h"
#include "rewind/res/rewind_strings.h"
#include "rewind/restore.h"

namespace quickrestore {

namespace {

// Posted rather than handled at once, because the tree changes the tick only after the click or
// key notification returns.
constexpr UINT kCheckToggled = WM_APP + 1;  // lParam: the tree item whose tick changed
constexpr UINT kRestoreEnded = WM_APP + 2;  // posted by the worker when the restore returns
constexpr UINT_PTR kProgressTimer = 1;
constexpr UINT_PTR kSearchTimer = 2;
constexpr UINT kProgressMilliseconds = 200;
constexpr UINT kSearchMilliseconds = 250;
// Progress bar positions run from 0 to 1000, so the bar moves in tenths of a percent.
constexpr int kProgressRange = 1000;

// What the list on the right shows.
enum class ListMode { Folder, Search, Results };

// Owns the window and the data behind it. Nodes are indexes into tree_, and the vectors items_ and
// childrenInserted_ are indexed by node.
class RestoreWindow {
public:
    // The order of initialisers follows the order of declaration. contents_ is moved in before
    // tree_ is built over it, and items_ and childrenInserted_ are sized from tree_'s node count
    // only after tree_ exists.
    RestoreWindow(const OpenedSet& set, SetContents contents, const Arguments& args)
        : set_(set),
          contents_(std::move(contents)),
          tree_(contents_),
          args_(args),
          items_(tree_.NodeCount(), nullptr),
          childrenInserted_(tree_.NodeCount(), false) {}

    bool Create(HINSTANCE instance);
    [[nodiscard]] HWND hwnd() const { return hwnd_; }
    // The exit code: whether the last restore (if any) got every file back.
    [[nodiscard]] int ExitCode() const { return exitCode_; }

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    // Converts 96-dpi pixels to the screen's dpi; at 144 dpi, Scale(12) gives 18.
    int Scale(int value) const { return MulDiv(value, dpi_, 96); }
    HWND Control(int id) const { return GetDlgItem(hwnd_, id); }
    HWND AddControl(const wchar_t* className, const std::wstring& text, DWORD style, int id, DWORD exStyle = 0);
    void CreateFonts();
    void CreateControls();
    void FillHeader();
    void Layout();
    void Place(int id, int x, int y, int width, int height);
    HBRUSH ColourStatic(HDC dc, HWND control);
    void Paint();

    // The tree of the set, filled as folders open.
    void InsertChildren(size_t node, HTREEITEM parentItem);
    HTREEITEM InsertNode(size_t node, HTREEITEM parentItem);
    void RevealNode(size_t node);
    void OnTickChanged(HTREEITEM item);
    void RefreshTicks();
    void ShowTickedCount();
    LRESULT OnTreeNotify(NMHDR* header);

    // The list on the right.
    void ShowList(ListMode mode, std::vector<size_t> rows);
    void ShowFolderOf(size_t node);
    void RunSearch();
    void OnListDisplayInfo(NMLVDISPINFOW* info);
    void OnListActivate(int row);
    int IconOf(const std::wstring& name, bool folder);

    // Restoring.
    void OnBrowse();
    std::optional<RestoreOptions> ChosenOptions();
    void OnRestore();
    void OnProgressTimer();
    void OnRestoreEnded();
    void SetRunning(bool running);
    void OnClose();

    OpenedSet set_;
    SetContents contents_;
    ContentTree tree_;
    Arguments args_;
    HWND hwnd_ = nullptr;
    int dpi_ = 96;
    HFONT font_ = nullptr;
    HFONT titleFont_ = nullptr;
    HBRUSH bandBrush_ = nullptr;
    int bandTop_ = 0;

    // A null entry means the node has no tree item yet because its parent folder was never opened.
    std::vector<HTREEITEM> items_;        // per node, once inserted
    std::vector<bool> childrenInserted_;  // per node
    ListMode listMode_ = ListMode::Folder;
    // The meaning depends on listMode_: in Folder and Search mode the entries are tree nodes, in
    // Results mode they are indexes into report_.files.
    std::vector<size_t> listRows_;  // nodes, or indexes into report_.files
    // Caches the system icon index per lowercased extension, or per the keys :drive and :folder.
    std::map<std::wstring, int> icons_;
    std::wstring displayText_;  // keeps the text handed to the list alive

    // progress_ and worker_ are non-null only while a restore runs; OnClose and the Stop button
    // rely on that.
    std::unique_ptr<RestoreProgress> progress_;
    std::unique_ptr<platform::WorkerThread> worker_;
    SetContents chosen_;
    RestoreOptions options_;
    RestoreReport report_;
    ULONGLONG startTick_ = 0;
    bool closeWhenStopped_ = false;
    // Stays kExitAllRestored when the user closes the window without restoring anything.
    int exitCode_ = kExitAllRestored;
};

bool RestoreWindow::Create(HINSTANCE instance) {
    WNDCLASSEXW windowClass{sizeof(windowClass)};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = instance;
    // The window icon is resource 1 of the instance, and the small icon reuses it.
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    windowClass.hIconSm = windowClass.hIcon;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    windowClass.lpszClassName = kWindowClassName;
    RegisterClassExW(&windowClass);

    HDC screen = GetDC(nullptr);
    // The dpi is read once from the screen, so every Scale call uses that value for the life of
    // the window.
    dpi_ = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    const std::wstring title = Text(IDS_WINDOW_TITLE) + L" \u2013 " + set_.name;
    // this is passed as the creation parameter so that Procedure can link the window to the object
    // during WM_NCCREATE.
    hwnd_ = CreateWindowExW(0, kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                            CW_USEDEFAULT, Scale(900), Scale(640), nullptr, nullptr, instance, this);
    return hwnd_ != nullptr;
}

LRESULT CALLBACK RestoreWindow::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before WM_NCCREATE, such as WM_GETMINMAXINFO, find no object yet and go
    // to DefWindowProcW. Setting hwnd_ here lets the WM_CREATE handlers use it before
    // CreateWindowExW returns.
    if (message == WM_NCCREATE) {
        auto* self = static_cast<RestoreWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<RestoreWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    try {
        return self->Handle(message, wParam, lParam);
    } catch (...) {
        // A window procedure is a wall: nothing may unwind into the system.
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

LRESULT RestoreWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            CreateFonts();
            CreateControls();
            FillHeader();
            return 0;
        case WM_SIZE:
            Layout();
            return 0;
        case WM_GETMINMAXINFO:
            // The smallest size the user can drag the window to, scaled so the lower band's fixed
            // layout still fits.
            reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {Scale(760), Scale(560)};
            return 0;
        case WM_PAINT:
            Paint();
            return 0;
        // Read-only edit controls send this message too, so the comment box is coloured here as
        // well.
        case WM_CTLCOLORSTATIC:
            return reinterpret_cast<LRESULT>(
                ColourStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)));
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            if (header->idFrom == IdTree) return OnTreeNotify(header);
            if (header->idFrom == IdList && header->code == LVN_GETDISPINFOW)
                OnListDisplayInfo(reinterpret_cast<NMLVDISPINFOW*>(lParam));
            if (header->idFrom == IdList && header->code == NM_DBLCLK)
                OnListActivate(reinterpret_cast<NMITEMACTIVATE*>(lParam)->iItem);
            return 0;
        }
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IdSearch:
                    // SetTimer with the same id restarts the timer, so the search runs once typing
                    // pauses for 250 ms.
                    if (HIWORD(wParam) == EN_CHANGE) SetTimer(hwnd_, kSearchTimer, kSearchMilliseconds, nullptr);
                    break;
                case IdFolder:
                    // Only typing in the field switches the radio button to the folder choice.
                    // Text set by code while the field lacks focus leaves the choice alone.
                    if (HIWORD(wParam) == EN_CHANGE && GetFocus() == Control(IdFolder))
                        CheckRadioButton(hwnd_, IdOriginal, IdThisFolder, IdThisFolder);
                    break;
                case IdBrowse:
                    OnBrowse();
                    break;
                case IdRestore:
                    OnRestore();
                    break;
                case IdStop:
                    if (progress_) progress_->RequestStop();
                    EnableWindow(Control(IdStop), FALSE);
                    break;
                case IdClose:
                case IDCANCEL:  // Escape
                    OnClose();
                    break;
            }
            return 0;
        case WM_TIMER:
            if (wParam == kSearchTimer) {
                // The timer is killed first so each pause in typing runs exactly one search.
                KillTimer(hwnd_, kSearchTimer);
                RunSearch();
            } else if (wParam == kProgressTimer) {
                OnProgressTimer();
            }
            return 0;
        case kCheckToggled:
            OnTickChanged(reinterpret_cast<HTREEITEM>(lParam));
            return 0;
        case kRestoreEnded:
            OnRestoreEnded();
            return 0;
        case WM_CLOSE:
            OnClose();
            return 0;
        case WM_DESTROY:
            DeleteObject(font_);
            DeleteObject(titleFont_);
            DeleteObject(bandBrush_);
            // Ends the GetMessageW loop in RunRestoreWindow.
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

void RestoreWindow::CreateFonts() {
    NONCLIENTMETRICSW metrics{sizeof(metrics)};
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    LOGFONTW face = metrics.lfMessageFont;
    font_ = CreateFontIndirectW(&face);
    // The title font is half as tall again as the message font; an lfHeight of -12 becomes -18.
    face.lfHeight = face.lfHeight * 3 / 2;
    face.lfWeight = FW_SEMIBOLD;
    titleFont_ = CreateFontIndirectW(&face);
    bandBrush_ = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
}

HWND RestoreWindow::AddControl(const wchar_t* className, const std::wstring& text, DWORD style, int id, DWORD exStyle) {
    HWND control = CreateWindowExW(exStyle, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, hwnd_,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    // Only the title control gets the larger font.
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(id == IdTitle ? titleFont_ : font_), FALSE);
    return control;
}

void RestoreWindow::CreateControls() {
    AddControl(WC_STATICW, set_.name, SS_NOPREFIX | SS_ENDELLIPSIS, IdTitle);
    AddControl(WC_STATICW, {}, SS_NOPREFIX | SS_ENDELLIPSIS, IdInfo);
    AddControl(WC_STATICW, {}, SS_NOPREFIX | SS_PATHELLIPSIS, IdLocation);
    AddControl(WC_STATICW, Text(IDS_COMMENT), SS_NOPREFIX, IdCommentLabel);
    AddControl(WC_EDITW, {}, ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_TABSTOP, IdComment, WS_EX_CLIENTEDGE);
    HWND search = AddControl(WC_EDITW, {}, ES_AUTOHSCROLL | WS_TABSTOP, IdSearch, WS_EX_CLIENTEDGE);
    SendMessageW(search, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(Text(IDS_SEARCH_CUE).c_str()));
    AddControl(WC_STATICW, {}, SS_NOPREFIX | SS_RIGHT | SS_ENDELLIPSIS, IdTicked);

    HWND tree =
        AddControl(WC_TREEVIEWW, {}, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_TABSTOP,
                   IdTree, WS_EX_CLIENTEDGE);
    // The tick boxes are added after creation, as the control expects.
    SetWindowLongPtrW(tree, GWL_STYLE, GetWindowLongPtrW(tree, GWL_STYLE) | TVS_CHECKBOXES);
    SetWindowTheme(tree, L"Explorer", nullptr);
    SHFILEINFOW info{};
    auto images = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoW(L"C:\\", 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    TreeView_SetImageList(tree, images, TVSIL_NORMAL);

    HWND list =
        AddControl(WC_LISTVIEWW, {}, LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS | WS_TABSTOP,
                   IdList, WS_EX_CLIENTEDGE);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    ListView_SetImageList(list, images, LVSIL_SMALL);
    SetWindowTheme(list, L"Explorer", nullptr);

    AddControl(WC_STATICW, Text(IDS_RESTORE_TO), SS_NOPREFIX, IdRestoreTo);
    AddControl(WC_BUTTONW, Text(IDS_ORIGINAL_PLACES), BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, IdOriginal);
    AddControl(WC_BUTTONW, Text(IDS_THIS_FOLDER), BS_AUTORADIOBUTTON, IdThisFolder);
    AddControl(WC_EDITW, args_.targetFolder, ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, IdFolder, WS_EX_CLIENTEDGE);
    AddControl(WC_BUTTONW, Text(IDS_BROWSE), BS_PUSHBUTTON | WS_TABSTOP, IdBrowse);
    // The folder choice starts selected only when the command line named a target folder.
    CheckRadioButton(hwnd_, IdOriginal, IdThisFolder, args_.targetFolder.empty() ? IdOriginal : IdThisFolder);
    AddControl(WC_STATICW, Text(IDS_WHEN_EXISTS), SS_NOPREFIX, IdWhenExists);
    HWND rules = AddControl(WC_COMBOBOXW, {}, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, IdConflict);
    // The row index of the combo box is used as the ConflictRule value both here and in
    // ChosenOptions, so these rows must stay in the order of that enum.
    for (const UINT rule : {IDS_RULE_SKIP, IDS_RULE_OVERWRITE, IDS_RULE_NEWER, IDS_RULE_KEEP})
        SendMessageW(rules, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(rule).c_str()));
    SendMessageW(rules, CB_SETCURSEL, static_cast<WPARAM>(args_.conflict), 0);

    AddControl(PROGRESS_CLASSW, {}, PBS_SMOOTH, IdProgress);
    SendMessageW(Control(IdProgress), PBM_SETRANGE32, 0, kProgressRange);
    AddControl(WC_BUTTONW, Text(IDS_RESTORE), BS_DEFPUSHBUTTON | WS_TABSTOP, IdRestore);
    AddControl(WC_BUTTONW, Text(IDS_STOP), BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, IdStop);
    AddControl(WC_BUTTONW, Text(IDS_CLOSE), BS_PUSHBUTTON | WS_TABSTOP, IdClose);
    AddControl(WC_STATICW, {}, SS_NOPREFIX | SS_ENDELLIPSIS, IdStatus);
    AddControl(WC_STATICW, {}, SS_NOPREFIX | SS_PATHELLIPSIS, IdCurrent);

    // Only the roots are inserted now; deeper items are added as folders open.
    for (const size_t root : tree_.Roots()) InsertNode(root, TVI_ROOT);
    if (!tree_.Roots().empty()) {
        // Opens the first drive down to where its folders branch: a set of one
        // user's files starts at that user's folders.
        size_t node = tree_.Roots().front();
        while (tree_.Node(node).children.size() == 1 && !tree_.Node(tree_.Node(node).children[0]).file)
            node = tree_.Node(node).children[0];
        RevealNode(node);
        TreeView_Expand(tree, items_[node], TVE_EXPAND);
    }
    ShowTickedCount();
    if (contents_.files.empty()) {
        SetWindowTextW(Control(IdStatus), Text(IDS_EMPTY_SET).c_str());
        // An empty set leaves nothing to restore, so the Restore button starts disabled.
        EnableWindow(Control(IdRestore), FALSE);
    } else if (!contents_.refused.empty()) {
        SetWindowTextW(Control(IdStatus),
                       Format(IDS_REFUSED_NOTE, {std::to_wstring(contents_.refused.size())}).c_str());
    }
}

void RestoreWindow::FillHeader() {
    std::wstring info =
        Format(IDS_FILES_AND_SIZE, {std::to_wstring(contents_.files.size()), FormatBytes(contents_.TotalBytes())});
    // A zero FILETIME means the backup time is unknown, and the date part is left out.
    if (set_.backupTime.dwLowDateTime || set_.backupTime.dwHighDateTime)
        info = Format(IDS_BACKED_UP_ON, {FormatLocalTime(set_.backupTime)}) + L"   \u00B7   " + info;
    SetWindowTextW(Control(IdInfo), info.c_str());
    SetWindowTextW(Control(IdLocation), Format(IDS_LOCATION, {set_.folder}).c_str());
    SetWindowTextW(Control(IdComment), (set_.comment.empty() ? Text(IDS_NO_COMMENT) : set_.comment).c_str());
}

void RestoreWindow::Place(int id, int x, int y, int width, int height) {
    // Sizes are clamped at zero so a very small client area never passes negative sizes.
    SetWindowPos(Control(id), nullptr, x, y, std::max(width, 0), std::max(height, 0), SWP_NOZORDER | SWP_NOACTIVATE);
}

void RestoreWindow::Layout() {
    RECT client;
    GetClientRect(hwnd_, &client);
    const int margin = Scale(12), width = client.right, height = client.bottom;
    const int line = Scale(20), field = Scale(24), button = Scale(28), buttonWidth = Scale(100);
    const int inner = width - 2 * margin;

    int y = margin;
    Place(IdTitle, margin, y, inner, Scale(30));
    y += Scale(34);
    Place(IdInfo, margin, y, inner, line);
    y += line;
    Place(IdLocation, margin, y, inner, line);
    y += line + Scale(8);
    const int labelWidth = Scale(80);
    Place(IdCommentLabel, margin, y + Scale(2), labelWidth, line);
    Place(IdComment, margin + labelWidth, y, inner - labelWidth, Scale(46));
    y += Scale(46) + Scale(10);
    Place(IdSearch, margin, y, Scale(280), field);
    Place(IdTicked, margin + Scale(290), y + Scale(3), inner - Scale(290), line);
    y += field + Scale(6);

    // The lower band takes the bottom 160 scaled pixels, and the tree and list fill the space
    // above it. At 96 dpi with a client area 900 by 640, bandTop_ is 480 and the tree is 876 * 2 /
    // 5 = 350 wide.
    bandTop_ = height - Scale(160);
    const int treeWidth = inner * 2 / 5;
    Place(IdTree, margin, y, treeWidth, bandTop_ - margin - y);
    Place(IdList, margin + treeWidth + Scale(8), y, inner - treeWidth - Scale(8), bandTop_ - margin - y);

    y = bandTop_ + margin;
    const int labelColumn = Scale(190);
    Place(IdRestoreTo, margin, y + Scale(4), labelColumn, line);
    Place(IdOriginal, margin + labelColumn, y, Scale(180), field);
    Place(IdThisFolder, margin + labelColumn + Scale(185), y, Scale(100), field);
    const int folderLeft = margin + labelColumn + Scale(290);
    Place(IdFolder, folderLeft, y, width - margin - buttonWidth - Scale(8) - folderLeft, field);
    Place(IdBrowse, width - margin - buttonWidth, y - Scale(2), buttonWidth, button);
    y += Scale(34);
    Place(IdWhenExists, margin, y + Scale(4), labelColumn, line);
    Place(IdConflict, margin + labelColumn, y, Scale(380), Scale(200));
    y += Scale(40);
    const int buttonsLeft = width - margin - 3 * buttonWidth - 2 * Scale(8);
    Place(IdProgress, margin, y + Scale(6), buttonsLeft - margin - Scale(16), Scale(16));
    Place(IdRestore, buttonsLeft, y, buttonWidth, button);
    Place(IdStop, buttonsLeft + buttonWidth + Scale(8), y, buttonWidth, button);
    Place(IdClose, buttonsLeft + 2 * (buttonWidth + Scale(8)), y, buttonWidth, button);
    y += button + Scale(6);
    Place(IdStatus, margin, y, inner, line);
    Place(IdCurrent, margin, y + line, inner, line);
    // The whole window is repainted so the band is redrawn at its new top.
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void RestoreWindow::Paint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd_, &paint);
    RECT band;
    GetClientRect(hwnd_, &band);
    band.top = bandTop_;
    // Fills from bandTop_ down to the bottom with the band brush, then draws a one-pixel shadow
    // line on its top edge.
    FillRect(dc, &band, bandBrush_);
    RECT rule = band;
    rule.bottom = rule.top + 1;
    FillRect(dc, &rule, GetSysColorBrush(COLOR_3DSHADOW));
    EndPaint(hwnd_, &paint);
}

HBRUSH RestoreWindow::ColourStatic(HDC dc, HWND control) {
    RECT place;
    GetWindowRect(control, &place);
    // The control's screen rectangle is mapped to client coordinates so it can be compared with
    // bandTop_.
    MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&place), 2);
    // A control whose top lies inside the band gets the band brush as its background; every other
    // control gets the window colour.
    const bool inBand = place.top >= bandTop_;
    // A transparent text background lets the returned brush show through.
    SetBkMode(dc, TRANSPARENT);
    if (GetDlgCtrlID(control) == IdInfo || GetDlgCtrlID(control) == IdLocation)
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    if (GetDlgCtrlID(control) == IdComment) return GetSysColorBrush(COLOR_WINDOW);
    return inBand ? bandBrush_ : GetSysColorBrush(COLOR_WINDOW);
}

HTREEITEM RestoreWindow::InsertNode(size_t node, HTREEITEM parentItem) {
    const ContentNode& content = tree_.Node(node);
    const bool folder = !content.file.has_value();
    TVINSERTSTRUCTW insert{};
    insert.hParent = parentItem;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN | TVIF_STATE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    std::wstring text = content.name;
    // The tree copies the text while inserting, so a local buffer is enough.
    insert.item.pszText = text.data();
    insert.item.lParam = static_cast<LPARAM>(node);
    // A folder with children reports one child even before its children are inserted, so it shows
    // an expand button and TVN_ITEMEXPANDINGW can fill it later.
    insert.item.cChildren = folder && !content.children.empty() ? 1 : 0;
    insert.item.stateMask = TVIS_STATEIMAGEMASK;
    // State image 1 is an empty box and 2 is a ticked box; items inserted later take their tick
    // from the ContentTree.
    insert.item.state = INDEXTOSTATEIMAGEMASK(content.checked ? 2 : 1);
    insert.item.iImage = insert.item.iSelectedImage = IconOf(content.name, folder);
    items_[node] = TreeView_InsertItem(Control(IdTree), &insert);
    return items_[node];
}

void RestoreWindow::InsertChildren(size_t node, HTREEITEM parentItem) {
    // Each folder's children are inserted only once, however often it opens.
    if (childrenInserted_[node]) return;
    childrenInserted_[node] = true;
    // Redrawing is paused during the bulk insert and turned back on afterwards.
    SendMessageW(Control(IdTree), WM_SETREDRAW, FALSE, 0);
    for (const size_t child : tree_.Node(node).children) InsertNode(child, parentItem);
    SendMessageW(Control(IdTree), WM_SETREDRAW, TRUE, 0);
}

void RestoreWindow::RevealNode(size_t node) {
    std::vector<size_t> chain;
    // The chain runs from the node up to its root, for example [7, 3, 0] for node 7 under 3 under
    // root 0.
    for (size_t up = node; up != kNoNode; up = tree_.Node(up).parent) chain.push_back(up);
    // Walks from the root down and stops before the node itself. Each ancestor's children are
    // inserted before the next ancestor's item is used, so items_ is filled all the way to the
    // node. A root node skips the loop.
    for (auto it = chain.rbegin(); it + 1 != chain.rend(); ++it) {
        InsertChildren(*it, items_[*it]);
        TreeView_Expand(Control(IdTree), items_[*it], TVE_EXPAND);
    }
    TreeView_SelectItem(Control(IdTree), items_[node]);
    TreeView_EnsureVisible(Control(IdTree), items_[node]);
}

void RestoreWindow::OnTickChanged(HTREEITEM item) {
    TVITEMW data{};
    data.mask = TVIF_PARAM | TVIF_STATE;
    data.stateMask = TVIS_STATEIMAGEMASK;
    data.hItem = item;
    if (!TreeView_GetItem(Control(IdTree), &data)) return;
    // The state image index sits in bits 12 and up of the state, and 2 means ticked.
    tree_.SetChecked(static_cast<size_t>(data.lParam), (data.state >> 12) == 2);
    // The ContentTree may change other nodes' ticks, so every inserted item is synced again.
    RefreshTicks();
    ShowTickedCount();
}

void RestoreWindow::RefreshTicks() {
    HWND tree = Control(IdTree);
    // Items not yet inserted are skipped; they take their tick from the node when InsertNode
    // creates them.
    for (size_t node = 0; node < items_.size(); ++node)
        if (items_[node]) TreeView_SetCheckState(tree, items_[node], tree_.Node(node).checked);
}

void RestoreWindow::ShowTickedCount() {
    const std::vector<size_t> ticked = tree_.CheckedFiles();
    uint64_t bytes = 0;
    // CheckedFiles yields indexes into contents_.files, whose sizes are summed for the label.
    for (const size_t file : ticked) bytes += contents_.files[file].size;
    const std::wstring text = Format(
        IDS_TICKED, {std::to_wstring(ticked.size()), std::to_wstring(contents_.files.size()), FormatBytes(bytes)});
    SetWindowTextW(Control(IdTicked), text.c_str());
}

LRESULT RestoreWindow::OnTreeNotify(NMHDR* header) {
    HWND tree = Control(IdTree);
    switch (header->code) {
        case TVN_ITEMEXPANDINGW: {
            auto* change = reinterpret_cast<NMTREEVIEWW*>(header);
            // Children are added only on an expand. Returning FALSE lets the expansion go ahead.
            if (change->action & TVE_EXPAND)
                InsertChildren(static_cast<size_t>(change->itemNew.lParam), change->itemNew.hItem);
            return FALSE;
        }
        case TVN_SELCHANGEDW:
            // While search results are shown, a selection change made by RevealNode must not
            // replace them with a folder's contents.
            if (listMode_ != ListMode::Search)
                ShowFolderOf(static_cast<size_t>(reinterpret_cast<NMTREEVIEWW*>(header)->itemNew.lParam));
            return 0;
        case NM_CLICK: {
            TVHITTESTINFO hit{};
            GetCursorPos(&hit.pt);
            ScreenToClient(tree, &hit.pt);
            // The tick changes after this notification; look at it once it has.
            if (TreeView_HitTest(tree, &hit) && (hit.flags & TVHT_ONITEMSTATEICON))
                PostMessageW(hwnd_, kCheckToggled, 0, reinterpret_cast<LPARAM>(hit.hItem));
            return 0;
        }
        case TVN_KEYDOWN:
            // The space bar toggles the selected item's tick, and it is posted for the same reason
            // as a click.
            if (reinterpret_cast<NMTVKEYDOWN*>(header)->wVKey == VK_SPACE)
                PostMessageW(hwnd_, kCheckToggled, 0, reinterpret_cast<LPARAM>(TreeView_GetSelection(tree)));
            return 0;
    }
    return 0;
}

void RestoreWindow::ShowList(ListMode mode, std::vector<size_t> rows) {
    HWND list = Control(IdList);
    listMode_ = mode;
    listRows_ = std::move(rows);
    // Removes every column by deleting the first one until none is left.
    while (ListView_DeleteColumn(list, 0)) {
    }
    struct Column {
        UINT text;
        int width;
        int format;
    };
    std::vector<Column> columns;
    if (mode == ListMode::Results) {
        columns = {{IDS_COLUMN_NAME, 300, LVCFMT_LEFT}, {IDS_COLUMN_REASON, 300, LVCFMT_LEFT}};
    } else {
        columns = {{IDS_COLUMN_NAME, 210, LVCFMT_LEFT},
                   {IDS_COLUMN_SIZE, 80, LVCFMT_RIGHT},
                   {IDS_COLUMN_MODIFIED, 160, LVCFMT_LEFT}};
        if (mode == ListMode::Search) columns.push_back({IDS_COLUMN_FOLDER, 220, LVCFMT_LEFT});
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        std::wstring text = Text(columns[i].text);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.fmt = columns[i].format;
        column.cx = Scale(columns[i].width);
        column.pszText = text.data();
        ListView_InsertColumn(list, static_cast<int>(i), &column);
    }
    // The list is virtual: only the row count is set here, and cell text comes through
    // LVN_GETDISPINFOW.
    ListView_SetItemCountEx(list, static_cast<int>(listRows_.size()), 0);
    InvalidateRect(list, nullptr, TRUE);
}

void RestoreWindow::ShowFolderOf(size_t node) {
    const ContentNode& content = tree_.Node(node);
    if (content.file) {
        // Selecting a file shows just that file as a single row.
        ShowList(ListMode::Folder, {node});
    } else {
        ShowList(ListMode::Folder, content.children);
    }
}

void RestoreWindow::RunSearch() {
    // Search text is cut at 255 characters by this buffer.
    wchar_t text[256] = {};
    GetWindowTextW(Control(IdSearch), text, ARRAYSIZE(text));
    // Empty search text goes back to the selected folder's view, and the label that showed the
    // found count shows the ticked count again.
    if (!*text) {
        HTREEITEM selected = TreeView_GetSelection(Control(IdTree));
        TVITEMW item{TVIF_PARAM, selected};
        if (selected && TreeView_GetItem(Control(IdTree), &item)) {
            listMode_ = ListMode::Folder;
            ShowFolderOf(static_cast<size_t>(item.lParam));
        } else {
            ShowList(ListMode::Folder, {});
        }
        ShowTickedCount();
        return;
    }
    std::vector<size_t> found = tree_.Find(text);
    SetWindowTextW(Control(IdTicked), Format(IDS_FOUND, {std::to_wstring(found.size())}).c_str());
    ShowList(ListMode::Search, std::move(found));
}

int RestoreWindow::IconOf(const std::wstring& name, bool folder) {
    // A two-character folder name ending in a colon, such as C:, is treated as a drive.
    const bool drive = folder && name.size() == 2 && name[1] == L':';
    const std::wstring key = drive ? L":drive" : folder ? L":folder" : platform::ToLower(platform::ExtensionOf(name));
    if (const auto found = icons_.find(key); found != icons_.end()) return found->second;
    SHFILEINFOW info{};
    const std::wstring probe = drive ? L"C:\\" : folder ? L"folder" : L"file" + key;
    SHGetFileInfoW(probe.c_str(), folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL, &info, sizeof(info),
                   SHGFI_SYSICONINDEX | SHGFI_SMALLICON | (drive ? 0 : SHGFI_USEFILEATTRIBUTES));
    icons_[key] = info.iIcon;
    return info.iIcon;
}

void RestoreWindow::OnListDisplayInfo(NMLVDISPINFOW* info) {
    LVITEMW& item = info->item;
    // The list may ask for rows beyond listRows_, and those requests are ignored.
    if (item.iItem < 0 || static_cast<size_t>(item.iItem) >= listRows_.size()) return;
    const size_t row = listRows_[static_cast<size_t>(item.iItem)];
    if (listMode_ == ListMode::Results) {
        const FileResult& result = report_.files[row];
        displayText_ = item.iSubItem == 0 ? result.originalPath : DescribeResult(result);
        if (item.mask & LVIF_IMAGE) item.iImage = IconOf(platform::FileNameOf(result.originalPath), false);
    } else {
        const ContentNode& node = tree_.Node(row);
        switch (item.iSubItem) {
            case 0:
                displayText_ = node.name;
                break;
            case 1:
                displayText_ = FormatBytes(node.bytes);
                break;
            case 2:
                displayText_ = FormatFileTime(node.lastWrite);
                break;
            default:
                // The fourth column exists only in Search mode and shows the folder that holds the
                // node; a root has no folder and shows nothing.
                displayText_ = node.parent == kNoNode ? std::wstring() : tree_.PathOf(node.parent);
        }
        if (item.mask & LVIF_IMAGE) item.iImage = IconOf(node.name, !node.file.has_value());
    }
    if (item.mask & LVIF_TEXT) {
        // One member buffer serves every request, so it must outlive this call but not the next
        // request.
        item.pszText = displayText_.data();  // read by the list before the next request
    }
}

void RestoreWindow::OnListActivate(int row) {
    // Results rows index report_.files, not nodes, so they cannot be revealed in the tree.
    if (listMode_ == ListMode::Results || row < 0 || static_cast<size_t>(row) >= listRows_.size()) return;
    const size_t node = listRows_[static_cast<size_t>(row)];
    // A search hit is revealed in the tree, which takes the focus. In a folder view only a folder
    // opens, and a double-click on a file does nothing.
    if (listMode_ == ListMode::Search) {
        RevealNode(node);
        SetFocus(Control(IdTree));
    } else if (!tree_.Node(node).file) {
        RevealNode(node);
    }
}

void RestoreWindow::OnBrowse() {
    const std::optional<std::wstring> folder = platform::BrowseForFolder(hwnd_, Text(IDS_BROWSE_TITLE), {});
    if (!folder) return;
    SetWindowTextW(Control(IdFolder), folder->c_str());
    CheckRadioButton(hwnd_, IdOriginal, IdThisFolder, IdThisFolder);
}

std::optional<RestoreOptions> RestoreWindow::ChosenOptions() {
    RestoreOptions options;
    // The combo box row is taken as the ConflictRule value.
    options.conflict = static_cast<ConflictRule>(SendMessageW(Control(IdConflict), CB_GETCURSEL, 0, 0));
    if (IsDlgButtonChecked(hwnd_, IdOriginal) == BST_CHECKED) return options;
    const int length = GetWindowTextLengthW(Control(IdFolder));
    // The extra character holds GetWindowTextW's terminator, which resize then drops.
    std::wstring folder(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(Control(IdFolder), folder.data(), length + 1);
    folder.resize(static_cast<size_t>(length));
    // A relative folder is made a full path so that the check against the set folder compares like
    // with like.
    options.targetFolder = folder.empty() ? std::wstring() : platform::FullPathOf(folder);
    if (options.targetFolder.empty()) {
        MessageBoxW(hwnd_, Text(IDS_CHOOSE_TARGET).c_str(), Text(IDS_WINDOW_TITLE).c_str(), MB_ICONINFORMATION);
        return std::nullopt;
    }
    if (IsUnderPrefix(options.targetFolder, set_.folder)) {
        MessageBoxW(hwnd_, Format(IDS_TARGET_IN_SET, {set_.folder}).c_str(), Text(IDS_WINDOW_TITLE).c_str(),
                    MB_ICONINFORMATION);
        return std::nullopt;
    }
    return options;
}

void RestoreWindow::OnRestore() {
    const std::vector<size_t> ticked = tree_.CheckedFiles();
    if (ticked.empty()) {
        MessageBoxW(hwnd_, Text(IDS_NOTHING_TICKED).c_str(), Text(IDS_WINDOW_TITLE).c_str(), MB_ICONINFORMATION);
        return;
    }
    const std::optional<RestoreOptions> options = ChosenOptions();
    if (!options) return;
    options_ = *options;
    chosen_ = {};
    chosen_.setFolder = contents_.setFolder;
    for (const RefusedEntry& entry : contents_.refused)
        if (tree_.IsTickedAround(entry.originalPath)) chosen_.refused.push_back(entry);
    for (const size_t file : ticked) chosen_.files.push_back(contents_.files[file]);

    progress_ = std::make_unique<RestoreProgress>();
    // The worker reads chosen_, options_ and *progress_ and writes report_. The UI thread reads
    // report_ only after joining in OnRestoreEnded, and SetRunning keeps Restore disabled
    // meanwhile so these members are not rebuilt mid-run.
    worker_ = std::make_unique<platform::WorkerThread>([this] {
        report_ = RestoreFiles(chosen_, options_, *progress_);
        PostMessageW(hwnd_, kRestoreEnded, 0, 0);
    });
    startTick_ = GetTickCount64();
    SetRunning(true);
    // If the thread cannot start, the window returns to idle without any message.
    if (!worker_->Start()) {
        worker_.reset();
        progress_.reset();
        SetRunning(false);
        return;
    }
    SetTimer(hwnd_, kProgressTimer, kProgressMilliseconds, nullptr);
}

void RestoreWindow::OnProgressTimer() {
    if (!progress_) return;
    const RestoreProgress::Snapshot now = progress_->Read();
    // Bytes give the share when known, then file counts, and otherwise the share is 1.0. For
    // example, 250 of 1000 bytes gives 0.25, a bar position of 250 and 25 percent.
    const double share = now.bytesTotal   ? double(now.bytesDone) / double(now.bytesTotal)
                         : now.filesTotal ? double(now.filesDone) / double(now.filesTotal)
                                          : 1.0;
    SendMessageW(Control(IdProgress), PBM_SETPOS, static_cast<WPARAM>(share * kProgressRange), 0);
    // The elapsed time is floored at one millisecond, which keeps the speed division away from
    // zero.
    const double seconds = std::max(0.001, double(GetTickCount64() - startTick_) / 1000.0);
    const std::wstring line =
        Format(IDS_PROGRESS, {std::to_wstring(static_cast<int>(share * 100)), std::to_wstring(now.filesDone),
                              std::to_wstring(now.filesTotal), FormatBytes(uint64_t(double(now.bytesDone) / seconds))});
    SetWindowTextW(Control(IdStatus), line.c_str());
    SetWindowTextW(Control(IdCurrent), now.currentFile.c_str());
}

void RestoreWindow::OnRestoreEnded() {
    KillTimer(hwnd_, kProgressTimer);
    // Joining before report_ is read ensures the worker's write has finished.
    worker_->Join();
    worker_.reset();
    // One last poll shows the final counts before progress_ is released.
    OnProgressTimer();
    progress_.reset();
    SetRunning(false);
    SetWindowTextW(Control(IdCurrent), L"");
    exitCode_ = report_.Complete() ? kExitAllRestored : kExitSomeNotRestored;

    // The list shows each file not restored, and each restored one whose data
    // does not match the backup.
    std::vector<size_t> notRestored, listed;
    for (size_t i = 0; i < report_.files.size(); ++i) {
        const FileStatus status = report_.files[i].status;
        const bool restored = status == FileStatus::Restored || status == FileStatus::RestoredAsCopy;
        if (!restored) notRestored.push_back(i);
        if (!restored || report_.files[i].check == DataCheck::Differs) listed.push_back(i);
    }
    const size_t restored = report_.Count(FileStatus::Restored) + report_.Count(FileStatus::RestoredAsCopy);
    const size_t skipped = report_.Count(FileStatus::SkippedExisting);
    std::wstring summary;
    if (report_.stopped) {
        summary = Format(IDS_STOPPED, {std::to_wstring(restored), std::to_wstring(notRestored.size())});
    } else if (notRestored.empty()) {
        summary = Format(IDS_DONE_ALL, {std::to_wstring(restored)});
    } else {
        // Skipped files are in notRestored too, so they are subtracted to give the number that
        // failed.
        summary = Format(IDS_DONE_SOME, {std::to_wstring(restored), std::to_wstring(skipped),
                                         std::to_wstring(notRestored.size() - skipped)});
    }
    SetWindowTextW(Control(IdStatus), summary.c_str());
    if (!listed.empty()) {
        const bool someDiffer = report_.Count(DataCheck::Differs) > 0;
        SetWindowTextW(Control(IdTicked), Text(someDiffer ? IDS_NOT_AS_SAVED_LIST : IDS_NOT_RESTORED_LIST).c_str());
        ShowList(ListMode::Results, std::move(listed));
    }
    // A close that waited for the stop ends here, without the summary box.
    if (closeWhenStopped_) {
        DestroyWindow(hwnd_);
        return;
    }
    if (const std::wstring checked = DescribeCheck(report_); !checked.empty()) summary += L"\n\n" + checked;
    MessageBoxW(hwnd_, summary.c_str(), Text(IDS_WINDOW_TITLE).c_str(),
                report_.Complete() ? MB_ICONINFORMATION : MB_ICONWARNING);
}

void RestoreWindow::SetRunning(bool running) {
    // Every control that could change the selection or the options is disabled while the worker
    // runs, and Stop is enabled only then.
    for (const int id : {IdRestore, IdTree, IdSearch, IdOriginal, IdThisFolder, IdFolder, IdBrowse, IdConflict})
        EnableWindow(Control(id), !running);
    EnableWindow(Control(IdStop), running);
    if (running) SendMessageW(Control(IdProgress), PBM_SETPOS, 0, 0);
}

void RestoreWindow::OnClose() {
    // With no restore running the window closes at once. Otherwise the user is asked, and a yes
    // requests a stop and leaves the close to OnRestoreEnded; a no keeps the restore running.
    if (!worker_) {
        DestroyWindow(hwnd_);
        return;
    }
    if (MessageBoxW(hwnd_, Text(IDS_STOP_FIRST).c_str(), Text(IDS_WINDOW_TITLE).c_str(), MB_YESNO | MB_ICONQUESTION) ==
        IDYES) {
        closeWhenStopped_ = true;
        progress_->RequestStop();
    }
}

}  // namespace

int RunRestoreWindow(HINSTANCE instance, const OpenedSet& set, SetContents contents, const Arguments& args) {
    INITCOMMONCONTROLSEX controls{
        sizeof(controls), ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    RestoreWindow window(set, std::move(contents), args);
    if (!window.Create(instance)) return kExitUnusable;
    ShowWindow(window.hwnd(), SW_SHOWNORMAL);
    UpdateWindow(window.hwnd());
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // IsDialogMessageW gives the window Tab navigation, Enter for the default Restore button,
        // and Escape as IDCANCEL.
        if (IsDialogMessageW(window.hwnd(), &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return window.ExitCode();
}

}  // namespace quickrestore
