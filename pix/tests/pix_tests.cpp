// The image library through the program's way to it, with pictures the test
// writes itself through the system's imaging component.
#include <wincodec.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/configuration.h"
#include "pix/pix_library.h"
#include "platform/path.h"
#include "tests/support/testkit.h"

using Microsoft::WRL::ComPtr;

namespace {

// 64 × 48 is 4 : 3, so the proportional cases come out whole: 0 × 12 gives 16 × 12, and 128 × 0
// gives 128 / 1.333 + 0.5 = 96.5, so 96 rows.
constexpr UINT kWidth = 64, kHeight = 48;

// Left half red, right half blue, opaque.
std::vector<BYTE> TwoColourPixels() {
    // Bytes in BGRA order, four per pixel, rows top first with no padding, matching the kWidth × 4
    // stride given to CreateBitmapFromMemory.
    std::vector<BYTE> pixels(kWidth * kHeight * 4);
    for (UINT y = 0; y < kHeight; ++y) {
        for (UINT x = 0; x < kWidth; ++x) {
            BYTE* p = &pixels[(y * kWidth + x) * 4];
            const bool left = x < kWidth / 2;
            p[0] = left ? 0 : 255;  // blue
            p[1] = 0;
            p[2] = left ? 255 : 0;  // red
            p[3] = 255;
        }
    }
    return pixels;
}

// Writes the two-colour picture as a file of `container` (BMP, PNG, JPEG).
bool WritePicture(const std::wstring& path, const GUID& container) {
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICBitmap> bitmap;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    std::vector<BYTE> pixels = TwoColourPixels();
    // Each step runs only if the previous one succeeded; the file is complete only after both
    // Commit calls.
    return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))) &&
           SUCCEEDED(factory->CreateBitmapFromMemory(kWidth, kHeight, GUID_WICPixelFormat32bppBGRA, kWidth * 4,
                                                     static_cast<UINT>(pixels.size()), pixels.data(), &bitmap)) &&
           SUCCEEDED(factory->CreateStream(&stream)) &&
           SUCCEEDED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) &&
           SUCCEEDED(factory->CreateEncoder(container, nullptr, &encoder)) &&
           SUCCEEDED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) &&
           SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
           SUCCEEDED(frame->WriteSource(bitmap.Get(), nullptr)) && SUCCEEDED(frame->Commit()) &&
           SUCCEEDED(encoder->Commit());
}

// The pixel at (x, y) of a 32-bit top-down bitmap, as 0x00RRGGBB.
COLORREF PixelAt(const pix::Picture& picture, int x, int y) {
    DIBSECTION section{};
    GetObjectW(picture.get(), sizeof(section), &section);
    // bmWidthBytes is the row stride, and rows run top first because the library's bitmaps are
    // top-down. Alpha is ignored; the pictures are opaque, so premultiplication leaves the colours
    // unchanged.
    const BYTE* p = static_cast<const BYTE*>(section.dsBm.bmBits) + y * section.dsBm.bmWidthBytes + x * 4;
    return RGB(p[2], p[1], p[0]);
}

bool Near(COLORREF actual, COLORREF expected) {
    // Each channel may be off by up to 47, room for JPEG loss and for filtering.
    auto close = [](int a, int b) { return a > b - 48 && a < b + 48; };
    return close(GetRValue(actual), GetRValue(expected)) && close(GetGValue(actual), GetGValue(expected)) &&
           close(GetBValue(actual), GetBValue(expected));
}

class PixTest : public testing::Test {
protected:
    void SetUp() override {
        // The configuration points at the test's program folder, where the library is resolved; it
        // must be set before any load because the library is bound only once per process.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        config::SetConfiguration(config::ResolveConfiguration(
            testkit::ProgramFolder(), platform::JoinPath(testkit::ProgramFolder(), L"LmrBackup.exe")));
    }
    void TearDown() override { CoUninitialize(); }
    testkit::TempFolder folder;
};

const struct Format {
    const char* name;
    const wchar_t* file;
    GUID container;
} kFormats[] = {
    {"BMP", L"picture.bmp", GUID_ContainerFormatBmp},
    {"PNG", L"picture.png", GUID_ContainerFormatPng},
    {"JPEG", L"picture.jpg", GUID_ContainerFormatJpeg},
};

TEST_F(PixTest, LoadsEachFormatToTheAskedSize) {
    const struct {
        int width, height;
        SIZE expected;
    } sizes[] = {{32, 24, {32, 24}}, {0, 0, {64, 48}}, {0, 12, {16, 12}}, {128, 0, {128, 96}}, {10, 40, {10, 40}}};
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        const std::wstring path = folder / format.file;
        ASSERT_TRUE(WritePicture(path, format.container));
        for (const auto& size : sizes) {
            const pix::Picture picture = pix::LoadPictureFile(path, size.width, size.height);
            ASSERT_TRUE(picture) << size.width << " x " << size.height;
            const SIZE got = picture.size();
            EXPECT_EQ(got.cx, size.expected.cx);
            EXPECT_EQ(got.cy, size.expected.cy);
            // The halves keep their colours; filtering blends only near the seam.
            EXPECT_TRUE(Near(PixelAt(picture, 0, got.cy / 2), RGB(255, 0, 0)));
            EXPECT_TRUE(Near(PixelAt(picture, got.cx - 1, got.cy / 2), RGB(0, 0, 255)));
        }
    }
}

TEST_F(PixTest, RefusesWhatIsNoPicture) {
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        const std::wstring whole = folder / format.file;
        ASSERT_TRUE(WritePicture(whole, format.container));
        const std::string bytes = testkit::ReadFileBytes(whole);
        const std::wstring cut = folder / (std::wstring(L"cut-") + format.file);
        // The first half of a valid file; it may open, but fails at the latest when CopyPixels
        // reads its pixels.
        testkit::WriteFileBytes(cut, bytes.substr(0, bytes.size() / 2));
        EXPECT_FALSE(pix::LoadPictureFile(cut, 32, 24)) << "a truncated file";
        // 20000 exceeds the 16384 cap, and -1 fails the sign check in TargetSize.
        EXPECT_FALSE(pix::LoadPictureFile(whole, 20000, 10)) << "a side too large";
        EXPECT_FALSE(pix::LoadPictureFile(whole, -1, 10));
    }
    testkit::WriteFileBytes(folder / L"text.png", "not a picture at all");
    EXPECT_FALSE(pix::LoadPictureFile(folder / L"text.png"));
    testkit::WriteFileBytes(folder / L"empty.bmp", "");
    EXPECT_FALSE(pix::LoadPictureFile(folder / L"empty.bmp"));
    EXPECT_FALSE(pix::LoadPictureFile(folder / L"missing.png"));
    // An empty path is refused by the library before COM is started.
    EXPECT_FALSE(pix::LoadPictureFile(L""));
}

}  // namespace
