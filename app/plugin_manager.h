#pragma once
// The plug-in manager: the object the skin engine hands to every plug-in of
// the plug-in folder ("SpindleDll") when it loads it. A plug-in registers
// itself through it while it is loaded; the manager keeps the loaded modules
// in load order and unloads them again. First thread only.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "skinengine/tesk.h"

namespace app {

struct Plugin {
    std::wstring path;     // the module's file
    std::wstring name;     // as it registered itself; its file name when it gave none
    std::wstring version;  // as it registered itself; may be empty
    TeskHandle module = nullptr;
};

class PluginManager {
public:
    PluginManager();
    PluginManager(const PluginManager&) = delete;
    PluginManager& operator=(const PluginManager&) = delete;
    ~PluginManager() { UnloadAll(); }

    // What Tesk0InitCore is given.
    [[nodiscard]] TeskPluginManager* abi() { return &abi_; }

    // Loads every plug-in of `folder` (names ending in ".dll" in any case) in
    // the order found; a module that is no plug-in or refuses is skipped. The
    // folder becomes the current directory and, during the scan, the
    // process's PATH, so that the plug-ins' own DLLs are found there.
    void LoadFolder(const std::wstring& folder);
    // Frees every loaded plug-in, in load order.
    void UnloadAll();
    [[nodiscard]] const std::vector<Plugin>& plugins() const { return plugins_; }

private:
    static int __cdecl Register(TeskPluginManager* manager, const wchar_t* name, const wchar_t* version);
    void Load(const std::wstring& path);

    TeskPluginManager abi_{};
    std::optional<Plugin> loading_;  // the module whose registration runs
    bool registered_ = false;
    std::vector<Plugin> plugins_;
};

}  // namespace app
