/*
 * Turns RGB colours into the pixel words of 4, 8, 16, 24 and 32-bit bitmaps, using tables measured
 * by drawing on a small probe bitmap and reading its bytes back. InitColorEnvironments first
 * builds the application palette and the two colour tables into one shared state, because each
 * environment's Init reads them. Lookups then go through GetColorEnvironment, using per-channel
 * tables where the pixel bits allow it and otherwise a 4096-cell inverse table with dithered
 * cells. The matcher at the end is independent of that state: it finds the nearest colour of a
 * given list by hue, saturation and value and caches its answers.
 */
#include "platform/ColorEnvironment.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/DynArray.h"
#include "platform/Port.h"
#include "platform/Services.h"

// The order matters: StaticTable256 puts the first eight at pixel values 0 to 7 and the last eight
// at 248 to 255, so 0xFF0000, at position 9 here, becomes pixel value 249.
const uint32_t kStandardColors16[16]
    = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080, 0xC0C0C0,
        0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

namespace {


// Values are 0xRRGGBB. Entry i takes slot 10 + i of the 256-colour tables, so reordering the list
// changes the index a colour is drawn with.
const uint32_t kAppColours[237] = {
    0xFCFCFC,
    0xFCB838,
    0xFC8000,
    0xFC0000,
    0xF8DC78,
    0xF8C850,
    0xF44800,
    0xF0F0F0,
    0xECA014,
    0xE8E8E8,
    0xE80000,
    0xE0E0E0,
    0xDC9010,
    0xD89C6C,
    0xD80404,
    0xD4D4D4,
    0xD40000,
    0xCCCCCC,
    0xCCA87C,
    0xCC8C5C,
    0xCC6CC0,
    0xC4C4C4,
    0xC4A074,
    0xC08458,
    0xC00000,
    0xBCC4DC,
    0xBC986C,
    0xBC740C,
    0xB8B8B8,
    0xB4B4B4,
    0xB49064,
    0xB47C50,
    0xA8ACC4,
    0xA89470,
    0xA8885C,
    0xA87048,
    0xA848A4,
    0xACB4A8,
    0xACACD4,
    0xAC6408,
    0xAC0000,
    0xA08054,
    0xA06C40,
    0xA08868,
    0x9CA498,
    0x9C9C9C,
    0x9C5808,
    0x989CB0,
    0x984C40,
    0x988060,
    0x980000,
    0x949494,
    0x946038,
    0x9090BC,
    0x907C70,
    0x907858,
    0x905C38,
    0x8C9488,
    0x8C4804,
    0x8C4030,
    0x888888,
    0x88746C,
    0x88683C,
    0x8484B0,
    0x847050,
    0x840000,
    0x808498,
    0x808080,
    0x807064,
    0x80502C,
    0x7C3C04,
    0x7C3828,
    0x7C3430,
    0x787878,
    0x7874A4,
    0x786860,
    0x786448,
    0x785C34,
    0x784824,
    0x707070,
    0x706058,
    0x705C44,
    0x704020,
    0x702C2C,
    0x700000,
    0x6C7080,
    0x6C6C98,
    0x6C5C54,
    0x6C502C,
    0x686868,
    0x684C20,
    0x64805C,
    0x64608C,
    0x64544C,
    0x644824,
    0x64381C,
    0x643004,
    0x642674,
    0x642424,
    0x640000,
    0x60A040,
    0x606060,
    0x602C1C,
    0x5C9438,
    0x5C8C34,
    0x5C8034,
    0x5C7454,
    0x5C5C68,
    0x5C4C34,
    0x5C401C,
    0x5C3018,
    0x58A8E8,
    0x585858,
    0x585480,
    0x58441C,
    0x580000,
    0x54742C,
    0x546C4C,
    0x546828,
    0x545454,
    0x544840,
    0x543814,
    0x542C14,
    0x542814,
    0x541C1C,
    0x505C20,
    0x505050,
    0x504874,
    0x504430,
    0x503C1C,
    0x502800,
    0x500000,
    0x4C6448,
    0x4C4C58,
    0x4C4038,
    0x4C2410,
    0x48501C,
    0x484848,
    0x483C2C,
    0x483418,
    0x483010,
    0x482010,
    0x481818,
    0x445C40,
    0x444C44,
    0x444818,
    0x444068,
    0x443834,
    0x44200C,
    0x404440,
    0x404040,
    0x404014,
    0x403424,
    0x402004,
    0x400000,
    0x3C543C,
    0x3C385C,
    0x3C342C,
    0x3C2808,
    0x3C2C14,
    0x3C1C0C,
    0x3C145C,
    0x3C1010,
    0x3C0000,
    0x384038,
    0x383838,
    0x383810,
    0x382C20,
    0x381C0C,
    0x344C34,
    0x343010,
    0x342C50,
    0x342C28,
    0x342814,
    0x34180C,
    0x341804,
    0x304430,
    0x303830,
    0x30343C,
    0x303030,
    0x302420,
    0x302008,
    0x300000,
    0x2C3C2C,
    0x2C302C,
    0x2C2C34,
    0x2C280C,
    0x2C241C,
    0x2C2010,
    0x2C1408,
    0x283828,
    0x282C28,
    0x282828,
    0x282444,
    0x28201C,
    0x281408,
    0x2484E0,
    0x243024,
    0x24242C,
    0x242008,
    0x241C14,
    0x24180C,
    0x241404,
    0x240404,
    0x202C20,
    0x202420,
    0x202020,
    0x201C38,
    0x201814,
    0x201008,
    0x1C241C,
    0x1C2024,
    0x1C201C,
    0x1C1808,
    0x1C1430,
    0x182018,
    0x18181C,
    0x181818,
    0x181410,
    0x180C08,
    0x180404,
    0x141C14,
    0x141814,
    0x141004,
    0x1044CC,
    0x101410,
    0x101014,
    0x101010,
    0x100C20,
    0x08080C,
    0x080808,
    0x048404,
    0x045404,
    0x040490,
    0x00D800,
    0x00B400,
    0x000000,
};

// Marks a cell that no palette entry fell into. The first pass of BuildInverseTable writes one
// byte four times over, which cannot give this alternating pattern, so a filled cell is never
// taken for an empty one.
constexpr uint32_t kEmptyCell = 0xFF00FF00u;
// The first slot an application colour takes in a 256-entry palette; the slots below it keep the
// system's own entries.
constexpr int kStaticEntries = 10;

// recordedDepth is 8 once a palette has been made for a palette display and 0 otherwise. The
// environments compare their own depth with it to decide whether the application palette concerns
// them.
struct ColourState {
    uint32_t table256[256] = {};
    uint32_t table16[16] = {};
    HPALETTE appPalette = nullptr;
    HPALETTE blackPalette = nullptr;
    int recordedDepth = 0;
    int staticEntries = 0;
    ColorEnvironment env4, env8, env16, env24, env32;
};
ColourState g_store;
// Points at g_store from InitColorEnvironments until ShutdownColorEnvironments and is null outside
// that span; the accessors test it to choose their fallbacks.
ColourState* g_state = nullptr;
// Built on first demand and kept through ShutdownColorEnvironments, so a pointer from
// BuildAppColorTable outlives the colour state.
DynArray* g_appTable = nullptr;

int DisplayDepth(HDC dc) { return GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES); }

