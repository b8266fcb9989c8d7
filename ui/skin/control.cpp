/*
 * Wraps a handle of the skin engine. Every Control method forwards to Tesk0Inter through Call,
 * passing an interface number, a method number and two integer arguments, and turns the integer
 * returned into a bool, count, handle or text. A Control with no handle is inert: Call returns 0
 * without reaching the engine, so getters give false, 0, empty or null. Texts are read in two
 * calls, one for the length and one into a buffer of that length plus one. The free functions in
 * the nested engine namespace make the same kind of calls on raw engine and package handles.
 */
#include "ui/skin/control.h"

#include <vector>

namespace skin {

// This is the one path from a Control to the engine, and it holds the rule that an empty handle
// gives 0.
intptr_t Control::Call(int interfaceId, int method, intptr_t a, intptr_t b) const {
    return handle_ ? Tesk0Inter(handle_, interfaceId, method, a, b) : 0;
}

// The returned handle is wrapped as it stands, so when the call gives 0 the child is an empty
// Control whose methods do nothing.
Control Control::Child(const std::wstring& name) const {
    return Control(reinterpret_cast<TeskHandle>(Call(4, 12, 1, reinterpret_cast<intptr_t>(name.c_str()))));
}

Control Control::MenuItem(const std::wstring& name) const {
    return Control(reinterpret_cast<TeskHandle>(Call(43, 16, 1, reinterpret_cast<intptr_t>(name.c_str()))));
}

void Control::Show(bool show) const {
    Call(3, 8, show ? 1 : 0);
}
bool Control::IsVisible() const {
    return Call(3, 9) != 0;
}
void Control::Enable(bool enable) const {
    Call(3, 10, enable ? 1 : 0);
}
bool Control::IsEnabled() const {
    return Call(3, 11) != 0;
}
void Control::SetChecked(bool checked) const {
    Call(19, 2, checked ? 1 : 0);
}
bool Control::IsChecked() const {
    return Call(19, 1) != 0;
}
void Control::Select() const {
    Call(20, 2, 1);
}

std::wstring Control::SelectedName() const {
    wchar_t name[260] = {};
    // A zero return gives an empty string; otherwise the name is taken up to its terminator.
    return Call(22, 1, 0, reinterpret_cast<intptr_t>(name)) ? std::wstring(name) : std::wstring();
}

std::wstring Control::Text() const {
    // With null arguments the call reports the length. The second call fills the buffer, and its
    // return trims the string, dropping the terminator's slot: a length of 5 gives a 6-character
    // buffer resized to 5.
    const intptr_t length = Call(21, 26, 0, 0);
    if (length <= 0) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(Call(21, 26, length + 1, reinterpret_cast<intptr_t>(text.data()))));
    return text;
}

void Control::SetText(const std::wstring& text) const {
    Call(21, 27, 0, reinterpret_cast<intptr_t>(text.c_str()));
}
void Control::SetTooltip(const std::wstring& text) const {
    Call(3, 79, 0, reinterpret_cast<intptr_t>(text.c_str()));
}
void Control::SetResizeCursor() const {
    Call(3, 62, 8, reinterpret_cast<intptr_t>(L"SizeNWSE"));
}

RECT Control::Placement() const {
    RECT rect{};
    Call(18, 1, 0, reinterpret_cast<intptr_t>(&rect));
    return rect;
}

void Control::SetPlacement(const RECT& rect) const {
    Call(18, 2, 0, reinterpret_cast<intptr_t>(&rect));
}

RECT Control::Bounds() const {
    RECT rect{};
    Call(3, 5, 0, reinterpret_cast<intptr_t>(&rect));
    return rect;
}

SIZE Control::NaturalSize() const {
    SIZE size{};
    Call(3, 33, 0, reinterpret_cast<intptr_t>(&size));
    return size;
}

void Control::SetSize(SIZE size) const {
    Call(1, 5, 0, reinterpret_cast<intptr_t>(&size));
}
void Control::Relayout() const {
    Call(3, 2);
}
HWND Control::Window() const {
    return reinterpret_cast<HWND>(Call(3, 90));
}

// Combo boxes are told apart by their window class, compared without case. A control without a
// window counts as not a combo.
bool Control::IsCombo() const {
    wchar_t className[32] = {};
    HWND window = Window();
    return window && GetClassNameW(window, className, 32) && lstrcmpiW(className, L"COMBOBOX") == 0;
}

