// Objects behind the gdi handles. Private to win32/gdi.
#pragma once
#include "win32/gdi.h"
#include "win32/kernel.h"
#include "win32/internal/surface.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

inline bool operator==(const RGBQUAD& a, const RGBQUAD& b)
{
    return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}

namespace gdi {

// ---- Regions: y-bands of sorted, disjoint x-spans, all half-open ----
struct Span {
    int x1, x2;
};
struct Band {
    int y1, y2;
    std::vector<Span> spans;
};

struct Region {
    std::vector<Band> bands; // sorted by y, disjoint, no empty bands, adjacent equal bands merged

    static Region FromRect(int l, int t, int r, int b);
    static Region FromRowSpans(int top, const std::vector<std::vector<Span>>& rows);
    bool Empty() const { return bands.empty(); }
    RECT Box() const;
    int Complexity() const; // NULLREGION, SIMPLEREGION or COMPLEXREGION
    bool Contains(int x, int y) const;
    bool Intersects(const RECT& rc) const;
    void Offset(int dx, int dy);
    std::vector<RECT> Rects() const;
    bool operator==(const Region& o) const;
};
Region Combine(const Region& a, const Region& b, int mode);
Region Intersect(const Region& a, const RECT& rc);
// The pixels inside polygons, pixel centres tested.
Region PolygonRegion(const POINT* pts, const int* counts, int polys, int mode);

// ---- Objects ----
enum class Kind {
    Pen = OBJ_PEN,
    Brush = OBJ_BRUSH,
    Pal = OBJ_PAL,
    Font = OBJ_FONT,
    Bitmap = OBJ_BITMAP,
    Region = OBJ_REGION,
    Dc = OBJ_DC
};

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
    uintptr_t handle = 0; // the kernel's number for it, never handed out again
    bool deleted = false; // DeleteObject'ed; kept only while a DC still holds it
    bool stock = false;
    int selectedIn = 0; // DCs holding it (bitmaps may be in only one)
};

struct RegionObj : Object {
    RegionObj() : Object(Kind::Region) {}
    Region rgn;
};

struct PenObj : Object {
    PenObj() : Object(Kind::Pen) {}
    LOGPEN lp{};
};

struct BitmapObj;
struct BrushObj : Object {
    BrushObj() : Object(Kind::Brush) {}
    int style = BS_SOLID;
    COLORREF color = 0;
    // BS_PATTERN: a private copy of the pattern bitmap's pixels
    int pw = 0, ph = 0;
    bool patMono = false;
    std::vector<COLORREF> patColors; // colour patterns
    std::vector<uint8_t> patBits; // mono patterns: 1 = background colour
};

struct PaletteObj : Object {
    PaletteObj() : Object(Kind::Pal) {}
    std::vector<PALETTEENTRY> entries;
};

struct BitmapObj : Object {
    BitmapObj() : Object(Kind::Bitmap) {}
    ~BitmapObj() override;
    int width = 0, height = 0;
    int bpp = 1; // storage depth: 1, 4, 8, 16, 24 or 32
    int planes = 1; // 4 for the planar device bitmaps (stored packed at 4 bits)
    int stride = 0; // bytes per row
    bool topDown = true;
    bool dib = false; // a DIB section
    bool deviceMono = false; // a device monochrome bitmap: text/background colours on blits
    bool systemColors = false; // 8-bit device bitmap: indices into the live system palette
    uint8_t* bits = nullptr;
    std::vector<RGBQUAD> colors; // for bpp <= 8
    BITMAPINFOHEADER header{}; // for DIB sections

    uint8_t* Row(int y) const { return bits + (size_t)(topDown ? y : height - 1 - y) * stride; }
};

struct FontObj : Object {
    FontObj() : Object(Kind::Font) {}
    LOGFONT lf{};
};

// ---- Pixel formats ----
// A drawing target: rows of pixels in one of the supported depths.
struct Target {
    uint8_t* bits = nullptr;
    int width = 0, height = 0;
    int stride = 0; // bytes
    int bpp = 32;
    bool topDown = true;
    const std::vector<RGBQUAD>* colors = nullptr; // indexed formats
    bool deviceMono = false;
    const Target* quantize = nullptr; // a display of fewer colours than the pixels hold

    uint8_t* Row(int y) const { return bits + (size_t)(topDown ? y : height - 1 - y) * stride; }
    uint32_t Get(int x, int y) const;
    void Put(int x, int y, uint32_t v) const;
    uint32_t Mask() const { return bpp >= 32 ? 0xFFFFFFu : ((1u << bpp) - 1u); }
    uint32_t FromRGB(COLORREF rgb) const; // nearest pixel value
    COLORREF ToRGB(uint32_t v) const;
};
int NearestIndex(const RGBQUAD* table, int count, COLORREF rgb);

// ---- Device contexts ----
struct DcState {
    PenObj* pen = nullptr;
    BrushObj* brush = nullptr;
    FontObj* font = nullptr;
    BitmapObj* bitmap = nullptr;
    PaletteObj* palette = nullptr;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int fillMode = ALTERNATE;
    int stretchMode = BLACKONWHITE;
    UINT textAlign = TA_LEFT | TA_TOP;
    POINT cur{0, 0};
    POINT brushOrg{0, 0};
    POINT viewportOrg{0, 0};
    POINT windowOrg{0, 0};
    bool hasClip = false;
    Region clip; // the application's clip, in device coordinates
};

