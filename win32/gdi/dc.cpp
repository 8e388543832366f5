// Device contexts, the display model, pixel formats, clipping and drawing modes.
#include "win32/gdi/gdi_internal.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_map>

namespace gdi {

// ---- Display model ----

static int g_displayDepth = 32;
static int g_displayWidth = 1024, g_displayHeight = 768;

// Entries are red, green, blue. The first ten rows fill indices 0 to 9 of the system palette and
// the last ten fill 246 to 255, so row order matters.
static const BYTE kStatic20[20][3] = {{0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0},
    {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
    {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

static const BYTE kVga16[16][3] = {{0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0}, {0, 0, 128},
    {128, 0, 128}, {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},
    {255, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

// RGBQUAD stores blue first, so the arguments are swapped round here and callers can pass red,
// green, blue.
static RGBQUAD StockQuad(BYTE r, BYTE g, BYTE b) { return RGBQUAD{b, g, r, 0}; }

// Fills all 256 entries: 10 static colours, 216 cube colours, 20 greys, then the other 10 static
// colours.
static std::vector<RGBQUAD> DefaultSystemPalette()
{
    std::vector<RGBQUAD> p(256);
    for (int i = 0; i < 10; ++i)
        p[i] = StockQuad(kStatic20[i][0], kStatic20[i][1], kStatic20[i][2]);
    // Row 10 lands on index 246 and row 19 on index 255.
    for (int i = 10; i < 20; ++i)
        p[236 + i] = StockQuad(kStatic20[i][0], kStatic20[i][1], kStatic20[i][2]);
    // the free entries start as a colour cube and a grey ramp until a palette is realised
    int k = 10;
    // Six levels per channel, 0 to 255 in steps of 51, give 216 colours at indices 10 to 225.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                p[k++] = StockQuad(r * 51, g * 51, b * 51);
    // The 20 entries left, 226 to 245, run from grey 8 to grey 236 (8 + 19 * 12).
    for (int i = 0; k < 246; ++i, ++k)
        p[k] = StockQuad(8 + i * 12, 8 + i * 12, 8 + i * 12);
    return p;
}

// The table is built on first use and later changed in place, so a pointer to it kept in a Target
// stays valid and sees the new colours.
std::vector<RGBQUAD>& MutableSystemPalette()
{
    static std::vector<RGBQUAD> p = DefaultSystemPalette();
    return p;
}

const std::vector<RGBQUAD>& SystemPalette() { return MutableSystemPalette(); }

// Built once and kept for the life of the program, because targets hold a pointer to it rather
// than a copy.
static const std::vector<RGBQUAD>& Vga16()
{
    static std::vector<RGBQUAD> p = [] {
        std::vector<RGBQUAD> v;
        for (auto& c : kVga16)
            v.push_back(StockQuad(c[0], c[1], c[2]));
        return v;
    }();
    return p;
}

// Index 0 is black and index 1 is white, the order that one-bit pixel values rely on.
static const std::vector<RGBQUAD>& Mono2()
{
    static std::vector<RGBQUAD> p = {StockQuad(0, 0, 0), StockQuad(255, 255, 255)};
    return p;
}

int DisplayDepth() { return g_displayDepth; }

// ---- Pixel formats ----

int NearestIndex(const RGBQUAD* table, int count, COLORREF rgb)
{
    int r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
    // Squared distance over the three channels is at most 3 * 255 * 255 = 195075, which fits an
    // int. An empty table leaves the answer at 0.
    int best = 0, bestD = INT_MAX;
    for (int i = 0; i < count; ++i) {
        int dr = table[i].rgbRed - r, dg = table[i].rgbGreen - g, db = table[i].rgbBlue - b;
        int d = dr * dr + dg * dg + db * db;
        // The strict comparison makes the lowest index win when two entries are equally near or
        // identical.
        if (d < bestD) {
            bestD = d;
            best = i;
            if (d == 0)
                break;
        }
    }
    return best;
}

// Returns the raw value in the target's own format: a table index up to 8 bits, otherwise packed
// colour bits. Nothing is checked here, so x and y must already lie inside the target.
uint32_t Target::Get(int x, int y) const
{
    const uint8_t* row = Row(y);
    switch (bpp) {
    case 1:
        // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
        // Two pixels share a byte, the even one in the high half.
        return (x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4;
    case 8:
        return row[x];
    case 16:
        return row[x * 2] | (row[x * 2 + 1] << 8);
    case 24:
        return row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16);
    default:
        // The top byte is dropped so that raster operations and comparisons see only the colour.
        return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
    }
}

// The counterpart of Get, with the same need for coordinates inside the target. Below 8 bits a
// byte holds several pixels, so it is read, changed and written back to keep the neighbours.
void Target::Put(int x, int y, uint32_t v) const
{
    uint8_t* row = Row(y);
    switch (bpp) {
    case 1: {
        uint8_t m = (uint8_t)(0x80 >> (x & 7));
        row[x >> 3] = (uint8_t)((v & 1) ? row[x >> 3] | m : row[x >> 3] & ~m);
        break;
    }
    case 4:
        if (x & 1)
            row[x >> 1] = (uint8_t)((row[x >> 1] & 0xF0) | (v & 15));
        else
            row[x >> 1] = (uint8_t)((row[x >> 1] & 0x0F) | ((v & 15) << 4));
        break;
    case 8:
        row[x] = (uint8_t)v;
        break;
    case 16:
        row[x * 2] = (uint8_t)v;
        // Pixels are 5-5-5, so the unused top bit is written as zero.
        row[x * 2 + 1] = (uint8_t)((v >> 8) & 0x7F);
        break;
    case 24:
        row[x * 3] = (uint8_t)v;
        row[x * 3 + 1] = (uint8_t)(v >> 8);
        row[x * 3 + 2] = (uint8_t)(v >> 16);
        break;
    default:
        reinterpret_cast<uint32_t*>(row)[x] = v & 0xFFFFFF;
        break;
    }
}

// Turns a plain colour into the raw value that Put expects. Any flag in the high byte is removed
// first, so palette references must have gone through DcObj::Resolve before.
uint32_t Target::FromRGB(COLORREF c) const
{
    c &= 0xFFFFFF;
    // A round trip through the display's format leaves only colours that depth can show, though
    // this target stores more. At 16 bits, red 200 becomes level 25 and comes back as 206.
    if (quantize)
        c = quantize->ToRGB(quantize->FromRGB(c));
    switch (bpp) {
    case 16:
        return ((GetRValue(c) >> 3) << 10) | ((GetGValue(c) >> 3) << 5) | (GetBValue(c) >> 3);
    case 24:
    case 32:
        return ((uint32_t)GetRValue(c) << 16) | ((uint32_t)GetGValue(c) << 8) | GetBValue(c);
    default:
        // Indexed formats take the nearest table entry. Without a table, every colour becomes
        // value 0.
        if (colors && !colors->empty())
            return (uint32_t)NearestIndex(colors->data(), (int)colors->size(), c);
        return 0;
    }
}

COLORREF Target::ToRGB(uint32_t v) const
{
    switch (bpp) {
    case 16: {
        int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        // The top bits are repeated in the low ones so the full range is reached: 31 becomes 248 |
        // 7 = 255, and 0 stays 0. A plain shift would turn white into 248.
        return RGB((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
    }
    case 24:
    case 32:
        return RGB((v >> 16) & 255, (v >> 8) & 255, v & 255);
    default:
        // An index past the end of the table reads as black.
        if (colors && v < colors->size()) {
            const RGBQUAD& q = (*colors)[v];
            return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
        }
        return 0;
    }
}

// Sets only the depth and colour table, since the result serves for colour conversion and not for
// drawing. Depths above 8 need no table.
static Target DisplayTarget(int depth)
{
    Target t;
    t.bpp = depth == 4 ? 4 : depth;
    t.colors = depth == 1 ? &Mono2()
        : depth == 4      ? &Vga16()
        : depth == 8      ? &SystemPalette()
                          : nullptr;
    return t;
}

// ---- Surfaces drawn since they were presented ----

namespace {

struct DirtyList {
    std::vector<RECT> rects;
};

// A surface collects dirty areas only once it has an entry here, made by GdiTrackSurface. Every
// user of the map holds Lock() while touching it or a list inside it.
std::unordered_map<const Win32Surface*, DirtyList>& Tracked()
{
    static std::unordered_map<const Win32Surface*, DirtyList> m;
    return m;
}

// Keeps a short list: a rectangle inside another adds nothing, and past a few the bounding box
// stands for them all (presenting a little more is cheaper than a long list).
void AddDirty(DirtyList& d, RECT r)
{
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    for (auto& x : d.rects)
        if (r.left >= x.left && r.top >= x.top && r.right <= x.right && r.bottom <= x.bottom)
            return;
    // The new rectangle may cover older ones. Those are removed, so the list does not fill up with
    // areas already included.
    d.rects.erase(std::remove_if(d.rects.begin(), d.rects.end(),
                      [&](const RECT& x) {
                          return x.left >= r.left && x.top >= r.top && x.right <= r.right
                              && x.bottom <= r.bottom;
                      }),
        d.rects.end());
    d.rects.push_back(r);
    // The seventeenth rectangle collapses the list to one box, which bounds the cost of the scans
    // above.
    if (d.rects.size() > 16) {
        RECT box = d.rects[0];
        for (auto& x : d.rects)
            UnionRect(&box, &box, &x);
        d.rects.assign(1, box);
    }
}

} // namespace

// ---- DCs ----

Target DcObj::target() const
{
    // Describes where the DC draws: its surface if it has one, else the selected bitmap. For a
    // tracked surface the call itself records a dirty area, so even a clip query through
    // EffectiveClip marks it.
    Target t;
    if (surface) {
        // Whatever reaches for a surface's pixels may draw: its area is to be presented again.
        std::lock_guard<std::recursive_mutex> g(Lock());
        auto it = Tracked().find(surface);
        if (it != Tracked().end()) {
            // The bounding box of the system clip is marked, not its exact shape. Without a system
            // clip the whole surface counts as drawn.
            RECT area
                = hasSystemClip ? systemClip.Box() : RECT{0, 0, surface->width, surface->height};
            AddDirty(it->second, area);
        }
        t.bits = reinterpret_cast<uint8_t*>(surface->bits);
        t.width = surface->width;
        t.height = surface->height;
        // The surface counts its stride in 32-bit pixels, the target in bytes.
        t.stride = surface->stride * 4;
        t.bpp = 32;
        // Surface memory stays 32 bits deep whatever the display depth. Lower depths are imitated
        // by passing each colour through a second target in FromRGB.
        if (g_displayDepth != 32 && g_displayDepth != 24) {
            // The returned target points at this object, so it must outlive the call; being per
            // thread, it is not overwritten by drawing elsewhere. Each call on the same thread
            // refills it.
            static thread_local Target q;
            q = DisplayTarget(g_displayDepth);
            t.quantize = &q;
        }
    } else if (st.bitmap) {
        t = TargetOf(st.bitmap);
    }
    // With no pixels the size becomes zero, so clip tests such as ClipContains reject every point
    // and nothing reaches the null pointer.
    if (!t.bits)
        t.width = t.height = 0;
    return t;
}

Region DcObj::EffectiveClip() const
{
    // The result is in target pixels: the target's bounds, cut by the system clip, then by the
    // clip the program selected. A program's clip can therefore narrow the system clip but never
    // widen it.
    Target t = target();
    Region r = Region::FromRect(0, 0, t.width, t.height);
    if (hasSystemClip)
        r = Combine(r, systemClip, RGN_AND);
    if (st.hasClip) {
        // The selected clip is stored relative to the DC's origin, so a copy is shifted: with
        // originX 10, a clip edge at 5 becomes 15. The stored region must stay unshifted, or it
        // would move on every call.
        Region c = st.clip;
        c.Offset(originX, originY);
        r = Combine(r, c, RGN_AND);
    }
    return r;
}

bool DcObj::ClipContains(const Target& t, int x, int y) const
{
    // Answers for one point what EffectiveClip answers as a region, without building one. The
    // bounds test comes first as the cheapest.
    if (x < 0 || y < 0 || x >= t.width || y >= t.height)
        return false;
    if (hasSystemClip && !systemClip.Contains(x, y))
        return false;
    // The point is moved back by the origin here, instead of moving the region forward.
    return !st.hasClip || st.clip.Contains(x - originX, y - originY);
}

bool DcObj::SingleClipRect(const Target& t, RECT* out) const
{
    // Tries to express the whole clip as one rectangle, so callers can replace region lookups by
    // four comparisons. On false `out` is untouched and the caller must use EffectiveClip.
    RECT r{0, 0, t.width, t.height};
    auto meet = [&r](const Region& g, int dx, int dy) {
        // An empty region counts as success with an empty rectangle. Later cuts can only keep it
        // empty.
        if (g.bands.empty()) {
            r = RECT{0, 0, 0, 0};
            return true;
        }
        // One band with one span is the only shape that is a single rectangle.
        if (g.bands.size() != 1 || g.bands[0].spans.size() != 1)
            return false;
        const Band& b = g.bands[0];
        r.left = std::max<LONG>(r.left, b.spans[0].x1 + dx);
        r.right = std::min<LONG>(r.right, b.spans[0].x2 + dx);
        r.top = std::max<LONG>(r.top, b.y1 + dy);
        r.bottom = std::min<LONG>(r.bottom, b.y2 + dy);
        return true;
    };
    if (hasSystemClip && !meet(systemClip, 0, 0))
        return false;
    if (st.hasClip && !meet(st.clip, originX, originY))
        return false;
    // Clips that do not meet leave crossed edges, which are turned into one plain empty rectangle.
    if (r.left >= r.right || r.top >= r.bottom)
        r = RECT{0, 0, 0, 0};
    *out = r;
    return true;
}

COLORREF DcObj::Resolve(COLORREF c) const
{
    // The high byte says how to read the colour: 1 is a palette index, 2 asks for the nearest
    // palette colour, anything else is taken as plain RGB.
    BYTE objectKind = (BYTE)(c >> 24);
    const PaletteObj* pal = st.palette;
    if (objectKind == 1) {
        // The index is the low 16 bits, so 0x01000005 means entry 5. An index beyond the palette,
        // or no palette, gives black.
        WORD i = (WORD)c;
        if (pal && i < pal->entries.size())
            return RGB(pal->entries[i].peRed, pal->entries[i].peGreen, pal->entries[i].peBlue);
        return RGB(0, 0, 0);
    }
    // Matching happens only on an 8-bit display. At other depths the flag is dropped and the RGB
    // part is used as it is.
    if (objectKind == 2 && pal && !pal->entries.empty() && (g_displayDepth == 8)) {
        // The entries are copied because NearestIndex takes RGBQUAD and palette entries order
        // their channels differently.
        std::vector<RGBQUAD> q;
        for (const auto& e : pal->entries)
            q.push_back(StockQuad(e.peRed, e.peGreen, e.peBlue));
        int i = NearestIndex(q.data(), (int)q.size(), c & 0xFFFFFF);
        return RGB(q[i].rgbRed, q[i].rgbGreen, q[i].rgbBlue);
    }
    return c & 0xFFFFFF;
}

// Each object a saved or current state holds, counted up or down.
static void CountState(const DcState& s, void (*count)(Object*))
{
    // An object pointer added to DcState has to be counted here too, or saving, restoring and
    // deleting a DC would leave its count wrong.
    count(s.pen);
    count(s.brush);
    count(s.font);
    count(s.bitmap);
    count(s.palette);
}

static void RefState(const DcState& s) { CountState(s, Ref); }

static void UnrefState(const DcState& s) { CountState(s, Unref); }

// Returns a DC with stock objects selected but neither counted nor registered. The caller
// completes the state, then calls RefState and Register; counting earlier would miss a bitmap set
// afterwards.
static DcObj* NewDc()
{
    InitStock();
    auto* dc = new DcObj;
    dc->st.pen = static_cast<PenObj*>(Stock(BLACK_PEN));
    dc->st.brush = static_cast<BrushObj*>(Stock(WHITE_BRUSH));
    dc->st.font = static_cast<FontObj*>(Stock(SYSTEM_FONT));
    dc->st.palette = static_cast<PaletteObj*>(Stock(DEFAULT_PALETTE));
    return dc;
}

} // namespace gdi

using namespace gdi;

// This is the lock the drawing calls take themselves. It is recursive, so the holding thread can
// still draw, and each lock needs its own unlock.
void GdiLockSurfaces(void) { Lock().lock(); }
void GdiUnlockSurfaces(void) { Lock().unlock(); }

void GdiTrackSurface(Win32Surface* surface)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    // The lookup inserts an empty list for a new surface. Tracking a surface again keeps the areas
    // already collected.
    gdi::Tracked()[surface];
}

// Reports drawing done outside a DC. A null area means the whole surface; an area wholly outside
// it, or a surface that is not tracked, is ignored.
void GdiSurfaceDirty(Win32Surface* surface, const RECT* area)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    auto it = gdi::Tracked().find(surface);
    if (it == gdi::Tracked().end())
        return;
    RECT all{0, 0, surface->width, surface->height};
    RECT r = all;
    if (area && !IntersectRect(&r, area, &all))
        return;
    gdi::AddDirty(it->second, r);
}

// Hands over the collected areas and empties the list, so a second call without drawing in between
// returns nothing. The surface stays tracked.
std::vector<RECT> GdiTakeSurfaceDirty(Win32Surface* surface)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    auto it = gdi::Tracked().find(surface);
    if (it == gdi::Tracked().end())
        return {};
    RECT all{0, 0, surface->width, surface->height};
    // Cut to the surface, then made disjoint so no pixel is copied twice.
    Region rgn;
    // Areas are cut to the current size, so rectangles recorded before the surface shrank cannot
    // reach past its end.
    for (auto& r : it->second.rects) {
        RECT c;
        if (IntersectRect(&c, &r, &all))
            rgn = Combine(rgn, Region::FromRect(c.left, c.top, c.right, c.bottom), RGN_OR);
    }
    it->second.rects.clear();
    std::vector<RECT> out = rgn.Rects();
    // Many thin bands cost more to send one by one than their bounding box.
    if (out.size() > 32) {
        RECT box = rgn.Box();
        out.assign(1, box);
    }
    return out;
}

BOOL GdiSetDisplayDepth(int bits)
{
    // An unsupported depth is refused before anything changes.
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return FALSE;
    std::lock_guard<std::recursive_mutex> g(Lock());
    g_displayDepth = bits;
    // Colours realised earlier are discarded. The assignment reuses the same vector, so targets
    // pointing at it remain valid.
    MutableSystemPalette() = DefaultSystemPalette();
    return TRUE;
}

int GdiGetDisplayDepth() { return g_displayDepth; }

// These values only feed GetDeviceCaps, and only for a DC without a surface.
void GdiSetDisplaySize(int width, int height)
{
    g_displayWidth = width;
    g_displayHeight = height;
}

// The DC keeps the surface pointer as given, so the surface must outlive it. The origin places the
// DC's point (0, 0) within the surface.
HDC GdiCreateSurfaceDC(Win32Surface* surface, int originX, int originY, HRGN clip)
{
    if (!surface)
        return nullptr;
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = NewDc();
    dc->surface = surface;
    dc->originX = originX;
    dc->originY = originY;
    if (clip) {
        auto* r = static_cast<RegionObj*>(Lookup(clip, Kind::Region));
        if (r) {
            dc->hasSystemClip = true;
            // The region itself is taken, not the handle, so the caller may change or delete the
            // region afterwards.
            dc->systemClip = r->rgn;
        }
    }
    RefState(dc->st);
    Register(dc);
    return HandleAs<HDC>(dc);
}

BOOL DeleteDC(HDC h)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    if (!dc)
        return FALSE;
    // Each saved level holds its own counts besides the current state, so a DC deleted with
    // unmatched SaveDC calls still gives everything back.
    UnrefState(dc->st);
    for (const DcState& s : dc->saved)
        UnrefState(s);
    // Read before the DC is destroyed, since its fields are gone afterwards. The bitmap goes last,
    // once no state refers to it.
    BitmapObj* def = dc->defaultBitmap;
    Destroy(dc);
    if (def)
        Destroy(def);
    return TRUE;
}

BOOL GdiDeleteSurfaceDC(HDC h) { return DeleteDC(h); }

// Replaces the outer limit that a program's own clip calls cannot lift. A null clip removes it; an
// unknown region handle fails and leaves the old limit in force.
BOOL GdiSetSurfaceDCClip(HDC h, HRGN clip)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    if (!dc || !dc->surface)
        return FALSE;
    auto* r = clip ? static_cast<RegionObj*>(Lookup(clip, Kind::Region)) : nullptr;
    if (clip && !r)
        return FALSE;
    dc->hasSystemClip = r != nullptr;
    if (r)
        dc->systemClip = r->rgn;
    return TRUE;
}

// The source DC is only checked for validity and may be null. Nothing is copied from it.
HDC CreateCompatibleDC(HDC h)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    if (h && !GetDc(h))
        return nullptr;
    DcObj* dc = NewDc();
    dc->memory = true;
    // A memory DC starts with a one-by-one monochrome bitmap, so it has something to draw on
    // before a real one is selected.
    HBITMAP def = CreateBitmap(1, 1, 1, 1, nullptr);
    // Kept apart from the selected bitmap so DeleteDC can still find and destroy it after another
    // has been selected.
    dc->defaultBitmap = static_cast<BitmapObj*>(Lookup(def, Kind::Bitmap));
    dc->st.bitmap = dc->defaultBitmap;
    RefState(dc->st);
    Register(dc);
    return HandleAs<HDC>(dc);
}

int SaveDC(HDC h)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    if (!dc)
        return 0;
    dc->saved.push_back(dc->st);
    // The saved copy points at the same objects as the current state, so each needs a second
    // count. The returned level starts at 1, leaving 0 for failure.
    RefState(dc->st);
    return (int)dc->saved.size();
}

