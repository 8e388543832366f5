// The class library's device contexts: CDC wraps an HDC; CPaintDC, CClientDC and CWindowDC get
// theirs from a window and give it back when they go. The window classes come later: the
// window DCs take an HWND for now.
#pragma once
#include "mfc/CGdiObject.h"
#include "mfc/CRect.h"
#include "mfc/CString.h"

// The inline state and drawing methods pass m_hDC to the GDI function of the same name and hand
// back any result, so a failure shows as that function's own error value. Copying is deleted
// because two objects would otherwise hold one HDC and the same ownership flag.
class CDC {
public:
    CDC() = default;
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;
    // The inline methods do not read this handle: queries such as GetDeviceCaps and GetTextColor
    // go to m_hDC.
    HDC m_hAttribDC = nullptr;

    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    BOOL Attach(HDC dc);
    HDC Detach();
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();
    static CDC* FromHandle(HDC dc);
    static void DeleteTempMap();

    // Selection answers the object that was selected before (a temporary wrapper).
    CPen* SelectObject(CPen* pen);
    // GDI does not delete a pen or brush that is still selected into a device context, so put the
    // old object back before deleting the new one.
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    CGdiObject* SelectObject(CGdiObject* object);
    CGdiObject* SelectStockObject(int index);
    CPalette* SelectPalette(CPalette* palette, BOOL forceBackground);
    UINT RealizePalette() { return ::RealizePalette(m_hDC); }
    // The handle is read from the DC at each call, so selections made with plain GDI calls show up
    // here too.
    CPen* GetCurrentPen() const { return CPen::FromHandle((HPEN)GetCurrentObject(m_hDC, OBJ_PEN)); }
    CBrush* GetCurrentBrush() const
    {
        return CBrush::FromHandle((HBRUSH)GetCurrentObject(m_hDC, OBJ_BRUSH));
    }
    CFont* GetCurrentFont() const
    {
        return CFont::FromHandle((HFONT)GetCurrentObject(m_hDC, OBJ_FONT));
    }

