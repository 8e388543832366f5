// The class library's tree view, list view and header wrappers: each call is the control's
// message. They hold no data of their own, so a view can hand out its window as one of them.
#pragma once
#include "mfc/CControls.h"
#include "mfc/CImageList.h"
#include "mfc/CWnd.h"

#include <win32/commctrl.h>

#include <map>
#include <memory>

#include "mfc/Position.h"

// The image list object of a handle the control holds; it never destroys the list.
CImageList* AfxImageListFromHandle(HIMAGELIST list);

// The object of a window as the wrapper class T: its own when it has one of that class, else a
// stand-in of class T that only carries the handle (it never destroys the window).
template <class T>
T* AfxTypedFromHandle(HWND hwnd)
{
    // Controls answer 0 when they have no such child window, so the getters built on this return
    // null then.
    if (!hwnd)
        return nullptr;
    if (T* own = dynamic_cast<T*>(CWnd::FromHandlePermanent(hwnd)))
        return own;
    // This destructor body runs before T's own, so the base classes find no handle left and leave
    // the window alone.
    struct Borrowed : T {
        ~Borrowed() override { this->m_hWnd = nullptr; }
    };
    // There is one map for each T in each thread. Entries are not erased, so a returned pointer
    // lasts until its thread ends; the map owns it and callers must not delete it.
    static thread_local std::map<HWND, std::unique_ptr<Borrowed>> known;
    auto& slot = known[hwnd];
    if (!slot)
        slot = std::make_unique<Borrowed>();
    slot->m_hWnd = hwnd;
    return slot.get();
}

// Wraps a header control. The item calls take an HDITEMA whose mask the caller must fill in first,
// since it tells the control which fields to read or write.
class CHeaderCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id)
    {
        return CWnd::Create(WC_HEADER, "", style, r, parent, id);
    }
    using CWnd::Create;
    int GetItemCount() const { return (int)SendMessage(HDM_GETITEMCOUNT); }
    // Gives the index of the new item, or -1 on failure.
    int InsertItem(int index, HDITEMA* item)
    {
        return (int)SendMessage(HDM_INSERTITEMA, (WPARAM)index, (LPARAM)item);
    }
    BOOL DeleteItem(int index) { return (BOOL)SendMessage(HDM_DELETEITEM, (WPARAM)index); }
    BOOL GetItem(int index, HDITEMA* item) const
    {
        return (BOOL)SendMessage(HDM_GETITEMA, (WPARAM)index, (LPARAM)item);
    }
    BOOL SetItem(int index, HDITEMA* item)
    {
        return (BOOL)SendMessage(HDM_SETITEMA, (WPARAM)index, (LPARAM)item);
    }
    BOOL GetItemRect(int index, LPRECT r) const
    {
        return (BOOL)SendMessage(HDM_GETITEMRECT, (WPARAM)index, (LPARAM)r);
    }
};

