// The class library's GDI objects: each wraps one handle and deletes it with itself. FromHandle
// gives a temporary wrapper (kept until DeleteTempMap) for a handle the caller does not own.
#pragma once
#include <win32/windows.h>

// Puts typed create calls over the Win32 GDI handles, with the handle itself kept in one untyped
// field of the base class. The create methods with a body here pass the new handle to Attach, so
// the BOOL they return is Attach's answer for that handle. The typed conversion operators cast the
// field back, so a wrapper can be handed straight to a GDI call. Ownership comes in through Attach
// and leaves through Detach; what is still held goes to DeleteObject in the destructor.
class CDC;

class CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject() { DeleteObject(); }
    // Two wrappers over one handle would each delete it, so copying is ruled out; Detach and
    // Attach move a handle between wrappers.
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    // Null means that nothing is held. The derived classes cast this field without checking its
    // kind, so only a handle of the matching kind may be put in it.
    HGDIOBJ m_hObject = nullptr;

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }
    BOOL Attach(HGDIOBJ object);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    int GetObject(int size, void* out) const;
    UINT GetObjectType() const { return m_hObject ? ::GetObjectType(m_hObject) : 0; }
    BOOL CreateStockObject(int index);
    // Touches nothing in GDI; the answer only tells whether a handle is held.
    BOOL UnrealizeObject() { return m_hObject != nullptr; }

    static CGdiObject* FromHandle(HGDIOBJ object);
    static void DeleteTempMap();

private:
    static void DeleteTemporaryHandles();
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    // A constructor cannot return the BOOL, so a caller learns of a failed creation by testing the
    // handle for null.
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color)
    {
        return Attach(::CreatePen(style, width, color));
    }
    BOOL CreatePenIndirect(const LOGPEN* lp) { return Attach(::CreatePenIndirect(lp)); }
    operator HPEN() const { return (HPEN)m_hObject; }
    static CPen* FromHandle(HPEN pen);
};

class CBitmap;

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    explicit CBrush(CBitmap* pattern) { CreatePatternBrush(pattern); }
    BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
    BOOL CreatePatternBrush(CBitmap* pattern);
    BOOL CreateBrushIndirect(const LOGBRUSH* lb) { return Attach(::CreateBrushIndirect(lb)); }
    // A brush of its own in the system colour (the system's shared brush is not ours to delete).
    BOOL CreateSysColorBrush(int index) { return CreateSolidBrush(GetSysColor(index)); }
    operator HBRUSH() const { return (HBRUSH)m_hObject; }
    static CBrush* FromHandle(HBRUSH brush);
};

class CFont : public CGdiObject {
public:
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
        BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
        BYTE quality, BYTE pitchAndFamily, LPCSTR face)
    {
        return Attach(
            ::CreateFont(height, width, escapement, orientation, weight, italic, underline,
                strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily, face));
    }
    BOOL CreateFontIndirect(const LOGFONT* lf) { return Attach(::CreateFontIndirect(lf)); }
    // Tenths of a point; the height comes from the device's vertical resolution (the screen
    // when no device is given).
    BOOL CreatePointFont(int tenthsOfPoint, LPCSTR face, CDC* dc = nullptr);
    operator HFONT() const { return (HFONT)m_hObject; }
    static CFont* FromHandle(HFONT font);
};

class CBitmap : public CGdiObject {
public:
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
    {
        return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
    }
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    // MAKEINTRESOURCE packs the number into a pointer value, which picks the LPCSTR overload below
    // instead of calling this one again.
    BOOL LoadBitmap(UINT id) { return LoadBitmap(MAKEINTRESOURCE(id)); }
    // The null module name means the program's own executable, so a bitmap that lives in a DLL's
    // resources is not found here.
    BOOL LoadBitmap(LPCSTR name) { return Attach(::LoadBitmapA(GetModuleHandleA(nullptr), name)); }
    int GetBitmap(BITMAP* out) const { return GetObject(sizeof(BITMAP), out); }
    LONG GetBitmapBits(LONG count, void* bits) const
    {
        return ::GetBitmapBits((HBITMAP)m_hObject, count, bits);
    }
    operator HBITMAP() const { return (HBITMAP)m_hObject; }
    static CBitmap* FromHandle(HBITMAP bitmap);
};

class CPalette : public CGdiObject {
public:
    BOOL CreatePalette(const LOGPALETTE* lp) { return Attach(::CreatePalette(lp)); }
    int GetEntryCount() const;
    // With a null out, Windows copies nothing and returns the number of entries in the palette.
    UINT GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* out) const
    {
        return ::GetPaletteEntries((HPALETTE)m_hObject, start, count, out);
    }
    // Changes the logical palette only; a device context shows the new colours once the palette is
    // realized again.
    UINT SetPaletteEntries(UINT start, UINT count, const PALETTEENTRY* in)
    {
        return ::SetPaletteEntries((HPALETTE)m_hObject, start, count, in);
    }
    UINT GetNearestPaletteIndex(COLORREF color) const
    {
        return ::GetNearestPaletteIndex((HPALETTE)m_hObject, color);
    }
    operator HPALETTE() const { return (HPALETTE)m_hObject; }
    static CPalette* FromHandle(HPALETTE palette);
};