bool IsPaletteDisplay(HDC dc)
{
    return DisplayDepth(dc) == 8 && (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0;
}

uint32_t Packed(const PALETTEENTRY& e)
{
    return uint32_t(e.peRed) << 16 | uint32_t(e.peGreen) << 8 | e.peBlue;
}

void StandardTable16(uint32_t* table)
{
    for (int i = 0; i < 16; ++i)
        table[i] = kStandardColors16[i];
}

// Static colours around the application colours, for displays without a palette.
void StaticTable256(uint32_t* table)
{
    for (int i = 0; i < 8; ++i)
        table[i] = kStandardColors16[i];
    // Slots 8, 9, 246 and 247 hold the four extra static colours that Windows keeps beside the
    // sixteen standard ones.
    table[8] = 0xC0DCC0;
    table[9] = 0xA6CAF0;
    for (int i = 0; i < 237; ++i) {
        // An application colour equal to a standard one is stored as black, so the colour keeps a
        // single index: 0x808080 is found at 7 and not a second time among the application slots.
        bool standard = false;
        for (uint32_t s : kStandardColors16)
            standard = standard || s == kAppColours[i];
        table[10 + i] = standard ? 0 : kAppColours[i];
    }
    // Has to follow the loop, whose last colour lands on slot 246 and is replaced here.
    table[246] = 0xFFFBF0;
    table[247] = 0xA0A0A4;
    for (int i = 0; i < 8; ++i)
        table[248 + i] = kStandardColors16[8 + i];
}

} // namespace

// ---- Application colours and palette ----

const DynArray* BuildAppColorTable()
{
    // The same list is handed to every caller, so none of them may destroy it.
    if (g_appTable)
        return g_appTable;
    DynArray* list = DynArray::Create(0, sizeof(RGB16), 1);
    if (!list)
        return nullptr;
    for (uint32_t c : kAppColours) {
        // Multiplying by 257 repeats the byte in both halves, 0xFC becoming 0xFCFC, so that 0xFF
        // reaches the full 0xFFFF.
        const RGB16 rgb{uint16_t((c >> 16 & 0xFF) * 257), uint16_t((c >> 8 & 0xFF) * 257),
            uint16_t((c & 0xFF) * 257)};
        // A partly filled list is dropped and g_appTable stays null, so the next call starts again
        // from nothing.
        if (list->Append(&rgb) < 0) {
            list->Destroy();
            return nullptr;
        }
    }
    g_appTable = list;
    return g_appTable;
}

