// Device bitmaps, DIB sections and the DIB transfers.
#include "win32/gdi/gdi_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace gdi {

// Creates bitmaps and moves pixels between them, caller memory and device contexts. A BitmapObj
// owns zero-filled rows padded to four bytes, released here with free because NewBitmap gets them
// from calloc. TargetOf wraps a bitmap and DibLayout::Over wraps caller memory in the same Target
// view, so ConvertRow and StretchCore work on either. DibLayout::Parse must succeed before Over is
// used, and the layout must outlive the view, which points at its colours. Handles are looked up
// and their objects used under the recursive Lock(), and a new bitmap is registered once its
// fields are set.
BitmapObj::~BitmapObj() { std::free(bits); }

// Rounds a row up to whole 32-bit units: 10 pixels of 24 bits are 240 bits, so (240 + 31) / 32 = 8
// units or 32 bytes, of which 30 hold pixels.
static int DibStride(int width, int bpp) { return ((width * bpp + 31) / 32) * 4; }

static bool ValidDepth(int bpp)
{
    return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

// The limits on width and height are not enough by themselves: 65535 by 65535 at 32 bits would
// need about 17 GB. A bitmap of exactly 1 GiB, such as 16384 by 16384 at 32 bits, still passes.
static const size_t kMaxBitmapBytes = (size_t)1 << 30;

// Answers null for a bad size, a bad depth or lack of memory. The caller owns the result and must
// fill in its colours and flags before passing it to Register.
static BitmapObj* NewBitmap(int width, int height, int bpp)
{
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535 || !ValidDepth(bpp))
        return nullptr;
    // The product with the height is computed in size_t, so it cannot wrap before it is compared
    // with the limit.
    size_t stride = (size_t)DibStride(width, bpp);
    if (stride * (size_t)height > kMaxBitmapBytes)
        return nullptr;
    auto* b = new BitmapObj;
    b->width = width;
    b->height = height;
    b->bpp = bpp;
    b->stride = (int)stride;
    b->bits = static_cast<uint8_t*>(std::calloc(stride * (size_t)height, 1));
    if (!b->bits) {
        delete b;
        return nullptr;
    }
    return b;
}

// Takes red, green, blue, while RGBQUAD stores blue first. Building entries through here keeps the
// order right and the reserved byte 0.
static RGBQUAD Quad(BYTE r, BYTE g, BYTE b) { return RGBQUAD{b, g, r, 0}; }

