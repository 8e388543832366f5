// Cursors: the standard IDC_ shapes, and program cursors read from the resource table.
#include "win32/user/user_internal.h"
#include "win32/user/icon_internal.h"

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

// A .cur image as straight ARGB; where the mask lets the screen through, a set colour would invert
// it and is shown as black.
bool Decode(const KelborIconImage& img, CursorImage* out)
{
    IconPixels px;
    if (!DecodeIconDib(img.dib, img.size, &px))
        return false;
    out->width = px.width;
    out->height = px.height;
    out->hotspotX = img.hotspotX;
    out->hotspotY = img.hotspotY;
    out->argb.assign(px.color.size(), 0);
    for (size_t i = 0; i < px.color.size(); i++)
        out->argb[i] = px.mask[i] ? (px.color[i] ? 0xFF000000u : 0) : 0xFF000000u | px.color[i];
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