// Needs g_state to be set, since it writes straight into it. Both colour tables are filled
// whatever the display, but a palette is made only for an 8-bit palette display. Answers the count
// from RealizePalette, or 0 when there is no screen DC or no palette.
int BuildAppPalette(HINSTANCE instance)
{
    ColourState& s = *g_state;
    std::memset(s.table256, 0, sizeof s.table256);
    std::memset(s.table16, 0, sizeof s.table16);
    BuildAppColorTable();
    s.staticEntries = kStaticEntries;

    // Realising a foreground palette goes through a window's DC, so a disabled temporary window
    // supplies one. If it cannot be made, GetDC(nullptr) gives the screen's DC instead.
    HWND window = CreateWindowExA(0, "STATIC", "Palette Window", WS_DISABLED, 0, 0, 100, 100,
        nullptr, nullptr, instance, nullptr);
    SetForegroundWindow(window ? window : GetActiveWindow());
    HDC dc = GetDC(window);
    if (!dc)
        return 0;

    // Realising 256 black no-collapse entries first claims the non-static system slots, so the
    // application palette below does not have to share them with colours left by other programs.
    if (!s.blackPalette) {
        struct {
            WORD version, count;
            PALETTEENTRY entries[256];
        } black{0x300, 256, {}};
        for (PALETTEENTRY& e : black.entries)
            e = {0, 0, 0, PC_NOCOLLAPSE};
        s.blackPalette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&black));
    }
    HPALETTE first = s.blackPalette ? SelectPalette(dc, s.blackPalette, FALSE) : nullptr;
    if (s.blackPalette)
        RealizePalette(dc);

    const int depth = DisplayDepth(dc);
    const bool palette = IsPaletteDisplay(dc);
    struct {
        WORD version, count;
        PALETTEENTRY entries[256];
    } description{0x300, 256, {}};
    // The system's entries matter for the static slots; those from slot 10 on are then overwritten
    // with the application colours.
    if (palette) {
        GetSystemPaletteEntries(dc, 0, 256, description.entries);
        for (int i = 0; i < 256; ++i) {
            description.entries[i].peFlags = 0;
            s.table256[i] = Packed(description.entries[i]);
        }
        for (int i = kStaticEntries; i < 256 - kStaticEntries; ++i)
            description.entries[i].peFlags = PC_NOCOLLAPSE;
        // Odd blues keep the application colours apart from equal static colours.
        for (int i = 0; i < 237; ++i) {
            const uint32_t c = kAppColours[i];
            const BYTE blue = BYTE(c & 0xFF);
            // The table keeps the exact colour while the palette entry gets the altered blue:
            // 0xFC8000 is recorded as it is but realised with blue 0x01.
            s.table256[kStaticEntries + i] = c;
            description.entries[kStaticEntries + i] = {
                BYTE(c >> 16), BYTE(c >> 8), BYTE(blue == 0xFF ? 0xFE : blue | 1), PC_NOCOLLAPSE};
        }
    } else {
        StaticTable256(s.table256);
    }
    PALETTEENTRY sixteen[16];
    // Only a 4-bit display has sixteen system colours of its own to read; other depths, or a short
    // read, use the standard sixteen.
    if (depth == 4 && GetSystemPaletteEntries(dc, 0, 16, sixteen) >= 16) {
        for (int i = 0; i < 16; ++i)
            s.table16[i] = Packed(sixteen[i]);
    } else {
        StandardTable16(s.table16);
    }
    if (palette) {
        s.appPalette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&description));
        s.recordedDepth = 8;
        AppPalette = s.appPalette; // the screen DC and the drawing layer select it
    }
    int realised = 0;
    if (s.appPalette) {
        SelectPalette(dc, s.appPalette, FALSE);
        realised = int(RealizePalette(dc));
    }
    // The DC gets its earlier palette back before it is released, which also leaves the
    // application palette free to be selected elsewhere.
    if (first)
        SelectPalette(dc, first, TRUE);
    ReleaseDC(window, dc);
    if (window)
        DestroyWindow(window);
    return realised;
}

// Maps the application palette into the system palette again through the given window's DC.
// Answers the number of entries mapped, or 0 when the display needed no palette.
int RealizeAppPalette(HWND window)
{
    if (!g_state || !g_state->appPalette)
        return 0;
    HDC dc = GetDC(window);
    if (!dc)
        return 0;
    HPALETTE old = SelectPalette(dc, g_state->appPalette, FALSE);
    const int n = int(RealizePalette(dc));
    if (old)
        SelectPalette(dc, old, FALSE);
    ReleaseDC(window, dc);
    return n;
}

// Call it after the environments are destroyed, as ShutdownColorEnvironments does: until then
// their DCs may still have the application palette selected.
void FreeAppPalettes()
{
    if (!g_state)
        return;
    if (g_state->appPalette) {
        // The shared handle is cleared only while it still names this palette, and before the
        // palette is deleted, so a handle set by other code is left alone.
        if (AppPalette == g_state->appPalette)
            AppPalette = nullptr;
        DeleteObject(g_state->appPalette);
    }
    if (g_state->blackPalette)
        DeleteObject(g_state->blackPalette);
    g_state->appPalette = g_state->blackPalette = nullptr;
    g_state->recordedDepth = 0;
    std::memset(g_state->table256, 0, sizeof g_state->table256);
}

HPALETTE GetAppPalette() { return g_state ? g_state->appPalette : nullptr; }

// ---- Bitmap layout ----

int BitmapInfo(HDC dc, HBITMAP bitmap, int recordSize, BitmapRecord* r)
{
    // Success is answered as the record size, which callers compare against, not as 0. A size
    // mismatch gives -3, and a null argument or an object GetObject cannot describe gives -4, both
    // before the record is touched.
    if (recordSize != kBitmapRecordSize)
        return -3;
    BITMAP bm{};
    if (!bitmap || !r || GetObject(bitmap, sizeof bm, &bm) == 0)
        return -4;
    *r = BitmapRecord{};
    r->size = kBitmapRecordSize;
    r->dc = dc;
    r->bitmap = bitmap;
    r->width = bm.bmWidth;
    r->height = bm.bmHeight;
    r->absoluteHeight = std::abs(int(bm.bmHeight));
    r->rowBytes = bm.bmWidthBytes;
    // Null for a device-dependent bitmap; GetObject reports an address only for a DIB section.
    r->bits = r->bitsAgain = bm.bmBits;
    r->planes = bm.bmPlanes;
    r->bitsPerPixel = bm.bmBitsPixel;
    r->depth = bm.bmPlanes * bm.bmBitsPixel;
    r->limit = 0x7FFFFFFF;
    return kBitmapRecordSize;
}

