// The tree and list wrappers inside a window with a message map: children inserted on demand
// through ON_NOTIFY, a column click that sorts through SortItems, walking the selection by
// positions, texts of any length, and a wrapper attached to a control made elsewhere.
#include "mfc/CCommonCtrls.h"
#include "win32/ui_helpers.h"

#include <string>
#include <vector>

namespace {

// The same ids go to Create and into the message map; if they differed, the notifications would
// miss their handlers.
enum {
    kTree = 1,
    kTreeList = 2
};

// Parent of both controls, so their WM_NOTIFY messages arrive here. The public counters let the
// test see how often each handler ran.
class Explorer : public CWnd {
public:
    CTreeCtrl tree;
    CListCtrl list;
    int expansions = 0;
    std::vector<int> columnClicks;
    bool descending = false;

    // Orders rows by their item data, not by their text. The third argument is the value handed to
    // SortItems: for 100 against 300 the answer is -1 ascending and 1 descending.
    static int CALLBACK ByData(LPARAM a, LPARAM b, LPARAM sortDescending)
    {
        // Comparing avoids squeezing a pointer-sized difference into an int.
        int c = a < b ? -1 : a > b ? 1 : 0;
        return sortDescending ? -c : c;
    }

protected:
    // Fills a folder while it is opening. A result of 0 lets the expansion go on; a nonzero one
    // would stop it.
    void OnItemExpanding(NMHDR* hdr, LRESULT* result)
    {
        NMTREEVIEWA* nm = (NMTREEVIEWA*)hdr;
        HTREEITEM h = nm->itemNew.hItem;
        // The action test skips collapsing, and the child test keeps a second opening from
        // inserting the three names again.
        if (nm->action == TVE_EXPAND && !tree.GetChildItem(h)) {
            expansions++;
            for (const char* name : {"e1m1", "e1m2", "e1m3"})
                tree.InsertItem(name, h);
        }
        *result = 0;
    }
    void OnColumnClick(NMHDR* hdr, LRESULT* result)
    {
        NMLISTVIEW* nm = (NMLISTVIEW*)hdr;
        columnClicks.push_back(nm->iSubItem);
        list.SortItems(ByData, descending);
        // Flipped after sorting, so the first click sorts ascending and the second descending.
        descending = !descending;
        *result = 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Explorer, CWnd)
ON_NOTIFY(TVN_ITEMEXPANDINGA, kTree, OnItemExpanding)
ON_NOTIFY(LVN_COLUMNCLICK, kTreeList, OnColumnClick)
END_MESSAGE_MAP()

TEST_F(UserTest, TreeAndListWrappersWorkInsideAMessageMap)
{
    // Registers the tree, list and header classes, which the Create calls below need.
    InitCommonControls();
    Explorer ex;
    ASSERT_TRUE(ex.CreateEx(0, nullptr, "Explorer", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600,
        300, nullptr, nullptr));
    ASSERT_TRUE(ex.tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT,
        CRect(0, 0, 200, 250), &ex, kTree));
    ASSERT_TRUE(
        ex.list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(210, 0, 580, 250), &ex, kTreeList));
    Pump();

    // The tree: a folder that fills itself when opened.
    HTREEITEM maps = ex.tree.InsertItem(
        TVIF_TEXT | TVIF_CHILDREN | TVIF_PARAM, "maps", 0, 0, 0, 0, 7, TVI_ROOT, TVI_LAST);
    // Claims children before any exist, so the folder can be opened and OnItemExpanding gets to
    // insert them.
    TVITEMA it{};
    it.mask = TVIF_CHILDREN;
    it.hItem = maps;
    it.cChildren = 1;
    ASSERT_TRUE(ex.tree.SetItem(&it));
    HTREEITEM sounds = ex.tree.InsertItem("sounds", 2, 3);
    EXPECT_EQ(ex.tree.GetRootItem(), maps);
    EXPECT_EQ(ex.tree.GetNextSiblingItem(maps), sounds);
    EXPECT_TRUE(ex.tree.ItemHasChildren(maps));
    EXPECT_FALSE(ex.tree.ItemHasChildren(sounds));
    EXPECT_EQ(ex.tree.GetItemData(maps), 7u);
    int image = 0, selected = 0;
    EXPECT_TRUE(ex.tree.GetItemImage(sounds, image, selected));
    EXPECT_EQ(image, 2);
    EXPECT_EQ(selected, 3);
    EXPECT_TRUE(ex.tree.Expand(maps, TVE_EXPAND));
    EXPECT_EQ(ex.expansions, 1);
    HTREEITEM first = ex.tree.GetChildItem(maps);
    EXPECT_EQ(ex.tree.GetItemText(first), CString("e1m1"));
    EXPECT_EQ(ex.tree.GetParentItem(first), maps);
    // Two roots, maps and sounds, plus the three children inserted on expansion.
    EXPECT_EQ(ex.tree.GetCount(), 5u);
    EXPECT_TRUE(ex.tree.SelectItem(first));
    EXPECT_EQ(ex.tree.GetSelectedItem(), first);
    EXPECT_EQ(ex.tree.GetItemState(first, TVIS_SELECTED), (UINT)TVIS_SELECTED);
    // Far longer than a usual fixed text buffer, so a truncated read would show up here.
    std::string huge(5000, 'w');
    EXPECT_TRUE(ex.tree.SetItemText(first, huge.c_str()));
    EXPECT_EQ(std::string(ex.tree.GetItemText(first)), huge);
    RECT r;
    // TRUE asks for the rectangle of the text alone. It is read after the long text is set,
    // because the text decides its width.
    EXPECT_TRUE(ex.tree.GetItemRect(first, &r, TRUE));
    UINT flags = 0;
    EXPECT_EQ(ex.tree.HitTest(CPoint(r.left + 2, r.top + 2), &flags), first);
    EXPECT_TRUE(ex.tree.DeleteItem(first));
    EXPECT_EQ(ex.tree.GetItemText(first), CString("")); // a stale handle: nothing, no crash
    EXPECT_FALSE(ex.tree.SetItemData(first, 1));