BOOL RestoreDC(HDC h, int n)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    if (!dc)
        return FALSE;
    int size = (int)dc->saved.size();
    // Negative values count back from the newest level: with three saved, -1 becomes 3 and -3
    // becomes 1, while -4 becomes 0 and is refused.
    if (n < 0)
        n = size + 1 + n;
    if (n <= 0 || n > size)
        return FALSE;
    // Only the outgoing state gives up its counts. Those of the restored level pass to the current
    // state, so no RefState follows.
    UnrefState(dc->st);
    dc->st = dc->saved[n - 1];
    // Levels above the restored one are dropped too. With three saved and n = 2, level 2 becomes
    // current, level 3 is released and one level remains.
    for (int i = n; i < size; ++i)
        UnrefState(dc->saved[i]);
    dc->saved.resize(n - 1);
    return TRUE;
}

int GetDeviceCaps(HDC h, int index)
{
    DcObj* dc = GetDc(h);
    if (!dc)
        return 0;
    int d = g_displayDepth;
    int w = dc->surface ? dc->surface->width : g_displayWidth;
    int ht = dc->surface ? dc->surface->height : g_displayHeight;
    switch (index) {
    case TECHNOLOGY:
        return DT_RASDISPLAY;
    case HORZRES:
        return w;
    case VERTRES:
        return ht;
    case BITSPIXEL:
        // Four-bit colour is reported as four planes of one bit, so depth is the product of
        // BITSPIXEL and PLANES.
        return d == 4 ? 1 : d;
    case PLANES:
        return d == 4 ? 4 : 1;
    case NUMCOLORS:
        // At 8 bits only the 20 static colours are counted, and deeper displays answer -1.
        return d == 1 ? 2 : d == 4 ? 16 : d == 8 ? 20 : -1;
    case NUMBRUSHES:
    case NUMPENS:
        return -1;
    case NUMFONTS:
        return 0;
    case ASPECTX:
    case ASPECTY:
        return 36;
    case ASPECTXY:
        // The diagonal of the 36 by 36 pixel aspect: 36 times the root of 2 is about 50.9.
        return 51;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB
            | (d == 8 ? RC_PALETTE : 0);
    case SIZEPALETTE:
        return d == 8 ? 256 : 0;
    case NUMRESERVED:
        // Matches the ten entries at each end of the default system palette.
        return d == 8 ? 20 : 0;
    case COLORRES:
        return d == 8 ? 18 : d == 16 ? 15 : 24;
    default:
        return 0;
    }
}