static std::vector<RGBQUAD> DisplayTable(int depth)
{
    switch (depth) {
    case 1:
        return {Quad(0, 0, 0), Quad(255, 255, 255)};
    case 8:
        return SystemPalette();
    case 4: {
        // The position is the pixel value: 1 is dark red, 9 is bright red, and light grey (7)
        // comes before dark grey (8). Reordering would recolour existing 4-bit pictures.
        static const BYTE v[16][3]
            = {{0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0}, {0, 0, 128}, {128, 0, 128},
                {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},
                {255, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        std::vector<RGBQUAD> out;
        for (auto& c : v)
            out.push_back(Quad(c[0], c[1], c[2]));
        return out;
    }
    // Above 8 bits a pixel holds its colour itself, so there is no table.
    default:
        return {};
    }
}

// The view borrows the bitmap's memory and colour table; it must not be used after the bitmap is
// deleted.
Target TargetOf(const BitmapObj* b)
{
    Target t;
    t.bits = b->bits;
    t.width = b->width;
    t.height = b->height;
    t.stride = b->stride;
    t.bpp = b->bpp;
    t.topDown = b->topDown;
    // Bitmaps flagged systemColors look their colours up in the system palette itself, not in the
    // table stored with them, so they follow whatever that palette holds at the time.
    t.colors = b->systemColors ? &SystemPalette() : &b->colors;
    t.deviceMono = b->deviceMono;
    return t;
}

// A DIB described by a header and a colour table, as a target over caller memory.
bool DibLayout::Parse(const BITMAPINFO* info, UINT usage, DcObj* dc, bool needColors)
{
    if (!info)
        return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // The lower bound on biHeight is tested before the sign is dropped below; negating the
    // smallest 32-bit value would overflow.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0
        || !ValidDepth(h.biBitCount) || h.biWidth > 65535 || h.biHeight > 65535
        || h.biHeight < -65535)
        return false;
    if (h.biCompression != BI_RGB)
        return false;
    width = h.biWidth;
    height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // A negative height marks a picture whose first row in memory is the top one. Height is kept
    // positive and the direction apart from it.
    topDown = h.biHeight < 0;
    bpp = h.biBitCount;
    stride = DibStride(width, bpp);
    colors.clear();
    if (bpp <= 8 && needColors) {
        // 0, or a count of at least the full size, means a full table: at 8 bits biClrUsed 0 reads
        // 256 entries and 16 reads 16. Reading more than the caller declared could run into the
        // pixels.
        int n = h.biClrUsed && (int)h.biClrUsed < (1 << bpp) ? (int)h.biClrUsed : (1 << bpp);
        // The table begins after biSize bytes, not after the basic header's size, so longer
        // headers work too.
        const uint8_t* table = reinterpret_cast<const uint8_t*>(info) + h.biSize;
        // Here the table holds 16-bit indices into the DC's logical palette instead of colours.
        // They are resolved to RGB now, so later code sees just one kind of table; without a DC
        // every entry becomes black.
        if (usage == DIB_PAL_COLORS) {
            const WORD* idx = reinterpret_cast<const WORD*>(table);
            for (int i = 0; i < n; ++i) {
                COLORREF c = dc ? dc->Resolve(PALETTEINDEX(idx[i])) : 0;
                colors.push_back(Quad(GetRValue(c), GetGValue(c), GetBValue(c)));
            }
        } else {
            const RGBQUAD* q = reinterpret_cast<const RGBQUAD*>(table);
            for (int i = 0; i < n; ++i)
                colors.push_back({q[i].rgbBlue, q[i].rgbGreen, q[i].rgbRed, 0});
        }
        // Fills up with black to 2^bpp entries, so that every value a pixel can have finds an
        // entry even when the caller gave fewer.
        colors.resize((size_t)1 << bpp, Quad(0, 0, 0));
    }
    return true;
}

// Needs a successful Parse. The const is cast away because Target has one pointer for reading and
// writing, so use the result as a source only. rows may be less than the full height when the
// caller passes a band.
Target DibLayout::Over(const void* bits, int rows) const
{
    Target t;
    t.bits = static_cast<uint8_t*>(const_cast<void*>(bits));
    t.width = width;
    t.height = rows;
    t.stride = stride;
    t.bpp = bpp;
    t.topDown = topDown;
    t.colors = &colors;
    return t;
}

// Converts one row between any two targets.
void ConvertRow(const Target& src, int sy, const Target& dst, int dy, int width)
{
    // Pixels of 16 bits and more carry no table index, so equal depths can be copied as bytes: 100
    // pixels at 24 bits are 300 bytes.
    if (src.bpp == dst.bpp && src.bpp >= 16) {
        std::memcpy(dst.Row(dy), src.Row(sy), (size_t)width * (src.bpp / 8));
        return;
    }
    // Tables are compared by content, so two bitmaps with equal colours in separate tables still
    // copy indices directly. Between two 1-bit targets the bits are copied even if the tables
    // differ.
    bool sameTable = src.bpp == dst.bpp && src.colors && dst.colors && *src.colors == *dst.colors;
    if (sameTable || (src.bpp == 1 && dst.bpp == 1)) {
        for (int x = 0; x < width; ++x)
            dst.Put(x, dy, src.Get(x, sy));
        return;
    }
    if (src.bpp <= 8) {
        // Each possible source value is matched once, so a row of 1000 pixels at 4 bits costs 16
        // colour matches instead of 1000.
        uint32_t map[256];
        for (uint32_t i = 0; i < (1u << src.bpp); ++i)
            map[i] = dst.FromRGB(src.ToRGB(i));
        for (int x = 0; x < width; ++x)
            dst.Put(x, dy, map[src.Get(x, sy)]);
        return;
    }
    uint32_t lastIn = 0xFFFFFFFF, lastOut = 0;
    for (int x = 0; x < width; ++x) {
        uint32_t v = src.Get(x, sy);
        if (v != lastIn) {
            lastIn = v;
            lastOut = dst.FromRGB(src.ToRGB(v));
        }
        dst.Put(x, dy, lastOut);
    }
}

} // namespace gdi

using namespace gdi;

