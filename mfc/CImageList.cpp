/*
 * Creates, fills and frees a common-controls image list held by one handle. Both Create overloads
 * go through Attach, which destroys an earlier list only once the new one exists, so a failed
 * ImageList_Create leaves the old list in place. Adding copies the pixels, so the bitmaps passed
 * in stay the caller's.
 */
#include "mfc/CImageList.h"

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow)
{
    return Attach(ImageList_Create(cx, cy, flags, initial, grow));
}

BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask)
{
    CBitmap strip;
    if (!strip.LoadBitmap(bitmapId))
        return FALSE;
    BITMAP bm{};
    // The width check must come before the division below: a strip 100 wide with cx 16 gives 6
    // images, and cx 0 would divide by zero.
    if (!strip.GetBitmap(&bm) || cx <= 0)
        return FALSE;
    UINT flags = mask == CLR_NONE ? ILC_COLOR : ILC_COLOR | ILC_MASK;
    if (!Create(cx, bm.bmHeight, flags, bm.bmWidth / cx, grow))
        return FALSE;
    int first = mask == CLR_NONE ? Add(&strip, (CBitmap*)nullptr) : Add(&strip, mask);
    // An empty list must not pass for a loaded one, so it is destroyed and the handle goes back to
    // null.
    if (first < 0) {
        DeleteImageList();
        return FALSE;
    }
    return TRUE;
}

BOOL CImageList::DeleteImageList()
{
    if (!m_hImageList)
        return FALSE;
    return ImageList_Destroy(Detach());
}

BOOL CImageList::Attach(HIMAGELIST list)
{
    if (!list)
        return FALSE;
    DeleteImageList();
    m_hImageList = list;
    return TRUE;
}

HIMAGELIST CImageList::Detach()
{
    HIMAGELIST list = m_hImageList;
    m_hImageList = nullptr;
    return list;
}

int CImageList::Add(CBitmap* image, CBitmap* mask)
{
    if (!image)
        return -1;
    return ImageList_Add(
        m_hImageList, (HBITMAP)image->m_hObject, mask ? (HBITMAP)mask->m_hObject : nullptr);
}

int CImageList::Add(CBitmap* image, COLORREF maskColor)
{
    return image ? ImageList_AddMasked(m_hImageList, (HBITMAP)image->m_hObject, maskColor) : -1;
}

BOOL CImageList::Replace(int index, CBitmap* image, CBitmap* mask)
{
    return image
        && ImageList_Replace(m_hImageList, index, (HBITMAP)image->m_hObject,
            mask ? (HBITMAP)mask->m_hObject : nullptr);
}
