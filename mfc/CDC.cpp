/*
 * Wraps GDI device contexts in objects that know whether they own the handle. CreateCompatibleDC
 * makes an owned one, Attach takes a borrowed one, and DeleteDC, also run by the destructor,
 * destroys the handle only when it is owned. The paint, client and window classes borrow a handle
 * and give it back by the matching call before the base destructor runs. FromHandle serves
 * borrowed wrappers from a per-thread map that DeleteTempMap empties.
 */
#include "mfc/CDC.h"

#include <map>
#include <memory>

namespace {

std::map<HDC, std::unique_ptr<CDC>>& Temporaries()
{
    thread_local std::map<HDC, std::unique_ptr<CDC>> map;
    return map;
}

} // namespace

CDC::~CDC() { DeleteDC(); }

BOOL CDC::Attach(HDC dc)
{
    if (!dc)
        return FALSE;
    DeleteDC();
    m_hDC = m_hAttribDC = dc;
    m_ownsDC = false;
    return TRUE;
}

// Hands the handle to the caller, who from then on has to release it if it was owned.
HDC CDC::Detach()
{
    HDC dc = m_hDC;
    m_hDC = m_hAttribDC = nullptr;
    m_ownsDC = false;
    return dc;
}

BOOL CDC::CreateCompatibleDC(CDC* dc)
{
    // Made before the old handle goes, so a failure leaves this object unchanged and the object
    // may serve as its own model.
    HDC made = ::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
    if (!made)
        return FALSE;
    DeleteDC();
    m_hDC = m_hAttribDC = made;
    m_ownsDC = true;
    return TRUE;
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    // Read before Detach, which resets the flag.
    bool owned = m_ownsDC;
    HDC dc = Detach();
    return owned ? ::DeleteDC(dc) : TRUE;
}

// The same handle gives the same wrapper until DeleteTempMap runs on this thread; the pointer must
// not be kept beyond that.
CDC* CDC::FromHandle(HDC dc)
{
    if (!dc)
        return nullptr;
    auto& map = Temporaries();
    auto& slot = map[dc];
    if (!slot) {
        slot = std::make_unique<CDC>();
        slot->Attach(dc);
    }
    return slot.get();
}

void CDC::DeleteTempMap()
{
    // With no handle left, the destructors run by clear have nothing to delete.
    for (auto& [h, dc] : Temporaries())
        dc->Detach();
    Temporaries().clear();
    CGdiObject::DeleteTempMap();
}

// Answers the object selected before, to be selected again before the new one is destroyed. Null
// leaves the context unchanged; the overloads below do the same.
CPen* CDC::SelectObject(CPen* pen)
{
    return pen ? CPen::FromHandle((HPEN)::SelectObject(m_hDC, pen->m_hObject)) : nullptr;
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    return brush ? CBrush::FromHandle((HBRUSH)::SelectObject(m_hDC, brush->m_hObject)) : nullptr;
}

CFont* CDC::SelectObject(CFont* font)
{
    return font ? CFont::FromHandle((HFONT)::SelectObject(m_hDC, font->m_hObject)) : nullptr;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    return bitmap ? CBitmap::FromHandle((HBITMAP)::SelectObject(m_hDC, bitmap->m_hObject))
                  : nullptr;
}

CGdiObject* CDC::SelectObject(CGdiObject* object)
{
    return object ? CGdiObject::FromHandle(::SelectObject(m_hDC, object->m_hObject)) : nullptr;
}

CGdiObject* CDC::SelectStockObject(int index)
{
    HGDIOBJ stock = ::GetStockObject(index);
    return stock ? CGdiObject::FromHandle(::SelectObject(m_hDC, stock)) : nullptr;
}

CPalette* CDC::SelectPalette(CPalette* palette, BOOL forceBackground)
{
    if (!palette)
        return nullptr;
    return CPalette::FromHandle(
        ::SelectPalette(m_hDC, (HPALETTE)palette->m_hObject, forceBackground));
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    // Zeroed, so a failed call answers (0, 0); otherwise this is the former origin, for restoring
    // later.
    POINT old{};
    ::SetViewportOrgEx(m_hDC, x, y, &old);
    return old;
}

CPoint CDC::GetViewportOrg() const
{
    POINT p{};
    ::GetViewportOrgEx(m_hDC, &p);
    return p;
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    POINT old{};
    ::SetWindowOrgEx(m_hDC, x, y, &old);
    return old;
}

CPoint CDC::OffsetViewportOrg(int dx, int dy)
{
    POINT old{};
    ::OffsetViewportOrgEx(m_hDC, dx, dy, &old);
    return old;
}

CPoint CDC::SetBrushOrg(int x, int y)
{
    POINT old{};
    ::SetBrushOrgEx(m_hDC, x, y, &old);
    return old;
}

CPoint CDC::MoveTo(int x, int y)
{
    POINT old{};
    ::MoveToEx(m_hDC, x, y, &old);
    return old;
}

CPoint CDC::GetCurrentPosition() const
{
    POINT p{};
    ::GetCurrentPositionEx(m_hDC, &p);
    return p;
}

void CDC::FillSolidRect(LPCRECT r, COLORREF color)
{
    // The background colour fills, as the library does it, and is left set.
    ::SetBkColor(m_hDC, color);
    ::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, r, "", 0, nullptr);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, color);
}

void CDC::Draw3dRect(LPCRECT r, COLORREF topLeft, COLORREF bottomRight)
{
    Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
    // The top and left lines stop one pixel short, leaving the top-right and bottom-left corners
    // to the second colour. For 10 by 5 at the origin, the top is 9 wide, the left 4 high, the
    // right column at x 9 and the bottom row at y 4.
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
}

CSize CDC::GetTextExtent(LPCSTR text, int count) const
{
    SIZE s{};
    ::GetTextExtentPoint32(m_hDC, text, count, &s);
    return s;
}

CPaintDC::CPaintDC(HWND hwnd) : m_hWnd(hwnd)
{
    HDC dc = ::BeginPaint(hwnd, &m_ps);
    if (dc)
        Attach(dc);
}

CPaintDC::~CPaintDC()
{
    // EndPaint gives the handle back, so the base destructor must find none.
    Detach();
    ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(HWND hwnd) : m_hWnd(hwnd)
{
    if (HDC dc = ::GetDC(hwnd))
        Attach(dc);
}

CClientDC::~CClientDC()
{
    // Nothing is released when GetDC failed, as Detach then answers null.
    if (HDC dc = Detach())
        ::ReleaseDC(m_hWnd, dc);
}

CWindowDC::CWindowDC(HWND hwnd) : m_hWnd(hwnd)
{
    if (HDC dc = ::GetWindowDC(hwnd))
        Attach(dc);
}

CWindowDC::~CWindowDC()
{
    if (HDC dc = Detach())
        ::ReleaseDC(m_hWnd, dc);
}