struct DcObj : Object {
    DcObj() : Object(Kind::Dc) {}
    bool memory = false;
    bool screen = false;
    Win32Surface* surface = nullptr; // surface DCs
    int originX = 0, originY = 0; // device (0,0) on the target
    bool hasSystemClip = false;
    Region systemClip; // target coordinates
    DcState st;
    std::vector<DcState> saved;
    BitmapObj* defaultBitmap = nullptr; // memory DCs start with a 1x1 mono bitmap

    Target target() const;
    Region EffectiveClip() const; // target coordinates
    // The effective clip when it is one rectangle (perhaps empty) on target `t`, found
    // without building it; false when it is not.
    bool SingleClipRect(const Target& t, RECT* out) const;
    // Whether the effective clip on target `t` holds one point, found without building it.
    bool ClipContains(const Target& t, int x, int y) const;
    POINT ToTarget(int x, int y) const
    {
        return {x - st.windowOrg.x + st.viewportOrg.x + originX,
            y - st.windowOrg.y + st.viewportOrg.y + originY};
    }
    // Resolves a COLORREF (plain, PALETTEINDEX, PALETTERGB) to an RGB through the selected palette.
    COLORREF Resolve(COLORREF c) const;
    uint32_t PixelFor(COLORREF c) const { return target().FromRGB(Resolve(c)); }
};

// Handle table
std::recursive_mutex& Lock();
void Register(Object* o);
Object* Lookup(const void* h, Kind k);
Object* LookupAny(const void* h);
// The handle programs see for an object (null for none).
inline void* HandleOf(const Object* o) { return o ? reinterpret_cast<void*>(o->handle) : nullptr; }
template <class H>
H HandleAs(const Object* o)
{
    return reinterpret_cast<H>(HandleOf(o));
}
Object* Stock(int index);
void Destroy(Object* o);
void Ref(Object* o);
void Unref(Object* o);
DcObj* GetDc(HDC h);
// A point of the DC's state (an origin, the current position) set, answering the old one, or
// read.
BOOL SetDcPoint(HDC h, POINT DcState::*field, POINT to, POINT* old);
BOOL GetDcPoint(HDC h, POINT DcState::*field, POINT* out);
void InitStock();

// Display model
int DisplayDepth();
const std::vector<RGBQUAD>& SystemPalette();
std::vector<RGBQUAD>& MutableSystemPalette();
Win32Surface* ScreenSurface();

// Painting helpers
// Calls f(y, x1, x2) for each row span of `shape` (target coordinates) inside the DC's clip on
// target `t`, top down.
template <class F>
void ForEachClippedSpan(const DcObj* dc, const Target& t, const Region& shape, F&& f)
{
    RECT c;
    if (dc->SingleClipRect(t, &c)) {
        for (const Band& b : shape.bands) {
            if (b.y1 >= c.bottom)
                break;
            int y1 = std::max<int>(b.y1, c.top), y2 = std::min<int>(b.y2, c.bottom);
            for (int y = y1; y < y2; ++y)
                for (const Span& s : b.spans) {
                    int x1 = std::max<int>(s.x1, c.left), x2 = std::min<int>(s.x2, c.right);
                    if (x1 < x2)
                        f(y, x1, x2);
                }
        }
        return;
    }
    Region r = Combine(shape, dc->EffectiveClip(), RGN_AND);
    for (const Band& b : r.bands)
        for (int y = b.y1; y < b.y2; ++y)
            for (const Span& s : b.spans)
                f(y, s.x1, s.x2);
}
void FillRegionBrush(DcObj* dc, const Region& shape, BrushObj* brush, int rop2);
void FillRegionRop3(DcObj* dc, const Region& shape, DWORD rop);
uint32_t Rop3(uint32_t rop, uint32_t p, uint32_t s, uint32_t d);
uint32_t Rop2(int mode, uint32_t p, uint32_t d, uint32_t mask);
// Pattern pixel value of a brush at target coordinate (x, y)
struct BrushPainter {
    BrushPainter(DcObj* dc, BrushObj* brush);
    bool null = false;
    bool solid = true;
    uint32_t value = 0;
    int w = 0, h = 0, ox = 0, oy = 0;
    std::vector<uint32_t> pattern;
    uint32_t At(int x, int y) const
    {
        if (solid)
            return value;
        return PatternRow(y)[PlaceInRow(x)];
    }
    // A patterned brush's row of pixels at target row y, and target column x's place in it.
    const uint32_t* PatternRow(int y) const { return pattern.data() + (size_t)(((y - oy) % h + h) % h) * w; }
    int PlaceInRow(int x) const { return ((x - ox) % w + w) % w; }
};

// Colours a blit needs besides the two pixel formats.
struct SourceColors {
    uint32_t monoZero = 0, monoOne = 0; // destination pixels for a mono source's 0 and 1
    uint32_t srcBk = 0; // source background pixel (colour to mono)
};
SourceColors SourceColorsFor(DcObj* dst, DcObj* src);
// Copies (stretching) a source rectangle in target pixels to a logical destination rectangle.
void StretchCore(DcObj* dc, int x, int y, int w, int h, const Target& src, const SourceColors& sc,
    int sx, int sy, int sw, int sh, DWORD rop);

// A DIB in caller memory, described by a BITMAPINFO.
struct DibLayout {
    int width = 0, height = 0, bpp = 0, stride = 0;
    bool topDown = false;
    std::vector<RGBQUAD> colors;
    bool Parse(const BITMAPINFO* info, UINT usage, DcObj* dc, bool needColors);
    Target Over(const void* bits, int rows) const;
};
Target TargetOf(const BitmapObj* b);
void ConvertRow(const Target& src, int sy, const Target& dst, int dy, int width);

// Text internals
void ReleaseFontCaches();

} // namespace gdi
