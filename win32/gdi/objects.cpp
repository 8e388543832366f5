// The handle table, stock objects, pens, brushes and object selection.
#include "win32/gdi/gdi_internal.h"

#include <cstring>
#include <unordered_map>

#include "win32/kernel_hooks.h"

namespace gdi {

// Keeps the table that turns handle numbers into gdi objects, builds the stock objects, and
// creates, describes, selects and deletes pens and brushes. Register gives a new object its handle
// and enters it in the table. Lookup and LookupAny resolve handles, and Destroy takes the entry
// out again. Each object counts the DCs holding it: SelectObject calls Ref on the incoming object
// and Unref on the outgoing one, and a deleted object is freed when that count reaches zero. One
// lock guards all of this; it is recursive because locked functions call others that lock again,
// as InitStock does with Register.
std::recursive_mutex& Lock()
{
    static std::recursive_mutex m;
    return m;
}

// Live objects by handle. Handles come from the kernel's counter, so a deleted object's handle
// never names a later object that happens to reuse its memory. Never destroyed: objects still
// alive at exit stay reachable, and late callers on other threads find a valid table.
static std::unordered_map<uintptr_t, Object*>& Live()
{
    static auto* s = new std::unordered_map<uintptr_t, Object*>;
    return *s;
}

// Objects already deleted but still selected in some DC. No handle resolves to them any more;
// Destroy puts them here, and Unref frees them.
static std::vector<Object*>& Doomed()
{
    static std::vector<Object*> v;
    return v;
}

// The table keeps the raw pointer and Destroy later calls delete on it, so the object must come
// from new and the caller must not free it.
void Register(Object* o)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    o->handle = kelbor::NewHandleValue();
    Live()[o->handle] = o;
}

// Null and unknown handles both give null and set the last error. The lock taken here ends on
// return, so a caller that needs the object to stay alive must hold Lock() across its own use of
// the pointer.
Object* LookupAny(const void* h)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    auto it = Live().find(reinterpret_cast<uintptr_t>(h));
    if (!h || it == Live().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second;
}

// The kind check is what justifies the static_cast callers apply to the result, as GetDc does. A
// live handle of another kind fails just like an unknown one.
Object* Lookup(const void* h, Kind k)
{
    Object* o = LookupAny(h);
    if (o && o->kind != k) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return o;
}

DcObj* GetDc(HDC h) { return static_cast<DcObj*>(Lookup(h, Kind::Dc)); }

// Objects deleted while still selected live on until the last DC lets go of them.
void Destroy(Object* o)
{
    // The handle stops resolving at once, even when the object itself must live on. Nothing here
    // takes the lock, so the caller has to hold it.
    Live().erase(o->handle);
    o->deleted = true;
    // For a pen held by two DCs, the object is parked here with a count of 2; the first Unref
    // leaves 1, and the second reaches 0 and frees it.
    if (o->selectedIn > 0) {
        Doomed().push_back(o);
        return;
    }
    delete o;
}

// Accepts null, so SelectPalette can pass the previous palette without testing it. The object may
// be freed here, so read anything needed from it, such as its handle, before the call.
void Unref(Object* o)
{
    if (!o)
        return;
    --o->selectedIn;
    // Both conditions matter: an object that is merely unselected stays registered for its owner,
    // and a deleted one waits for its last DC.
    if (o->selectedIn <= 0 && o->deleted) {
        auto& d = Doomed();
        for (size_t i = 0; i < d.size(); ++i)
            if (d[i] == o) {
                d.erase(d.begin() + i);
                delete o;
                return;
            }
    }
}

void Ref(Object* o)
{
    if (o)
        ++o->selectedIn;
}

// Indexed by the stock object number. Slots InitStock does not fill stay null, and the loops and
// callers that read the array allow for that.
static Object* g_stock[DEFAULT_GUI_FONT + 1];

static BrushObj* StockBrush(COLORREF c, int style)
{
    auto* b = new BrushObj;
    b->color = c;
    b->style = style;
    return b;
}

static PenObj* StockPen(COLORREF c, int style)
{
    auto* p = new PenObj;
    // The pen width is a POINT of which x holds the width, here 1; y is left at 0.
    p->lp = {(UINT)style, {1, 0}, c};
    return p;
}

