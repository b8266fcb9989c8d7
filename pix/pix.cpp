/*
 * Decodes the first frame of a picture file through the Windows Imaging Component into a 32-bit
 * top-down DIB section, scaling it when a size is asked, and answers the size of such bitmaps and
 * frees them behind a C interface. PixLoadBmpFileThumbnail starts COM for the call, then Decode
 * chains decoder, premultiplied-BGRA converter and an optional Fant scaler and copies the pixels
 * into the DIB's memory. TargetSize settles the size before any converter is built, so a negative
 * or oversized request fails before any pixel work.
 */
#include "pix/pix.h"

#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>

using Microsoft::WRL::ComPtr;

namespace {

// Cap on either output side; at 16384 × 16384 the pixel buffer is 16384 × 4 × 16384 =
// 1,073,741,824 bytes, still within the UINT that CopyPixels takes.
constexpr UINT kMaxSide = 16384;

// COM for the calling thread, if it has none yet.
class ComScope {
public:
    // SUCCEEDED also covers S_FALSE, the answer when the thread already has COM in this apartment
    // mode, which still must be balanced by CoUninitialize; a thread in the other mode fails here
    // and is left alone.
    ComScope() : started_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComScope() {
        if (started_) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    bool started_;
};

// The asked size, a missing side from the picture's proportions.
bool TargetSize(UINT sourceWidth, UINT sourceHeight, int width, int height, UINT& outWidth, UINT& outHeight) {
    if (width < 0 || height < 0 || sourceWidth == 0 || sourceHeight == 0) return false;
    const double aspect = static_cast<double>(sourceWidth) / sourceHeight;
    if (width == 0 && height == 0) {
        outWidth = sourceWidth;
        outHeight = sourceHeight;
    } else if (width == 0) {
        outHeight = static_cast<UINT>(height);
        // One side given, the other follows the proportion, rounded and never below 1: a 64 × 48
        // source asked at 0 × 12 gives 12 × 1.333 + 0.5 = 16.5, so 16 × 12.
        outWidth = static_cast<UINT>(std::max(1.0, height * aspect + 0.5));
    } else if (height == 0) {
        outWidth = static_cast<UINT>(width);
        outHeight = static_cast<UINT>(std::max(1.0, width / aspect + 0.5));
    } else {
        outWidth = static_cast<UINT>(width);
        outHeight = static_cast<UINT>(height);
    }
    return outWidth <= kMaxSide && outHeight <= kMaxSide;
}

HBITMAP Decode(const wchar_t* path, int width, int height) {
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)))) {
        return nullptr;
    }
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    UINT sourceWidth = 0, sourceHeight = 0;
    if (FAILED(factory->CreateDecoderFromFilename(path, nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                  &decoder)) ||
        FAILED(decoder->GetFrame(0, &frame)) || FAILED(frame->GetSize(&sourceWidth, &sourceHeight))) {
        return nullptr;
    }
    UINT outWidth = 0, outHeight = 0;
    if (!TargetSize(sourceWidth, sourceHeight, width, height, outWidth, outHeight)) return nullptr;

    ComPtr<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr,
                                     0.0, WICBitmapPaletteTypeCustom))) {
        return nullptr;
    }
    ComPtr<IWICBitmapSource> source = converter;
    if (outWidth != sourceWidth || outHeight != sourceHeight) {
        // Fant filtering averages every source pixel into the smaller picture
        // and interpolates smoothly when enlarging.
        ComPtr<IWICBitmapScaler> scaler;
        if (FAILED(factory->CreateBitmapScaler(&scaler)) ||
            FAILED(scaler->Initialize(converter.Get(), outWidth, outHeight, WICBitmapInterpolationModeFant))) {
            return nullptr;
        }
        source = scaler;
    }

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = static_cast<LONG>(outWidth);
    info.bmiHeader.biHeight = -static_cast<LONG>(outHeight);  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return nullptr;
    // A 32-bit row is always a multiple of four bytes, so outWidth × 4 is the DIB's own row
    // stride.
    const UINT stride = outWidth * 4;
    // A truncated or damaged file fails here, when its pixels are read.
    if (FAILED(source->CopyPixels(nullptr, stride, stride * outHeight, static_cast<BYTE*>(bits)))) {
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

bool IsOurBitmap(HBITMAP bitmap, DIBSECTION& section) {
    // GetObjectW fills the whole DIBSECTION only for a DIB section; any other bitmap yields a
    // smaller count and is refused.
    return bitmap && GetObjectW(bitmap, sizeof(section), &section) == sizeof(section) &&
           section.dsBm.bmBitsPixel == 32;
}

}  // namespace

HBITMAP __cdecl PixLoadBmpFileThumbnail(const wchar_t* path, int width, int height) {
    if (!path || !*path) return nullptr;
    // COM stays up for all of Decode; every COM pointer is a local of Decode and is released
    // before this scope ends.
    ComScope com;
    return Decode(path, width, height);
}

BOOL __cdecl PixDibGetSize(HBITMAP bitmap, SIZE* size) {
    DIBSECTION section{};
    if (!size || !IsOurBitmap(bitmap, section)) return FALSE;
    *size = {section.dsBm.bmWidth, section.dsBm.bmHeight};
    return TRUE;
}

void __cdecl PixImageDelete(HBITMAP bitmap) {
    if (bitmap) DeleteObject(bitmap);
}
