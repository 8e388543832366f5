// The class library's image list: one HIMAGELIST, destroyed with the object.
#pragma once
#include "mfc/CDC.h"
#include "mfc/CGdiObject.h"

// Wraps the ImageList_ functions around one handle that the object owns. The list comes in through
// Create or Attach, which must precede the image calls, and is destroyed with the object unless
// Detach has taken it out. Icons and bitmaps are copied into the list, so the caller still frees
// its own.
class CImageList {
public:
    CImageList() = default;
    virtual ~CImageList() { DeleteImageList(); }
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    HIMAGELIST m_hImageList = nullptr;

    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // A strip bitmap from the resources, cut into images `cx` wide; `mask` is the colour that
    // shows the background (CLR_NONE: none).
    BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
    BOOL DeleteImageList();
    BOOL Attach(HIMAGELIST list);
    HIMAGELIST Detach();
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    operator HIMAGELIST() const { return m_hImageList; }

    int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
    int Add(CBitmap* image, CBitmap* mask);
    int Add(CBitmap* image, COLORREF maskColor);
    // Index -1 makes ImageList_ReplaceIcon append; the result is the new image's index, or -1 on
    // failure.
    int Add(HICON icon) { return ImageList_ReplaceIcon(m_hImageList, -1, icon); }
    int Replace(int index, HICON icon) { return ImageList_ReplaceIcon(m_hImageList, index, icon); }
    BOOL Replace(int index, CBitmap* image, CBitmap* mask);
    BOOL Remove(int index) { return ImageList_Remove(m_hImageList, index); }
    COLORREF SetBkColor(COLORREF color) { return ImageList_SetBkColor(m_hImageList, color); }
    COLORREF GetBkColor() const { return ImageList_GetBkColor(m_hImageList); }
    // overlay is the one-based number later put into a draw style with INDEXTOOVERLAYMASK; image
    // is the zero-based index in the list.
    BOOL SetOverlayImage(int image, int overlay)
    {
        return ImageList_SetOverlayImage(m_hImageList, image, overlay);
    }
    BOOL Draw(CDC* dc, int image, POINT pt, UINT style)
    {
        return dc && ImageList_Draw(m_hImageList, image, dc->m_hDC, pt.x, pt.y, style);
    }
    // Each call makes a new icon, which the caller must free with DestroyIcon.
    HICON ExtractIcon(int image) { return ImageList_GetIcon(m_hImageList, image, ILD_NORMAL); }
};