// ---- Environments ----

int ColorEnvironment::Init(int depth)
{
    // Releases what an earlier Init made, so an environment can be initialised again. A depth of 0
    // or less means the display's own depth.
    Destroy();
    HDC screen = GetDC(nullptr);
    if (!screen)
        return 0;
    depth_ = depth > 0 ? depth : DisplayDepth(screen);
    dc_ = CreateCompatibleDC(screen);
    if (!dc_) {
        ReleaseDC(nullptr, screen);
        return 0;
    }
    // Only a depth matching the recorded one takes the application palette; on a display without
    // palettes recordedDepth is 0 and this never applies.
    if (g_state && g_state->appPalette && depth_ == g_state->recordedDepth) {
        palette_ = g_state->appPalette;
        savedPalette_ = SelectPalette(dc_, palette_, FALSE);
    }
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info{};
    // The negative height makes the DIB top-down, so the pixels drawn at y = 0 lie at the very
    // start of the bits, where BuildChannelTables reads them.
    info.header = {sizeof(BITMAPINFOHEADER), 32, -3, 1, WORD(depth_), BI_RGB, 0, 0, 0, 0, 0};
    if (depth_ <= 8) {
        const int n = depth_ <= 4 ? 16 : 256;
        const uint32_t* table = depth_ <= 4 ? GetColorTable16() : GetColorTable256();
        // RGBQUAD stores blue first, so the low byte of 0xRRGGBB goes in first.
        for (int i = 0; i < n; ++i)
            info.colours[i] = {BYTE(table[i]), BYTE(table[i] >> 8), BYTE(table[i] >> 16), 0};
        info.header.biClrUsed = DWORD(depth_ <= 4 ? 16 : 256);
    }
    void* bits = nullptr;
    probe_ = CreateDIBSection(
        dc_, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    // The fallback bitmap offers no address for its bits, so BuildChannelTables will refuse it and
    // only the palette route remains.
    if (!probe_)
        probe_ = CreateCompatibleBitmap(screen, 32, 3);
    ReleaseDC(nullptr, screen);
    if (probe_) {
        savedBitmap_ = SelectObject(dc_, probe_);
        // The result is ignored here because savedPalette_ already holds the DC's own palette.
        if (palette_)
            SelectPalette(dc_, palette_, TRUE);
        BitmapRecord r{};
        if (BitmapInfo(dc_, probe_, kBitmapRecordSize, &r) == kBitmapRecordSize) {
            probeWidth_ = int16_t(r.width);
            probeHeight_ = int16_t(r.absoluteHeight);
            probeRowBytes_ = int16_t(r.rowBytes);
            probePlanes_ = int16_t(r.planes);
            probeBitsPerPixel_ = int16_t(r.bitsPerPixel);
            probeDepth_ = int16_t(r.depth);
            probeBits_ = static_cast<uint8_t*>(r.bits);
            layoutKnown_ = 1;
        }
    }
    // Comes last because it draws on the probe through dc_ and relies on the layout fields just
    // read.
    valid_ = BuildInverseTable();
    return valid_;
}

void ColorEnvironment::Destroy()
{
    // The original bitmap and palette go back in before the DC is deleted, and the probe is
    // deleted only afterwards, because GDI does not delete a bitmap that is still selected into a
    // DC.
    if (dc_) {
        if (savedBitmap_)
            SelectObject(dc_, savedBitmap_);
        if (savedPalette_)
            SelectPalette(dc_, savedPalette_, TRUE);
        DeleteDC(dc_);
    }
    if (probe_)
        DeleteObject(probe_);
    FreeChannelTables();
    delete[] inverse_;
    delete[] entries_;
    inverse_ = nullptr;
    entries_ = nullptr;
    count_ = 0;
    valid_ = layoutKnown_ = directMode_ = 0;
    probeBits_ = nullptr;
    probeWidth_ = probeHeight_ = probeRowBytes_ = probePlanes_ = probeBitsPerPixel_ = probeDepth_
        = 0;
    savedBitmap_ = nullptr;
    savedPalette_ = palette_ = nullptr;
    probe_ = nullptr;
    dc_ = nullptr;
    depth_ = 0;
}

void ColorEnvironment::FreeChannelTables()
{
    for (uint32_t*& t : channels_) {
        delete[] t;
        t = nullptr;
    }
}

// Measures the pixel format: each level of each channel is painted alone and the resulting 32 bits
// are stored. The tables are kept only if OR-ing one word from each gives the word of the mixed
// colour. A 5-5-5 bitmap passes, since full red, green and blue give 0x7C007C00, 0x03E003E0 and
// 0x001F001F, which share no bits.
int ColorEnvironment::BuildChannelTables()
{
    const int b = probeBitsPerPixel_;
    // Pixels needed to fill 32 bits. At 24 bits a single pixel covers three bytes and the fourth
    // stays as cleared.
    const int n = b == 4 ? 8 : b == 8 ? 4 : b == 16 ? 2 : (b == 24 || b == 32) ? 1 : 0;
    // At least eight bytes per row are required, since the code below clears eight and reads the
    // second four back.
    if (probePlanes_ != 1 || !layoutKnown_ || !probeBits_ || n == 0 || probeRowBytes_ * 8 < n * b
        || probeRowBytes_ <= 7)
        return 0;
    for (uint32_t*& t : channels_)
        t = new (std::nothrow) uint32_t[256];
    if (!channels_[0] || !channels_[1] || !channels_[2]) {
        FreeChannelTables();
        return 0;
    }
    std::memset(probeBits_, 0, 8);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) {
            const COLORREF colour = c == 0 ? RGB(i, 0, 0) : c == 1 ? RGB(0, i, 0) : RGB(0, 0, i);
            for (int x = 0; x < n; ++x)
                SetPixel(dc_, x, 0, colour);
            std::memcpy(&channels_[c][i], probeBits_, 4);
        }
    uint32_t second = 0;
    std::memcpy(&second, probeBits_ + 4, 4);
    // common collects the bits set in every entry of a channel, any the bits set in at least one.
    uint32_t common[3] = {~0u, ~0u, ~0u}, any[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) {
            common[c] &= channels_[c][i];
            any[c] |= channels_[c][i];
        }
    const uint32_t a = common[0];
    // Bits that are always set must be the same for all three channels, and the remaining bits
    // must not overlap. The second word must still be zero, proving that n pixels fill exactly one
    // word. Palette indices fail the overlap test: in the standard sixteen, full red is 9 and full
    // green is 10, which share bit 8.
    bool ok = second == 0 && common[1] == a && common[2] == a;
    for (int c = 0; ok && c < 3; ++c)
        for (int d = c + 1; d < 3; ++d)
            ok = ok && ((any[c] & ~a) & (any[d] & ~a)) == 0;
    // The top byte belongs to the next pixel at 24 bits, so no channel may set it.
    if (ok && b == 24)
        ok = ((any[0] | any[1] | any[2]) & 0xFF000000u) == 0;
    if (!ok)
        FreeChannelTables();
    return ok ? 1 : 0;
}

