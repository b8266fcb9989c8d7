/*
 * Keeps the process-wide host pointer, and loads a layout's root object, which outlives the
 * package reference released right after it.
 */
#include "ui/skin/host.h"

namespace skin {
namespace {
Host* g_host = nullptr;
}

Reference Host::LoadLayout(const std::wstring& file) {
    const std::wstring bare = EnterLayoutFolder(file);
    Reference package = engine::LoadPackage(EngineObject(), bare);
    Reference root = engine::RootObject(package.get());
    package.reset();
    LeaveLayoutFolder();
    return root;
}

void SetHost(Host* host) {
    g_host = host;
}
Host* CurrentHost() {
    return g_host;
}

}  // namespace skin