// ---- Coordinates ----

BOOL gdi::SetDcPoint(HDC h, POINT DcState::*field, POINT to, POINT* old)
{
    // The member pointer lets one function serve every point in the state: both origins, the brush
    // origin and the pen position.
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    if (!dc)
        return FALSE;
    // The old value is stored before the new one is written, and a null `old` skips this.
    if (old)
        *old = dc->st.*field;
    dc->st.*field = to;
    return TRUE;
}

BOOL gdi::GetDcPoint(HDC h, POINT DcState::*field, POINT* out)
{
    DcObj* dc = GetDc(h);
    if (!dc || !out)
        return FALSE;
    *out = dc->st.*field;
    return TRUE;
}

BOOL SetViewportOrgEx(HDC h, int x, int y, POINT* old)
{
    return SetDcPoint(h, &DcState::viewportOrg, {x, y}, old);
}

BOOL GetViewportOrgEx(HDC h, POINT* out) { return GetDcPoint(h, &DcState::viewportOrg, out); }

BOOL OffsetViewportOrgEx(HDC h, int dx, int dy, POINT* old)
{
    DcObj* dc = GetDc(h);
    if (!dc)
        return FALSE;
    // Passing through SetViewportOrgEx makes `old` receive the origin from before the offset.
    return SetViewportOrgEx(h, dc->st.viewportOrg.x + dx, dc->st.viewportOrg.y + dy, old);
}