int Control::AddItem(const std::wstring& text) const {
    // Combo boxes and other lists go through different interface numbers. The item methods that
    // make no such choice always use the other lists' number.
    return static_cast<int>(Call(IsCombo() ? 29 : 27, 50, 0, reinterpret_cast<intptr_t>(text.c_str())));
}
void Control::ClearItems() const {
    Call(IsCombo() ? 29 : 27, 6);
}
void Control::DeleteItem(int index) const {
    Call(27, 4, index);
}
int Control::ItemCount() const {
    return static_cast<int>(Call(27, 19));
}
int Control::Selection() const {
    // An empty Control answers -1, since the 0 that Call would give reads as the first item.
    return handle_ ? static_cast<int>(Call(IsCombo() ? 29 : 27, 8)) : -1;
}
void Control::SelectItem(int index) const {
    Call(IsCombo() ? 29 : 27, 9, index);
}

std::wstring Control::ItemText(int index) const {
    // Each item is read with the same two-call pattern as Text.
    const intptr_t length = Call(27, 54, index, 0);
    if (length <= 0) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(Call(27, 54, index, reinterpret_cast<intptr_t>(text.data()))));
    return text;
}

std::vector<std::wstring> Control::ItemTexts() const {
    std::vector<std::wstring> texts;
    // ItemCount is asked again on each pass of the loop.
    for (int i = 0; i < ItemCount(); ++i) texts.push_back(ItemText(i));
    return texts;
}

void Control::SetProgress(int percent) const { Call(40, 1, percent); }
int Control::Progress() const { return static_cast<int>(Call(40, 2)); }

void Control::StartAnimation(int milliseconds) const {
    Call(39, 1, milliseconds);
}
void Control::StopAnimation() const {
    Call(39, 2);
}
void Control::AttachView(Control view) const {
    Call(4, 20, 0, reinterpret_cast<intptr_t>(view.handle()));
}
void Control::DetachView(Control view) const {
    Call(4, 21, 0, reinterpret_cast<intptr_t>(view.handle()));
}

void Control::AttachCallback(TeskCallback callback, void* context) const {
    Call(3, 18, reinterpret_cast<intptr_t>(callback), reinterpret_cast<intptr_t>(context));
}

TeskCallback Control::Callback(void** context) const {
    // The engine call writes the context through `context`, and the function pointer comes back as
    // the return value.
    return reinterpret_cast<TeskCallback>(Call(3, 19, 0, reinterpret_cast<intptr_t>(context)));
}

int Control::Raise(int event, intptr_t value) const {
    return static_cast<int>(Call(3, 91, event, value));
}

namespace engine {

void EnterLayoutFolder(TeskHandle engineObject, const std::wstring& folder) {
    Tesk0Inter(engineObject, 26, 7, 0, reinterpret_cast<intptr_t>(folder.c_str()));
}

void LeaveLayoutFolder(TeskHandle engineObject) {
    Tesk0Inter(engineObject, 26, 3, 0, 0);
}

Reference LoadPackage(TeskHandle engineObject, const std::wstring& file) {
    return Reference(
        reinterpret_cast<TeskHandle>(Tesk0Inter(engineObject, 26, 10, 0, reinterpret_cast<intptr_t>(file.c_str()))));
}

Reference RootObject(TeskHandle package) {
    // A null package gives an empty reference without calling the engine.
    return Reference(reinterpret_cast<TeskHandle>(package ? Tesk0Inter(package, 6, 16, 0, 0) : 0));
}

std::wstring PackageString(TeskHandle package, int number) {
    // A null package, or a null text from the engine, gives an empty string.
    const auto* text = package ? reinterpret_cast<const wchar_t*>(Tesk0Inter(package, 6, 2, number, 0)) : nullptr;
    return text ? std::wstring(text) : std::wstring();
}

Control RootOfWindow(HWND window) {
    // The window's surface is looked up first; when there is none, the root is an empty Control.
    TeskHandle surface = CSurfaceManage::GetSurfaceManage()->GetEnvironment(window);
    return Control(surface ? reinterpret_cast<TeskHandle>(Tesk0Inter(surface, 2, 2, 0, 0)) : nullptr);
}

}  // namespace engine

}  // namespace skin