// Call with Lock() held and keep it while the pointer is in use. Callers must check for null.
static BitmapObj* Bmp(HBITMAP h) { return static_cast<BitmapObj*>(Lookup(h, Kind::Bitmap)); }

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bpp, const void* bits)
{
    int depth = (int)(planes * bpp);
    // Accepts one plane of any valid depth, or four planes of 1 bit, which give a depth of 4 and
    // are stored packed.
    if (planes != 1 && !(planes == 4 && bpp == 1))
        return nullptr;
    BitmapObj* b = NewBitmap(width, height, depth);
    if (!b)
        return nullptr;
    // Remembered because the stored pixels are packed; GetBitmapBits uses it to hand four-plane
    // rows back in the layout they came in.
    b->planes = (int)planes;
    b->deviceMono = depth == 1;
    b->colors = DisplayTable(depth == 8 ? 8 : depth);
    b->systemColors = depth == 8;
    if (bits) {
        // device bitmap rows are WORD-aligned; planar rows hold each plane in turn
        const uint8_t* in = static_cast<const uint8_t*>(bits);
        Target t = TargetOf(b);
        if (planes == 4) {
            // Each plane's row is padded to 16 bits: 20 pixels need (20 + 15) / 16 = 2 words, 4
            // bytes.
            int planeRow = ((width + 15) / 16) * 2;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    uint32_t v = 0;
                    for (int p = 0; p < 4; ++p) {
                        // The four plane rows of a line follow each other before the next line
                        // starts, so plane p of line y is row y * 4 + p.
                        const uint8_t* row = in + ((size_t)y * 4 + p) * planeRow;
                        // The leftmost pixel is the highest bit of its byte. Plane p supplies bit
                        // p of the index, so a pixel set in planes 0 and 2 gets 1 + 4 = 5.
                        v |= (uint32_t)((row[x >> 3] >> (7 - (x & 7))) & 1) << p;
                    }
                    t.Put(x, y, v);
                }
        } else {
            // Input rows are padded to 2 bytes and stored rows to 4, so the two advance by
            // different steps. At 1 bit and a width of 16 each input row is 2 bytes and goes into
            // a 4-byte row.
            int rowBytes = ((width * depth + 15) / 16) * 2;
            int copy = std::min(rowBytes, b->stride);
            for (int y = 0; y < height; ++y)
                std::memcpy(b->Row(y), in + (size_t)y * rowBytes, copy);
        }
    }
    Register(b);
    return HandleAs<HBITMAP>(b);
}

LONG GetBitmapBits(HBITMAP h, LONG count, void* out)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    BitmapObj* b = Bmp(h);
    if (!b || !out || count <= 0)
        return 0;
    uint8_t* o = static_cast<uint8_t*>(out);
    Target t = TargetOf(b);
    LONG written = 0;
    if (b->planes == 4) {
        int planeRow = ((b->width + 15) / 16) * 2;
        std::vector<uint8_t> row((size_t)planeRow * 4);
        for (int y = 0; y < b->height; ++y) {
            // Bits are only ever ORed in below, so the previous line must be cleared first.
            std::fill(row.begin(), row.end(), 0);
            for (int x = 0; x < b->width; ++x) {
                uint32_t v = t.Get(x, y);
                for (int p = 0; p < 4; ++p)
                    if (v & (1u << p))
                        row[(size_t)p * planeRow + (x >> 3)] |= (uint8_t)(0x80 >> (x & 7));
            }
            // The last row is cut to what the buffer still holds: with rows of 8 bytes and count
            // 10, the calls copy 8 and then 2.
            LONG n = std::min<LONG>(count - written, (LONG)row.size());
            std::memcpy(o + written, row.data(), n);
            written += n;
            if (written >= count)
                break;
        }
        return written;
    }
    // Output rows use the 2-byte padding of device bitmaps, not the stored stride: 3 pixels at 24
    // bits give 10 bytes out of a 12-byte row.
    int rowBytes = ((b->width * b->bpp + 15) / 16) * 2;
    for (int y = 0; y < b->height && written < count; ++y) {
        LONG n = std::min<LONG>(count - written, rowBytes);
        std::memcpy(o + written, b->Row(y), n);
        written += n;
    }
    return written;
}

