#pragma once
// The image library "uPixDLL.dll": picture files (BMP, PNG, JPEG and whatever
// else the system's imaging component reads) decoded and scaled into bitmaps
// the skin engine and the pages draw. Callable from any thread.
#include <windows.h>

#ifdef LMR_BUILDING_PIX
#define PIX_API extern "C" __declspec(dllexport)
#else
#define PIX_API extern "C" __declspec(dllimport)
#endif

// The file's first picture scaled to `width` × `height` with smooth filtering;
// 0 for one side keeps the picture's proportions, 0 for both its own size.
// A 32-bit top-down DIB section with premultiplied alpha, or null when the file
// cannot be read or decoded (a truncated file included) or a side would exceed
// 16384 pixels. Free it with PixImageDelete.
PIX_API HBITMAP __cdecl PixLoadBmpFileThumbnail(const wchar_t* path, int width, int height);
// The bitmap's size; FALSE for a null or foreign handle.
PIX_API BOOL __cdecl PixDibGetSize(HBITMAP bitmap, SIZE* size);
PIX_API void __cdecl PixImageDelete(HBITMAP bitmap);