// Wraps a list view, whose items are known by index. The overloads with separate arguments fill a
// zeroed structure and pass it to the pointer version, where the mask decides which fields count.
// Indexes shift when items are inserted, deleted or sorted, so one kept across such a call may
// name another item.
class CListCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id)
    {
        return CWnd::Create(WC_LISTVIEW, "", style, r, parent, id);
    }
    using CWnd::Create;

    // Columns.
    int InsertColumn(int index, const LVCOLUMNA* column)
    {
        return (int)SendMessage(LVM_INSERTCOLUMNA, (WPARAM)index, (LPARAM)column);
    }
    // -1 for width or subItem means not given: the field's mask bit stays clear and the control
    // uses its default. InsertColumn(0, "Name", LVCFMT_LEFT, 120) sends text, format and width,
    // but no subitem.
    int InsertColumn(
        int index, LPCSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1)
    {
        LVCOLUMNA c{};
        c.mask = LVCF_TEXT | LVCF_FMT;
        // The cast drops const because the structure also serves reading; an insert does not write
        // to the text.
        c.pszText = (LPSTR)heading;
        c.fmt = format;
        if (width != -1) {
            c.mask |= LVCF_WIDTH;
            c.cx = width;
        }
        if (subItem != -1) {
            c.mask |= LVCF_SUBITEM;
            c.iSubItem = subItem;
        }
        return InsertColumn(index, &c);
    }
    BOOL DeleteColumn(int index) { return (BOOL)SendMessage(LVM_DELETECOLUMN, (WPARAM)index); }
    // The caller sets the mask, and for the heading also a buffer and its size, before the call.
    BOOL GetColumn(int index, LVCOLUMNA* column) const
    {
        return (BOOL)SendMessage(LVM_GETCOLUMNA, (WPARAM)index, (LPARAM)column);
    }
    BOOL SetColumn(int index, const LVCOLUMNA* column)
    {
        return (BOOL)SendMessage(LVM_SETCOLUMNA, (WPARAM)index, (LPARAM)column);
    }
    int GetColumnWidth(int index) const
    {
        return (int)SendMessage(LVM_GETCOLUMNWIDTH, (WPARAM)index);
    }
    BOOL SetColumnWidth(int index, int width)
    {
        // Only the low 16 bits of the width travel, so LVSCW_AUTOSIZE, which is -1, is sent as
        // 0xFFFF.
        return (BOOL)SendMessage(LVM_SETCOLUMNWIDTH, (WPARAM)index, MAKELPARAM(width, 0));
    }
    CHeaderCtrl* GetHeaderCtrl() const
    {
        // The header belongs to the list view, so the object returned must not be used to destroy
        // it.
        return AfxTypedFromHandle<CHeaderCtrl>((HWND)SendMessage(LVM_GETHEADER));
    }

    // Items.
    int GetItemCount() const { return (int)SendMessage(LVM_GETITEMCOUNT); }
    // In a list with LVS_OWNERDATA this sets how many items exist; in others it only reserves room
    // ahead of many inserts.
    BOOL SetItemCount(int count) { return (BOOL)SendMessage(LVM_SETITEMCOUNT, (WPARAM)count); }
    int InsertItem(const LVITEMA* item)
    {
        return (int)SendMessage(LVM_INSERTITEMA, 0, (LPARAM)item);
    }
    // A sorting list may place the item elsewhere, so use the returned index, not the one passed,
    // when filling in its subitems.
    int InsertItem(int index, LPCSTR text)
    {
        LVITEMA it{};
        it.mask = LVIF_TEXT;
        it.iItem = index;
        it.pszText = (LPSTR)text;
        return InsertItem(&it);
    }
    int InsertItem(int index, LPCSTR text, int image)
    {
        LVITEMA it{};
        it.mask = LVIF_TEXT | LVIF_IMAGE;
        it.iItem = index;
        it.pszText = (LPSTR)text;
        it.iImage = image;
        return InsertItem(&it);
    }
    // Arguments whose bit is missing from mask are copied into the structure but ignored by the
    // control.
    int InsertItem(
        UINT mask, int index, LPCSTR text, UINT state, UINT stateMask, int image, LPARAM data)
    {
        LVITEMA it{};
        it.mask = mask;
        it.iItem = index;
        it.pszText = (LPSTR)text;
        it.state = state;
        it.stateMask = stateMask;
        it.iImage = image;
        it.lParam = data;
        return InsertItem(&it);
    }
    BOOL GetItem(LVITEMA* item) const { return (BOOL)SendMessage(LVM_GETITEMA, 0, (LPARAM)item); }
    BOOL SetItem(const LVITEMA* item) { return (BOOL)SendMessage(LVM_SETITEMA, 0, (LPARAM)item); }
    // Subitem 0 is the item itself. State and data belong to the whole item, so they are set
    // through subitem 0.
    BOOL SetItem(int index, int subItem, UINT mask, LPCSTR text, int image, UINT state,
        UINT stateMask, LPARAM data)
    {
        LVITEMA it{};
        it.mask = mask;
        it.iItem = index;
        it.iSubItem = subItem;
        it.pszText = (LPSTR)text;
        it.iImage = image;
        it.state = state;
        it.stateMask = stateMask;
        it.lParam = data;
        return SetItem(&it);
    }
    // This message takes the item from wParam and always sets text, so neither iItem nor a mask is
    // filled in.
    BOOL SetItemText(int index, int subItem, LPCSTR text)
    {
        LVITEMA it{};
        it.iSubItem = subItem;
        it.pszText = (LPSTR)text;
        return (BOOL)SendMessage(LVM_SETITEMTEXTA, (WPARAM)index, (LPARAM)&it);
    }
    // The count returned leaves out the terminating NUL. A result of size - 1 may therefore be a
    // cut text.
    int GetItemText(int index, int subItem, LPSTR buffer, int size) const
    {
        LVITEMA it{};
        it.iSubItem = subItem;
        it.pszText = buffer;
        it.cchTextMax = size;
        return (int)SendMessage(LVM_GETITEMTEXTA, (WPARAM)index, (LPARAM)&it);
    }
    // Retries with doubled buffers while the count reaches size - 1: a text of 300 characters
    // fills the 256-byte buffer with 255, then fits in 512.
    CString GetItemText(int index, int subItem) const;
    // Only LVIF_PARAM is in the mask, so the null text and zero image passed along change nothing.
    BOOL SetItemData(int index, DWORD_PTR data)
    {
        return SetItem(index, 0, LVIF_PARAM, nullptr, 0, 0, 0, (LPARAM)data);
    }
    DWORD_PTR GetItemData(int index) const
    {
        LVITEMA it{};
        it.mask = LVIF_PARAM;
        it.iItem = index;
        // 0 means either that the item could not be read or that its stored value is 0.
        return GetItem(&it) ? (DWORD_PTR)it.lParam : 0;
    }
    // Only the bits in mask change. An index of -1 addresses all items, so SetItemState(-1, 0,
    // LVIS_SELECTED) clears the selection.
    BOOL SetItemState(int index, UINT state, UINT mask)
    {
        LVITEMA it{};
        it.state = state;
        it.stateMask = mask;
        return (BOOL)SendMessage(LVM_SETITEMSTATE, (WPARAM)index, (LPARAM)&it);
    }
    UINT GetItemState(int index, UINT mask) const
    {
        return (UINT)SendMessage(LVM_GETITEMSTATE, (WPARAM)index, (LPARAM)mask);
    }
    // Later items move down by one, so a loop that deletes by index should run from the highest to
    // the lowest.
    BOOL DeleteItem(int index) { return (BOOL)SendMessage(LVM_DELETEITEM, (WPARAM)index); }
    BOOL DeleteAllItems() { return (BOOL)SendMessage(LVM_DELETEALLITEMS); }
    BOOL GetItemRect(int index, LPRECT r, UINT code) const
    {
        if (!r)
            return FALSE;
        // The message reads the wanted part, an LVIR_ code, from left before it overwrites the
        // rectangle, so this must come before the send.
        r->left = (LONG)code;
        return (BOOL)SendMessage(LVM_GETITEMRECT, (WPARAM)index, (LPARAM)r);
    }

    // Selection and searching.
    int GetNextItem(int start, int flags) const
    {
        // The search begins after start, so -1 covers the list from item 0; the result is -1 when
        // nothing matches.
        return (int)SendMessage(LVM_GETNEXTITEM, (WPARAM)start, MAKELPARAM(flags, 0));
    }
    UINT GetSelectedCount() const { return (UINT)SendMessage(LVM_GETSELECTEDCOUNT); }
    // A position is the selected item's index plus one, so NULL ends the walk.
    POSITION GetFirstSelectedItemPosition() const
    {
        // The added 1 keeps item 0 apart from NULL, and the -1 for no selection becomes NULL.
        return (POSITION)(INT_PTR)(GetNextItem(-1, LVNI_SELECTED) + 1);
    }
    // pos must not be NULL on entry. With items 2 and 5 selected, pos starts at 3; the first call
    // returns 2 and sets pos to 6, the second returns 5 and sets it to NULL.
    int GetNextSelectedItem(POSITION& pos) const
    {
        int index = (int)(INT_PTR)pos - 1;
        // The next item is looked up before this one is handed out, so the caller may deselect it.
        // Deleting it would shift the later indexes, and pos would no longer match.
        pos = (POSITION)(INT_PTR)(GetNextItem(index, LVNI_SELECTED) + 1);
        return index;
    }
    int FindItem(LVFINDINFOA* find, int start = -1) const
    {
        return (int)SendMessage(LVM_FINDITEMA, (WPARAM)start, (LPARAM)find);
    }
    int HitTest(LVHITTESTINFO* info) const
    {
        return (int)SendMessage(LVM_HITTEST, 0, (LPARAM)info);
    }
    // pt is in client coordinates. The result is -1 when no item is hit, and flags then still
    // tells where the point lies.
    int HitTest(CPoint pt, UINT* flags = nullptr) const
    {
        LVHITTESTINFO info{};
        info.pt = pt;
        int i = HitTest(&info);
        if (flags)
            *flags = info.flags;
        return i;
    }
    // Besides returning the index, the control fills in iItem and iSubItem of info.
    int SubItemHitTest(LVHITTESTINFO* info)
    {
        return (int)SendMessage(LVM_SUBITEMHITTEST, 0, (LPARAM)info);
    }
    BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data)
    {
        // compare receives the data values of two items, not their indexes, so these must be set
        // before sorting; data is passed through as its third argument.
        return (BOOL)SendMessage(LVM_SORTITEMS, (WPARAM)data, (LPARAM)compare);
    }

    // Label edits.
    CEdit* EditLabel(int index)
    {
        // Null when the edit did not begin. The control needs the focus first, and it destroys the
        // edit window itself when editing ends.
        return AfxTypedFromHandle<CEdit>((HWND)SendMessage(LVM_EDITLABELA, (WPARAM)index));
    }
    CEdit* GetEditControl() const
    {
        return AfxTypedFromHandle<CEdit>((HWND)SendMessage(LVM_GETEDITCONTROL));
    }

    // The view.
    BOOL EnsureVisible(int index, BOOL partialOK)
    {
        return (BOOL)SendMessage(LVM_ENSUREVISIBLE, (WPARAM)index, partialOK);
    }
    int GetTopIndex() const { return (int)SendMessage(LVM_GETTOPINDEX); }
    int GetCountPerPage() const { return (int)SendMessage(LVM_GETCOUNTPERPAGE); }
    BOOL RedrawItems(int first, int last)
    {
        // last is included. The items are only marked for repainting, and are drawn with the next
        // paint message.
        return (BOOL)SendMessage(LVM_REDRAWITEMS, (WPARAM)first, last);
    }
    BOOL Update(int index) { return (BOOL)SendMessage(LVM_UPDATE, (WPARAM)index); }
    // Returns the list used before, as an object that does not destroy it; a null list removes the
    // current one. The list view destroys its image lists when it goes, unless it has
    // LVS_SHAREIMAGELISTS.
    CImageList* SetImageList(CImageList* list, int which)
    {
        return AfxImageListFromHandle((HIMAGELIST)SendMessage(
            LVM_SETIMAGELIST, (WPARAM)which, (LPARAM)(list ? list->m_hImageList : nullptr)));
    }
    CImageList* GetImageList(int which) const
    {
        return AfxImageListFromHandle((HIMAGELIST)SendMessage(LVM_GETIMAGELIST, (WPARAM)which));
    }
    DWORD SetExtendedStyle(DWORD style)
    {
        // A mask of 0 in wParam replaces the whole set, so to add one style combine it with
        // GetExtendedStyle(); the old set is returned.
        return (DWORD)SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, (LPARAM)style);
    }
    DWORD GetExtendedStyle() const { return (DWORD)SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE); }
    COLORREF GetBkColor() const { return (COLORREF)SendMessage(LVM_GETBKCOLOR); }
    BOOL SetBkColor(COLORREF c) { return (BOOL)SendMessage(LVM_SETBKCOLOR, 0, (LPARAM)c); }
    COLORREF GetTextColor() const { return (COLORREF)SendMessage(LVM_GETTEXTCOLOR); }
    BOOL SetTextColor(COLORREF c) { return (BOOL)SendMessage(LVM_SETTEXTCOLOR, 0, (LPARAM)c); }
    COLORREF GetTextBkColor() const { return (COLORREF)SendMessage(LVM_GETTEXTBKCOLOR); }
    BOOL SetTextBkColor(COLORREF c) { return (BOOL)SendMessage(LVM_SETTEXTBKCOLOR, 0, (LPARAM)c); }
    // Measures the bare text; a column needs some padding on top to show it uncut.
    int GetStringWidth(LPCSTR text) const
    {
        return (int)SendMessage(LVM_GETSTRINGWIDTHA, 0, (LPARAM)text);
    }
    BOOL Arrange(UINT code) { return (BOOL)SendMessage(LVM_ARRANGE, (WPARAM)code); }
};

