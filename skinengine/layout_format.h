#pragma once
// The layout format (".aui"): a declarative XML tree of named controls, read
// with libxml2 into plain data. No windows here; views.cpp builds them.
//
//   <layout width="800" height="600" look="window">
//     <panel name="cata_head" x="0" y="0" width="800" height="48" anchor="left top right" look="band">
//       <button name="butn_close" x="760" y="8" width="32" height="32" anchor="top right"
//               look="frame" picture="close" tooltipstring="517"/>
//     </panel>
//   </layout>
//
// Geometry is in 96-DPI pixels relative to the parent as designed; "anchor"
// names the parent edges a control keeps its distance to while the parent is
// resized (default "left top"; "left right" stretches; "center" centres the
// axes that name no edge). A text is a literal
// ("text") or a string number of the resource package ("string"); the same for
// tooltips ("tooltip", "tooltipstring") and the second line of a tile
// ("detail", "detailstring"). An unknown element or attribute, a
// bad value or a name used twice is a load error naming the file and the line.
#include <optional>
#include <string>
#include <vector>

namespace skinengine {

enum class Kind {
    Panel,       // <panel>: background, optional picture, children
    Layer,       // <layer>: a panel that hosts pages
    Picture,     // <picture>: a drawn picture
    Text,        // <text>: static text
    Button,      // <button>
    Check,       // <check>: check button (look "tile"/"toggle"/"nav" draws it as a button)
    Radio,       // <radio>
    RadioGroup,  // <radiogroup>: holds radios
    Combo,       // <combo>: drop-down list
    Edit,        // <edit>
    List,        // <list>: list box
    ListView,    // <listview>: report list
    Tree,        // <tree>
    Progress,    // <progress>
    VScroll,     // <vscroll>
    HScroll,     // <hscroll>
    Menu,        // <menu>: a button that opens its items
    MenuItem,    // <item> inside a menu
    Separator,   // <separator> inside a menu
};

struct Anchors {
    bool left = true;
    bool top = true;
    bool right = false;
    bool bottom = false;
    bool centerX = false;  // "center": an axis without an edge keeps the control centred
    bool centerY = false;
};

struct LayoutNode {
    Kind kind = Kind::Panel;
    std::wstring name;
    int x = 0, y = 0, width = 0, height = 0;
    Anchors anchors;
    std::wstring text;
    int stringId = 0;  // 0: none
    std::wstring tooltip;
    int tooltipStringId = 0;
    std::wstring detail;  // second line of a tile
    int detailStringId = 0;
    std::wstring picture;  // a built-in picture name
    std::wstring look;     // a visual style of the engine's palette
    std::wstring font;     // "title", "heading", "strong", "body", "small"
    std::wstring align;    // "left", "center", "right"
    bool visible = true;
    bool enabled = true;
    bool checked = false;
    bool multiline = false;
    bool readOnly = false;
    int line = 0;  // line in the file, for messages
    std::vector<LayoutNode> children;
};

struct Layout {
    std::wstring file;
    LayoutNode root;  // kind Panel, the <layout> element
};

// Parses layout text; `file` names the source in error messages.
[[nodiscard]] std::optional<Layout> ParseLayout(const std::string& bytes, const std::wstring& file,
                                                std::wstring* error);
// Reads and parses a layout file.
[[nodiscard]] std::optional<Layout> ReadLayoutFile(const std::wstring& path, std::wstring* error);

// Depth-first search by exact name; null when absent.
[[nodiscard]] const LayoutNode* FindNode(const LayoutNode& root, const std::wstring& name);

}  // namespace skinengine