HBITMAP CreateCompatibleBitmap(HDC h, int width, int height)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    if (!dc)
        return nullptr;
    // One zero dimension makes both 1, so 0 by 50 gives a 1 by 1 bitmap. Negative sizes go on to
    // NewBitmap, which refuses them.
    if (width == 0 || height == 0)
        width = height = 1;
    // A memory DC passes on the format of the bitmap selected into it; any other DC gives the
    // display's format.
    BitmapObj* sel = dc->memory ? dc->st.bitmap : nullptr;
    BitmapObj* b;
    // A selected DIB lends its depth and a copy of its colours, but the new bitmap is not marked
    // as a DIB, so the colour-table calls will not work on it.
    if (sel && sel->dib) {
        b = NewBitmap(width, height, sel->bpp);
        if (b)
            b->colors = sel->colors;
    } else if (sel) {
        b = NewBitmap(width, height, sel->bpp);
        if (b) {
            b->planes = sel->planes;
            b->deviceMono = sel->deviceMono;
            b->colors = sel->colors;
            b->systemColors = sel->systemColors;
        }
    } else {
        int d = DisplayDepth();
        b = NewBitmap(width, height, d);
        if (b) {
            // Marks a 4-bit display bitmap as four-plane, so GetBitmapBits returns its rows plane
            // by plane.
            b->planes = d == 4 ? 4 : 1;
            b->deviceMono = d == 1;
            b->colors = DisplayTable(d);
            b->systemColors = d == 8;
        }
    }
    if (!b)
        return nullptr;
    Register(b);
    return HandleAs<HBITMAP>(b);
}

HBITMAP CreateDIBSection(
    HDC h, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    // Cleared before any check, so the caller finds null after every failure.
    if (bits)
        *bits = nullptr;
    if (section)
        return nullptr; // file mappings are not supported
    DibLayout lay;
    DcObj* dc = GetDc(h);
    if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)
        return nullptr;
    // Palette indices mean nothing without a DC whose palette resolves them.
    if (usage == DIB_PAL_COLORS && !dc)
        return nullptr;
    if (!lay.Parse(info, usage, dc, true))
        return nullptr;
    BitmapObj* b = NewBitmap(lay.width, lay.height, lay.bpp);
    if (!b)
        return nullptr;
    b->dib = true;
    b->topDown = lay.topDown;
    b->colors = lay.colors;
    b->header = info->bmiHeader;
    // The caller's header may be a longer kind. What is kept is the basic part, so its size field
    // is corrected to match, and the image size is computed from the real stride.
    b->header.biSize = sizeof(BITMAPINFOHEADER);
    b->header.biSizeImage = (DWORD)((size_t)b->stride * b->height);
    // The caller draws straight into the bitmap's own memory. The pointer ends with the bitmap and
    // must not be freed by the caller.
    if (bits)
        *bits = b->bits;
    Register(b);
    return HandleAs<HBITMAP>(b);
}

// Call with Lock() held. Null covers a bad handle, a DC that is not a memory DC, and a selected
// bitmap that is not a DIB.
static BitmapObj* SelectedDib(HDC h)
{
    DcObj* dc = GetDc(h);
    if (!dc || !dc->memory || !dc->st.bitmap || !dc->st.bitmap->dib)
        return nullptr;
    return dc->st.bitmap;
}

// How many of the selected DIB's colour-table entries from `start` a call may touch: none
// without a DIB of 8 bits or fewer, a caller's table, or an entry at `start`.
static UINT ColorTableSpan(const BitmapObj* b, const RGBQUAD* colors, UINT start, UINT count)
{
    if (!b || !colors || b->bpp > 8 || start >= b->colors.size())
        return 0;
    // start is below the table size here, so the unsigned subtraction cannot wrap. With 256
    // entries, start 250 and count 20 leave 6.
    return std::min<UINT>(count, (UINT)b->colors.size() - start);
}

UINT SetDIBColorTable(HDC h, UINT start, UINT count, const RGBQUAD* colors)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    BitmapObj* b = SelectedDib(h);
    UINT n = ColorTableSpan(b, colors, start, count);
    // Pixels are not touched: they are indices, so the picture changes colour through the table
    // alone.
    for (UINT i = 0; i < n; ++i)
        b->colors[start + i] = {colors[i].rgbBlue, colors[i].rgbGreen, colors[i].rgbRed, 0};
    return n;
}

UINT GetDIBColorTable(HDC h, UINT start, UINT count, RGBQUAD* colors)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    BitmapObj* b = SelectedDib(h);
    UINT n = ColorTableSpan(b, colors, start, count);
    for (UINT i = 0; i < n; ++i)
        colors[i] = b->colors[start + i];
    return n;
}

