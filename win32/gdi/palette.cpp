// Logical palettes and the system palette of the 8-bit display.
#include "win32/gdi/gdi_internal.h"

#include <algorithm>

using namespace gdi;

// Manages logical palettes as objects in the shared handle table and places their colours in the
// 256-entry system palette of an 8-bit display. SelectPalette attaches a palette to a DC, and
// RealizePalette then copies that DC's palette into the system palette, so selection comes first.
// GetNearestColor and GetSystemPaletteEntries read the system palette back. Editing a logical
// palette changes only its own entries until it is realized again.
static PaletteObj* Pal(HPALETTE h) { return static_cast<PaletteObj*>(Lookup(h, Kind::Pal)); }

// Accepts 1 to 1024 entries. Their flags are kept along with the colours, since RealizePalette
// reads them.
HPALETTE CreatePalette(const LOGPALETTE* lp)
{
    if (!lp || lp->palVersion != 0x300 || lp->palNumEntries == 0 || lp->palNumEntries > 1024)
        return nullptr;
    auto* p = new PaletteObj;
    p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    Register(p);
    return HandleAs<HPALETTE>(p);
}

HPALETTE SelectPalette(HDC h, HPALETTE hp, BOOL forceBackground)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    PaletteObj* p = Pal(hp);
    if (!dc || !p)
        return nullptr;
    PaletteObj* old = dc->st.palette;
    dc->st.palette = p;
    Ref(p);
    // The handle is read before Unref, which may free a palette that was deleted while selected.
    HPALETTE oldHandle = HandleAs<HPALETTE>(old);
    Unref(old);
    return oldHandle;
}

// Places the logical palette's colours in the free entries of the system palette; colours equal
// to a static colour share it.
UINT RealizePalette(HDC h)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    if (!dc)
        return 0xFFFFFFFF;
    if (DisplayDepth() != 8)
        return 0;
    PaletteObj* p = dc->st.palette;
    // The stock palette holds only copies of the static colours, so it has nothing to place.
    if (!p || p->stock)
        return 0;
    std::vector<RGBQUAD>& sys = MutableSystemPalette();
    // Slots 10 to 245 are free, 236 in all. Each call starts again at 10, so it overwrites what an
    // earlier call placed there; slots past the last one used keep their old colours.
    int next = 10;
    UINT mapped = 0;
    for (const PALETTEENTRY& e : p->entries) {
        bool collapse = !(e.peFlags & (PC_NOCOLLAPSE | PC_RESERVED));
        if (e.peFlags & PC_EXPLICIT)
            continue;
        // Two equal entries matching no static colour take one slot and count once. With
        // PC_NOCOLLAPSE or PC_RESERVED on both, they take slots 10 and 11 and count twice.
        if (collapse) {
            bool found = false;
            for (int i = 0; i < 256 && !found; ++i) {
                // Jumps over the free slots, so only 0 to 9 and 246 to 255 are compared.
                if (i == 10)
                    i = 246;
                found = sys[i].rgbRed == e.peRed && sys[i].rgbGreen == e.peGreen
                    && sys[i].rgbBlue == e.peBlue;
            }
            bool placedBefore = false;
            // Looks only at slots filled during this call; colours beyond next are leftovers and
            // must not count as a match.
            for (int i = 10; i < next && !placedBefore; ++i)
                placedBefore = sys[i].rgbRed == e.peRed && sys[i].rgbGreen == e.peGreen
                    && sys[i].rgbBlue == e.peBlue;
            if (found || placedBefore)
                continue;
        }
        // Once the free slots run out, the remaining entries get no place, and the result counts
        // only those written.
        if (next >= 246)
            break;
        sys[next++] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
        ++mapped;
    }
    return mapped;
}

