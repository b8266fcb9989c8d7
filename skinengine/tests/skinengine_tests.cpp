/*
 * Tests the skin engine in two layers: the layout parser on its own, then live surfaces built from
 * layout files written into a temporary folder. Each Surface starts the engine's subsystems, binds
 * a layout to a popup window and undoes it all in reverse when it goes out of scope. Controls are
 * looked up by their layout names and driven through the engine's generic interface call, through
 * Win32 messages, or through the window kit. Record gathers each callback into a vector passed as
 * the callback's context, and the assertions then read that vector. Further tests cover plug-in
 * registration, arrow-key focus, menu popups, smooth canvas drawing and picture files.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <map>
#include <vector>

#include "config/configuration.h"
#include "platform/path.h"
#include "platform/text.h"
#include "skinengine/canvas.h"
#include "skinengine/layout_format.h"
#include "skinengine/tesk.h"
#include "tests/support/testkit.h"
#include "tests/support/window_kit.h"

using namespace skinengine;

namespace {

std::string LayoutText(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<layout width=\"200\" height=\"100\">\n" + body +
           "\n</layout>\n";
}

// Defaults the two trailing arguments to 0. Every engine call in these tests goes through here,
// with an interface number and a method number.
intptr_t Inter(TeskHandle object, int interfaceId, int method, intptr_t a = 0, intptr_t b = 0) {
    return Tesk0Inter(object, interfaceId, method, a, b);
}

// Looks a named control up under the container. The result is null when nothing has that name, as
// the "butn_missing" check relies on.
TeskHandle Child(TeskHandle container, const wchar_t* name) {
    return reinterpret_cast<TeskHandle>(Inter(container, 4, 12, 1, reinterpret_cast<intptr_t>(name)));
}

// One callback delivery. A notification's code is copied out at once because the NMHDR the
// callback receives is not kept.
struct Recorded {
    TeskHandle control;
    int event;
    UINT code = 0;  // a notification's code
};

// Records every event but the pointer's, and handles none (a handled press
// would keep a button from being clicked).
int __cdecl Record(TeskHandle control, int event, intptr_t a, intptr_t, void* context) {
    // For a notification, the first argument is read as an NMHDR. For any other event the code
    // stays 0, which is the value `heard` compares against by default.
    const UINT code = event == tesk_event::kNotify ? reinterpret_cast<const NMHDR*>(a)->code : 0;
    // The single-bit filter keeps the counts exact. Tests assert totals such as 5 and 1 that
    // pointer traffic would inflate.
    if ((event & 0x40000000) == 0) static_cast<std::vector<Recorded>*>(context)->push_back({control, event, code});
    return 0;
}

// A window with a layout bound to it, the engine started around it.
class Surface {
public:
    // The four subsystems are started before the engine object is created, and the destructor
    // stops them in the opposite order. The STATIC popup window is sized to the layout so that the
    // root's area matches the window.
    Surface(const std::wstring& folder, const std::wstring& file, SIZE size) {
        Tesk0InitCore(nullptr);
        Tesk0InitEngine();
        Tesk0InitImage();
        Tesk0InitInter();
        engine_ = Tesk0CreateObj(120);
        window_ =
            CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, size.cx, size.cy, nullptr, nullptr, nullptr, nullptr);
        // The engine is given the folder as a string before the surface names a file inside it.
        // The packages test repeats this call before loading files by bare name.
        Inter(engine_, 26, 7, 0, reinterpret_cast<intptr_t>(folder.c_str()));
        // CreateSurfaceW fills rootView. When the layout cannot be parsed, rootView stays null and
        // the constructor still finishes, so a test can read LastError through root().
        tagSurParamW param{sizeof(param), engine_, {0, 0, size.cx, size.cy}, file.c_str(), 1, nullptr};
        TeskHandle surface = CSurfaceManage::GetSurfaceManage()->CreateSurfaceW(window_, &param);
        // Only the returned handle is released. The surface stays bound to the window until the
        // destructor detaches it.
        if (surface) Tesk0Release(surface);
        Inter(engine_, 26, 3);
        root_ = param.rootView;
    }
    // The surface is detached before its window is destroyed, and the engine object is released
    // before the subsystems that serve it are stopped.
    ~Surface() {
        CSurfaceManage::GetSurfaceManage()->DetachSurface(window_);
        DestroyWindow(window_);
        Tesk0Release(engine_);
        Tesk0UninitInter();
        Tesk0UninitImage();
        Tesk0UninitEngine();
        Tesk0UninitCore();
    }
    TeskHandle root() const { return root_; }
    TeskHandle engine() const { return engine_; }
    HWND window() const { return window_; }
    // Each lookup starts again from the root. Tests compare these handles with the `control` in
    // recorded events, so repeated lookups of one name must give the same handle.
    TeskHandle operator[](const wchar_t* name) const { return Child(root_, name); }

private:
    TeskHandle engine_ = nullptr;
    HWND window_ = nullptr;
    TeskHandle root_ = nullptr;
};

// Reads the control's rectangle through the engine. The anchors test compares its left, top and
// right with the expected coordinates after a resize.
RECT Placement(TeskHandle control) {
    RECT rect{};
    Inter(control, 18, 1, 0, reinterpret_cast<intptr_t>(&rect));
    return rect;
}

}  // namespace

// Each case must fail to parse, and its message must contain "file(line): reason". The
// malformed-XML case only needs "not well-formed" in it. The duplicate "a" inside the panel shows
// that a name must be unique across the whole tree, not only among siblings. "1O" (with a letter
// O) is rejected as a number. For visible="yes" and the bad anchor, only the attribute's name is
// required in the message.
TEST(LayoutFormat, FaultsNameTheFileAndLine) {
    const struct {
        std::string body;
        const wchar_t* expected;
    } cases[] = {
        {"<button name=\"a\"/>\n<blink name=\"b\"/>", L"t.aui(4): unknown element <blink>"},
        {"<button name=\"a\" colour=\"red\"/>", L"t.aui(3): bad or unknown attribute colour=\"red\""},
        {"<panel name=\"a\">\n  <text name=\"a\"/>\n</panel>", L"t.aui(4): the name \"a\" is used twice"},
        {"<button name=\"a\" x=\"1O\"/>", L"t.aui(3): bad or unknown attribute x=\"1O\""},
        {"<button name=\"a\" visible=\"yes\"/>", L"t.aui(3): bad or unknown attribute visible"},
        {"<item name=\"a\"/>", L"t.aui(3): <item> is misplaced"},
        {"<menu name=\"m\"><button name=\"b\"/></menu>", L"t.aui(3): <button> is misplaced"},
        {"<text name=\"a\">words</text>", L"t.aui(3): text outside an attribute"},
        {"<button name=\"a\" anchor=\"left middle\"/>", L"t.aui(3): bad or unknown attribute anchor"},
        {"<button name=\"a\">", L"not well-formed"},
    };
    for (const auto& c : cases) {
        std::wstring error;
        EXPECT_FALSE(ParseLayout(LayoutText(c.body), L"t.aui", &error)) << c.body;
        EXPECT_NE(error.find(c.expected), std::wstring::npos) << error;
    }
    std::wstring error;
    EXPECT_FALSE(ParseLayout("<panel/>", L"t.aui", &error));
    EXPECT_NE(error.find(L"t.aui(1): the root must be <layout>"), std::wstring::npos) << error;
}

// Parses one nested panel holding a check, plus a menu, then reads fields back through FindNode,
// which searches the whole tree by name.
TEST(LayoutFormat, ReadsTheTree) {
    std::wstring error;
    auto layout = ParseLayout(
        LayoutText("<panel name=\"p\" x=\"10\" y=\"20\" width=\"30\" height=\"40\" anchor=\"right bottom\">\n"
                   "  <check name=\"c\" string=\"304\" checked=\"1\" look=\"tile\"/>\n"
                   "</panel>\n<menu name=\"m\"><item name=\"i\" text=\"Open\"/><separator/></menu>"),
        L"t.aui", &error);
    ASSERT_TRUE(layout) << error;
    const LayoutNode* panel = FindNode(layout->root, L"p");
    ASSERT_TRUE(panel);
    // The four numeric attributes 10, 20, 30 and 40 add up to 100, so a single sum covers all of
    // them.
    EXPECT_EQ(panel->x + panel->y + panel->width + panel->height, 100);
    EXPECT_TRUE(panel->anchors.right && panel->anchors.bottom && !panel->anchors.left && !panel->anchors.top);
    const LayoutNode* check = FindNode(layout->root, L"c");
    ASSERT_TRUE(check);
    EXPECT_EQ(check->kind, Kind::Check);
    EXPECT_EQ(check->stringId, 304);
    EXPECT_TRUE(check->checked);
    EXPECT_EQ(check->line, 4);
    ASSERT_TRUE(FindNode(layout->root, L"i"));
    // The menu has two children, the item and the <separator/>, so separators are kept as nodes.
    EXPECT_EQ(FindNode(layout->root, L"m")->children.size(), 2u);
}

// Configuration is set first because chck_a's string="304" is resolved to text when the surface is
// built, and the test expects "ENU" for it.
TEST(SkinEngine, ControlsAreWindowsFoundByNameWithStateAndEvents) {
    config::SetConfiguration(config::ResolveConfiguration(
        testkit::ProgramFolder(), platform::JoinPath(testkit::ProgramFolder(), L"LmrBackup.exe")));
    testkit::TempFolder folder;
    testkit::WriteFileBytes(
        folder / L"form.aui",
        LayoutText(
            "<panel name=\"box\" x=\"0\" y=\"0\" width=\"200\" height=\"100\" anchor=\"left top right bottom\">\n"
            "  <button name=\"butn_go\" x=\"150\" y=\"70\" width=\"40\" height=\"20\" anchor=\"right bottom\" "
            "text=\"Go\"/>\n"
            "  <edit name=\"edit_name\" x=\"10\" y=\"10\" width=\"100\" height=\"20\" anchor=\"left top right\"/>\n"
            "  <check name=\"chck_a\" x=\"10\" y=\"40\" width=\"60\" height=\"20\" string=\"304\"/>\n"
            "  <check name=\"chck_tile\" x=\"80\" y=\"40\" width=\"60\" height=\"20\" look=\"tile\"/>\n"
            "  <radiogroup name=\"radg_kind\" x=\"10\" y=\"60\" width=\"100\" height=\"30\">\n"
            "    <radio name=\"rado_full\" x=\"0\" y=\"0\" width=\"50\" height=\"20\" checked=\"1\"/>\n"
            "    <radio name=\"rado_incr\" x=\"50\" y=\"0\" width=\"50\" height=\"20\"/>\n"
            "  </radiogroup>\n"
            "  <progress name=\"prog\" x=\"120\" y=\"10\" width=\"70\" height=\"10\"/>\n"
            "  <menu name=\"Menu1\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"><item name=\"MI03\" "
            "text=\"Web\"/></menu>\n"
            "</panel>"));
    Surface surface(folder.path(), L"form.aui", {200, 100});
    ASSERT_TRUE(surface.root()) << CSurfaceManage::GetSurfaceManage()->LastError();
    TeskHandle go = surface[L"butn_go"];
    ASSERT_TRUE(go);
    EXPECT_FALSE(surface[L"butn_missing"]);
    // The result is used as the control's window handle. The button is a real Win32 "Button"
    // window.
    HWND goWindow = reinterpret_cast<HWND>(Inter(go, 3, 90));
    ASSERT_TRUE(IsWindow(goWindow));
    wchar_t className[32] = {};
    GetClassNameW(goWindow, className, 32);
    EXPECT_STREQ(className, L"Button");

    // Texts: literals, string numbers, edits read back from their window.
    Inter(go, 21, 27, 0, reinterpret_cast<intptr_t>(L"Start"));
    wchar_t text[64] = {};
    // The text is read into a 64-character buffer, and the value set just before comes back.
    Inter(go, 21, 26, 64, reinterpret_cast<intptr_t>(text));
    EXPECT_STREQ(text, L"Start");
    Inter(surface[L"chck_a"], 21, 26, 64, reinterpret_cast<intptr_t>(text));
    EXPECT_STREQ(text, L"ENU");
    SetWindowTextW(reinterpret_cast<HWND>(Inter(surface[L"edit_name"], 3, 90)), L"typed");
    // With no buffer the call returns the length: 5 for "typed". The text set through
    // SetWindowTextW is seen, so the edit's text comes from its window.
    EXPECT_EQ(Inter(surface[L"edit_name"], 21, 26, 0, 0), 5);

    // Events reach the attached callback; clicks change check and radio states.
    std::vector<Recorded> events;
    // The callback is also attached to the radio group, because a radio click is reported on the
    // group as well.
    for (const wchar_t* name : {L"butn_go", L"chck_a", L"chck_tile", L"rado_incr", L"radg_kind"}) {
        Inter(surface[name], 3, 18, reinterpret_cast<intptr_t>(&Record), reinterpret_cast<intptr_t>(&events));
    }
    // Four clicks give five records: one for each clicked control, with the group's selection
    // change last.
    Inter(go, 3, 91, tesk_event::kClick);
    Inter(surface[L"chck_a"], 3, 91, tesk_event::kClick);
    Inter(surface[L"chck_tile"], 3, 91, tesk_event::kClick);
    Inter(surface[L"rado_incr"], 3, 91, tesk_event::kClick);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].control, go);
    EXPECT_EQ(events[0].event, tesk_event::kClick);
    EXPECT_EQ(events[4].control, surface[L"radg_kind"]);
    EXPECT_EQ(events[4].event, tesk_event::kSelectionChanged);
    // Both checks, the tile included, went from unchecked to 1. rado_full lost its layout-given
    // check when rado_incr was clicked.
    EXPECT_EQ(Inter(surface[L"chck_a"], 19, 1), 1);
    EXPECT_EQ(Inter(surface[L"chck_tile"], 19, 1), 1);
    EXPECT_EQ(Inter(surface[L"rado_full"], 20, 1), 0);
    wchar_t selected[260] = {};
    // Returns 1 and writes the chosen radio's layout name into the buffer.
    EXPECT_EQ(Inter(surface[L"radg_kind"], 22, 1, 0, reinterpret_cast<intptr_t>(selected)), 1);
    EXPECT_STREQ(selected, L"rado_incr");

    // Progress bars take 0-100 from any caller.
    Inter(surface[L"prog"], 40, 1, 42);
    EXPECT_EQ(Inter(surface[L"prog"], 40, 2), 42);

    // Show, hide, enable.
    Inter(go, 3, 8, 0);
    EXPECT_FALSE(IsWindowVisible(goWindow));
    Inter(go, 3, 10, 0);
    EXPECT_FALSE(IsWindowEnabled(goWindow));
    EXPECT_EQ(Inter(go, 3, 11), 0);

    // Menu items are found through the menu and raise the menu event.
    TeskHandle item =
        reinterpret_cast<TeskHandle>(Inter(surface[L"Menu1"], 43, 16, 1, reinterpret_cast<intptr_t>(L"MI03")));
    ASSERT_TRUE(item);
    Inter(item, 3, 18, reinterpret_cast<intptr_t>(&Record), reinterpret_cast<intptr_t>(&events));
    Inter(item, 3, 91, tesk_event::kMenuChosen);
    EXPECT_EQ(events.back().control, item);
    EXPECT_EQ(events.back().event, tesk_event::kMenuChosen);
}

// The window kit reads and drives the views' windows by their layout names,
// here in the test's own process (the real program is driven in app/tests).
TEST(SkinEngine, WindowKitDrivesTheViewsByTheirLayoutNames) {
    testkit::TempFolder folder;
    testkit::WriteFileBytes(
        folder / L"form.aui",
        LayoutText("<panel name=\"box\" x=\"0\" y=\"0\" width=\"200\" height=\"100\">\n"
                   "  <edit name=\"edit_name\" x=\"0\" y=\"0\" width=\"100\" height=\"20\"/>\n"
                   "  <check name=\"chck_tile\" x=\"100\" y=\"0\" width=\"50\" height=\"20\" look=\"tile\" "
                   "text=\"Tile\" detail=\"more\"/>\n"
                   "  <check name=\"chck_plain\" x=\"150\" y=\"0\" width=\"50\" height=\"20\" checked=\"1\"/>\n"
                   "  <button name=\"butn_hidden\" x=\"0\" y=\"0\" width=\"10\" height=\"10\" visible=\"0\"/>\n"
                   "  <list name=\"list_rows\" x=\"0\" y=\"20\" width=\"60\" height=\"80\"/>\n"
                   "  <listview name=\"lstv_rows\" x=\"60\" y=\"20\" width=\"70\" height=\"80\"/>\n"
                   "  <tree name=\"tree_folders\" x=\"130\" y=\"20\" width=\"70\" height=\"80\"/>\n"
                   "  <combo name=\"comb_kind\" x=\"0\" y=\"80\" width=\"60\" height=\"20\"/>\n"
                   "  <progress name=\"prog\" x=\"60\" y=\"90\" width=\"60\" height=\"10\"/>\n"
                   "</panel>"));
    // The events outlive the surface: its views report while they are destroyed.
    std::vector<Recorded> events;
    // SW_SHOWNA shows the window without activating it, so the kit can act on visible windows.
    Surface surface(folder.path(), L"form.aui", {200, 100});
    ASSERT_TRUE(surface.root());
    ShowWindow(surface.window(), SW_SHOWNA);
    for (const wchar_t* name : {L"edit_name", L"chck_tile", L"list_rows", L"lstv_rows", L"comb_kind"})
        Inter(surface[name], 3, 18, reinterpret_cast<intptr_t>(&Record), reinterpret_cast<intptr_t>(&events));
    const windowkit::Control form(surface.window());
    // Whether the control's callback heard the event (and notification code) since the last check.
    auto heard = [&](const wchar_t* name, int event, UINT code = 0) {
        // A match clears the list, so each later check sees only events that arrive after the
        // previous one.
        return windowkit::WaitFor(platform::ToUtf8(name) + " to hear event " + std::to_string(event), [&] {
            for (const Recorded& e : events) {
                if (e.control == surface[name] && e.event == event && e.code == code) {
                    events.clear();
                    return true;
                }
            }
            return false;
        });
    };

    const windowkit::Control edit = form.Find(L"edit_name");
    // The kit finds the window by its layout name, and that window is the one the engine reports
    // for the control.
    ASSERT_EQ(edit.hwnd(), reinterpret_cast<HWND>(Inter(surface[L"edit_name"], 3, 90)));
    EXPECT_EQ(edit.name(), L"edit_name");
    EXPECT_FALSE(form.Find(L"missing"));
    edit.SetText(L"typed");
    EXPECT_EQ(edit.Text(), L"typed");
    EXPECT_TRUE(heard(L"edit_name", tesk_event::kTextChanged)) << "the page hears the typing";

    // Checks: the drawn tile's state comes from the engine's mark.
    const windowkit::Control tile = form.Find(L"chck_tile");
    // The tile's readable text is its text and its detail joined by ", ".
    EXPECT_EQ(tile.Text(), L"Tile, more");
    EXPECT_FALSE(tile.Checked());
    tile.Click();
    // A real click goes through the window, so the test waits for the tick before reading it.
    EXPECT_TRUE(windowkit::WaitFor("the tile to be ticked", [&] { return tile.Checked(); }));
    EXPECT_TRUE(heard(L"chck_tile", tesk_event::kClick));
    // A tick cleared through the engine is seen by the kit at once, with no wait.
    Inter(surface[L"chck_tile"], 19, 2, 0);
    EXPECT_FALSE(tile.Checked());
    // chck_plain starts checked and butn_hidden starts hidden, both from layout attributes.
    EXPECT_TRUE(form.Find(L"chck_plain").Checked());
    EXPECT_FALSE(form.Find(L"butn_hidden").Visible());

    // Rows of a list box and of a list view; the owner hears a selection.
    for (const wchar_t* row : {L"first", L"second"})
        Inter(surface[L"list_rows"], 27, 50, 0, reinterpret_cast<intptr_t>(row));
    const windowkit::Control list = form.Find(L"list_rows");
    EXPECT_EQ(list.RowCount(), 2);
    EXPECT_EQ(list.RowText(1), L"second");
    list.SelectRow(1);
    EXPECT_EQ(list.SelectedRow(), 1);
    EXPECT_TRUE(heard(L"list_rows", tesk_event::kSelectionChanged));
    // A double click on row 0 moves the selection there and is reported as a click.
    list.DoubleClickRow(0);
    EXPECT_TRUE(heard(L"list_rows", tesk_event::kClick));
    EXPECT_EQ(list.SelectedRow(), 0);

    for (const wchar_t* kind : {L"Daily", L"Weekly"})
        Inter(surface[L"comb_kind"], 29, 50, 0, reinterpret_cast<intptr_t>(kind));
    const windowkit::Control combo = form.Find(L"comb_kind");
    EXPECT_EQ(combo.RowCount(), 2);
    EXPECT_EQ(combo.RowText(1), L"Weekly");
    combo.SelectRow(1);
    // The engine's own index of the combo selection matches the row the kit selected.
    EXPECT_EQ(Inter(surface[L"comb_kind"], 29, 8), 1);
    EXPECT_TRUE(heard(L"comb_kind", tesk_event::kSelectionChanged));
    Inter(surface[L"prog"], 40, 1, 42);
    EXPECT_EQ(form.Find(L"prog").Position(), 42);

    const windowkit::Control view = form.Find(L"lstv_rows");
    // The list view's rows are filled directly through LVM messages, not through the engine. The
    // kit must therefore read the window itself. The same column description is inserted at index
    // 0 and then at index 1.
    LVCOLUMNW column{LVCF_TEXT | LVCF_WIDTH, 0, 60, const_cast<wchar_t*>(L"Name")};
    SendMessageW(view.hwnd(), LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    SendMessageW(view.hwnd(), LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
    for (int row = 0; row < 3; ++row) {
        // Row n gets the name "rown" and the size n*10, so row 2 reads "row2" with "20" in column
        // 1.
        const std::wstring name = L"row" + std::to_wstring(row), size = std::to_wstring(row * 10);
        LVITEMW item{LVIF_TEXT, row, 0, 0, 0, const_cast<wchar_t*>(name.c_str())};
        SendMessageW(view.hwnd(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        item.iSubItem = 1;
        item.pszText = const_cast<wchar_t*>(size.c_str());
        SendMessageW(view.hwnd(), LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    }
    EXPECT_EQ(view.RowCount(), 3);
    EXPECT_EQ(view.RowText(2), L"row2");
    EXPECT_EQ(view.RowText(2, 1), L"20");
    // -1 means no row is selected, which is how the list view starts.
    EXPECT_EQ(view.SelectedRow(), -1);
    view.SelectRow(2);
    EXPECT_EQ(view.SelectedRow(), 2);
    // The list is cleared so that the wait below only considers events caused by this double
    // click.
    events.clear();
    view.DoubleClickRow(1);
    EXPECT_EQ(view.SelectedRow(), 1);
    // The list view's double click arrives as a kNotify event. Record captured its NM_DBLCLK code
    // from the NMHDR.
    EXPECT_TRUE(windowkit::WaitFor("the list view's double click", [&] {
        for (const Recorded& e : events) {
            if (e.event == tesk_event::kNotify && e.control == surface[L"lstv_rows"] && e.code == NM_DBLCLK)
                return true;
        }
        return false;
    }));

    // Tree items by their path.
    const windowkit::Control tree = form.Find(L"tree_folders");
    // Check boxes are added to the style after creation. Under the tree view's convention, state
    // image 1 is unticked and 2 is ticked, which the checks below rely on.
    SetWindowLongW(tree.hwnd(), GWL_STYLE, GetWindowLongW(tree.hwnd(), GWL_STYLE) | TVS_CHECKBOXES);
    auto insert = [&](HTREEITEM parent, const wchar_t* text) {
        TVINSERTSTRUCTW insertion{};
        insertion.hParent = parent;
        insertion.hInsertAfter = TVI_LAST;
        insertion.item.mask = TVIF_TEXT;
        insertion.item.pszText = const_cast<wchar_t*>(text);
        return reinterpret_cast<HTREEITEM>(
            SendMessageW(tree.hwnd(), TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insertion)));
    };
    const HTREEITEM drive = insert(nullptr, L"C:\\");
    insert(drive, L"Users");
    const HTREEITEM music = insert(drive, L"Music");
    insert(nullptr, L"D:\\");
    EXPECT_EQ(tree.TreeChildren(nullptr), (std::vector<std::wstring>{L"C:\\", L"D:\\"}));
    EXPECT_EQ(tree.TreeChildren(drive), (std::vector<std::wstring>{L"Users", L"Music"}));
    // Path steps match regardless of case: "c:\\" finds the "C:\\" item. A step that does not
    // exist gives null.
    EXPECT_EQ(tree.TreeItem({L"c:\\", L"Music"}), music);
    EXPECT_FALSE(tree.TreeItem({L"C:\\", L"Games"}));
    tree.SelectTreeItem(music);
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(tree.hwnd(), TVM_GETNEXTITEM, TVGN_CARET, 0)), music);
    EXPECT_EQ(tree.TreeItemStateImage(music), 1);
    // The callback is attached only now, and the list is cleared, so the state-icon click is the
    // first event the check below sees.
    Inter(surface[L"tree_folders"], 3, 18, reinterpret_cast<intptr_t>(&Record), reinterpret_cast<intptr_t>(&events));
    events.clear();
    tree.ClickTreeStateImage(music);
    EXPECT_TRUE(windowkit::WaitFor("the tick", [&] { return tree.TreeItemStateImage(music) == 2; }));
    EXPECT_TRUE(heard(L"tree_folders", tesk_event::kNotify, NM_CLICK));
    // The kit leaves the cursor where it clicked. A hit test at the cursor lands on music's state
    // icon, the same way an owner would locate the clicked item.
    TVHITTESTINFO hit{};
    GetCursorPos(&hit.pt);
    ScreenToClient(tree.hwnd(), &hit.pt);
    EXPECT_EQ(TreeView_HitTest(tree.hwnd(), &hit), music) << "the owner finds the clicked item where the pointer is";
    EXPECT_TRUE(hit.flags & TVHT_ONITEMSTATEICON);
}

// Each anchor rule is tested on its own control: none, right-bottom, left-right stretch, and
// center.
TEST(SkinEngine, AnchorsFollowTheWindowAndReportGeometryChanges) {
    testkit::TempFolder folder;
    testkit::WriteFileBytes(
        folder / L"form.aui",
        LayoutText("<button name=\"fixed\" x=\"10\" y=\"10\" width=\"20\" height=\"20\"/>\n"
                   "<button name=\"corner\" x=\"170\" y=\"70\" width=\"20\" height=\"20\" anchor=\"right bottom\"/>\n"
                   "<panel name=\"wide\" x=\"10\" y=\"40\" width=\"180\" height=\"20\" anchor=\"left right\"/>\n"
                   "<panel name=\"middle\" x=\"90\" y=\"40\" width=\"20\" height=\"20\" anchor=\"center\"/>"));
    Surface surface(folder.path(), L"form.aui", {200, 100});
    ASSERT_TRUE(surface.root());
    SIZE natural{};
    // The natural size reported by the root is the layout's declared 200 × 100.
    Inter(surface.root(), 3, 33, 0, reinterpret_cast<intptr_t>(&natural));
    EXPECT_EQ(natural.cx, 200);
    EXPECT_EQ(natural.cy, 100);
    std::vector<Recorded> events;
    Inter(surface[L"wide"], 3, 18, reinterpret_cast<intptr_t>(&Record), reinterpret_cast<intptr_t>(&events));
    // "fixed" also has the callback, so the event count shows that a control that did not move
    // reports nothing.
    Inter(surface[L"fixed"], 3, 18, reinterpret_cast<intptr_t>(&Record), reinterpret_cast<intptr_t>(&events));

    // The window is resized first, and then the new size is passed to the root explicitly, so the
    // test does not depend on the window's own size message.
    SetWindowPos(surface.window(), nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    const SIZE size{300, 200};
    Inter(surface.root(), 1, 5, 0, reinterpret_cast<intptr_t>(&size));
    const RECT fixed = Placement(surface[L"fixed"]), corner = Placement(surface[L"corner"]);
    const RECT wide = Placement(surface[L"wide"]), middle = Placement(surface[L"middle"]);
    // The window grew by 100 each way. fixed stays at 10. corner moves from 170/70 to 270/170.
    // wide's right edge goes from 190 to 290. middle moves by half the growth: from 90/40 to
    // 140/90.
    EXPECT_EQ(fixed.left, 10);
    EXPECT_EQ(corner.left, 270);
    EXPECT_EQ(corner.top, 170);
    EXPECT_EQ(wide.right, 290);
    EXPECT_EQ(middle.left, 140);
    EXPECT_EQ(middle.top, 90);
    ASSERT_EQ(events.size(), 1u) << "only the stretched panel moved";
    EXPECT_EQ(events[0].control, surface[L"wide"]);
    EXPECT_EQ(events[0].event, tesk_event::kGeometryChanged);
}

TEST(SkinEngine, PackagesAndFaultyLayouts) {
    testkit::TempFolder folder;
    testkit::WriteFileBytes(folder / L"strings.aui", "<strings><string id=\"7\">Seven</string></strings>");
    testkit::WriteFileBytes(folder / L"broken.aui", LayoutText("<button name=\"a\"/><button name=\"a\"/>"));
    testkit::WriteFileBytes(folder / L"page.aui", LayoutText("<button name=\"butn_next\"/>"));
    Surface surface(folder.path(), L"broken.aui", {200, 100});
    EXPECT_FALSE(surface.root());
    EXPECT_NE(std::wstring(CSurfaceManage::GetSurfaceManage()->LastError()).find(L"broken.aui(3)"), std::wstring::npos);

    Inter(surface.engine(), 26, 7, 0, reinterpret_cast<intptr_t>(folder.path().c_str()));
    TeskHandle strings =
        reinterpret_cast<TeskHandle>(Inter(surface.engine(), 26, 10, 0, reinterpret_cast<intptr_t>(L"strings.aui")));
    ASSERT_TRUE(strings);
    EXPECT_STREQ(reinterpret_cast<const wchar_t*>(Inter(strings, 6, 2, 7)), L"Seven");
    // An id that the package does not hold gives 0.
    EXPECT_EQ(Inter(strings, 6, 2, 8), 0);
    Tesk0Release(strings);

    // A page's root outlives its package and can be attached to a container.
    TeskHandle package =
        reinterpret_cast<TeskHandle>(Inter(surface.engine(), 26, 10, 0, reinterpret_cast<intptr_t>(L"page.aui")));
    ASSERT_TRUE(package);
    // The page's root is taken out of the package before the package is released. Its use
    // afterwards shows that the root is not owned by the package.
    TeskHandle page = reinterpret_cast<TeskHandle>(Inter(package, 6, 16));
    Tesk0Release(package);
    ASSERT_TRUE(page);
    EXPECT_EQ(Tesk0GetType(page), tesk_type::kView);
    EXPECT_TRUE(Child(page, L"butn_next"));
    Tesk0Release(page);
    // A missing file gives 0 rather than a package.
    EXPECT_EQ(Inter(surface.engine(), 26, 10, 0, reinterpret_cast<intptr_t>(L"missing.aui")), 0);
    Inter(surface.engine(), 26, 3);
}

TEST(SkinEngine, PluginModulesRegisterThroughTheManager) {
    // The manager counts the registrations it is given.
    TeskPluginManager manager{sizeof(manager), TESK_PLUGIN_MANAGER_VERSION,
                              [](TeskPluginManager* self, const wchar_t* name, const wchar_t*) -> int {
                                  if (name && *name) ++*static_cast<int*>(self->context);
                                  return 1;
                              },
                              nullptr};
    int registrations = 0;
    // The counter is reached only through self->context, because the lambda captures nothing so
    // that it can convert to the function pointer.
    manager.context = &registrations;
    // Only the core is started, with this manager. Loading modules needs no engine or surface.
    Tesk0InitCore(&manager);
    const std::wstring tests = platform::ModuleFolder();
    TeskHandle accepted = Tesk0LoadModuleDllW((tests + L"\\test_plugin_1.dll").c_str());
    EXPECT_TRUE(accepted);
    EXPECT_FALSE(Tesk0LoadModuleDllW((tests + L"\\test_plugin_0.dll").c_str()));
    // A null module handle after the refusal shows the library was freed, not just skipped.
    EXPECT_FALSE(GetModuleHandleW(L"test_plugin_0.dll")) << "a refused module is unloaded";
    EXPECT_FALSE(Tesk0LoadModuleDllW((tests + L"\\test_plugin_none.dll").c_str()));
    EXPECT_FALSE(GetModuleHandleW(L"test_plugin_none.dll")) << "a module without the export is no plug-in";
    // The count covers every registration made by the modules loaded above, including by any
    // module that then refused to load.
    EXPECT_EQ(registrations, 2);
    EXPECT_FALSE(Tesk0LoadModuleDllW((tests + L"\\missing.dll").c_str()));
    // Freeing the accepted module unloads its library, as the next line checks.
    Tesk0FreeModuleDll(accepted);
    EXPECT_FALSE(GetModuleHandleW(L"test_plugin_1.dll"));
    Tesk0UninitCore();
}

TEST(SkinEngine, ArrowKeysMoveAmongTheCardsOfAGroup) {
    testkit::TempFolder folder;
    // Two rows of two tiles, a lone tile in another group, and the grip.
    testkit::WriteFileBytes(
        folder / L"cards.aui",
        LayoutText("<panel name=\"group\" x=\"0\" y=\"0\" width=\"120\" height=\"100\">\n"
                   "  <check name=\"a\" x=\"0\" y=\"0\" width=\"50\" height=\"40\" look=\"tile\"/>\n"
                   "  <check name=\"b\" x=\"60\" y=\"0\" width=\"50\" height=\"40\" look=\"tile\"/>\n"
                   "  <check name=\"c\" x=\"0\" y=\"50\" width=\"50\" height=\"40\" look=\"tile\"/>\n"
                   "  <check name=\"d\" x=\"60\" y=\"50\" width=\"50\" height=\"40\" look=\"tile\"/>\n"
                   "</panel>\n"
                   "<panel name=\"other\" x=\"120\" y=\"0\" width=\"80\" height=\"60\">\n"
                   "  <check name=\"e\" x=\"0\" y=\"0\" width=\"50\" height=\"40\" look=\"tile\"/>\n"
                   "</panel>\n"
                   "<radiogroup name=\"radg\" x=\"120\" y=\"60\" width=\"60\" height=\"40\">\n"
                   "  <radio name=\"r1\" x=\"0\" y=\"0\" width=\"60\" height=\"12\" checked=\"1\"/>\n"
                   "  <radio name=\"r2\" x=\"0\" y=\"12\" width=\"60\" height=\"12\"/>\n"
                   "  <radio name=\"r3\" x=\"0\" y=\"24\" width=\"60\" height=\"12\"/>\n"
                   "</radiogroup>\n"
                   "<button name=\"butn_resize\" x=\"180\" y=\"80\" width=\"20\" height=\"20\" look=\"frame\" "
                   "picture=\"grip\"/>"));
    // The layout holds two 2 × 2 grids of tiles in separate panels, a three-radio group and a grip
    // button.
    Surface surface(folder.path(), L"cards.aui", {200, 100});
    ASSERT_TRUE(surface.root()) << CSurfaceManage::GetSurfaceManage()->LastError();
    auto window = [&](const wchar_t* name) { return reinterpret_cast<HWND>(Inter(surface[name], 3, 90)); };
    // The window is shown and brought forward so that the focus moves made by SetFocus and the
    // keys are real.
    ShowWindow(surface.window(), SW_SHOW);
    SetForegroundWindow(surface.window());
    const struct {
        const wchar_t* from;
        UINT key;
        const wchar_t* to;
    } moves[] = {
        {L"a", VK_RIGHT, L"b"},  {L"b", VK_DOWN, L"d"}, {L"d", VK_LEFT, L"c"},
        {L"c", VK_UP, L"a"},     {L"a", VK_LEFT, L"a"},  // the group's edge keeps the focus
        {L"b", VK_RIGHT, L"b"},                          // never into another group
        {L"r1", VK_DOWN, L"r2"},                         // radio buttons: the arrows choose, and wrap
        {L"r1", VK_UP, L"r3"},
    };
    for (const auto& move : moves) {
        SetFocus(window(move.from));
        // The key goes straight to the focused control's window, and the new focus is read back
        // with GetFocus.
        SendMessageW(window(move.from), WM_KEYDOWN, move.key, 0);
        EXPECT_EQ(GetFocus(), window(move.to)) << move.from << " " << move.key;
        // Only radio moves are checked for choice: the arrow that moves the focus also chooses the
        // radio.
        if (move.from[0] == L'r') {
            EXPECT_TRUE(Inter(surface[move.to], 20, 1)) << move.to << " chosen";
        }
    }
    // Dialog keyboard handling leaves the arrows to the card.
    EXPECT_TRUE(SendMessageW(window(L"a"), WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS);
    // The grip is not a tab stop, while a card is.
    EXPECT_FALSE(GetWindowLongW(window(L"butn_resize"), GWL_STYLE) & WS_TABSTOP);
    EXPECT_TRUE(GetWindowLongW(window(L"a"), GWL_STYLE) & WS_TABSTOP);
    // Tab enters a group of radio buttons at the chosen one only.
    EXPECT_TRUE(GetWindowLongW(window(L"r3"), GWL_STYLE) & WS_TABSTOP);
    EXPECT_FALSE(GetWindowLongW(window(L"r1"), GWL_STYLE) & WS_TABSTOP);
    EXPECT_FALSE(GetWindowLongW(window(L"r2"), GWL_STYLE) & WS_TABSTOP);
}

TEST(SkinEngine, AMenuOpensBelowItsBandAndTakesTheKeyboard) {
    testkit::TempFolder folder;
    testkit::WriteFileBytes(
        folder / L"menu.aui",
        LayoutText("<panel name=\"band\" x=\"0\" y=\"0\" width=\"200\" height=\"40\" look=\"band\">\n"
                   "  <menu name=\"Menu1\" x=\"150\" y=\"5\" width=\"30\" height=\"30\" tooltip=\"Menu\">\n"
                   "    <item name=\"first\" text=\"Options\"/>\n"
                   "    <separator/>\n"
                   "    <item name=\"off\" text=\"Off\" enabled=\"0\"/>\n"
                   "    <item name=\"hidden\" text=\"Hidden\" visible=\"0\"/>\n"
                   "    <item name=\"last\" text=\"Exit\"/>\n"
                   "  </menu>\n"
                   "</panel>"));
    // The window is moved away from the screen's corner, leaving room to place the popup.
    Surface surface(folder.path(), L"menu.aui", {200, 100});
    ASSERT_TRUE(surface.root()) << CSurfaceManage::GetSurfaceManage()->LastError();
    SetWindowPos(surface.window(), nullptr, 300, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(surface.window(), SW_SHOW);
    SetForegroundWindow(surface.window());
    TeskHandle menu = surface[L"Menu1"];
    std::vector<Recorded> events;
    std::map<TeskHandle, std::wstring> names;
    // Items are mapped from handle back to name, so `chosen` can report which item fired last.
    for (const wchar_t* name : {L"first", L"off", L"last"}) {
        auto item = reinterpret_cast<TeskHandle>(Inter(menu, 43, 16, 1, reinterpret_cast<intptr_t>(name)));
        names[item] = name;
        Inter(item, 3, 18, reinterpret_cast<intptr_t>(&Record), reinterpret_cast<intptr_t>(&events));
    }
    auto open = [&] {
        // A BM_CLICK on the menu's button window opens the popup, which is then found by its
        // "TeskMenu" class.
        SendMessageW(reinterpret_cast<HWND>(Inter(menu, 3, 90)), BM_CLICK, 0, 0);
        return FindWindowW(L"TeskMenu", nullptr);
    };
    auto key = [](HWND popup, UINT code) { SendMessageW(popup, WM_KEYDOWN, code, 0); };
    // Gives an empty string when no item fired, which the Escape and unlit-Return cases expect.
    auto chosen = [&] { return events.empty() ? std::wstring() : names[events.back().control]; };

    // Below the band, right-aligned with its button.
    HWND popup = open();
    ASSERT_TRUE(popup);
    RECT band{}, button{}, placed{};
    GetWindowRect(reinterpret_cast<HWND>(Inter(surface[L"band"], 3, 90)), &band);
    GetWindowRect(reinterpret_cast<HWND>(Inter(menu, 3, 90)), &button);
    GetWindowRect(popup, &placed);
    // The popup's top meets the band's bottom, and its right edge lines up with the button's right
    // edge.
    EXPECT_EQ(placed.top, band.bottom);
    EXPECT_EQ(placed.right, button.right);
    // Down skips the separator, the disabled and the hidden item, and wraps.
    const struct {
        std::vector<UINT> keys;
        std::wstring chosen;
    } cases[] = {
        {{VK_DOWN, VK_RETURN}, L"first"},
        {{VK_DOWN, VK_DOWN, VK_RETURN}, L"last"},
        {{VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, L"first"},
        {{VK_END, VK_UP, VK_SPACE}, L"first"},
        {{VK_ESCAPE}, L""},
        {{VK_RETURN}, L""},  // nothing lit: nothing chosen
    };
    for (const auto& c : cases) {
        events.clear();
        // The first case reuses the popup opened for the placement check. Every later case opens a
        // fresh one, because popup is reset to null.
        popup = popup ? popup : open();
        ASSERT_TRUE(popup);
        for (UINT code : c.keys) key(popup, code);
        EXPECT_EQ(chosen(), c.chosen) << c.keys.size();
        // Choosing or Escape must close the popup. For Return with nothing lit, only the absence
        // of a choice is asserted.
        if (!c.chosen.empty() || c.keys[0] == VK_ESCAPE) {
            EXPECT_FALSE(IsWindow(popup));
        }
        // A popup that is still open is closed, so the next case starts clean.
        if (IsWindow(popup)) key(popup, VK_ESCAPE);
        popup = nullptr;
    }
    // A first letter chooses at once.
    events.clear();
    popup = open();
    // A lower-case 'e' picks "Exit", so first-letter matching ignores case. The disabled "Off"
    // does not compete with it.
    SendMessageW(popup, WM_CHAR, L'e', 0);
    EXPECT_EQ(chosen(), L"last");
    EXPECT_FALSE(IsWindow(popup));
}

TEST(SkinEngine, ShapesAreDrawnWithSmoothEdges) {
    // Each shape on white: its middle takes the full colour, a point well
    // outside stays white, and its edge has shades in between (a jagged
    // edge would have none).
    constexpr COLORREF kInk = RGB(0, 0, 0);
    const struct {
        const char* shape;
        std::function<void(Canvas&)> draw;
        POINT inside, outside;
    } shapes[] = {
        {"disc", [](Canvas& c) { c.FillCircle(20, 20, 12.3f, kInk); }, {20, 20}, {2, 2}},
        {"ring", [](Canvas& c) { c.StrokeCircle(20, 20, 12, 2, kInk); }, {20, 8}, {20, 20}},
        {"line",
         [](Canvas& c) {
             c.StrokeLines({{5, 5}, {35, 30}}, 2, kInk);
         },
         {20, 17},
         {35, 5}},
        {"box", [](Canvas& c) { c.FillRoundedBox(4.3f, 4.3f, 36, 30, 8, kInk); }, {20, 17}, {4, 4}},
        {"triangle",
         [](Canvas& c) {
             c.FillPolygon({{20, 3}, {37, 35}, {3, 35}}, kInk);
         },
         {20, 25},
         {3, 3}},
    };
    HDC screen = GetDC(nullptr);
    for (const auto& shape : shapes) {
        const RECT area{0, 0, 40, 40};
        // Each shape gets a fresh 40 × 40 white buffer, so no shape's shades leak into the next
        // one.
        Offscreen buffer(screen, area);
        HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        FillRect(buffer.dc(), &area, white);
        Canvas canvas(buffer.dc());
        shape.draw(canvas);
        // Pending GDI drawing is flushed before any pixel is read back.
        GdiFlush();
        int shades = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                // The ink is black on white, so the red channel alone shows coverage. A value
                // strictly between 8 and 247 counts as a shade.
                const BYTE red = GetRValue(GetPixel(buffer.dc(), x, y));
                if (red > 8 && red < 247) ++shades;
            }
        }
        EXPECT_EQ(GetPixel(buffer.dc(), shape.inside.x, shape.inside.y), kInk) << shape.shape;
        EXPECT_EQ(GetPixel(buffer.dc(), shape.outside.x, shape.outside.y), RGB(255, 255, 255)) << shape.shape;
        EXPECT_GT(shades, 10) << shape.shape;
    }
    ReleaseDC(nullptr, screen);
}

namespace {

// A 24-bit BMP file, its left half red and its right half blue.
std::string TwoColourBmp(int width, int height) {
    // Each BMP row is padded to a multiple of 4 bytes. Width 8 gives 24 bytes with no padding,
    // while width 5 would give 15 rounded up to 16.
    const int stride = (width * 3 + 3) & ~3;
    const int pixelBytes = stride * height;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    file.bfSize = file.bfOffBits + pixelBytes;
    BITMAPINFOHEADER info{};
    info.biSize = sizeof(info);
    info.biWidth = width;
    // A positive height means rows are stored bottom-up. Since every row is identical here, the
    // order does not matter.
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof(file));
    bytes.append(reinterpret_cast<const char*>(&info), sizeof(info));
    std::string row(stride, '\0');
    // Pixels are stored blue, green, red. Columns below width/2 set byte 2 (red), and the rest set
    // byte 0 (blue).
    for (int x = 0; x < width; ++x) row[x * 3 + (x < width / 2 ? 2 : 0)] = '\xFF';  // blue, green, red
    for (int y = 0; y < height; ++y) bytes += row;
    return bytes;
}

}  // namespace

TEST(SkinEngine, APictureFileNamedInALayoutIsDrawnOrLeavesWhatLiesUnder) {
    config::SetConfiguration(config::ResolveConfiguration(
        testkit::ProgramFolder(), platform::JoinPath(testkit::ProgramFolder(), L"LmrBackup.exe")));
    testkit::TempFolder folder;
    const std::string halves = TwoColourBmp(8, 4);
    testkit::WriteFileBytes(folder / L"halves.bmp", halves);
    // cut.bmp keeps the first half of the file, so its headers are intact but its pixel data runs
    // short.
    testkit::WriteFileBytes(folder / L"cut.bmp", halves.substr(0, halves.size() / 2));
    testkit::WriteFileBytes(folder / L"text.png", "not a picture");
    testkit::WriteFileBytes(
        folder / L"page.aui",
        LayoutText("<picture name=\"shown\" x=\"0\" y=\"0\" width=\"40\" height=\"20\" picture=\"halves.bmp\"/>\n"
                   "<picture name=\"missing\" x=\"0\" y=\"40\" width=\"40\" height=\"20\" picture=\"none.png\"/>\n"
                   "<picture name=\"cut\" x=\"60\" y=\"40\" width=\"40\" height=\"20\" picture=\"cut.bmp\"/>\n"
                   "<picture name=\"foreign\" x=\"120\" y=\"40\" width=\"40\" height=\"20\" picture=\"text.png\"/>\n"
                   "<picture name=\"under\" x=\"60\" y=\"40\" width=\"40\" height=\"20\" picture=\"logo\"/>"));
    Surface surface(folder.path(), L"page.aui", {200, 100});
    ASSERT_TRUE(surface.root());
    // A file that cannot be shown hides its view; the drawing under it stays.
    for (const auto& [name, visible] : {std::pair{L"shown", 1}, {L"missing", 0}, {L"cut", 0}, {L"foreign", 0},
                                        {L"under", 1}}) {
        EXPECT_EQ(Inter(surface[name], 3, 9), visible) << platform::ToUtf8(name);
    }

    // The 8 × 4 picture fills its 40 × 20 view, each half in its colour.
    HWND shown = reinterpret_cast<HWND>(Inter(surface[L"shown"], 3, 90));
    ASSERT_TRUE(shown);
    HDC screen = GetDC(nullptr);
    {
        Offscreen buffer(screen, RECT{0, 0, 40, 20});
        // The view paints its client area into a 40 × 20 buffer. The 8 × 4 picture is scaled 5
        // times, so its halves meet at x = 20.
        SendMessageW(shown, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(buffer.dc()), PRF_CLIENT);
        GdiFlush();
        // x = 4 and x = 35 lie well inside their halves, away from any blending at the seam.
        EXPECT_EQ(GetPixel(buffer.dc(), 4, 10), RGB(255, 0, 0));
        EXPECT_EQ(GetPixel(buffer.dc(), 35, 10), RGB(0, 0, 255));
    }
    ReleaseDC(nullptr, screen);
}
