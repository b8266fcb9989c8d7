#pragma once
// What skinned windows need from the running application: the engine object,
// the layout folder, the list of open windows and the accelerator table. The
// Application implements it; tests give their own.
#include <windows.h>

#include <string>

#include "ui/skin/control.h"

namespace skin {

class Host {
public:
    virtual ~Host() = default;
    [[nodiscard]] virtual TeskHandle EngineObject() = 0;
    // Points the engine at the layout folder; returns the bare file name.
    virtual std::wstring EnterLayoutFolder(const std::wstring& file) = 0;
    virtual void LeaveLayoutFolder() = 0;
    virtual void AddWindow(HWND window) = 0;
    virtual void RemoveWindow(HWND window) = 0;
    [[nodiscard]] virtual HACCEL Accelerators() = 0;
    [[nodiscard]] virtual HWND MainWindow() = 0;
    virtual void SetMainWindow(HWND window) = 0;

    // A layout's root object with its own reference (null when it cannot be
    // loaded): enter the layout folder, load the package, take its root,
    // release the package, leave the folder.
    [[nodiscard]] Reference LoadLayout(const std::wstring& file);
};

// The process-wide host; set by the Application (or a test) before any window.
void SetHost(Host* host);
[[nodiscard]] Host* CurrentHost();

}  // namespace skin
