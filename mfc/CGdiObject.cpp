/*
 * Wraps GDI handles in objects that own and delete them, and hands out temporary wrappers for
 * handles owned elsewhere. The creating methods pass the new handle to Attach, which gives up the
 * old object only once the new handle proves non-null. The FromHandle functions share one map per
 * thread, and its wrappers last until DeleteTemporaryHandles empties it.
 */
#include "mfc/CGdiObject.h"
#include "mfc/CDC.h"

#include <map>
#include <memory>

namespace {

// Temporary wrappers of handles owned elsewhere, per thread as the library keeps them.
std::map<HGDIOBJ, std::unique_ptr<CGdiObject>>& GdiTemporaries()
{
    thread_local std::map<HGDIOBJ, std::unique_ptr<CGdiObject>> map;
    return map;
}

// Reuses the handle's wrapper if it is a T or derives from it. Otherwise the wrapper is replaced,
// which ends pointers handed out earlier: a CPen serves a CGdiObject request, but not the reverse.
template <class T>
T* Temporary(HGDIOBJ handle)
{
    if (!handle)
        return nullptr;
    auto& map = GdiTemporaries();
    auto it = map.find(handle);
    if (it != map.end()) {
        if (T* t = dynamic_cast<T*>(it->second.get()))
            return t;
        it->second->Detach();
        map.erase(it);
    }
    auto object = std::make_unique<T>();
    object->m_hObject = handle;
    T* t = object.get();
    map.emplace(handle, std::move(object));
    return t;
}

} // namespace

// The handle must not be the one already held, because the held object is deleted first.
BOOL CGdiObject::Attach(HGDIOBJ object)
{
    if (!object)
        return FALSE;
    DeleteObject();
    m_hObject = object;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    // Detaching first leaves the wrapper empty even if the deletion fails.
    HGDIOBJ h = Detach();
    return ::DeleteObject(h);
}

int CGdiObject::GetObject(int size, void* out) const
{
    return m_hObject ? ::GetObject(m_hObject, size, out) : 0;
}

BOOL CGdiObject::CreateStockObject(int index)
{
    // Stock objects are shared: deleting them does nothing.
    HGDIOBJ h = ::GetStockObject(index);
    return Attach(h);
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ object) { return Temporary<CGdiObject>(object); }

void CGdiObject::DeleteTemporaryHandles()
{
    // Wrappers let go of their handles before they are destroyed, since the handles belong to
    // others.
    for (auto& [h, object] : GdiTemporaries())
        object->Detach();
    GdiTemporaries().clear();
}

void CGdiObject::DeleteTempMap() { DeleteTemporaryHandles(); }

CPen* CPen::FromHandle(HPEN pen) { return Temporary<CPen>(pen); }
CBrush* CBrush::FromHandle(HBRUSH brush) { return Temporary<CBrush>(brush); }
CFont* CFont::FromHandle(HFONT font) { return Temporary<CFont>(font); }
CBitmap* CBitmap::FromHandle(HBITMAP bitmap) { return Temporary<CBitmap>(bitmap); }
CPalette* CPalette::FromHandle(HPALETTE palette) { return Temporary<CPalette>(palette); }

BOOL CBrush::CreatePatternBrush(CBitmap* pattern)
{
    return pattern && Attach(::CreatePatternBrush((HBITMAP)pattern->m_hObject));
}

BOOL CFont::CreatePointFont(int tenthsOfPoint, LPCSTR face, CDC* dc)
{
    HDC h = dc ? dc->m_hDC : GetDC(nullptr);
    int dpi = GetDeviceCaps(h, LOGPIXELSY);
    if (!dc)
        ReleaseDC(nullptr, h);
    LOGFONT lf{};
    // Negative asks for character height, not cell height: 120 tenths at 96 dpi give -16.
    lf.lfHeight = -MulDiv(tenthsOfPoint, dpi > 0 ? dpi : 96, 720);
    lf.lfWeight = 400; // normal
    lstrcpynA(lf.lfFaceName, face ? face : "", LF_FACESIZE);
    return CreateFontIndirect(&lf);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    return dc && Attach(::CreateCompatibleBitmap(dc->m_hDC, width, height));
}

int CPalette::GetEntryCount() const
{
    // For a palette, GetObject writes just a WORD, the number of entries.
    WORD count = 0;
    return GetObject(sizeof count, &count) ? count : 0;
}