BOOL SetWindowOrgEx(HDC h, int x, int y, POINT* old)
{
    return SetDcPoint(h, &DcState::windowOrg, {x, y}, old);
}

BOOL GetWindowOrgEx(HDC h, POINT* out) { return GetDcPoint(h, &DcState::windowOrg, out); }

namespace {

// Logical and device points differ by the viewport origin less the window origin.
BOOL ShiftPoints(HDC h, POINT* pts, int count, int sign)
{
    DcObj* dc = GetDc(h);
    if (!dc || !pts)
        return FALSE;
    // Units are not scaled. With viewport origin 10 and window origin 4, logical 5 becomes device
    // 11, and sign -1 turns 11 back into 5. The DC's place on its surface is left out, so device
    // points stay relative to the DC.
    for (int i = 0; i < count; ++i) {
        pts[i].x += sign * (dc->st.viewportOrg.x - dc->st.windowOrg.x);
        pts[i].y += sign * (dc->st.viewportOrg.y - dc->st.windowOrg.y);
    }
    return TRUE;
}

} // namespace

BOOL LPtoDP(HDC h, POINT* pts, int count) { return ShiftPoints(h, pts, count, 1); }

BOOL DPtoLP(HDC h, POINT* pts, int count) { return ShiftPoints(h, pts, count, -1); }