int GetDIBits(HDC h, HBITMAP hbm, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    BitmapObj* b = Bmp(hbm);
    if (!dc || !b || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
        return 0;
    BITMAPINFOHEADER& hd = info->bmiHeader;
    // A bit count of 0 asks for a description. Only header fields are written, no colour table and
    // no pixels, so a plain header is enough room.
    if (hd.biBitCount == 0) {
        // report the bitmap's own format
        hd.biWidth = b->width;
        hd.biHeight = b->topDown && b->dib ? -b->height : b->height;
        hd.biPlanes = 1;
        hd.biBitCount = (WORD)b->bpp;
        hd.biCompression = BI_RGB;
        hd.biSizeImage = (DWORD)((size_t)DibStride(b->width, b->bpp) * b->height);
        hd.biClrUsed = 0;
        return b->height;
    }
    if (hd.biCompression != BI_RGB || !ValidDepth(hd.biBitCount))
        return 0;
    int outW = hd.biWidth > 0 ? hd.biWidth : b->width;
    if (outW > 65535)
        return 0;
    int bpp = hd.biBitCount;
    bool topDown = hd.biHeight < 0;
    // the colour table the pixels will index
    std::vector<RGBQUAD> table;
    if (bpp <= 8) {
        // At equal depth the bitmap's own table goes out, so the pixel indices can be copied
        // unchanged by ConvertRow.
        if (b->bpp == bpp)
            table = b->systemColors ? SystemPalette() : b->colors;
        else if (bpp == 1)
            table = DisplayTable(1);
        else if (bpp == 4)
            table = DisplayTable(4);
        else if (dc->st.palette && dc->st.palette != Stock(DEFAULT_PALETTE)
            && !dc->st.palette->entries.empty()) {
            // Pixels of more bits come out in the colours of the logical palette selected into
            // the DC, as a palette-aware program expects of its own pictures.
            for (const PALETTEENTRY& e : dc->st.palette->entries)
                if (table.size() < 256)
                    table.push_back(Quad(e.peRed, e.peGreen, e.peBlue));
        } else
            table = SystemPalette();
        // The caller's info must have room for the full table, whatever biClrUsed says: at 8 bits
        // that is 256 entries, 1024 bytes as RGBQUAD or 512 as 16-bit indices.
        table.resize((size_t)1 << bpp, Quad(0, 0, 0));
        uint8_t* t = reinterpret_cast<uint8_t*>(info) + hd.biSize;
        if (usage == DIB_PAL_COLORS) {
            WORD* w = reinterpret_cast<WORD*>(t);
            // Entry i simply names palette index i, while the pixels are still matched against the
            // colours in table.
            for (size_t i = 0; i < table.size(); ++i)
                w[i] = (WORD)i;
        } else {
            std::memcpy(t, table.data(), table.size() * sizeof(RGBQUAD));
        }
    }
    hd.biSizeImage
        = (DWORD)((size_t)DibStride(outW, bpp) * (hd.biHeight < 0 ? -hd.biHeight : hd.biHeight));
    if (!bits)
        return (int)std::min<UINT>(lines, (UINT)b->height);
    // Checked before the subtraction below, which would otherwise wrap to a huge line count.
    if (start >= (UINT)b->height)
        return 0;
    UINT n = std::min<UINT>(lines, (UINT)b->height - start);
    Target src = TargetOf(b);
    Target dst;
    dst.bits = static_cast<uint8_t*>(bits);
    dst.width = outW;
    dst.height = (int)n;
    dst.stride = DibStride(outW, bpp);
    dst.bpp = bpp;
    dst.topDown = true; // buffer rows in the order of the scan lines asked for
    dst.colors = &table;
    // When the output is wider than the bitmap, the columns beyond it are left as the caller had
    // them.
    int w = std::min(outW, b->width);
    for (UINT i = 0; i < n; ++i) {
        UINT scan = start + i;
        // bottom-up scan lines count from the bottom row
        int sy = topDown ? (int)scan : b->height - 1 - (int)scan;
        ConvertRow(src, sy, dst, (int)i, w);
    }
    return (int)n;
}

int SetDIBits(HDC h, HBITMAP hbm, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
    UINT usage)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    BitmapObj* b = Bmp(hbm);
    // The DC is needed only to resolve palette indices; with RGB colours an invalid one is
    // accepted.
    if (!b || !bits || (usage == DIB_PAL_COLORS && !dc))
        return 0;
    DibLayout lay;
    if (!lay.Parse(info, usage, dc, true))
        return 0;
    if (start >= (UINT)b->height)
        return 0;
    UINT n = std::min<UINT>(lines, (UINT)b->height - start);
    // The buffer holds just the lines being set and begins with line start, so row i of the buffer
    // belongs to scan line start + i.
    Target src = lay.Over(bits, (int)n);
    src.topDown = true; // buffer rows in scan-line order
    Target dst = TargetOf(b);
    int w = std::min(lay.width, b->width);
    for (UINT i = 0; i < n; ++i) {
        UINT scan = start + i;
        // For a bottom-up DIB and 100 rows, start 10 puts the first buffer row into row 89 and the
        // next into 88.
        int dy = lay.topDown ? (int)scan : b->height - 1 - (int)scan;
        ConvertRow(src, (int)i, dst, dy, w);
    }
    return (int)n;
}

