// Cursors: the standard IDC_ shapes, and program cursors read from the resource table.
#include "win32/user/user_internal.h"

#include <cstring>

namespace user {

namespace {

struct Cursors {
    std::mutex lock;
    std::map<HCURSOR, CursorImage> images;
    uintptr_t next = 0x30000;
};

Cursors& All()
{
    static Cursors* c = new Cursors();
    return *c;
}

const int kStandard[]
    = {32512, 32513, 32514, 32515, 32516, 32642, 32643, 32644, 32645, 32646, 32648, 32650};

uint32_t Le32(const BYTE* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

// Decodes a .cur image (BITMAPINFOHEADER with doubled height, colours, XOR rows, AND mask rows,
// all bottom-up) after checking every size against the data.
bool Decode(const KelborIconImage& img, CursorImage* out)
{
    const BYTE* d = img.dib;
    if (!d || img.size < 40 || Le32(d) < 40 || Le32(d) > img.size)
        return false;
    int w = (int32_t)Le32(d + 4), h2 = (int32_t)Le32(d + 8);
    int bits = d[14] | d[15] << 8;
    if (w <= 0 || w > 256 || h2 <= 0 || h2 > 512 || (h2 & 1))
        return false;
    int h = h2 / 2;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return false;
    size_t header = Le32(d);
    size_t colors = bits <= 8 ? (size_t)1 << bits : 0;
    uint32_t used = Le32(d + 32);
    if (bits <= 8 && used && used < colors)
        colors = used;
    size_t xorStride = (((size_t)w * bits + 31) / 32) * 4, andStride = (((size_t)w + 31) / 32) * 4;
    size_t need = header + colors * 4 + xorStride * h + andStride * h;
    if (need > img.size)
        return false;
    const BYTE* table = d + header;
    const BYTE* xorBits = table + colors * 4;
    const BYTE* andBits = xorBits + xorStride * h;
    out->width = w;
    out->height = h;
    out->hotspotX = img.hotspotX;
    out->hotspotY = img.hotspotY;
    out->argb.assign((size_t)w * h, 0);
    for (int y = 0; y < h; y++) {
        const BYTE* xr = xorBits + xorStride * (h - 1 - y);
        const BYTE* ar = andBits + andStride * (h - 1 - y);
        for (int x = 0; x < w; x++) {
            bool transparent = (ar[x / 8] >> (7 - x % 8)) & 1;
            uint32_t rgb;
            if (bits <= 8) {
                int shift = 8 - bits - (x * bits) % 8;
                size_t index = (xr[x * bits / 8] >> shift) & ((1 << bits) - 1);
                if (index >= colors)
                    index = 0;
                const BYTE* c = table + index * 4;
                rgb = c[2] << 16 | c[1] << 8 | c[0];
            } else {
                const BYTE* c = xr + (size_t)x * (bits / 8);
                rgb = c[2] << 16 | c[1] << 8 | c[0];
            }
            if (transparent) // with colour set the screen would be inverted: shown as black
                out->argb[(size_t)y * w + x] = rgb ? 0xFF000000u : 0;
            else
                out->argb[(size_t)y * w + x] = 0xFF000000u | rgb;
        }
    }
    return true;
}

} // namespace

int StandardCursorId(HCURSOR cursor)
{
    uintptr_t v = (uintptr_t)cursor;
    for (int id : kStandard)
        if (v == (uintptr_t)(0x20000 + id))
            return id;
    return 0;
}

bool GetCursorImage(HCURSOR cursor, CursorImage* out)
{
    auto& c = All();
    std::lock_guard<std::mutex> g(c.lock);
    auto it = c.images.find(cursor);
    if (it == c.images.end())
        return false;
    *out = it->second;
    return true;
}

} // namespace user

using namespace user;

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    if (!instance && IS_INTRESOURCE(name))
        for (int id : kStandard)
            if (id == (int)(uintptr_t)name)
                return (HCURSOR)(uintptr_t)(0x20000 + id);
    KelborIconImage img{};
    if (!KelborFindCursorResource((HMODULE)instance, name, 32, 32, &img))
        return nullptr; // the lookup set the error
    CursorImage decoded;
    if (!Decode(img, &decoded)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto& c = All();
    std::lock_guard<std::mutex> g(c.lock);
    HCURSOR h = (HCURSOR)c.next;
    c.next += 4;
    c.images[h] = std::move(decoded);
    return h;
}

BOOL DestroyCursor(HCURSOR cursor)
{
    if (StandardCursorId(cursor))
        return TRUE; // shared cursors stay
    auto& c = All();
    std::lock_guard<std::mutex> g(c.lock);
    if (!c.images.erase(cursor)) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return FALSE;
    }
    return TRUE;
}
