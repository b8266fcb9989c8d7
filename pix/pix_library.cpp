/*
 * Loads the image library once per process and routes LoadPictureFile and Picture's freeing and
 * size queries through its three exported calls. TheLibrary fills a table of function pointers
 * under std::call_once, so concurrent first callers wait for a single load; the table is either
 * complete or all null, and the module stays loaded.
 */
#include "pix/pix_library.h"

#include <mutex>

#include "config/configuration.h"
#include "platform/text.h"

namespace pix {
namespace {

struct Library {
    HBITMAP(__cdecl* load)(const wchar_t*, int, int) = nullptr;
    BOOL(__cdecl* getSize)(HBITMAP, SIZE*) = nullptr;
    void(__cdecl* remove)(HBITMAP) = nullptr;
};

template <typename Function>
void Bind(HMODULE module, const char* name, Function& function) {
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Loaded once; a library that is missing or lacks a call stays unused.
const Library& TheLibrary() {
    static Library library;
    static std::once_flag once;
    std::call_once(once, [] {
        HMODULE module = LoadLibraryExW(config::ResolveProgramPath(kLibraryFileName).c_str(), nullptr,
                                        LOAD_WITH_ALTERED_SEARCH_PATH);
        if (!module) return;
        Library found;
        Bind(module, "PixLoadBmpFileThumbnail", found.load);
        Bind(module, "PixDibGetSize", found.getSize);
        Bind(module, "PixImageDelete", found.remove);
        if (found.load && found.getSize && found.remove) library = found;
    });
    return library;
}

}  // namespace

Picture& Picture::operator=(Picture&& other) noexcept {
    if (this != &other) {
        // reset frees the bitmap this one held before adopting the other's; the self check keeps a
        // self-move from freeing the bitmap it would keep.
        reset(other.bitmap_);
        other.bitmap_ = nullptr;
    }
    return *this;
}

void Picture::reset(HBITMAP adopted) {
    // A held bitmap is taken to come from load, which is bound only together with remove.
    if (bitmap_) TheLibrary().remove(bitmap_);
    bitmap_ = adopted;
}

SIZE Picture::size() const {
    SIZE size{};
    if (!bitmap_ || !TheLibrary().getSize(bitmap_, &size)) return {};
    return size;
}

Picture LoadPictureFile(const std::wstring& path, int width, int height) {
    const Library& library = TheLibrary();
    if (!library.load) return Picture();
    return Picture(library.load(path.c_str(), width, height));
}

bool IsPictureFileName(std::wstring_view name) {
    for (const wchar_t* extension : {L".bmp", L".png", L".jpg", L".jpeg"}) {
        if (platform::EndsWithNoCase(name, extension)) return true;
    }
    return false;
}

}  // namespace pix
