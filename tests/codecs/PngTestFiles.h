// PNG files made and read with libpng itself, as an oracle independent of the codec.
#pragma once
#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace pngtest {

using Bytes = std::vector<uint8_t>;

// Make trusts these fields: rows needs one entry for each of height rows, and each entry the full
// packed row, because only pointers reach libpng and no lengths. A 4-pixel row at 4 bits grey
// takes 2 bytes, in 8-bit RGB 12.
struct Layout {
    int width = 4;
    int height = 3;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<png_color> palette;
    std::vector<png_byte> transparency;
    std::vector<Bytes> rows; // raw rows in the file's layout
};

// The io pointer is the Bytes that Make registered with png_set_write_fn, so the file grows in the
// caller's vector.
inline void Append(png_structp png, png_bytep data, size_t n)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

inline Bytes Make(const Layout& s)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here with a non-zero value, so a layout it rejects
    // gives an empty file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, Append, nullptr);
    png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), s.bitDepth, s.colorType,
        s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty())
        png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
    if (!s.transparency.empty())
        png_set_tRNS(png, info, s.transparency.data(), int(s.transparency.size()), nullptr);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    for (const Bytes& r : s.rows)
        rows.push_back(const_cast<png_bytep>(r.data()));
    // Rows are handed over in plain top-to-bottom order even for Adam7; png_write_image makes the
    // passes itself.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The picture as 0x00RRGGBB, or empty when libpng cannot read it.
struct Decoded {
    int width = 0;
    int height = 0;
    bool colormap = false;
    std::vector<uint32_t> pixels;
};

inline Decoded Read(const Bytes& file)
{
    Decoded d;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return d;
    // Must be noted before the next line replaces the file's format with the one wanted for the
    // output.
    d.colormap = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
    image.format = PNG_FORMAT_RGB;
    Bytes rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return d;
    // The size is set only once the pixels were read, so a failed read leaves width and height at
    // 0.
    d.width = int(image.width);
    d.height = int(image.height);
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        d.pixels.push_back(uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
    return d;
}

} // namespace pngtest