    // The :: matters in these wrappers: without it the name would find the member itself, which
    // takes no HDC.
    int SaveDC() { return ::SaveDC(m_hDC); }
    // A positive number is one that SaveDC returned; a negative one counts back from the latest,
    // so -1 undoes the last save. States saved after the restored one are dropped too: after saves
    // 1, 2 and 3, RestoreDC(2) leaves only 1.
    BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }
    // Answers the previous colour, which the caller can keep to put it back later, or CLR_INVALID
    // on failure.
    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    int SetROP2(int mode) { return ::SetROP2(m_hDC, mode); }
    int GetROP2() const { return ::GetROP2(m_hDC); }
    int SetPolyFillMode(int mode) { return ::SetPolyFillMode(m_hDC, mode); }
    int SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }
    UINT SetTextAlign(UINT align) { return ::SetTextAlign(m_hDC, align); }
    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
    CPoint GetViewportOrg() const;
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(POINT p) { return SetWindowOrg(p.x, p.y); }
    CPoint OffsetViewportOrg(int dx, int dy);
    CPoint SetBrushOrg(int x, int y);
    void LPtoDP(LPPOINT points, int count = 1) const { ::LPtoDP(m_hDC, points, count); }
    void DPtoLP(LPPOINT points, int count = 1) const { ::DPtoLP(m_hDC, points, count); }
    // A RECT is four LONGs in a row, laid out like the two POINTs (left, top) and (right, bottom),
    // hence the count of 2. Where the mapping flips an axis, top can come out greater than bottom.
    void LPtoDP(LPRECT rect) const { ::LPtoDP(m_hDC, reinterpret_cast<LPPOINT>(rect), 2); }
    void DPtoLP(LPRECT rect) const { ::DPtoLP(m_hDC, reinterpret_cast<LPPOINT>(rect), 2); }

    // GDI works with a copy of the region, so the caller still owns rgn and must delete it. A null
    // rgn removes the clip region.
    int SelectClipRgn(HRGN rgn) { return ::SelectClipRgn(m_hDC, rgn); }
    // This can only shrink the clip area. To widen it again, bracket the call with SaveDC and
    // RestoreDC or select another region.
    int IntersectClipRect(int l, int t, int r, int b)
    {
        return ::IntersectClipRect(m_hDC, l, t, r, b);
    }
    int IntersectClipRect(LPCRECT r)
    {
        return IntersectClipRect(r->left, r->top, r->right, r->bottom);
    }
    int ExcludeClipRect(int l, int t, int r, int b) { return ::ExcludeClipRect(m_hDC, l, t, r, b); }
    int GetClipBox(LPRECT r) const { return ::GetClipBox(m_hDC, r); }
    BOOL PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
    BOOL RectVisible(LPCRECT r) const { return ::RectVisible(m_hDC, r); }

    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    CPoint GetCurrentPosition() const;
    // Draws up to, but not including, (x, y) and then makes (x, y) the current position, so
    // chained calls join up.
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    BOOL Polyline(const POINT* points, int count) { return ::Polyline(m_hDC, points, count); }
    // The last point is joined to the first, the outline uses the current pen and the inside the
    // current brush. SetPolyFillMode decides what counts as inside when edges cross.
    BOOL Polygon(const POINT* points, int count) { return ::Polygon(m_hDC, points, count); }
    BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
    BOOL Rectangle(LPCRECT r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
    BOOL Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
    BOOL Ellipse(LPCRECT r) { return Ellipse(r->left, r->top, r->right, r->bottom); }
    // The brush is passed directly and need not be selected, but the pointer must not be null. The
    // right and bottom edges are left out: a rectangle from 0 to 10 fills pixels 0 to 9.
    void FillRect(LPCRECT r, CBrush* brush) { ::FillRect(m_hDC, r, (HBRUSH)brush->m_hObject); }
    void FrameRect(LPCRECT r, CBrush* brush) { ::FrameRect(m_hDC, r, (HBRUSH)brush->m_hObject); }
    void InvertRect(LPCRECT r) { ::InvertRect(m_hDC, r); }
    void FillSolidRect(LPCRECT r, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    // Top and left lines in the first colour, bottom and right in the second, one pixel wide.
    void Draw3dRect(LPCRECT r, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    BOOL FillRgn(HRGN rgn, CBrush* brush)
    {
        return ::FillRgn(m_hDC, rgn, (HBRUSH)brush->m_hObject);
    }
    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
    BOOL DrawIcon(POINT p, HICON icon) { return DrawIcon(p.x, p.y, icon); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF GetPixel(POINT p) const { return GetPixel(p.x, p.y); }
    // Answers the colour really drawn, which can differ from c when the device has no exact match;
    // SetPixelV reports only success.
    COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
    COLORREF SetPixel(POINT p, COLORREF c) { return SetPixel(p.x, p.y, c); }
    BOOL SetPixelV(int x, int y, COLORREF c) { return ::SetPixelV(m_hDC, x, y, c); }
    BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }
    // The source may be null for raster operations that read no source, such as PATCOPY or
    // BLACKNESS.
    BOOL BitBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, DWORD rop)
    {
        return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, rop);
    }
    BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, int ws, int hs, DWORD rop)
    {
        return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, ws, hs, rop);
    }

    BOOL TextOut(int x, int y, LPCSTR text, int count)
    {
        return ::TextOut(m_hDC, x, y, text, count);
    }
    // The length comes from the string object, so no terminator is searched for.
    BOOL TextOut(int x, int y, const CString& text)
    {
        return TextOut(x, y, text, text.GetLength());
    }
    BOOL ExtTextOut(
        int x, int y, UINT options, LPCRECT r, LPCSTR text, UINT count, const INT* widths)
    {
        return ::ExtTextOut(m_hDC, x, y, options, r, text, count, widths);
    }
    // A count of -1 means the text ends at its terminator. With DT_CALCRECT nothing is drawn and r
    // is changed to the size the text needs.
    int DrawText(LPCSTR text, int count, LPRECT r, UINT format)
    {
        return ::DrawText(m_hDC, text, count, r, format);
    }
    int DrawText(const CString& text, LPRECT r, UINT format)
    {
        return DrawText(text, text.GetLength(), r, format);
    }
    CSize GetTextExtent(LPCSTR text, int count) const;
    CSize GetTextExtent(const CString& text) const { return GetTextExtent(text, text.GetLength()); }
    BOOL GetTextMetrics(TEXTMETRIC* tm) const { return ::GetTextMetrics(m_hDC, tm); }

protected:
    bool m_ownsDC = false; // made by CreateCompatibleDC: deleted with the object
};

class CPaintDC : public CDC {
public:
    explicit CPaintDC(HWND hwnd);
    ~CPaintDC() override;
    HWND m_hWnd = nullptr;
    // EndPaint needs the PAINTSTRUCT that BeginPaint filled, so it has to live as long as the
    // paint DC.
    PAINTSTRUCT m_ps{};
};

class CClientDC : public CDC {
public:
    explicit CClientDC(HWND hwnd);
    ~CClientDC() override;
    HWND m_hWnd = nullptr;
};

class CWindowDC : public CDC {
public:
    explicit CWindowDC(HWND hwnd);
    ~CWindowDC() override;
    HWND m_hWnd = nullptr;
};
