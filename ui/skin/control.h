#pragma once
// The typed adapter to the skin engine: every call the program makes to the
// engine goes through these classes, which map onto the engine's numbered
// interfaces and methods. A Control does not own its view; every lookup may
// come back empty, and every operation on an empty Control does nothing.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "skinengine/tesk.h"

namespace skin {

class Control {
public:
    Control() = default;
    explicit Control(TeskHandle handle) : handle_(handle) {}

    [[nodiscard]] TeskHandle handle() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    bool operator==(const Control& other) const { return handle_ == other.handle_; }

    // Lookup below this control (containers, and menus for their items).
    [[nodiscard]] Control Child(const std::wstring& name) const;
    [[nodiscard]] Control MenuItem(const std::wstring& name) const;

    void Show(bool show) const;
    [[nodiscard]] bool IsVisible() const;
    void Enable(bool enable) const;
    [[nodiscard]] bool IsEnabled() const;
    void SetChecked(bool checked) const;
    [[nodiscard]] bool IsChecked() const;
    void Select() const;                              // a radio button
    [[nodiscard]] std::wstring SelectedName() const;  // a radio group

    [[nodiscard]] std::wstring Text() const;
    void SetText(const std::wstring& text) const;
    void SetTooltip(const std::wstring& text) const;
    void SetResizeCursor() const;

    // Geometry in device pixels: in the parent, and in the window's client area.
    [[nodiscard]] RECT Placement() const;
    void SetPlacement(const RECT& rect) const;
    [[nodiscard]] RECT Bounds() const;
    [[nodiscard]] SIZE NaturalSize() const;
    void SetSize(SIZE size) const;
    void Relayout() const;
    [[nodiscard]] HWND Window() const;

    // List boxes and combo boxes; indexes from 0, -1 for none.
    int AddItem(const std::wstring& text) const;
    void ClearItems() const;
    void DeleteItem(int index) const;
    [[nodiscard]] int ItemCount() const;
    [[nodiscard]] int Selection() const;
    void SelectItem(int index) const;
    [[nodiscard]] std::wstring ItemText(int index) const;
    [[nodiscard]] std::vector<std::wstring> ItemTexts() const;  // every item in order

    // Progress bars: 0-100; any thread.
    void SetProgress(int percent) const;
    [[nodiscard]] int Progress() const;

    void StartAnimation(int milliseconds) const;
    void StopAnimation() const;

    // Page hosting: adds a view to this container or takes it out again.
    void AttachView(Control view) const;
    void DetachView(Control view) const;

    // The engine's callback of this control.
    void AttachCallback(TeskCallback callback, void* context) const;
    [[nodiscard]] TeskCallback Callback(void** context) const;

    // Raises an event as the engine would deliver it (a click goes through
    // the control's window); for tests and keyboard helpers.
    int Raise(int event, intptr_t value = 0) const;

private:
    intptr_t Call(int interfaceId, int method, intptr_t a = 0, intptr_t b = 0) const;
    bool IsCombo() const;

    TeskHandle handle_ = nullptr;
};

// Holds one engine reference (packages, root objects, surfaces).
class Reference {
public:
    Reference() = default;
    explicit Reference(TeskHandle adopted) : handle_(adopted) {}
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;
    Reference(Reference&& other) noexcept : handle_(other.release()) {}
    Reference& operator=(Reference&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~Reference() { reset(); }
    [[nodiscard]] TeskHandle get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    TeskHandle release() {
        TeskHandle handle = handle_;
        handle_ = nullptr;
        return handle;
    }
    void reset(TeskHandle adopted = nullptr) {
        if (handle_) Tesk0Release(handle_);
        handle_ = adopted;
    }

private:
    TeskHandle handle_ = nullptr;
};

// The engine object's calls.
namespace engine {
void EnterLayoutFolder(TeskHandle engineObject, const std::wstring& folder);
void LeaveLayoutFolder(TeskHandle engineObject);
// A package (layout or strings) from a file in the entered layout folder.
[[nodiscard]] Reference LoadPackage(TeskHandle engineObject, const std::wstring& file);
// The root view of a layout package, with its own reference.
[[nodiscard]] Reference RootObject(TeskHandle package);
// A string of a strings package; "" when missing.
[[nodiscard]] std::wstring PackageString(TeskHandle package, int number);
// The root view of a window's surface.
[[nodiscard]] Control RootOfWindow(HWND window);
}  // namespace engine

}  // namespace skin
