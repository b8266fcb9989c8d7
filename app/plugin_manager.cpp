/*
 * Loads skin-engine plug-in DLLs from a folder and records each one. The constructor fills the
 * registration table whose context points back at this manager. While Load has a module in flight,
 * the Register callback may name it once, and the finished record is appended in load order.
 * Register only succeeds during Load, because loading_ is empty at any other time.
 */
#include "app/plugin_manager.h"

#include "platform/handle.h"
#include "platform/path.h"
#include "platform/text.h"

namespace app {
namespace {

constexpr size_t kMaxNameLength = 259;

// Copies at most 259 characters of a registration string; null gives an empty string.
std::wstring Bounded(const wchar_t* text) {
    return text ? std::wstring(text, wcsnlen(text, kMaxNameLength)) : std::wstring();
}

}  // namespace

PluginManager::PluginManager() {
    abi_.size = sizeof(abi_);
    abi_.version = TESK_PLUGIN_MANAGER_VERSION;
    abi_.registerModule = &PluginManager::Register;
    abi_.context = this;
}

void PluginManager::LoadFolder(const std::wstring& folder) {
    // PATH is set to the folder only for the scan and removed afterwards; the current directory
    // stays changed.
    SetCurrentDirectoryW(folder.c_str());
    SetEnvironmentVariableW(L"PATH", folder.c_str());
    WIN32_FIND_DATAW found{};
    platform::UniqueFindHandle search(FindFirstFileW((folder + L"\\*.dll").c_str(), &found));
    if (search) {
        do {
            // The pattern also matches short names: "x.dll.bak" must not load.
            const std::wstring name = found.cFileName;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY || !platform::EndsWithNoCase(name, L".dll")) continue;
            Load(platform::JoinPath(folder, name));
        } while (FindNextFileW(search.get(), &found));
    }
    SetEnvironmentVariableW(L"PATH", nullptr);
}

void PluginManager::Load(const std::wstring& path) {
    // The record starts with the file name as its name, which a registration replaces. The flag is
    // cleared so the new module can register once.
    loading_ = Plugin{path, platform::FileNameOf(path), {}, nullptr};
    registered_ = false;
    TeskHandle module = Tesk0LoadModuleDllW(path.c_str());
    if (module) {
        loading_->module = module;
        OutputDebugStringW((L"Plug-in loaded: " + loading_->name + L" " + loading_->version + L" (" + path + L")\n").c_str());
        // A module is kept whenever the engine returns a handle, whether or not it registered.
        plugins_.push_back(std::move(*loading_));
    }
    loading_.reset();
}

void PluginManager::UnloadAll() {
    for (const Plugin& plugin : plugins_) Tesk0FreeModuleDll(plugin.module);
    plugins_.clear();
}

int __cdecl PluginManager::Register(TeskPluginManager* manager, const wchar_t* name, const wchar_t* version) {
    if (!manager || !manager->context) return 0;
    auto* self = static_cast<PluginManager*>(manager->context);
    // Refuses a call outside Load, a second call for the same module, and a null or empty name; a
    // null version is stored as empty.
    if (!self->loading_ || self->registered_ || !name || !*name) return 0;
    self->loading_->name = Bounded(name);
    self->loading_->version = Bounded(version);
    self->registered_ = true;
    return 1;
}

}  // namespace app