    // The list: a report sorted by a header click, descending on the second.
    ex.list.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
    ex.list.InsertColumn(1, "Size", LVCFMT_RIGHT, 60, 1);
    const char* names[] = {"castle", "abbey", "keep", "moat"};
    // Each size becomes both the text of column 1 and the item data, and ByData compares the
    // latter.
    LPARAM sizes[] = {300, 100, 400, 200};
    for (int i = 0; i < 4; i++) {
        int at = ex.list.InsertItem(i, names[i]);
        ex.list.SetItemText(at, 1, std::to_string(sizes[i]).c_str());
        ex.list.SetItemData(at, (DWORD_PTR)sizes[i]);
    }
    EXPECT_EQ(ex.list.GetItemCount(), 4);
    EXPECT_EQ(ex.list.GetColumnWidth(1), 60);
    CHeaderCtrl* header = ex.list.GetHeaderCtrl();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetItemCount(), 2);
    RECT hr;
    ASSERT_TRUE(header->GetItemRect(1, &hr));
    // The middle of the Size header keeps the click off the dividers, where it would start a
    // resize instead.
    ClickAt(header->m_hWnd, (hr.left + hr.right) / 2, 5);
    EXPECT_EQ(ex.columnClicks, std::vector<int>{1});
    // Ascending order is abbey 100, moat 200, castle 300, keep 400.
    EXPECT_EQ(ex.list.GetItemText(0, 0), CString("abbey"));
    EXPECT_EQ(ex.list.GetItemText(3, 1), CString("400"));
    // Moves the clock beyond the double-click time, so the next press counts as a new single
    // click.
    TestAdvanceClock(2000);
    ClickAt(header->m_hWnd, (hr.left + hr.right) / 2, 5);
    EXPECT_EQ(ex.list.GetItemText(0, 0), CString("keep"));

    // Selection walked by positions.
    ex.list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    ex.list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(ex.list.GetSelectedCount(), 2u);
    std::vector<int> walked;
    // GetNextSelectedItem advances pos itself and sets it to null after the last selected row, so
    // the loop has no step of its own.
    for (POSITION pos = ex.list.GetFirstSelectedItemPosition(); pos;)
        walked.push_back(ex.list.GetNextSelectedItem(pos));
    EXPECT_EQ(walked, (std::vector<int>{1, 3}));
    LVFINDINFOA find{};
    find.flags = LVFI_PARAM;
    find.lParam = 100;
    // After the descending sort the row with 100, abbey, is the last of four.
    EXPECT_EQ(ex.list.FindItem(&find), 3);
    // Row 99 does not exist: reads give zero or an empty text, and deleting fails.
    EXPECT_EQ(ex.list.GetItemData(99), 0u);
    EXPECT_FALSE(ex.list.DeleteItem(99));
    EXPECT_EQ(ex.list.GetItemText(99, 0), CString(""));

    // Label editing through the wrapper's edit control.
    ex.list.ModifyStyle(0, LVS_EDITLABELS);
    EXPECT_EQ(ex.list.GetItemCount(), 4);
    CEdit* edit = ex.list.EditLabel(0);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(ex.list.GetEditControl(), edit);

    EXPECT_EQ(ex.list.GetItemCount(), 4);
    // Image lists: what was set comes back.
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 2));
    // The answer is the list set before, and there was none.
    EXPECT_EQ(ex.list.SetImageList(&images, LVSIL_SMALL), nullptr);
    ASSERT_NE(ex.list.GetImageList(LVSIL_SMALL), nullptr);
    // Compared by handle, since the wrapper returned need not be the object that was set.
    EXPECT_EQ(ex.list.GetImageList(LVSIL_SMALL)->m_hImageList, images.m_hImageList);
    ex.tree.SetImageList(&images, TVSIL_NORMAL);
    EXPECT_EQ(ex.tree.GetImageList(TVSIL_NORMAL)->m_hImageList, images.m_hImageList);
    // A list view without LVS_SHAREIMAGELISTS destroys its image lists along with its window,
    // while images still owns this one. Both controls therefore let go before DestroyWindow.
    ex.list.SetImageList(nullptr, LVSIL_SMALL);
    ex.tree.SetImageList(nullptr, TVSIL_NORMAL);

    // A wrapper attached to a list made without it.
    HWND plain = CreateWindowExA(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_LIST, 0, 260, 200,
        30, ex.m_hWnd, (HMENU)9, nullptr, nullptr);
    CListCtrl other;
    ASSERT_TRUE(other.Attach(plain));
    EXPECT_EQ(other.InsertItem(0, "one"), 0);
    EXPECT_EQ(other.GetItemCount(), 1);
    EXPECT_EQ(other.GetItemText(0, 0), CString("one"));
    EXPECT_TRUE(other.DeleteAllItems());
    EXPECT_EQ(other.GetItemCount(), 0);
    // Unties the wrapper from the window, which then goes down with its parent.
    EXPECT_EQ(other.Detach(), plain);
    ex.DestroyWindow();
}

} // namespace