// Prefers the channel tables. Otherwise it maps every 4-4-4 colour to palette indices, which works
// only for depths 1 to 8. On a failed allocation the partial tables stay in the members until
// Destroy releases them.
int ColorEnvironment::BuildInverseTable()
{
    if (BuildChannelTables()) {
        directMode_ = 1;
        return 1;
    }
    if (depth_ > 8 || depth_ < 1)
        return 0;
    const int p = 1 << depth_;
    inverse_ = new (std::nothrow) uint32_t[4096];
    entries_ = new (std::nothrow) Entry[size_t(p)];
    if (!inverse_ || !entries_)
        return 0;
    HDC screen = GetDC(nullptr);
    const bool paletteDisplay = screen && IsPaletteDisplay(screen);
    if (screen)
        ReleaseDC(nullptr, screen);
    // On a palette display the byte stored for palette slot i need not be i, so each slot is
    // painted into the probe and its byte read back, together with the colour the DC would really
    // show.
    if (paletteDisplay && layoutKnown_ && probeBitsPerPixel_ == 8 && probeRowBytes_ > 4) {
        for (int i = 0; i < p; ++i) {
            const COLORREF colour = PALETTEINDEX(i);
            const COLORREF nearest = GetNearestColor(dc_, colour);
            for (int x = 0; x < 4; ++x)
                SetPixel(dc_, x, 0, colour);
            entries_[i] = {uint16_t(GetRValue(nearest)), uint16_t(GetGValue(nearest)),
                uint16_t(GetBValue(nearest)), int16_t(probeBits_[0])};
        }
        count_ = p;
    } else {
        PALETTEENTRY read[256];
        int n = 0;
        // Sources are tried in order: the system palette when the depth matches it, then the
        // selected palette, then the colour tables. In each case the position is the pixel value.
        if (g_state && g_state->recordedDepth == depth_) {
            HDC dc = GetDC(nullptr);
            n = dc ? int(GetSystemPaletteEntries(dc, 0, 256, read)) : 0;
            if (dc)
                ReleaseDC(nullptr, dc);
        }
        if (n == 0 && palette_)
            n = int(GetPaletteEntries(palette_, 0, 256, read));
        if (n > 0) {
            // The count never exceeds the 1 << depth_ entries allocated.
            count_ = n < p ? n : p;
            for (int i = 0; i < count_; ++i)
                entries_[i] = {read[i].peRed, read[i].peGreen, read[i].peBlue, int16_t(i)};
        } else {
            const bool sixteen = p == 16;
            const uint32_t* table = sixteen ? GetColorTable16() : GetColorTable256();
            const int size = sixteen ? 16 : 256;
            count_ = size < p ? size : p;
            for (int i = 0; i < count_; ++i)
                entries_[i] = {uint16_t(table[i] >> 16 & 0xFF), uint16_t(table[i] >> 8 & 0xFF),
                    uint16_t(table[i] & 0xFF), int16_t(i)};
        }
    }
    for (int i = 0; i < 4096; ++i)
        inverse_[i] = kEmptyCell;
    // A cell holding a palette entry gets that index in all four bytes, 5 giving 0x05050505, so
    // such colours are drawn solid. When two entries share a cell, the later one wins.
    for (int i = 0; i < count_; ++i) {
        const Entry& e = entries_[i];
        inverse_[QuantiseChannel(e.red) << 8 | QuantiseChannel(e.green) << 4
            | QuantiseChannel(e.blue)]
            = uint32_t(uint8_t(e.index)) * 0x01010101u;
    }
    // Runs after the solid cells are placed, so only colours without an entry of their own are
    // dithered.
    for (int r = 0; r < 16; ++r)
        for (int g = 0; g < 16; ++g)
            for (int b = 0; b < 16; ++b)
                if (inverse_[r << 8 | g << 4 | b] == kEmptyCell)
                    FillInverseCell(r, g, b);
    return 1;
}