// Wraps a tree view. Items are known by handles, which stay the same when other items are
// inserted, deleted or sorted, and end with their own item. Most reading and writing of items goes
// through GetItem and SetItem with a mask, and walking goes through GetNextItem.
class CTreeCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id)
    {
        return CWnd::Create(WC_TREEVIEW, "", style, r, parent, id);
    }
    using CWnd::Create;

    HTREEITEM InsertItem(const TVINSERTSTRUCTA* insert)
    {
        return (HTREEITEM)SendMessage(TVM_INSERTITEMA, 0, (LPARAM)insert);
    }
    HTREEITEM InsertItem(UINT mask, LPCSTR text, int image, int selectedImage, UINT state,
        UINT stateMask, LPARAM data, HTREEITEM parent, HTREEITEM after)
    {
        TVINSERTSTRUCTA ins{};
        ins.hParent = parent;
        // Either a sibling to follow or a rule such as TVI_FIRST, TVI_LAST or TVI_SORT.
        ins.hInsertAfter = after;
        ins.item.mask = mask;
        ins.item.pszText = (LPSTR)text;
        ins.item.iImage = image;
        ins.item.iSelectedImage = selectedImage;
        ins.item.state = state;
        ins.item.stateMask = stateMask;
        ins.item.lParam = data;
        return InsertItem(&ins);
    }
    // Only the text bit is set, so the five zeros for images, state and data are not read by the
    // control.
    HTREEITEM InsertItem(LPCSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST)
    {
        return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, after);
    }
    HTREEITEM InsertItem(LPCSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
        HTREEITEM after = TVI_LAST)
    {
        return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, image, selectedImage,
            0, 0, 0, parent, after);
    }
    // Deletes the item's whole branch, so handles to its descendants end too.
    BOOL DeleteItem(HTREEITEM item) { return (BOOL)SendMessage(TVM_DELETEITEM, 0, (LPARAM)item); }
    // TVI_ROOT stands above the top-level items, so deleting it empties the tree.
    BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
    UINT GetCount() const { return (UINT)SendMessage(TVM_GETCOUNT); }
    // This is how many items fit into the window, which can be more than the tree holds.
    UINT GetVisibleCount() const { return (UINT)SendMessage(TVM_GETVISIBLECOUNT); }

    // Walking the tree.
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const
    {
        // code picks the relation, and null marks the end. To visit the children of an item, take
        // GetChildItem, then GetNextSiblingItem until it gives null.
        return (HTREEITEM)SendMessage(TVM_GETNEXTITEM, code, (LPARAM)item);
    }
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
    HTREEITEM GetNextVisibleItem(HTREEITEM item) const
    {
        return GetNextItem(item, TVGN_NEXTVISIBLE);
    }
    HTREEITEM GetPrevVisibleItem(HTREEITEM item) const
    {
        return GetNextItem(item, TVGN_PREVIOUSVISIBLE);
    }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    HTREEITEM GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }
    BOOL ItemHasChildren(HTREEITEM item) const
    {
        TVITEMA it{};
        it.mask = TVIF_CHILDREN;
        it.hItem = item;
        // cChildren is a flag that can be set before children exist, for filling a branch on
        // demand, so TRUE does not promise that GetChildItem finds one.
        return GetItem(&it) && it.cChildren != 0;
    }

    // Items.
    BOOL GetItem(TVITEMA* item) const { return (BOOL)SendMessage(TVM_GETITEMA, 0, (LPARAM)item); }
    BOOL SetItem(TVITEMA* item) { return (BOOL)SendMessage(TVM_SETITEMA, 0, (LPARAM)item); }
    BOOL SetItem(HTREEITEM item, UINT mask, LPCSTR text, int image, int selectedImage, UINT state,
        UINT stateMask, LPARAM data)
    {
        TVITEMA it{};
        it.mask = mask;
        it.hItem = item;
        it.pszText = (LPSTR)text;
        it.iImage = image;
        it.iSelectedImage = selectedImage;
        it.state = state;
        it.stateMask = stateMask;
        it.lParam = data;
        return SetItem(&it);
    }
    // Grows its buffer as the list view's version does; an item that cannot be read gives empty
    // text.
    CString GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, LPCSTR text)
    {
        return SetItem(item, TVIF_TEXT, text, 0, 0, 0, 0, 0);
    }
    DWORD_PTR GetItemData(HTREEITEM item) const
    {
        TVITEMA it{};
        it.mask = TVIF_PARAM;
        it.hItem = item;
        // A failed read and a stored 0 look the same to the caller.
        return GetItem(&it) ? (DWORD_PTR)it.lParam : 0;
    }
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data)
    {
        return SetItem(item, TVIF_PARAM, nullptr, 0, 0, 0, 0, (LPARAM)data);
    }
    BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const
    {
        TVITEMA it{};
        it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        it.hItem = item;
        // On failure both references keep the caller's values.
        if (!GetItem(&it))
            return FALSE;
        image = it.iImage;
        selectedImage = it.iSelectedImage;
        return TRUE;
    }
    BOOL SetItemImage(HTREEITEM item, int image, int selectedImage)
    {
        return SetItem(
            item, TVIF_IMAGE | TVIF_SELECTEDIMAGE, nullptr, image, selectedImage, 0, 0, 0);
    }
    UINT GetItemState(HTREEITEM item, UINT mask) const
    {
        return (UINT)SendMessage(TVM_GETITEMSTATE, (WPARAM)item, (LPARAM)mask);
    }
    // Bits outside mask stay as they are: state 0 with mask TVIS_BOLD removes bold and nothing
    // else.
    BOOL SetItemState(HTREEITEM item, UINT state, UINT mask)
    {
        return SetItem(item, TVIF_STATE, nullptr, 0, 0, state, mask, 0);
    }
    BOOL GetItemRect(HTREEITEM item, LPRECT r, BOOL textOnly) const
    {
        if (!r)
            return FALSE;
        *(HTREEITEM*)r = item;
        // The message takes the item's handle from the start of the rectangle and then overwrites
        // it with the result, so the handle is stored first. FALSE also comes back for an item
        // hidden in a collapsed branch.
        return (BOOL)SendMessage(TVM_GETITEMRECT, (WPARAM)textOnly, (LPARAM)r);
    }

    // Expansion, selection and the view.
    BOOL Expand(HTREEITEM item, UINT code)
    {
        // The expanding notifications are sent only for the first expansion of an item, until
        // TVE_COLLAPSERESET clears that memory.
        return (BOOL)SendMessage(TVM_EXPAND, (WPARAM)code, (LPARAM)item);
    }
    BOOL Select(HTREEITEM item, UINT code)
    {
        return (BOOL)SendMessage(TVM_SELECTITEM, (WPARAM)code, (LPARAM)item);
    }
    // These three share one message and differ only in the code: the selection, the drop
    // highlight, or the item scrolled to the top.
    BOOL SelectItem(HTREEITEM item) { return Select(item, TVGN_CARET); }
    BOOL SelectDropTarget(HTREEITEM item) { return Select(item, TVGN_DROPHILITE); }
    BOOL SelectSetFirstVisible(HTREEITEM item) { return Select(item, TVGN_FIRSTVISIBLE); }
    BOOL EnsureVisible(HTREEITEM item)
    {
        // Opens collapsed parents and scrolls as needed. The control answers 0 when it had to
        // expand something, so FALSE is not a sign of failure.
        return (BOOL)SendMessage(TVM_ENSUREVISIBLE, 0, (LPARAM)item);
    }
    HTREEITEM HitTest(TVHITTESTINFO* info) const
    {
        return (HTREEITEM)SendMessage(TVM_HITTEST, 0, (LPARAM)info);
    }
    HTREEITEM HitTest(CPoint pt, UINT* flags = nullptr) const
    {
        TVHITTESTINFO info{};
        info.pt = pt;
        HTREEITEM h = HitTest(&info);
        // Filled in also when no item was hit and the result is null.
        if (flags)
            *flags = info.flags;
        return h;
    }
    BOOL SortChildren(HTREEITEM item)
    {
        // Sorts the direct children by their text; deeper levels keep their order.
        return (BOOL)SendMessage(TVM_SORTCHILDREN, 0, (LPARAM)item);
    }
    BOOL SortChildrenCB(LPTVSORTCB sort)
    {
        // sort names the parent and the function, which gets the data values of two items and not
        // their handles.
        return (BOOL)SendMessage(TVM_SORTCHILDRENCB, 0, (LPARAM)sort);
    }
    CEdit* EditLabel(HTREEITEM item)
    {
        return AfxTypedFromHandle<CEdit>((HWND)SendMessage(TVM_EDITLABELA, 0, (LPARAM)item));
    }
    CEdit* GetEditControl() const
    {
        return AfxTypedFromHandle<CEdit>((HWND)SendMessage(TVM_GETEDITCONTROL));
    }
    // TRUE drops the typed text, FALSE keeps it as for a normal end of editing.
    BOOL EndEditLabelNow(BOOL cancel)
    {
        return (BOOL)SendMessage(TVM_ENDEDITLABELNOW, (WPARAM)cancel);
    }
    // Returns the former list as a borrowed object. Unlike a list view, a tree view does not
    // destroy its image lists, so their owner must do so after the control is done with them.
    CImageList* SetImageList(CImageList* list, int which)
    {
        return AfxImageListFromHandle((HIMAGELIST)SendMessage(
            TVM_SETIMAGELIST, (WPARAM)which, (LPARAM)(list ? list->m_hImageList : nullptr)));
    }
    CImageList* GetImageList(UINT which) const
    {
        return AfxImageListFromHandle((HIMAGELIST)SendMessage(TVM_GETIMAGELIST, (WPARAM)which));
    }
    UINT GetIndent() const { return (UINT)SendMessage(TVM_GETINDENT); }
    // The width is in pixels, and the control raises a value below its minimum.
    void SetIndent(UINT indent) { SendMessage(TVM_SETINDENT, (WPARAM)indent); }
};