// ---- Clipping ----

static int DeviceClipType(DcObj* dc) { return dc->EffectiveClip().Complexity(); }

// The whole drawing surface in device coordinates: where clipping starts without a clip region.
static Region DeviceBounds(DcObj* dc)
{
    // The origin is subtracted to match the space of the stored clip: a surface 800 wide with
    // originX 100 spans -100 to 700.
    Target t = dc->target();
    return Region::FromRect(
        -dc->originX, -dc->originY, t.width - dc->originX, t.height - dc->originY);
}

int SelectClipRgn(HDC h, HRGN rgn) { return ExtSelectClipRgn(h, rgn, RGN_COPY); }

int ExtSelectClipRgn(HDC h, HRGN rgn, int mode)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    if (!dc)
        return ERROR;
    auto* r = static_cast<RegionObj*>(Lookup(rgn, Kind::Region));
    if (!r) {
        // Only RGN_COPY accepts a missing region, and then it means removing the clip. The other
        // modes need a second operand.
        if (mode != RGN_COPY)
            return ERROR;
        dc->st.hasClip = false;
        dc->st.clip = Region();
        return DeviceClipType(dc);
    }
    if (mode == RGN_COPY) {
        dc->st.clip = r->rgn;
    } else {
        // Combining needs a starting region, and without a clip that is the whole surface.
        Region cur = dc->st.hasClip ? dc->st.clip : DeviceBounds(dc);
        dc->st.clip = Combine(cur, r->rgn, mode);
    }
    dc->st.hasClip = true;
    // The answer describes the clip in effect, including the system clip and surface bounds, so it
    // can differ from the shape of the region just selected.
    return DeviceClipType(dc);
}

