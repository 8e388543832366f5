// Icons: the standard IDI_ shapes drawn by the stand-in, program icons from the resource table,
// icons built from bitmaps, and drawing them with their masks. Bitmaps from resources too.
#include "win32/user/icon_internal.h"
#include "win32/user.h"

#include "win32/kernel_hooks.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <cstring>
#include <map>
#include <mutex>

namespace user {

namespace {

// One entry of the handle table. The hot spot counts only when `isIcon` is false, as GetIconInfo
// reports the centre for icons, and `shared` makes DestroyIcon leave the entry in place.
struct IconObj {
    IconPixels px;
    bool isIcon = true;
    int hotX = 0;
    int hotY = 0;
    bool shared = false;
};

// `lock` guards both maps and the counter. Each handle in `standard` is also a key of `all`, so
// looking up a standard icon needs no special case.
struct Icons {
    std::mutex lock;
    std::map<HICON, IconObj> all;
    std::map<int, HICON> standard;
    // Handles are plain numbers, not pointers. The counter only goes up, so a destroyed handle is
    // not given to a later icon and fails the lookup.
    uintptr_t next = 0x50000;
};

// The table is made on first use and never freed, so icon calls made while the program exits still
// find it.
Icons& AllIcons()
{
    static Icons* i = new Icons();
    return *i;
}

// Reads byte by byte, so `p` needs no alignment. The top byte is cast before the shift, because
// shifting a large one as an int would reach the sign bit.
uint32_t IconLe32(const BYTE* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

// Decodes an icon image as .ico files hold it; only uncompressed rows are read.
bool DecodeIcon(const BYTE* d, DWORD size, IconPixels* out)
{
    // Offset 16 is the header's compression field. Null or short data passes this test on purpose:
    // DecodeIconDib refuses it.
    if (d && size >= 40 && IconLe32(d + 16) != 0)
        return false;
    return DecodeIconDib(d, size, out);
}

// ---------------------------------------------------------------------------------------------
// The standard icons, 32 x 32, from simple shapes and 5 x 7 glyphs drawn three times larger.
const char* const kQuestion[7] = {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."};
const char* const kBang[7] = {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."};
const char* const kInfo[7] = {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."};

const DWORD kNotAnIconFile = 11; // the file is not an icon file

// Written 0x00RRGGBB as in IconPixels, not as a COLORREF, which keeps red in the low byte.
const uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF,
               kNavy = 0x000080, kYellow = 0xFFFF00, kGrey = 0xC0C0C0;

// A 32 x 32 drawing surface that starts wholly transparent (mask 1, colour 0), so whatever a shape
// does not touch shows the destination.
struct Canvas {
    IconPixels px;
    Canvas()
    {
        px.width = px.height = 32;
        px.color.assign(32 * 32, 0);
        px.mask.assign(32 * 32, 1);
    }
    // Points outside the canvas are dropped, so shapes may run over its edge. Clearing the mask is
    // what makes a pixel opaque: black is also the colour of untouched pixels.
    void Put(int x, int y, uint32_t c)
    {
        if (x < 0 || y < 0 || x >= 32 || y >= 32)
            return;
        px.color[y * 32 + x] = c;
        px.mask[y * 32 + x] = 0;
    }
    // Each '#' becomes a 3 x 3 block, with `k % 3` as its column and `k / 3` as its row. A glyph
    // thus covers 15 x 21 pixels: from (9, 6) it reaches (23, 26).
    void Glyph(const char* const rows[7], int left, int top, uint32_t c)
    {
        for (int gy = 0; gy < 7; gy++)
            for (int gx = 0; gx < 5; gx++)
                if (rows[gy][gx] == '#')
                    for (int k = 0; k < 9; k++)
                        Put(left + gx * 3 + k % 3, top + gy * 3 + k / 3, c);
    }
    // A disk with a one-pixel outline.
    void Disk(uint32_t fill, uint32_t edge)
    {
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++) {
                // Measured from the pixel's centre to the middle of the canvas. In row 16, x = 2
                // lies 13.5 away and is filled, x = 1 lies 14.5 away and is outline, and x = 0
                // stays clear.
                double d = std::hypot(x + 0.5 - 16.0, y + 0.5 - 16.0);
                if (d < 14.0)
                    Put(x, y, fill);
                else if (d < 15.0)
                    Put(x, y, edge);
            }
    }
};

IconPixels StandardPixels(int id)
{
    Canvas c;
    switch (id) {
    case 32513: // hand: a red disk with a white cross
        c.Disk(kRed, kBlack);
        // Two diagonals, each three pixels wide: row 9 paints columns 8 to 10 and 21 to 23, and
        // they cross in the middle.
        for (int i = 9; i <= 22; i++)
            for (int t = -1; t <= 1; t++) {
                c.Put(i + t, i, kWhite);
                c.Put(31 - i + t, i, kWhite);
            }
        break;
    case 32514: // question
        c.Disk(kWhite, kBlack);
        c.Glyph(kQuestion, 9, 6, kBlue);
        break;
    case 32515: // exclamation: a yellow triangle
        for (int y = 2; y < 30; y++) {
            // The half width grows evenly down the rows: y = 3 gives columns 15 to 16, and y = 29
            // gives 1 to 30. The outermost columns and the last row form the black outline.
            double half = (y - 2) * 15.0 / 27.0;
            int l = (int)std::floor(16.0 - half), r = (int)std::ceil(15.0 + half);
            for (int x = l; x <= r; x++)
                c.Put(x, y, (x == l || x == r || y == 29) ? kBlack : kYellow);
        }
        c.Glyph(kBang, 9, 8, kBlack);
        break;
    case 32516: // asterisk: information
        c.Disk(kWhite, kBlack);
        c.Glyph(kInfo, 9, 6, kBlue);
        break;
    default: // application and the logo: a small window
        for (int y = 4; y < 28; y++)
            for (int x = 2; x < 30; x++) {
                // Inside the black frame, rows 5 to 8 are the navy title bar, row 9 a grey line
                // and the rest white.
                bool edge = x == 2 || x == 29 || y == 4 || y == 27;
                c.Put(x, y, edge ? kBlack : (y < 9 ? kNavy : (y == 9 ? kGrey : kWhite)));
            }
        break;
    }
    return c.px;
}

// The one place that hands out handles. It takes the table's lock itself, so a caller must not
// hold it: the mutex is not recursive.
HICON Register(IconObj obj)
{
    Icons& a = AllIcons();
    std::lock_guard<std::mutex> g(a.lock);
    HICON h = reinterpret_cast<HICON>(a.next);
    a.next += 4;
    a.all.emplace(h, std::move(obj));
    return h;
}

// Draws each standard icon at most once per caller that finds it missing, then keeps returning one
// handle. The lock is let go while drawing, since Register needs it.
HICON StandardIcon(int id)
{
    if (id < 32512 || id > 32517)
        return nullptr;
    {
        Icons& a = AllIcons();
        std::lock_guard<std::mutex> g(a.lock);
        auto it = a.standard.find(id);
        if (it != a.standard.end())
            return it->second;
    }
    IconObj obj;
    obj.px = StandardPixels(id);
    // A program may call DestroyIcon on a standard icon. Without this mark `standard` would go on
    // returning a handle that is gone.
    obj.shared = true;
    HICON h = Register(std::move(obj));
    Icons& a = AllIcons();
    std::lock_guard<std::mutex> g(a.lock);
    // Another thread may have registered the same id since the first look. The earlier handle
    // wins, the copy made here is removed, and `it` points at the winner in both cases.
    auto [it, added] = a.standard.emplace(id, h);
    if (!added)
        a.all.erase(h);
    return it->second;
}

// Makes a 32-bit bitmap whose rows run from the top, in the order of IconPixels. The caller owns
// the bitmap and must test `*bits` as well as the handle.
HBITMAP TopDownDib(int w, int h, uint32_t** bits)
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    // A negative height is how a DIB header asks for top-down rows.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* p = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    *bits = static_cast<uint32_t*>(p);
    return bm;
}

HBITMAP ColorBitmap(const IconPixels& px)
{
    uint32_t* bits = nullptr;
    // At 32 bits a pixel the rows carry no padding, so the whole colour vector can be copied in
    // one go.
    HBITMAP bm = TopDownDib(px.width, px.height, &bits);
    if (bm && bits)
        memcpy(bits, px.color.data(), px.color.size() * 4);
    return bm;
}

// A monochrome device bitmap of the mask (1 bits where the destination shows through).
HBITMAP MaskBitmap(const IconPixels& px)
{
    // CreateBitmap takes rows padded to 16 bits: a width of 16 needs 2 bytes and a width of 17
    // needs 4.
    int rowBytes = ((px.width + 15) / 16) * 2;
    std::vector<BYTE> rows((size_t)rowBytes * px.height, 0);
    // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x20 in byte 1.
    for (int y = 0; y < px.height; y++)
        for (int x = 0; x < px.width; x++)
            if (px.mask[(size_t)y * px.width + x])
                rows[(size_t)y * rowBytes + x / 8] |= (BYTE)(0x80 >> (x % 8));
    return CreateBitmap(px.width, px.height, 1, 1, rows.data());
}

// Copies the entry out under the lock. Callers then draw or convert their own copy, which a
// DestroyIcon on another thread cannot pull away. The error code for a bad handle is set here.
bool Lookup(HICON icon, IconObj* out)
{
    Icons& a = AllIcons();
    std::lock_guard<std::mutex> g(a.lock);
    auto it = a.all.find(icon);
    if (it == a.all.end()) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return false;
    }
    *out = it->second;
    return true;
}

// Each successful call registers a new, unshared icon. The resource found may have another size
// than the one wished, so it is resampled, but only when both `cx` and `cy` are given.
HICON FromResource(HINSTANCE instance, LPCSTR name, int cx, int cy)
{
    KelborIconImage img{};
    if (!KelborFindIconResource(instance, name, cx, cy, &img))
        return nullptr;
    IconObj obj;
    if (!DecodeIcon(img.dib, img.size, &obj.px)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    if (cx > 0 && cy > 0 && (obj.px.width != cx || obj.px.height != cy))
        obj.px = ResizePixels(obj.px, cx, cy);
    return Register(std::move(obj));
}

// An .ico file: the directory entry nearest the wished size (the first for 0), decoded with
// every offset checked against the file.
HICON FromIcoFile(LPCSTR name, int cx, int cy)
{
    std::string path = kelbor::ResolvePath(name);
    std::vector<BYTE> bytes;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        BYTE chunk[4096];
        size_t n;
        // Reading stops once 16 MiB are held, which bounds the memory a huge file can take. An
        // image lying beyond that point fails the offset test further down.
        while ((n = fread(chunk, 1, sizeof chunk, f)) > 0 && bytes.size() < (1u << 24))
            bytes.insert(bytes.end(), chunk, chunk + n);
        fclose(f);
    } else {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    // Does no bounds check of its own, so the size test must stay first in the condition below.
    auto le16 = [&](size_t at) { return (int)(bytes[at] | bytes[at + 1] << 8); };
    // The six header bytes hold 0, the type 1 for icons, and the entry count, followed by 16 bytes
    // per entry. A file with two entries therefore needs at least 38 bytes.
    if (bytes.size() < 6 || le16(0) != 0 || le16(2) != 1 || le16(4) == 0
        || bytes.size() < 6 + 16 * (size_t)le16(4)) {
        SetLastError(kNotAnIconFile);
        return nullptr;
    }
    int count = le16(4), best = -1;
    long bestScore = 0;
    for (int i = 0; i < count; i++) {
        const BYTE* e = bytes.data() + 6 + 16 * i;
        // A side is stored in one byte, where 0 stands for 256.
        int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        // The score is the summed difference of both sides, with a missing `cy` taken as `cx`.
        // Wishing 32 x 32, entries of 16 x 16 and 48 x 48 both score 32, and the earlier one
        // stays.
        long score = cx > 0 ? labs(w - cx) + labs(h - (cy > 0 ? cy : cx)) : i;
        if (best < 0 || score < bestScore) {
            best = i;
            bestScore = score;
        }
    }
    const BYTE* e = bytes.data() + 6 + 16 * best;
    uint32_t size = IconLe32(e + 8), offset = IconLe32(e + 12);
    IconObj obj;
    // The size is compared with what is left after the offset. Adding the two 32-bit values could
    // wrap and let a bad entry through.
    if (offset > bytes.size() || size > bytes.size() - offset
        || !DecodeIcon(bytes.data() + offset, size, &obj.px)) {
        SetLastError(kNotAnIconFile);
        return nullptr;
    }
    if (cx > 0 && cy > 0 && (obj.px.width != cx || obj.px.height != cy))
        obj.px = ResizePixels(obj.px, cx, cy);
    return Register(std::move(obj));
}

} // namespace

// `*out` is written only after all checks have passed, so it keeps its old contents when this
// returns false.
bool DecodeIconDib(const BYTE* d, size_t size, IconPixels* out)
{
    if (!d || size < 40 || IconLe32(d) < 40 || IconLe32(d) > size)
        return false;
    int w = (int32_t)IconLe32(d + 4), h2 = (int32_t)IconLe32(d + 8);
    int bits = d[14] | d[15] << 8;
    // The stored height counts the colour rows and the mask rows together: 64 for an icon of 32
    // rows. An odd value cannot be halved and is refused.
    if (w <= 0 || w > 256 || h2 <= 0 || h2 > 512 || (h2 & 1))
        return false;
    int h = h2 / 2;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return false;
    size_t header = IconLe32(d);
    size_t colors = bits <= 8 ? (size_t)1 << bits : 0;
    uint32_t used = IconLe32(d + 32);
    // A smaller count shortens the colour table. With 4 bits, a count of 10 gives 10 entries,
    // while 0 or 300 gives the full 16.
    if (bits <= 8 && used && used < colors)
        colors = used;
    // Rows are padded to 4 bytes. A 48-pixel row at 4 bits takes 24 bytes of colour and 8 of mask.
    size_t xorStride = (((size_t)w * bits + 31) / 32) * 4, andStride = (((size_t)w + 31) / 32) * 4;
    // This one test covers every read below. At 32 x 32 and 4 bits the parts add up to 40 + 64 +
    // 512 + 128 = 744 bytes.
    if (header + colors * 4 + xorStride * h + andStride * h > size)
        return false;
    const BYTE* table = d + header;
    const BYTE* xorBits = table + colors * 4;
    const BYTE* andBits = xorBits + xorStride * h;
    out->width = w;
    out->height = h;
    out->color.assign((size_t)w * h, 0);
    out->mask.assign((size_t)w * h, 0);
    for (int y = 0; y < h; y++) {
        // The data starts with the bottom row, so y = 0 reads the last one.
        const BYTE* xr = xorBits + xorStride * (h - 1 - y);
        const BYTE* ar = andBits + andStride * (h - 1 - y);
        for (int x = 0; x < w; x++) {
            uint32_t rgb;
            if (bits <= 8) {
                // The first pixel sits in the high bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
                // 0.
                int shift = 8 - bits - (x * bits) % 8;
                size_t index = (xr[x * bits / 8] >> shift) & ((1 << bits) - 1);
                // With a shortened table, a larger index would take image bytes for a colour.
                if (index >= colors)
                    index = 0;
                const BYTE* c = table + index * 4;
                rgb = c[2] << 16 | c[1] << 8 | c[0];
            } else {
                // Bytes are stored blue, green, red. A fourth byte at 32 bits is skipped, as
                // transparency comes from the mask rows alone.
                const BYTE* c = xr + (size_t)x * (bits / 8);
                rgb = c[2] << 16 | c[1] << 8 | c[0];
            }
            out->color[(size_t)y * w + x] = rgb;
            out->mask[(size_t)y * w + x] = (ar[x / 8] >> (7 - x % 8)) & 1;
        }
    }
    return true;
}

bool GetIconPixels(HICON icon, IconPixels* out)
{
    IconObj obj;
    if (!Lookup(icon, &obj))
        return false;
    *out = std::move(obj.px);
    return true;
}

// Both vectors must hold exactly width x height entries, because resizing and drawing index them
// without further checks. The pixels are copied, so the caller keeps its own.
HICON MakeIcon(const IconPixels& pixels, bool isIcon, int hotX, int hotY)
{
    if (pixels.width <= 0 || pixels.height <= 0
        || pixels.color.size() != (size_t)pixels.width * pixels.height
        || pixels.mask.size() != pixels.color.size())
        return nullptr;
    IconObj obj;
    obj.px = pixels;
    obj.isIcon = isIcon;
    obj.hotX = hotX;
    obj.hotY = hotY;
    return Register(std::move(obj));
}

IconPixels ResizePixels(const IconPixels& in, int width, int height)
{
    IconPixels out;
    out.width = width;
    out.height = height;
    out.color.resize((size_t)width * height);
    out.mask.resize((size_t)width * height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            // Scales down to the source pixel, rounding towards zero: shrinking 32 to 16, x = 5
            // reads column 10; growing 16 to 32, it reads column 2.
            size_t s = (size_t)(y * in.height / height) * in.width + (size_t)(x * in.width / width);
            out.color[(size_t)y * width + x] = in.color[s];
            out.mask[(size_t)y * width + x] = in.mask[s];
        }
    return out;
}

bool BitmapPixels(HBITMAP bitmap, int* width, int* height, std::vector<uint32_t>* out)
{
    BITMAP bm{};
    if (!bitmap || !GetObject(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return false;
    int w = bm.bmWidth, h = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
    bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi->bmiHeader.biWidth = w;
    // Asks GetDIBits for top-down rows.
    bi->bmiHeader.biHeight = -h;
    bi->bmiHeader.biPlanes = 1;
    bi->bmiHeader.biBitCount = 32;
    bi->bmiHeader.biCompression = BI_RGB;
    out->assign((size_t)w * h, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    int lines = GetDIBits(dc, bitmap, 0, (UINT)h, out->data(), bi, DIB_RGB_COLORS);
    DeleteDC(dc);
    // A partial read counts as failure. `*out` has been resized by then, but `*width` and
    // `*height` are still untouched.
    if (lines != h)
        return false;
    // The unused top byte is cleared, so that black compares equal to 0 when CreateIconIndirect
    // turns a bitmap into a mask.
    for (uint32_t& p : *out)
        p &= 0xFFFFFF;
    *width = w;
    *height = h;
    return true;
}

// Draws in two passes. ANDing the mask keeps the destination where it is white and blackens it
// where it is black; XORing the colour then fills the blackened pixels. Where the mask is white, a
// black colour changes nothing and any other inverts.
BOOL DrawPixels(HDC dc, int x, int y, const IconPixels& px, bool useMask, bool maskOnly)
{
    if (!dc || px.width <= 0)
        return FALSE;
    HDC mem = CreateCompatibleDC(dc);
    if (!mem)
        return FALSE;
    // A monochrome source is blitted with the destination's text colour for 0 bits and its
    // background colour for 1 bits. Both passes rely on these being black and white; the old
    // colours are put back at the end.
    COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255));
    BOOL ok = TRUE;
    if (useMask || maskOnly) {
        HBITMAP mask = MaskBitmap(px);
        HGDIOBJ old = SelectObject(mem, mask);
        ok = BitBlt(dc, x, y, px.width, px.height, mem, 0, 0, maskOnly ? SRCCOPY : SRCAND);
        // The bitmap must leave the DC before it can be deleted.
        SelectObject(mem, old);
        DeleteObject(mask);
    }
    if (!maskOnly && ok) {
        HBITMAP color = ColorBitmap(px);
        HGDIOBJ old = SelectObject(mem, color);
        ok = BitBlt(dc, x, y, px.width, px.height, mem, 0, 0, useMask ? SRCINVERT : SRCCOPY);
        SelectObject(mem, old);
        DeleteObject(color);
    }
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBk);
    DeleteDC(mem);
    return ok;
}

} // namespace user

using namespace user;

// Without an instance, `name` must be the id of a standard icon. With one, the icon comes from
// that module's resources at the system icon size.
HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!instance) {
        HICON h = IS_INTRESOURCE(name) ? StandardIcon((int)(uintptr_t)name) : nullptr;
        if (!h)
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return h;
    }
    return FromResource(instance, name, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
}

HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags)
{
    // Loading from a file is offered for icons only, and needs a real path instead of a resource
    // id.
    if (!name || ((flags & LR_LOADFROMFILE) && (type != IMAGE_ICON || IS_INTRESOURCE(name)))) {
        SetLastError(name ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    switch (type) {
    case IMAGE_BITMAP:
        return LoadBitmapA(instance, name);
    case IMAGE_CURSOR:
        return LoadCursorA(instance, name);
    case IMAGE_ICON: {
        // The system size replaces only the sides left at 0.
        if (flags & LR_DEFAULTSIZE) {
            if (!cx)
                cx = GetSystemMetrics(SM_CXICON);
            if (!cy)
                cy = GetSystemMetrics(SM_CYICON);
        }
        if (flags & LR_LOADFROMFILE)
            return FromIcoFile(name, cx, cy);
        if (!instance) {
            HICON std = IS_INTRESOURCE(name) ? StandardIcon((int)(uintptr_t)name) : nullptr;
            if (!std) {
                SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
                return nullptr;
            }
            // At its natural size the shared handle itself is returned. Any other size yields a
            // private copy, which the caller has to destroy.
            if ((!cx || cx == 32) && (!cy || cy == 32))
                return std;
            IconPixels px;
            GetIconPixels(std, &px);
            return MakeIcon(ResizePixels(px, cx ? cx : 32, cy ? cy : 32), true, 0, 0);
        }
        return FromResource(instance, name, cx, cy);
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name)
{
    const BYTE* dib = nullptr;
    DWORD size = 0;
    if (!name || !KelborFindBitmapResource(instance, name, &dib, &size))
        return nullptr;
    // Every size is checked against the resource before GDI reads it.
    if (size < sizeof(BITMAPINFOHEADER) || IconLe32(dib) != sizeof(BITMAPINFOHEADER)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    BITMAPINFOHEADER hd;
    memcpy(&hd, dib, sizeof hd);
    int h = hd.biHeight < 0 ? -hd.biHeight : hd.biHeight;
    int bpp = hd.biBitCount;
    bool okDepth = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
    // The limits on both sides also keep the size sum in range: 32767 x 32767 at 32 bits takes
    // 4294705156 bytes, just under 2^32.
    if (hd.biWidth <= 0 || hd.biWidth > 32767 || h <= 0 || h > 32767 || !okDepth
        || (hd.biCompression != BI_RGB && hd.biCompression != BI_BITFIELDS)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    // Up to 8 bits, a count of 0 means a full table. Deeper bitmaps may still carry a table, which
    // has to be skipped to reach the pixels.
    size_t colors = bpp <= 8 ? (hd.biClrUsed ? hd.biClrUsed : (size_t)1 << bpp) : hd.biClrUsed;
    // Three 32-bit channel masks take the place of the table.
    if (hd.biCompression == BI_BITFIELDS)
        colors = 3;
    size_t stride = (((size_t)hd.biWidth * bpp + 31) / 32) * 4;
    size_t offset = sizeof(BITMAPINFOHEADER) + colors * 4;
    // The limit of 256 entries also keeps the copy below within `info`.
    if (colors > 256 || offset + stride * h > size) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    memcpy(info.data(), dib, offset);
    HDC screen = GetDC(nullptr);
    HBITMAP bm = CreateDIBitmap(screen, &hd, CBM_INIT, dib + offset,
        reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return bm;
}

HICON CreateIconIndirect(PICONINFO info)
{
    if (!info || !info->hbmMask) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    int mw, mh;
    std::vector<uint32_t> mask;
    if (!BitmapPixels(info->hbmMask, &mw, &mh, &mask)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    IconPixels px;
    if (info->hbmColor) {
        int cw, ch;
        // Colour and mask must have the same size, since they are stored pixel for pixel.
        if (!BitmapPixels(info->hbmColor, &cw, &ch, &px.color) || cw != mw || ch != mh) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        px.width = cw;
        px.height = ch;
        for (uint32_t m : mask)
            px.mask.push_back(m != 0);
    } else {
        // A monochrome icon: the AND half above the XOR half.
        if (mh < 2 || (mh & 1)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        px.width = mw;
        px.height = mh / 2;
        size_t n = (size_t)mw * px.height;
        for (size_t i = 0; i < n; i++) {
            px.mask.push_back(mask[i] != 0);
            // The second half of the bitmap holds the XOR bits. A pixel set in both halves becomes
            // masked white, which DrawPixels shows as an inverted destination.
            px.color.push_back(mask[n + i] ? 0xFFFFFF : 0);
        }
    }
    return MakeIcon(px, info->fIcon != 0, (int)info->xHotspot, (int)info->yHotspot);
}

// The caller owns the two bitmaps returned and must delete them. An icon reports its centre as hot
// spot, (16, 16) at 32 x 32; a cursor reports the one it was made with.
BOOL GetIconInfo(HICON icon, PICONINFO info)
{
    IconObj obj;
    if (!info || !Lookup(icon, &obj))
        return FALSE;
    info->fIcon = obj.isIcon;
    info->xHotspot = obj.isIcon ? (DWORD)obj.px.width / 2 : (DWORD)obj.hotX;
    info->yHotspot = obj.isIcon ? (DWORD)obj.px.height / 2 : (DWORD)obj.hotY;
    // Kept as Win32 keeps them: the colour black wherever the mask is set and not inverting.
    info->hbmColor = ColorBitmap(obj.px);
    info->hbmMask = MaskBitmap(obj.px);
    return info->hbmColor && info->hbmMask;
}

HICON CopyIcon(HICON icon)
{
    IconObj obj;
    if (!Lookup(icon, &obj))
        return nullptr;
    // The copy of a standard icon is an ordinary one, which DestroyIcon really removes.
    obj.shared = false;
    return Register(std::move(obj));
}

// A shared icon reports success but stays, because other callers hold the same handle.
BOOL DestroyIcon(HICON icon)
{
    Icons& a = AllIcons();
    std::lock_guard<std::mutex> g(a.lock);
    auto it = a.all.find(icon);
    if (it == a.all.end()) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return FALSE;
    }
    if (!it->second.shared)
        a.all.erase(it);
    return TRUE;
}

// Passing 0 for both sides without DI_DEFAULTSIZE draws the icon at its own size.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon)
{
    return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH flicker, UINT flags)
{
    IconObj obj;
    if (!Lookup(icon, &obj))
        return FALSE;
    // DI_NORMAL is DI_IMAGE and DI_MASK together, so this refuses a call that asks for neither.
    if (!(flags & DI_NORMAL)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (flags & DI_DEFAULTSIZE) {
        if (!cx)
            cx = GetSystemMetrics(SM_CXICON);
        if (!cy)
            cy = GetSystemMetrics(SM_CYICON);
    }
    if (!cx)
        cx = obj.px.width;
    if (!cy)
        cy = obj.px.height;
    IconPixels px
        = (cx == obj.px.width && cy == obj.px.height) ? obj.px : ResizePixels(obj.px, cx, cy);
    if (flicker) {
        // Composed off-screen on the brush, then copied in one piece.
        HDC mem = CreateCompatibleDC(dc);
        HBITMAP bm = CreateCompatibleBitmap(dc, cx, cy);
        HGDIOBJ old = SelectObject(mem, bm);
        RECT r{0, 0, cx, cy};
        FillRect(mem, &r, flicker);
        // DI_NORMAL draws mask and colour, DI_MASK alone the bare mask, and DI_IMAGE alone the
        // colours as an opaque block.
        DrawPixels(mem, 0, 0, px, (flags & DI_MASK) != 0, (flags & DI_NORMAL) == DI_MASK);
        BOOL ok = BitBlt(dc, x, y, cx, cy, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteObject(bm);
        DeleteDC(mem);
        return ok;
    }
    return DrawPixels(dc, x, y, px, (flags & DI_MASK) != 0, (flags & DI_NORMAL) == DI_MASK);
}