// Chooses four indices whose mix approximates the cell's colour, by carrying the error of each
// pick into the next target. For a grey cell centre of 40 and entries 0 and 100, the targets run
// 40, 80, 20, 60 and the picks 0, 100, 0, 100.
void ColorEnvironment::FillInverseCell(int red4, int green4, int blue4)
{
    // Each cell spans sixteen levels, so adding 8 aims at its centre: cell 2 gives 40.
    const int t0[3] = {16 * red4 + 8, 16 * green4 + 8, 16 * blue4 + 8};
    int target[3] = {t0[0], t0[1], t0[2]};
    uint8_t bytes[4] = {0, 0, 0, 0}; // bytes[3] is the first pick
    for (int k = 3; k >= 0; --k) {
        int best = 0;
        // Larger than any score these differences can reach, so the first entry is always
        // accepted.
        int bestScore = 198000;
        for (int i = 0; i < count_; ++i) {
            const Entry& e = entries_[i];
            const int er = e.red - target[0], eg = e.green - target[1], eb = e.blue - target[2];
            // Differences below 8 count as none in the first three terms, while unequal channel
            // errors are charged extra, red against green most. An error of 8 in every channel
            // costs 24, but 8 in red alone costs 8 + 32 + 8 = 48, so a lighter or darker match
            // beats a tinted one.
            const int score = (std::abs(er) & ~7) + (std::abs(eg) & ~7) + (std::abs(eb) & ~7)
                + 4 * std::abs(er - eg) + std::abs(er - eb) + std::abs(eg - eb);
            if (score < bestScore) {
                bestScore = score;
                best = i;
            }
        }
        const Entry& pick = entries_[best];
        bytes[k] = uint8_t(pick.index);
        const int picked[3] = {pick.red, pick.green, pick.blue};
        // The sign matters: a pick that was too dark raises the next target and one too bright
        // lowers it.
        for (int c = 0; c < 3; ++c)
            target[c] = t0[c] - (picked[c] - target[c]);
    }
    // Spread equal picks over the cell's diagonal rather than along a row.
    if (bytes[3] == bytes[1] || bytes[2] == bytes[0])
        std::swap(bytes[1], bytes[0]);
    else if (bytes[3] == bytes[2] || bytes[1] == bytes[0])
        std::swap(bytes[2], bytes[0]);
    // Bytes 3 and 2 form one row of a two-by-two cell and bytes 1 and 0 the other. Picks A B A B
    // have been reordered to A B B A by now, so equal ones lie diagonally.
    inverse_[red4 << 8 | green4 << 4 | blue4]
        = uint32_t(bytes[3]) << 24 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[1]) << 8 | bytes[0];
}

// Only the high byte of each 16-bit channel counts. The answer is a whole pixel word in direct
// mode, otherwise four indices of one byte each even at 4 bits. An environment whose tables were
// not built answers 0.
uint32_t ColorEnvironment::LookupColor(const RGB16& c) const
{
    const int r = c.red >> 8, g = c.green >> 8, b = c.blue >> 8;
    if (directMode_)
        return channels_[0] ? channels_[0][r] | channels_[1][g] | channels_[2][b] : 0;
    if (!inverse_)
        return 0;
    return inverse_[QuantiseChannel(r) << 8 | QuantiseChannel(g) << 4 | QuantiseChannel(b)];
}

// Takes the top byte, which holds the first and therefore closest pick of a dithered cell. Direct
// pixels have no index and give 0.
int ColorEnvironment::IndexOf(const RGB16& c) const
{
    if (directMode_)
        return 0;
    const uint32_t w = LookupColor(c);
    return depth_ <= 4 ? int(w >> 24 & 0xF) : int(w >> 24);
}

// Gives a solid word, never a dithered one: index 5 becomes 0x55555555 at 4 bits and 0x05050505 at
// 8.
uint32_t ColorEnvironment::ColorToFillWord(const RGB16& c) const
{
    if (directMode_)
        return LookupColor(c);
    const uint32_t i = uint32_t(IndexOf(c));
    return depth_ <= 4 ? i * 0x11111111u : i * 0x01010101u;
}

// Keeps the dither. At 4 bits the four byte-wide indices are packed into nibbles and each pair is
// repeated across its half of the word, so 0x01020304 becomes 0x12123434.
uint32_t ColorEnvironment::ColorToPatternWord(const RGB16& c) const
{
    const uint32_t w = LookupColor(c);
    if (directMode_ || depth_ > 4)
        return w;
    const uint32_t low = (w >> 8 & 0xF) << 4 | (w & 0xF);
    const uint32_t high = (w >> 24 & 0xF) << 4 | (w >> 16 & 0xF);
    return (high | high << 8) << 16 | (low | low << 8);
}