UINT GetPaletteEntries(HPALETTE hp, UINT start, UINT count, PALETTEENTRY* out)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    PaletteObj* p = Pal(hp);
    if (!p)
        return 0;
    if (!out)
        return (UINT)p->entries.size();
    // Checked before the subtraction below, which is unsigned and would wrap. With 16 entries,
    // start 12 and count 10, 4 entries are copied.
    if (start >= p->entries.size())
        return 0;
    UINT n = std::min<UINT>(count, (UINT)p->entries.size() - start);
    std::copy(p->entries.begin() + start, p->entries.begin() + start + n, out);
    return n;
}

// Overwrites existing entries only and never grows the palette; a count running past the end is
// cut.
UINT SetPaletteEntries(HPALETTE hp, UINT start, UINT count, const PALETTEENTRY* in)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    PaletteObj* p = Pal(hp);
    if (!p || !in || p->stock || start >= p->entries.size())
        return 0;
    UINT n = std::min<UINT>(count, (UINT)p->entries.size() - start);
    std::copy(in, in + n, p->entries.begin() + start);
    return n;
}

UINT GetNearestPaletteIndex(HPALETTE hp, COLORREF color)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    PaletteObj* p = Pal(hp);
    if (!p || p->entries.empty())
        return CLR_INVALID;
    // Callers ask once per pixel (movie frames): the table is rebuilt in place, not allocated.
    static std::vector<RGBQUAD> q;
    q.clear();
    for (const auto& e : p->entries)
        q.push_back(RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0});
    // A top byte of 1 marks a palette index rather than a colour. The index is limited to the last
    // entry: 300 on a 256-entry palette gives 255.
    if ((color >> 24) == 1)
        return std::min<UINT>((WORD)color, (UINT)q.size() - 1);
    return (UINT)NearestIndex(q.data(), (int)q.size(), color & 0xFFFFFF);
}

COLORREF GetNearestColor(HDC h, COLORREF color)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    if (!dc)
        return CLR_INVALID;
    COLORREF c = dc->Resolve(color);
    // A memory DC still holding its initial 1x1 bitmap answers for the display, not for that mono
    // bitmap.
    bool device = !dc->memory || dc->st.bitmap == dc->defaultBitmap;
    if (device) {
        // the colours of the display itself
        int d = DisplayDepth();
        if (d == 8) {
            const auto& sys = SystemPalette();
            const RGBQUAD& q = sys[NearestIndex(sys.data(), 256, c)];
            return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
        }
        if (d == 16) {
            // Keeps 5 bits per channel, then fills the low bits from the high ones so full
            // intensity survives: 255 becomes 31 and returns to 255, while 200 becomes 25 and
            // returns as 206.
            int r = GetRValue(c) >> 3, gg = GetGValue(c) >> 3, b = GetBValue(c) >> 3;
            return RGB((r << 3) | (r >> 2), (gg << 3) | (gg >> 2), (b << 3) | (b >> 2));
        }
        if (d == 1 || d == 4) {
            // A throwaway bitmap of the display's depth supplies the colours to match against. It
            // has to outlive the conversion, so it is deleted only after the result is computed.
            HBITMAP tmp = CreateBitmap(1, 1, d == 4 ? 4 : 1, 1, nullptr);
            Target t = TargetOf(static_cast<BitmapObj*>(Lookup(tmp, Kind::Bitmap)));
            COLORREF out = t.ToRGB(t.FromRGB(c));
            DeleteObject(tmp);
            return out;
        }
        return c;
    }
    // With a real bitmap selected, the answer is the colour after a round trip through that
    // bitmap's own pixel format.
    Target t = dc->target();
    return t.ToRGB(t.FromRGB(c));
}

// Gives 0 unless the display is 8-bit. A null buffer asks for the table size, and a range running
// past entry 255 is cut.
UINT GetSystemPaletteEntries(HDC h, UINT start, UINT count, PALETTEENTRY* out)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    if (!dc || DisplayDepth() != 8)
        return 0;
    if (!out)
        return 256;
    if (start >= 256)
        return 0;
    UINT n = std::min<UINT>(count, 256 - start);
    const auto& sys = SystemPalette();
    for (UINT i = 0; i < n; ++i) {
        const RGBQUAD& q = sys[start + i];
        out[i] = {q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
    }
    return n;
}