static RECT DeviceRect(DcObj* dc, int l, int t, int r, int b)
{
    POINT a = {l, t}, c = {r, b};
    int dx = dc->st.viewportOrg.x - dc->st.windowOrg.x,
        dy = dc->st.viewportOrg.y - dc->st.windowOrg.y;
    RECT out{a.x + dx, a.y + dy, c.x + dx, c.y + dy};
    // Edges are sorted, so corners may come in any order: left 50 and right 10 become 10 and 50.
    if (out.left > out.right)
        std::swap(out.left, out.right);
    if (out.top > out.bottom)
        std::swap(out.top, out.bottom);
    return out;
}

// The clip made anew from the current one (the whole surface when there is none) and a
// rectangle given in logical units, by `combine`.
template <class F>
static int ClipByRect(HDC h, int l, int t, int r, int b, F combine)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    if (!dc)
        return ERROR;
    RECT rc = DeviceRect(dc, l, t, r, b);
    // Must be read before hasClip is set below, or a DC without a clip would start from its unused
    // stored region instead of the surface.
    Region cur = dc->st.hasClip ? dc->st.clip : DeviceBounds(dc);
    dc->st.clip = combine(cur, rc);
    dc->st.hasClip = true;
    return DeviceClipType(dc);
}

int IntersectClipRect(HDC h, int l, int t, int r, int b)
{
    return ClipByRect(
        h, l, t, r, b, [](const Region& cur, const RECT& rc) { return Intersect(cur, rc); });
}