int SetDIBitsToDevice(HDC h, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
    UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    DibLayout lay;
    if (!dc || !bits || !lay.Parse(info, usage, dc, true))
        return 0;
    if (width > 65535 || height > 65535 || lines == 0)
        return 0;
    // The buffer is taken to hold no more lines than the picture has, even if the caller claims
    // more.
    lines = std::min<UINT>(lines, (UINT)lay.height);
    Target src = lay.Over(bits, (int)lines);
    int w = (int)width, ht = (int)height;
    // source top row within the buffer of `lines` scan lines
    int top = lay.topDown ? ySrc - (int)startScan : (int)startScan + (int)lines - ySrc - ht;
    SourceColors sc = SourceColorsFor(dc, nullptr);
    // Source and destination sizes are equal, so nothing is scaled.
    StretchCore(dc, xDest, yDest, w, ht, src, sc, xSrc, top, w, ht, SRCCOPY);
    return (int)lines;
}

int StretchDIBits(HDC h, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
    int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    DibLayout lay;
    if (!dc || !bits || !lay.Parse(info, usage, dc, true))
        return 0;
    Target src = lay.Over(bits, lay.height);
    // Turns a bottom-up ySrc into a row from the top: in a picture 100 high, ySrc 0 with srcHeight
    // 40 starts at row 60.
    int top = lay.topDown ? ySrc : lay.height - ySrc - srcHeight;
    StretchCore(dc, xDest, yDest, destWidth, destHeight, src, SourceColorsFor(dc, nullptr), xSrc,
        top, srcWidth, srcHeight, rop);
    // Answers the height of the whole DIB, not the number of rows used.
    return lay.height;
}

// The surface and the device point of the DC's logical pixel (x, y); false outside the clip.
// Pictures are copied a pixel at a time through here: the clip is not built for each.
static bool ClippedPixel(DcObj* dc, int x, int y, Target* t, POINT* p)
{
    *p = dc->ToTarget(x, y);
    *t = dc->target();
    // The clip is tested in surface coordinates, after the mapping. Callers touch the pixel only
    // when this is true.
    return dc->ClipContains(*t, p->x, p->y);
}

COLORREF GetPixel(HDC h, int x, int y)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    Target t;
    POINT p;
    if (!dc || !ClippedPixel(dc, x, y, &t, &p))
        return CLR_INVALID;
    return t.ToRGB(t.Get(p.x, p.y));
}

COLORREF SetPixel(HDC h, int x, int y, COLORREF color)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    Target t;
    POINT p;
    if (!dc || !ClippedPixel(dc, x, y, &t, &p))
        return CLR_INVALID;
    // The colour is first turned into a value the surface can store. The answer is that value read
    // back as RGB, which may differ from the colour asked for.
    uint32_t v = dc->PixelFor(color);
    t.Put(p.x, p.y, v);
    return t.ToRGB(v);
}

BOOL SetPixelV(HDC h, int x, int y, COLORREF color)
{
    // CLR_INVALID has a non-zero top byte, so it cannot be mistaken for an RGB colour that was
    // drawn.
    return SetPixel(h, x, y, color) != CLR_INVALID;
}

HBITMAP CreateDIBitmap(HDC h, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
    const BITMAPINFO* info, UINT usage)
{
    if (!header || header->biWidth <= 0 || header->biHeight == 0)
        return nullptr;
    int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    // The header supplies only the size. Depth and colours come from the DC, so the result is a
    // device bitmap even though the input is a DIB.
    HBITMAP bm = CreateCompatibleBitmap(h, header->biWidth, height);
    if (!bm)
        return nullptr;
    // info describes the layout of bits and may differ from header. Without CBM_INIT the new
    // bitmap keeps its zeroed pixels.
    if ((init & CBM_INIT) && bits && info
        && SetDIBits(h, bm, 0, (UINT)height, bits, info, usage) == 0) {
        // The bitmap is already registered by now, so it must be deleted through its handle or it
        // would leak.
        DeleteObject(bm);
        return nullptr;
    }
    return bm;
}

BOOL GdiFlush() { return TRUE; } // drawing is never batched
