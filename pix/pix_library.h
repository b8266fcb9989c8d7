#pragma once
// The program's way to "uPixDLL.dll": the library of the program folder,
// loaded on first use and kept for the process; its bitmaps owned.
#include <windows.h>

#include <string>
#include <string_view>

namespace pix {

inline constexpr wchar_t kLibraryFileName[] = L"uPixDLL.dll";

// A bitmap of the image library; freed through it.
class Picture {
public:
    Picture() = default;
    explicit Picture(HBITMAP adopted) : bitmap_(adopted) {}
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    Picture(Picture&& other) noexcept : bitmap_(other.bitmap_) { other.bitmap_ = nullptr; }
    Picture& operator=(Picture&& other) noexcept;
    ~Picture() { reset(); }
    void reset(HBITMAP adopted = nullptr);
    [[nodiscard]] HBITMAP get() const { return bitmap_; }
    explicit operator bool() const { return bitmap_ != nullptr; }
    [[nodiscard]] SIZE size() const;  // 0 × 0 when empty

private:
    HBITMAP bitmap_ = nullptr;
};

// PixLoadBmpFileThumbnail through the library of the configured program
// folder; empty when the library or the picture cannot be loaded.
[[nodiscard]] Picture LoadPictureFile(const std::wstring& path, int width = 0, int height = 0);

// True for names the library reads: ".bmp", ".png", ".jpg", ".jpeg".
[[nodiscard]] bool IsPictureFileName(std::wstring_view name);

}  // namespace pix