// Channels come back as 0 to 255 although RGB16 has room for 16 bits; IndexToColor16 gives the
// scaled form that LookupColor expects. An index outside the table gives black.
RGB16 ColorEnvironment::IndexToColor(int index) const
{
    if (index < 0 || index >= count_ || !entries_)
        return RGB16{0, 0, 0};
    const Entry& e = entries_[index];
    return RGB16{e.red, e.green, e.blue};
}

RGB16 ColorEnvironment::IndexToColor16(int index) const
{
    // The byte moves to the high half only, so 0xFF becomes 0xFF00, unlike the 0xFFFF of
    // BuildAppColorTable. LookupColor drops the low byte, so both select the same cell.
    const RGB16 c = IndexToColor(index);
    return RGB16{uint16_t(c.red << 8), uint16_t(c.green << 8), uint16_t(c.blue << 8)};
}

// ---- The colour state ----

int InitColorEnvironments(HINSTANCE instance)
{
    if (g_state)
        ShutdownColorEnvironments();
    // Must be set before BuildAppPalette, which writes through it, and the palette must be ready
    // before the Init calls, which read its tables and recorded depth.
    g_state = &g_store;
    BuildAppPalette(instance);
    // Every depth gets its environment whatever the display: offscreens of any layout draw
    // through the painters of their own depth.
    int ok = g_state->env8.Init(8);
    // The &= form still calls each Init after a failure, so one depth that fails does not leave
    // the others unbuilt.
    ok &= g_state->env4.Init(4);
    ok &= g_state->env16.Init(16);
    ok &= g_state->env24.Init(24);
    ok &= g_state->env32.Init(32);
    // The walk view's shade tables are made from the environments, so only from valid ones.
    const PipelineServices* pipeline = GetPipelineServices();
    // From here the result is that of the shade tables. After a failure g_state stays set, so
    // ShutdownColorEnvironments still has to release what was made.
    if (ok && pipeline && pipeline->buildShadeTables)
        ok = pipeline->buildShadeTables();
    return ok;
}

// Undoes the set-up from the top down: shade tables, environments, then the palettes the
// environments had selected. Calling it twice does nothing the second time.
void ShutdownColorEnvironments()
{
    if (!g_state)
        return;
    const PipelineServices* pipeline = GetPipelineServices();
    if (pipeline && pipeline->freeShadeTables)
        pipeline->freeShadeTables();
    g_state->env8.Destroy();
    g_state->env4.Destroy();
    g_state->env16.Destroy();
    g_state->env24.Destroy();
    g_state->env32.Destroy();
    FreeAppPalettes();
    g_state = nullptr;
}

const ColorEnvironment* GetColorEnvironment(int depth)
{
    if (!g_state)
        return nullptr;
    switch (depth) {
    // One-bit callers share the 4-bit environment; there is no separate table for them.
    case 1:
    case 4:
        return &g_state->env4;
    case 8:
        return &g_state->env8;
    case 16:
        return &g_state->env16;
    case 24:
        return &g_state->env24;
    case 32:
        return &g_state->env32;
    default:
        return nullptr;
    }
}

const ColorEnvironment* GetDefaultColorEnvironment() { return GetColorEnvironment(8); }

// Works at 8 bits whatever the display, and answers 0 before initialisation.
int Color2Index(const RGB16& colour)
{
    const ColorEnvironment* e = GetDefaultColorEnvironment();
    return e ? e->IndexOf(colour) : 0;
}

RGB16 Index2Color(int index)
{
    const ColorEnvironment* e = GetDefaultColorEnvironment();
    return e ? e->IndexToColor16(index) : RGB16{0, 0, 0};
}

// Before initialisation the static table is rebuilt into a shared buffer on each call. Afterwards
// the pointer leads to the live table, which FreeAppPalettes clears.
const uint32_t* GetColorTable256()
{
    static uint32_t fallback[256];
    if (!g_state) {
        StaticTable256(fallback);
        return fallback;
    }
    return g_state->table256;
}

const uint32_t* GetColorTable16() { return g_state ? g_state->table16 : kStandardColors16; }

// ---- HSV matching ----

namespace {

// Sine and cosine of a hue scaled by 128, with the hue as the index.
int32_t g_sine[256][2];
bool g_sineBuilt = false;

void BuildSineTable()
{
    if (g_sineBuilt)
        return;
    for (int i = 0; i < 256; ++i) {
        const double theta = i * 2 * 3.14159 / 256;
        g_sine[i][0] = int32_t(float(128 * std::sin(theta)));
        g_sine[i][1] = int32_t(float(128 * std::cos(theta)));
    }
    g_sineBuilt = true;
}

// Keeps at least one bit per channel, and at most 8, so the shifts in Match never go negative.
int ClampBits(int bits) { return bits > 8 ? 8 : bits < 1 ? 1 : bits; }

} // namespace

// Takes channels of 0 to 255. Saturation and value run from 0 to 255, hue from 0 to 254: red is 0,
// green 85, blue 170 and magenta 214.
void RgbToHsv(int r, int g, int b, int* hue, int* saturation, int* value)
{
    const int mx = std::max(r, std::max(g, b));
    const int mn = std::min(r, std::min(g, b));
    const int diff = mx - mn;
    *value = mx;
    *saturation = mx == 0 ? 0 : (diff * 255 + mx - 1) / mx;
    // The saturation is rounded up, so it is 0 only when all channels are equal. This return
    // therefore also keeps diff from being 0 in the divisions below.
    if (*saturation == 0) {
        *hue = 0;
        return;
    }
    int h;
    // A sixth of the circle is 255 here, so the green and blue sectors start at 510 and 1020. When
    // two channels tie for the maximum, red is tried first, then green.
    if (r == mx)
        h = ((g - b) * 255 + diff - 1) / diff;
    else if (g == mx)
        h = ((b - r) * 255 + diff - 1) / diff + 510;
    else
        h = ((r - g) * 255 + diff - 1) / diff + 1020;
    // Brings the circle of 1530 down to 255. Colours between magenta and red come out negative and
    // are wrapped round by adding 255.
    h = (h + 5) / 6;
    *hue = h < 0 ? h + 255 : h;
}

