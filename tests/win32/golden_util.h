// Reviewed pictures kept beside the tests under golden/: compared pixel for pixel, rewritten
// only when KELBOR_UPDATE_GOLDEN=1 is set (look at them before committing).
#pragma once
#include "win32/testing.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

namespace golden {

// The part of a desktop picture that a screen rectangle covers.
inline TestImage Crop(const TestImage& shot, const RECT& r)
{
    // Pixels are appended row by row, so the picture must start empty. The right and bottom edges
    // are excluded, and an empty rectangle gives an empty picture.
    TestImage part;
    part.width = r.right - r.left;
    part.height = r.bottom - r.top;
    for (int y = 0; y < part.height; ++y)
        for (int x = 0; x < part.width; ++x)
            part.pixels.push_back(shot.At(r.left + x, r.top + y));
    return part;
}

// The desktop as it shows the windows now, cut to the rectangle around them (a null one left
// out): a window with the windoids beside it.
inline TestImage WindowPicture(std::initializer_list<HWND> windows)
{
    TestImage shot;
    EXPECT_TRUE(TestCaptureDesktop(&shot));
    // UnionRect ignores an empty rectangle, so the first window sets the bounds without stretching
    // them to the origin.
    RECT around{};
    for (HWND w : windows) {
        RECT r{};
        if (w != nullptr && GetWindowRect(w, &r))
            UnionRect(&around, &around, &r);
    }
    return Crop(shot, around);
}
inline TestImage WindowPicture(HWND hwnd)
{
    return WindowPicture({hwnd});
}

inline std::string GoldenPath(const char* name)
{
#ifdef KELBOR_GOLDEN_DIR
    // A build that defines KELBOR_GOLDEN_DIR reads and writes its pictures there instead of in the
    // test directory.
    return std::string(KELBOR_GOLDEN_DIR) + "/" + name;
#else
    return std::string(KELBOR_WIN32_TEST_DIR) + "/golden/" + name;
#endif
}

inline bool ReadPng(const std::string& path, TestImage* out)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // With no error handler given, libpng jumps back here when a later call fails, so this branch
    // also cleans up after a broken file. A failure among the rows leaves out partly filled.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    // The conversions must be requested before png_read_update_info, which makes the channel count
    // below describe the converted rows.
    png_set_strip_16(png);
    png_set_palette_to_rgb(png);
    png_set_strip_alpha(png);
    png_read_update_info(png, info);
    int w = (int)png_get_image_width(png, info), h = (int)png_get_image_height(png, info);
    // Grey pictures are not expanded to colour, so they still have one channel and are refused.
    if (png_get_channels(png, info) != 3) {
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(f);
        return false;
    }
    std::vector<png_byte> row((size_t)w * 3);
    out->width = w;
    out->height = h;
    out->pixels.assign((size_t)w * h, 0);
    for (int y = 0; y < h; y++) {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < w; x++)
            out->pixels[(size_t)y * w + x]
                = ((uint32_t)row[x * 3] << 16) | ((uint32_t)row[x * 3 + 1] << 8) | row[x * 3 + 2];
    }
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    return true;
}

// The ASSERT and SKIP macros return from this function alone; the calling test carries on after
// it.
inline void Compare(const TestImage& shot, const char* name)
{
    std::string path = GoldenPath(name);
    const char* update = getenv("KELBOR_UPDATE_GOLDEN");
    if (update && *update == '1') {
        ASSERT_TRUE(TestWritePng(shot, path.c_str()));
        // An update run is reported as skipped, not passed, because nothing was compared.
        GTEST_SKIP() << "wrote " << path;
    }
    TestImage want;
    ASSERT_TRUE(ReadPng(path, &want)) << "missing golden " << path;
    // Sizes must agree before the loops, which use the same coordinates in both pictures.
    ASSERT_EQ(shot.width, want.width);
    ASSERT_EQ(shot.height, want.height);
    // Every differing pixel is counted, but the position is stored just for the first, while diffs
    // is still 0.
    int diffs = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < shot.height; y++)
        for (int x = 0; x < shot.width; x++)
            if (shot.At(x, y) != want.At(x, y) && diffs++ == 0) {
                firstX = x;
                firstY = y;
            }
    if (diffs) {
        TestWritePng(shot, (path + ".actual.png").c_str());
        ADD_FAILURE() << diffs << " pixels differ from " << name << ", first at " << firstX << ","
                      << firstY << "; the picture taken is beside it as .actual.png";
    }
}

} // namespace golden