static FontObj* StockFont(const char* face, int height, bool fixed)
{
    auto* f = new FontObj;
    f->lf.lfHeight = height;
    f->lf.lfWeight = FW_NORMAL;
    f->lf.lfPitchAndFamily = fixed ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_SWISS;
    // The copy stops one short of the field, and the structure starts zeroed, so the name stays
    // terminated even if it is cut.
    std::strncpy(f->lf.lfFaceName, face, LF_FACESIZE - 1);
    return f;
}

void InitStock()
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    // The first slot doubles as the "already built" mark. The lock is held until the whole array
    // is filled, so another thread calling InitStock never gets past this test with a half-built
    // set.
    if (g_stock[WHITE_BRUSH])
        return;
    g_stock[WHITE_BRUSH] = StockBrush(RGB(255, 255, 255), BS_SOLID);
    g_stock[LTGRAY_BRUSH] = StockBrush(RGB(192, 192, 192), BS_SOLID);
    g_stock[GRAY_BRUSH] = StockBrush(RGB(128, 128, 128), BS_SOLID);
    g_stock[DKGRAY_BRUSH] = StockBrush(RGB(64, 64, 64), BS_SOLID);
    g_stock[BLACK_BRUSH] = StockBrush(RGB(0, 0, 0), BS_SOLID);
    g_stock[NULL_BRUSH] = StockBrush(0, BS_NULL);
    g_stock[WHITE_PEN] = StockPen(RGB(255, 255, 255), PS_SOLID);
    g_stock[BLACK_PEN] = StockPen(RGB(0, 0, 0), PS_SOLID);
    g_stock[NULL_PEN] = StockPen(0, PS_NULL);
    g_stock[OEM_FIXED_FONT] = StockFont("Terminal", 12, true);
    g_stock[ANSI_FIXED_FONT] = StockFont("Courier", 13, true);
    g_stock[ANSI_VAR_FONT] = StockFont("MS Sans Serif", 13, false);
    g_stock[SYSTEM_FONT] = StockFont("System", 16, false);
    static_cast<FontObj*>(g_stock[SYSTEM_FONT])->lf.lfWeight = FW_BOLD;
    g_stock[DEVICE_DEFAULT_FONT] = StockFont("System", 16, false);
    g_stock[SYSTEM_FIXED_FONT] = StockFont("Fixedsys", 15, true);
    g_stock[DEFAULT_GUI_FONT] = StockFont("MS Sans Serif", -11, false);
    auto* pal = new PaletteObj;
    const auto& sys = SystemPalette();
    // the twenty static colours: the first and last ten entries of the system palette
    for (int i = 0; i < 20; ++i) {
        // Indices 0 to 9 map to themselves and 10 to 19 map to 246 to 255: for i = 10, 236 + 10 =
        // 246.
        const RGBQUAD& q = sys[i < 10 ? i : 236 + i];
        pal->entries.push_back({q.rgbRed, q.rgbGreen, q.rgbBlue, 0});
    }
    g_stock[DEFAULT_PALETTE] = pal;
    for (Object* o : g_stock)
        if (o) {
            // The mark makes DeleteObject leave the object alone; it also keeps SetPaletteEntries
            // from changing the default palette and RealizePalette from placing it.
            o->stock = true;
            Register(o);
        }
}

// Builds the set on first use, so no start-up call is needed before asking for a stock object.
// Numbers out of range give null.
Object* Stock(int index)
{
    InitStock();
    return index >= 0 && index <= DEFAULT_GUI_FONT ? g_stock[index] : nullptr;
}

} // namespace gdi

using namespace gdi;

HGDIOBJ GetStockObject(int index) { return HandleOf(Stock(index)); }

// DCs are refused here. A selected pen, brush, font or palette is accepted and answers TRUE: its
// handle dies now, its memory when the last DC releases it.
BOOL DeleteObject(HGDIOBJ h)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    Object* o = LookupAny(h);
    if (!o || o->kind == Kind::Dc)
        return FALSE;
    // Reported as success without doing anything, since stock objects are shared by every caller.
    // This also covers the brush CreateBrushIndirect returns for BS_NULL.
    if (o->stock)
        return TRUE;
    if (o->kind == Kind::Bitmap && o->selectedIn > 0)
        return FALSE; // still in a DC
    Destroy(o);
    return TRUE;
}