// Stores the HSV triple of each colour once, so a match need not convert the list again. Null
// colours count as an empty list. Answers 0, or -1 after telling the user that memory ran out, in
// which case Match gives 0.
int ColourMatcher::Init(const DynArray* colours, int redBits, int greenBits, int blueBits)
{
    Destroy();
    BuildSineTable();
    redBits_ = ClampBits(redBits);
    greenBits_ = ClampBits(greenBits);
    blueBits_ = ClampBits(blueBits);
    paletteSize_ = colours ? colours->GetCount() : 0;
    hsv_ = DynArray::Create(paletteSize_ * 3, sizeof(int32_t), 8);
    if (!hsv_) {
        AlertBox(kNoMemoryText);
        return -1;
    }
    auto* hsv = static_cast<int32_t*>(hsv_->Lock());
    for (int32_t i = 0; i < paletteSize_; ++i) {
        RGB16 c{};
        colours->GetItem(i, &c);
        int h, s, v;
        RgbToHsv(c.red >> 8, c.green >> 8, c.blue >> 8, &h, &s, &v);
        hsv[3 * i] = h;
        hsv[3 * i + 1] = s;
        hsv[3 * i + 2] = v;
    }
    hsv_->Unlock();
    // One slot for each combination of the kept bits: 5, 5 and 5 make 32768.
    cacheSize_ = 1 << (redBits_ + greenBits_ + blueBits_);
    cache_ = DynArray::Create(cacheSize_, sizeof(int32_t), 8);
    if (!cache_) {
        AlertBox(kNoMemoryText);
        Destroy();
        return -1;
    }
    // The cache stays locked after Init so that Match can write to it directly; Destroy does the
    // matching unlock. -1 marks a slot not yet worked out.
    auto* cache = static_cast<int32_t*>(cache_->Lock());
    for (int32_t i = 0; i < cacheSize_; ++i)
        cache[i] = -1;
    return 0;
}

void ColourMatcher::Destroy()
{
    if (hsv_)
        hsv_->Destroy();
    if (cache_) {
        cache_->Unlock();
        cache_->Destroy();
    }
    hsv_ = cache_ = nullptr;
    cacheSize_ = paletteSize_ = 0;
}

// Expects channels of 0 to 255; larger values would index past the cache.
int ColourMatcher::Match(int red, int green, int blue)
{
    if (!cache_)
        return 0;
    // With 5 bits each, (200, 100, 50) keeps 25, 12 and 6, giving 25 * 1024 + 12 * 32 + 6 = 25990.
    const int key = (red >> (8 - redBits_)) << (greenBits_ + blueBits_)
        | (green >> (8 - greenBits_)) << blueBits_ | (blue >> (8 - blueBits_));
    auto* cache = static_cast<int32_t*>(cache_->ItemPtr(0));
    // The search runs once per slot. Nearest uses the slot's centre, so the answer does not depend
    // on which of its colours was asked for first.
    if (cache[key] == -1)
        cache[key] = Nearest(red, green, blue);
    return cache[key];
}

// Compares colours as points whose angle is the hue, whose radius is half the saturation and whose
// height is the value. An empty list gives 0.
int ColourMatcher::Nearest(int red, int green, int blue) const
{
    // Replaces a channel by the middle of its range: 200 at 5 bits lies in 200 to 207 and becomes
    // 204. At 8 bits nothing was dropped, and the shift by 7 - bits would be negative, so the
    // value passes unchanged.
    auto centre
        = [](int v, int bits) { return bits < 8 ? ((v >> (8 - bits)) * 2 + 1) << (7 - bits) : v; };
    int h, s, v;
    RgbToHsv(centre(red, redBits_), centre(green, greenBits_), centre(blue, blueBits_), &h, &s, &v);
    const auto* hsv = static_cast<const int32_t*>(hsv_->ItemPtr(0));
    int best = 0;
    uint32_t bestDistance = 0;
    for (int32_t i = 0; i < paletteSize_; ++i) {
        const int h2 = hsv[3 * i], s2 = hsv[3 * i + 1], v2 = hsv[3 * i + 2];
        uint32_t d;
        // A grey must not pick up a tint, so coloured entries get a distance beyond any real one.
        // They can win only if the list has no grey at all.
        if (s == 0 && s2 != 0) {
            d = 0x80000000u;
        } else {
            const int x = ((s * g_sine[h][0]) >> 8) - ((s2 * g_sine[h2][0]) >> 8);
            const int y = ((s * g_sine[h][1]) >> 8) - ((s2 * g_sine[h2][1]) >> 8);
            d = uint32_t(x * x + y * y + (v - v2) * (v - v2));
        }
        // The first entry is always taken, so bestDistance needs no special start value; on a tie
        // the earlier entry stays.
        if (i == 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}