int ExcludeClipRect(HDC h, int l, int t, int r, int b)
{
    return ClipByRect(h, l, t, r, b, [](const Region& cur, const RECT& rc) {
        // On a DC without a clip this leaves the whole surface minus the rectangle.
        return Combine(cur, Region::FromRect(rc.left, rc.top, rc.right, rc.bottom), RGN_DIFF);
    });
}

int GetClipBox(HDC h, RECT* rc)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    if (!dc || !rc)
        return ERROR;
    Region eff = dc->EffectiveClip();
    RECT b = eff.Box();
    // The clip is in target pixels while the caller expects logical units, so both the DC's origin
    // and the mapping offset are taken off. With originX 100 and viewport origin 10, target x 100
    // is reported as -10.
    int dx = dc->originX + dc->st.viewportOrg.x - dc->st.windowOrg.x;
    int dy = dc->originY + dc->st.viewportOrg.y - dc->st.windowOrg.y;
    if (!eff.Empty())
        OffsetRect(&b, -dx, -dy);
    *rc = b;
    return eff.Complexity();
}

int GetClipRgn(HDC h, HRGN rgn)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    auto* r = static_cast<RegionObj*>(Lookup(rgn, Kind::Region));
    if (!dc || !r)
        return -1;
    // No clip selected answers 0 and leaves the caller's region as it was, which differs from -1
    // for a bad handle.
    if (!dc->st.hasClip)
        return 0;
    // Only the selected clip is given, in device units. The system clip does not show up here.
    r->rgn = dc->st.clip;
    return 1;
}