DWORD GetObjectType(HGDIOBJ h)
{
    Object* o = LookupAny(h);
    if (!o)
        return 0;
    if (o->kind == Kind::Dc)
        return static_cast<DcObj*>(o)->memory ? OBJ_MEMDC : OBJ_DC;
    // The Kind values are the OBJ_ constants themselves, so the cast is the answer; only DCs need
    // the memory test above.
    return (DWORD)o->kind;
}

// A null buffer asks for the size needed. Pens, brushes and bitmaps need room for the whole
// structure and otherwise give 0, while fonts are cut to the buffer. Regions and DCs give 0.
int GetObject(HGDIOBJ h, int size, void* out)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    Object* o = LookupAny(h);
    if (!o)
        return 0;
    switch (o->kind) {
    case Kind::Pen: {
        auto* p = static_cast<PenObj*>(o);
        if (!out)
            return sizeof(LOGPEN);
        if (size < (int)sizeof(LOGPEN))
            return 0;
        std::memcpy(out, &p->lp, sizeof(LOGPEN));
        return sizeof(LOGPEN);
    }
    case Kind::Brush: {
        auto* b = static_cast<BrushObj*>(o);
        if (!out)
            return sizeof(LOGBRUSH);
        if (size < (int)sizeof(LOGBRUSH))
            return 0;
        LOGBRUSH lb{(UINT)b->style, b->color, 0};
        std::memcpy(out, &lb, sizeof lb);
        return sizeof lb;
    }
    case Kind::Font: {
        auto* f = static_cast<FontObj*>(o);
        if (!out)
            return sizeof(LOGFONT);
        int n = size < (int)sizeof(LOGFONT) ? size : (int)sizeof(LOGFONT);
        std::memcpy(out, &f->lf, n);
        return n;
    }
    case Kind::Pal: {
        if (!out || size < 2)
            return 2;
        // A palette reports only its number of entries, as a 16-bit value.
        WORD n = (WORD) static_cast<PaletteObj*>(o)->entries.size();
        std::memcpy(out, &n, 2);
        return 2;
    }
    case Kind::Bitmap: {
        auto* b = static_cast<BitmapObj*>(o);
        BITMAP bm{};
        bm.bmWidth = b->width;
        bm.bmHeight = b->height;
        bm.bmPlanes = (WORD)b->planes;
        // Planar bitmaps are stored packed at 4 bits but described as 4 planes of 1 bit each.
        bm.bmBitsPixel = (WORD)(b->planes == 4 ? 1 : b->bpp);
        if (b->dib) {
            bm.bmWidthBytes = b->stride;
            bm.bmBits = b->bits;
        } else {
            // device bitmaps report WORD-aligned rows of one plane
            bm.bmWidthBytes = ((b->width * bm.bmBitsPixel + 15) / 16) * 2;
        }
        if (!out)
            return b->dib ? (int)sizeof(DIBSECTION) : (int)sizeof(BITMAP);
        // A DIB section fills the larger structure only when the buffer has room; a smaller buffer
        // still gets the plain BITMAP below.
        if (b->dib && size >= (int)sizeof(DIBSECTION)) {
            DIBSECTION ds{};
            ds.dsBm = bm;
            ds.dsBmih = b->header;
            std::memcpy(out, &ds, sizeof ds);
            return sizeof ds;
        }
        if (size < (int)sizeof(BITMAP))
            return 0;
        std::memcpy(out, &bm, sizeof bm);
        return sizeof bm;
    }
    default:
        return 0;
    }
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    if ((style & PS_STYLE_MASK) > PS_INSIDEFRAME)
        return nullptr;
    auto* p = new PenObj;
    p->lp = {(UINT)style, {width < 0 ? 0 : width, 0}, color};
    Register(p);
    return HandleAs<HPEN>(p);
}