BOOL PtVisible(HDC h, int x, int y)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    if (!dc)
        return FALSE;
    POINT p = dc->ToTarget(x, y);
    return dc->EffectiveClip().Contains(p.x, p.y);
}

BOOL RectVisible(HDC h, const RECT* rc)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    if (!dc || !rc)
        return FALSE;
    POINT a = dc->ToTarget(rc->left, rc->top), b = dc->ToTarget(rc->right, rc->bottom);
    // The corners are sorted after conversion, so a rectangle given backwards is tested the same
    // way.
    RECT r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    return dc->EffectiveClip().Intersects(r);
}

// ---- Modes and colours ----

namespace {

// A setting of the DC's state: the old value, or `invalid` (nothing changed) for an unknown DC
// or a value the setting does not know.
template <class T>
T SetDcSetting(HDC h, T DcState::*field, T value, T invalid, bool known = true)
{
    DcObj* dc = GetDc(h);
    if (!dc || !known)
        return invalid;
    T old = dc->st.*field;
    dc->st.*field = value;
    return old;
}

template <class T>
T GetDcSetting(HDC h, T DcState::*field, T invalid)
{
    DcObj* dc = GetDc(h);
    return dc ? dc->st.*field : invalid;
}

// The DC's drawing modes share one rule: an unknown mode or DC changes nothing and answers 0.
int SetDcMode(HDC h, int DcState::*field, int mode, bool known)
{
    // 0 can stand for failure because the modes accepted by the callers below start at 1.
    return SetDcSetting(h, field, mode, 0, known);
}

int GetDcMode(HDC h, int DcState::*field) { return GetDcSetting(h, field, 0); }

} // namespace

COLORREF SetTextColor(HDC h, COLORREF c)
{
    // The template argument is written out because CLR_INVALID may have another integer type and
    // deduction would then conflict. The colour is stored with its high byte, so palette
    // references survive until they are resolved.
    return SetDcSetting<COLORREF>(h, &DcState::textColor, c, CLR_INVALID);
}
COLORREF GetTextColor(HDC h) { return GetDcSetting<COLORREF>(h, &DcState::textColor, CLR_INVALID); }
COLORREF SetBkColor(HDC h, COLORREF c)
{
    return SetDcSetting<COLORREF>(h, &DcState::bkColor, c, CLR_INVALID);
}
COLORREF GetBkColor(HDC h) { return GetDcSetting<COLORREF>(h, &DcState::bkColor, CLR_INVALID); }

int SetBkMode(HDC h, int mode)
{
    return SetDcMode(h, &DcState::bkMode, mode, mode == TRANSPARENT || mode == OPAQUE);
}
int GetBkMode(HDC h) { return GetDcMode(h, &DcState::bkMode); }

int SetROP2(HDC h, int mode)
{
    return SetDcMode(h, &DcState::rop2, mode, mode >= R2_BLACK && mode <= R2_WHITE);
}
int GetROP2(HDC h) { return GetDcMode(h, &DcState::rop2); }

int SetPolyFillMode(HDC h, int mode)
{
    return SetDcMode(h, &DcState::fillMode, mode, mode == ALTERNATE || mode == WINDING);
}
int GetPolyFillMode(HDC h) { return GetDcMode(h, &DcState::fillMode); }

int SetStretchBltMode(HDC h, int mode)
{
    return SetDcMode(h, &DcState::stretchMode, mode, mode >= BLACKONWHITE && mode <= HALFTONE);
}
int GetStretchBltMode(HDC h) { return GetDcMode(h, &DcState::stretchMode); }

UINT SetTextAlign(HDC h, UINT align)
{
    // All ones marks failure here, because 0 is a real alignment: left, top, position not updated.
    return SetDcSetting<UINT>(h, &DcState::textAlign, align, 0xFFFFFFFF);
}
UINT GetTextAlign(HDC h) { return GetDcSetting<UINT>(h, &DcState::textAlign, 0xFFFFFFFF); }

BOOL SetBrushOrgEx(HDC h, int x, int y, POINT* old)
{
    return SetDcPoint(h, &DcState::brushOrg, {x, y}, old);
}