HPEN CreatePenIndirect(const LOGPEN* lp)
{
    if (!lp)
        return nullptr;
    return CreatePen((int)lp->lopnStyle, lp->lopnWidth.x, lp->lopnColor);
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto* b = new BrushObj;
    b->color = color;
    Register(b);
    return HandleAs<HBRUSH>(b);
}

// Copies the pixels row by row, so pixel (x, y) sits at y * pw + x and the brush no longer depends
// on the bitmap afterwards.
HBRUSH CreatePatternBrush(HBITMAP hbm)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    auto* bm = static_cast<BitmapObj*>(Lookup(hbm, Kind::Bitmap));
    if (!bm || bm->width <= 0 || bm->height <= 0)
        return nullptr;
    auto* b = new BrushObj;
    b->style = BS_PATTERN;
    b->pw = bm->width;
    b->ph = bm->height;
    Target t = TargetOf(bm);
    // Device mono patterns keep raw bits, because their colours are chosen when painting. A 1-bit
    // DIB section has its own colours and is stored as a colour pattern.
    b->patMono = bm->bpp == 1 && !bm->dib;
    for (int y = 0; y < bm->height; ++y)
        for (int x = 0; x < bm->width; ++x) {
            uint32_t v = t.Get(x, y);
            if (b->patMono)
                b->patBits.push_back((uint8_t)v);
            else
                b->patColors.push_back(t.ToRGB(v));
        }
    Register(b);
    return HandleAs<HBRUSH>(b);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb)
{
    if (!lb)
        return nullptr;
    if (lb->lbStyle == BS_SOLID)
        return CreateSolidBrush(lb->lbColor);
    if (lb->lbStyle == BS_PATTERN)
        return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    if (lb->lbStyle == BS_NULL)
        return (HBRUSH)GetStockObject(NULL_BRUSH);
    return nullptr;
}

// May return the handle of an object deleted while selected; that number no longer resolves in the
// table.
HGDIOBJ GetCurrentObject(HDC h, UINT type)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    if (!dc)
        return nullptr;
    switch (type) {
    case OBJ_PEN:
        return HandleOf(dc->st.pen);
    case OBJ_BRUSH:
        return HandleOf(dc->st.brush);
    case OBJ_FONT:
        return HandleOf(dc->st.font);
    case OBJ_BITMAP:
        return HandleOf(dc->st.bitmap);
    case OBJ_PAL:
        return HandleOf(dc->st.palette);
    default:
        return nullptr;
    }
}

// Both handles are resolved before anything changes, so a bad one leaves the DC as it was.
// Palettes end in the default case and go through SelectPalette instead.
HGDIOBJ SelectObject(HDC h, HGDIOBJ obj)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    Object* o = LookupAny(obj);
    if (!dc || !o)
        return nullptr;
    Object* old = nullptr;
    switch (o->kind) {
    case Kind::Pen:
        old = dc->st.pen;
        dc->st.pen = static_cast<PenObj*>(o);
        break;
    case Kind::Brush:
        old = dc->st.brush;
        dc->st.brush = static_cast<BrushObj*>(o);
        break;
    case Kind::Font:
        old = dc->st.font;
        dc->st.font = static_cast<FontObj*>(o);
        break;
    case Kind::Bitmap: {
        auto* bm = static_cast<BitmapObj*>(o);
        if (!dc->memory)
            return nullptr;
        // Must come before the count test, which would otherwise refuse the bitmap because this
        // very DC holds it.
        if (bm == dc->st.bitmap)
            return obj;
        if (bm->selectedIn > 0)
            return nullptr; // a bitmap lives in one DC at a time
        old = dc->st.bitmap;
        dc->st.bitmap = bm;
        break;
    }
    case Kind::Region:
        // What comes back is SelectClipRgn's integer result in handle form, not a previous object
        // to select again later.
        return (HGDIOBJ)(intptr_t)SelectClipRgn(h, reinterpret_cast<HRGN>(obj));
    default:
        return nullptr;
    }
    // Counting the new object before releasing the old keeps the count above zero when both are
    // the same object.
    Ref(o);
    // a bitmap leaving the DC stays alive for its owner; others may be doomed
    HGDIOBJ oldHandle = HandleOf(old);
    if (old)
        Unref(old);
    return oldHandle;
}
