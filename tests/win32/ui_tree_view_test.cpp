// The tree view driven by injected input: the order of what the parent hears, expansion on
// demand, refusals, label edits to empty and huge texts, sorting with callbacks that are no
// order at all, windows destroyed during a notification, and bad handles.
#include "ui_helpers.h"

#include <cstring>
#include <algorithm>
#include <random>

namespace {

// Checks a tree view from outside: tests send it messages or injected clicks and keys, then
// compare its items, pixels and the notifications its parent received. SetUp makes the parent
// window, and MakeTree places the control under test in it. A handler given to Listen sees the
// notifications as they arrive and its return value answers the control, while Heard gives the
// codes gathered since it was last called. A bare Heard() therefore discards the noise of
// preparation before the step being checked. Injected input takes effect only when messages are
// pumped, so the click helpers end with Pump.
class TreeViews : public UserTest, public NotifyCodes {
protected:
    // Requests for display text come whenever the control paints, so their number is not fixed.
    // Their code is handed to the base, and the callback test relies on Heard() not listing them.
    TreeViews() : NotifyCodes(TVN_GETDISPINFOA) {}
    void SetUp() override
    {
        UserTest::SetUp();
        // Registers the common control classes; without it CreateWindowExA in MakeTree would not
        // know the tree view class.
        InitCommonControls();
        parent = Top("Parent", 0, 0, 500, 400);
        Pump();
    }
    void TearDown() override
    {
        // Handlers capture locals of the test body by reference, and those are dead by now. The
        // handler has to go before the base teardown, or a late notification would run it on dead
        // variables.
        Recorder::Get().On(WM_NOTIFY, nullptr);
        UserTest::TearDown();
    }
    HWND MakeTree(DWORD style, int w = 200, int h = 200)
    {
        // For a child window the menu argument is the control's id, here 7, not a menu.
        HWND t = CreateWindowExA(0, WC_TREEVIEW, "", WS_CHILD | WS_VISIBLE | style, 10, 10, w, h,
            parent, (HMENU)7, nullptr, nullptr);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a handle.
        EXPECT_NE(t, nullptr);
        return t;
    }
    // Inserts one item and returns its handle, or null on failure. The default of -2 for children
    // means "not given": -1 is taken, being I_CHILDRENCALLBACK. With 1 the item claims children
    // before it has any, which is how the tests promise a branch to be filled later.
    static HTREEITEM Add(HWND t, HTREEITEM parent, const char* text, LPARAM data = 0,
        HTREEITEM after = TVI_LAST, int children = -2)
    {
        TVINSERTSTRUCTA ins{};
        ins.hParent = parent;
        ins.hInsertAfter = after;
        // Without TVIF_CHILDREN the control ignores cChildren, so the -2 never reaches the item.
        ins.item.mask = TVIF_TEXT | TVIF_PARAM | (children != -2 ? TVIF_CHILDREN : 0);
        ins.item.pszText = (LPSTR)text;
        ins.item.lParam = data;
        ins.item.cChildren = children;
        return (HTREEITEM)SendMessageA(t, TVM_INSERTITEMA, 0, (LPARAM)&ins);
    }
    static HTREEITEM Get(HWND t, UINT how, HTREEITEM h = nullptr)
    {
        return (HTREEITEM)SendMessageA(t, TVM_GETNEXTITEM, how, (LPARAM)h);
    }
    // Reads an item's text through a buffer of size bytes, the terminator included: size 6 yields
    // at most five characters. A refused message gives "<fail>", which keeps a bad handle apart
    // from an item whose text is empty.
    static std::string TextOf(HWND t, HTREEITEM h, int size = 256)
    {
        std::string buf((size_t)size, '\0');
        TVITEMA it{};
        it.mask = TVIF_TEXT;
        it.hItem = h;
        it.pszText = buf.data();
        it.cchTextMax = size;
        if (!SendMessageA(t, TVM_GETITEMA, 0, (LPARAM)&it))
            return "<fail>";
        // Goes through c_str() so that the result ends at the terminator; returning buf itself
        // would keep its full size, padded with zeros, and compare unequal to the expected text.
        return buf.c_str();
    }
    // The texts of the shown rows, top to bottom.
    static std::vector<std::string> Rows(HWND t)
    {
        std::vector<std::string> out;
        // The walk follows open branches only, so the number of rows tells whether a branch is
        // expanded.
        for (HTREEITEM h = Get(t, TVGN_ROOT); h; h = Get(t, TVGN_NEXTVISIBLE, h))
            out.push_back(TextOf(t, h));
        return out;
    }
    // Gives the item's rectangle in client coordinates, of the label alone or of the whole row.
    // The message's result is not checked, so h has to be an item that is shown.
    static RECT ItemRect(HWND t, HTREEITEM h, BOOL textOnly = TRUE)
    {
        RECT r{};
        // TVM_GETITEMRECT takes the item handle in the first bytes of the very RECT it fills. On
        // 64-bit the handle covers both left and top, so it is copied as bytes and not assigned to
        // one field.
        std::memcpy(&r, &h, sizeof h);
        SendMessageA(t, TVM_GETITEMRECT, textOnly, (LPARAM)&r);
        return r;
    }
    void ClickItem(HWND t, HTREEITEM h, bool dbl = false)
    {
        RECT r = ItemRect(t, h);
        // Three pixels into the label at half its height, turned into the screen coordinates that
        // injected clicks use.
        POINT p = At(t, r.left + 3, (r.top + r.bottom) / 2);
        TestAdvanceClock(2000); // never a double click by accident
        TestClick(p.x, p.y);
        // The clock does not move between the two clicks, which is what makes them a double click.
        if (dbl)
            TestClick(p.x, p.y);
        Pump();
    }
    // Clicks the expand button, which sits in the indent cell left of the label. With an indent of
    // 19 the point is 19 / 2 + 1 = 10 pixels left of the text. This holds only while no image
    // stands between button and label, since an image pushes the label to the right.
    void ClickButton(HWND t, HTREEITEM h)
    {
        RECT r = ItemRect(t, h);
        int indent = (int)SendMessageA(t, TVM_GETINDENT, 0, 0);
        POINT p = At(t, r.left - indent / 2 - 1, (r.top + r.bottom) / 2);
        // Tests click the same button several times in a row; without the pause two of those
        // clicks could merge into a double click and toggle differently.
        TestAdvanceClock(2000);
        TestClick(p.x, p.y);
        Pump();
    }
    HWND parent = nullptr;
};

// Builds a small tree with each kind of insert position, walks it in every direction, then repeats
// the calls with handles that name no item. The final counts show that the refused calls changed
// nothing.
TEST_F(TreeViews, ItemsGoWhereAskedAndBadHandlesFail)
{
    HWND t = MakeTree(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
    HTREEITEM b = Add(t, TVI_ROOT, "Bravo", 2);
    HTREEITEM a = Add(t, TVI_ROOT, "Alpha", 1, TVI_FIRST);
    HTREEITEM d = Add(t, TVI_ROOT, "delta", 4);
    HTREEITEM c = Add(t, TVI_ROOT, "charlie", 3, TVI_SORT); // sorted without regard to case
    HTREEITEM x = Add(t, b, "x-ray", 5);
    HTREEITEM after = Add(t, TVI_ROOT, "after alpha", 6, a);
    ASSERT_TRUE(a && b && c && d && x && after);
    EXPECT_EQ(Rows(t),
        (std::vector<std::string>{
            "Alpha", "after alpha", "Bravo", "charlie", "delta"})); // x-ray is in a closed branch
    // The five rows plus x-ray: the count includes items in closed branches.
    EXPECT_EQ(SendMessageA(t, TVM_GETCOUNT, 0, 0), 6);
    EXPECT_EQ(Get(t, TVGN_PARENT, x), b);
    // A top-level item has a null parent, not TVI_ROOT, although TVI_ROOT is accepted as the
    // parent in the other direction.
    EXPECT_EQ(Get(t, TVGN_PARENT, b), nullptr);
    EXPECT_EQ(Get(t, TVGN_CHILD, b), x);
    EXPECT_EQ(Get(t, TVGN_CHILD, TVI_ROOT), a);
    EXPECT_EQ(Get(t, TVGN_PREVIOUS, a), nullptr);
    EXPECT_EQ(Get(t, TVGN_NEXT, d), nullptr);
    EXPECT_EQ(Get(t, TVGN_PREVIOUS, c), b);
    EXPECT_EQ(Get(t, TVGN_LASTVISIBLE), d);
    EXPECT_EQ(Get(t, TVGN_FIRSTVISIBLE), a);
    EXPECT_EQ(Get(t, TVGN_NEXTVISIBLE, x), nullptr); // not shown
    EXPECT_EQ(Get(t, TVGN_CARET), nullptr);
    // Item data and state survive a round trip; a huge text is cut to the caller's buffer.
    std::string huge(10000, 'h');
    TVITEMA it{};
    it.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_PARAM;
    it.hItem = c;
    it.pszText = huge.data();
    it.iImage = 3;
    it.iSelectedImage = 4;
    it.state = TVIS_BOLD;
    it.stateMask = TVIS_BOLD;
    it.lParam = 33;
    ASSERT_TRUE(SendMessageA(t, TVM_SETITEMA, 0, (LPARAM)&it));
    EXPECT_EQ(TextOf(t, c, 6), "hhhhh");
    EXPECT_EQ(TextOf(t, c, 20000).size(), 10000u);
    TVITEMA back{};
    back.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_PARAM | TVIF_CHILDREN;
    back.hItem = c;
    // Asks for all the low state bits, so the comparison with TVIS_BOLD also proves that setting
    // bold switched on nothing else.
    back.stateMask = 0xFFFF;
    ASSERT_TRUE(SendMessageA(t, TVM_GETITEMA, 0, (LPARAM)&back));
    EXPECT_EQ(back.iImage, 3);
    EXPECT_EQ(back.iSelectedImage, 4);
    EXPECT_EQ(back.state, (UINT)TVIS_BOLD);
    EXPECT_EQ(back.lParam, 33);
    EXPECT_EQ(back.cChildren, 0);
    EXPECT_EQ(SendMessageA(t, TVM_GETITEMSTATE, (WPARAM)c, TVIS_BOLD | TVIS_SELECTED), TVIS_BOLD);
    // Made-up, stale and null handles: every call fails cleanly.
    HTREEITEM gone = x;
    ASSERT_TRUE(SendMessageA(t, TVM_DELETEITEM, 0, (LPARAM)x));
    int local = 0;
    // Three kinds of bad handle: one that was valid until its item was deleted, the address of a
    // stack variable that never was an item, and null.
    for (HTREEITEM bad : {gone, (HTREEITEM)&local, (HTREEITEM) nullptr}) {
        SCOPED_TRACE(testing::Message() << bad);
        TVITEMA q{};
        q.mask = TVIF_TEXT;
        q.hItem = bad;
        EXPECT_FALSE(SendMessageA(t, TVM_GETITEMA, 0, (LPARAM)&q));
        EXPECT_FALSE(SendMessageA(t, TVM_SETITEMA, 0, (LPARAM)&q));
        if (bad) { // NULL, as TVI_ROOT, means every item
            EXPECT_FALSE(SendMessageA(t, TVM_DELETEITEM, 0, (LPARAM)bad));
        }
        EXPECT_FALSE(SendMessageA(t, TVM_EXPAND, TVE_EXPAND, (LPARAM)bad));
        EXPECT_FALSE(SendMessageA(t, TVM_ENSUREVISIBLE, 0, (LPARAM)bad));
        EXPECT_EQ(SendMessageA(t, TVM_EDITLABELA, 0, (LPARAM)bad), 0);
        EXPECT_EQ(SendMessageA(t, TVM_GETITEMSTATE, (WPARAM)bad, 0xFFFF), 0);
        EXPECT_EQ(Get(t, TVGN_NEXT, bad), nullptr);
        EXPECT_EQ(Get(t, TVGN_PARENT, bad), nullptr);
        RECT r{};
        std::memcpy(&r, &bad, sizeof bad);
        EXPECT_FALSE(SendMessageA(t, TVM_GETITEMRECT, TRUE, (LPARAM)&r));
        TVINSERTSTRUCTA ins{};
        // On insertion a null parent means the root and would succeed, so the null round uses the
        // stack address instead.
        ins.hParent = bad ? bad : (HTREEITEM)&local;
        ins.hInsertAfter = TVI_LAST;
        EXPECT_EQ(SendMessageA(t, TVM_INSERTITEMA, 0, (LPARAM)&ins), 0);
    }
    EXPECT_FALSE(SendMessageA(t, TVM_GETITEMA, 0, 0));
    EXPECT_EQ(SendMessageA(t, TVM_INSERTITEMA, 0, 0), 0);
    // Six items less the deleted x-ray; a refused insert or delete that took effect after all
    // would show here.
    EXPECT_EQ(SendMessageA(t, TVM_GETCOUNT, 0, 0), 5);
    // Deleting the root deletes all.
    EXPECT_TRUE(SendMessageA(t, TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT));
    EXPECT_EQ(SendMessageA(t, TVM_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(Get(t, TVGN_ROOT), nullptr);
    // Paints the emptied control, which must not reach for rows that no longer exist.
    UpdateWindow(t);
}

// Follows a branch that claims children but gets them only when it is first opened. The handler
// adds them during TVN_ITEMEXPANDING, so the control has to cope with its tree growing in the
// middle of an expansion.
TEST_F(TreeViews, ChildrenAreInsertedOnDemandAndTheParentMayRefuse)
{
    HWND t = MakeTree(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
    HTREEITEM folder = Add(t, TVI_ROOT, "maps", 1, TVI_LAST, 1); // children promised, none yet
    HTREEITEM empty = Add(t, TVI_ROOT, "empty", 2, TVI_LAST, 1);
    Add(t, TVI_ROOT, "file", 3);
    bool refuse = false;
    int filled = 0;
    Listen([&](NMHDR* h) -> LRESULT {
        if (h->code != TVN_ITEMEXPANDINGA)
            return 0;
        NMTREEVIEWA* nm = (NMTREEVIEWA*)h;
        // TRUE from TVN_ITEMEXPANDING forbids the change, so no TVN_ITEMEXPANDED follows and the
        // rows stay as they were.
        if (refuse)
            return TRUE;
        // Only the item with data 1 is filled, and only while it has no child. The counter thus
        // stays at 1 through the many reopenings below and reaches 2 only after the children have
        // been dropped.
        if (nm->action == TVE_EXPAND && nm->itemNew.lParam == 1
            && !Get(t, TVGN_CHILD, nm->itemNew.hItem)) {
            filled++;
            Add(t, nm->itemNew.hItem, "e1m1", 10);
            Add(t, nm->itemNew.hItem, "e1m2", 11);
        }
        return 0;
    });
    refuse = true;
    ClickButton(t, folder);
    EXPECT_EQ(Heard(), (std::vector<UINT>{NM_CLICK, TVN_ITEMEXPANDINGA}));
    EXPECT_EQ(Rows(t), (std::vector<std::string>{"maps", "empty", "file"}));
    refuse = false;
    ClickButton(t, folder);
    EXPECT_EQ(Heard(), (std::vector<UINT>{NM_CLICK, TVN_ITEMEXPANDINGA, TVN_ITEMEXPANDEDA}));
    EXPECT_EQ(Rows(t), (std::vector<std::string>{"maps", "e1m1", "e1m2", "empty", "file"}));
    EXPECT_EQ(SendMessageA(t, TVM_GETITEMSTATE, (WPARAM)folder, TVIS_EXPANDED | TVIS_EXPANDEDONCE),
        TVIS_EXPANDED | TVIS_EXPANDEDONCE);
    // The button collapses it again; the user's toggles always tell the parent.
    ClickButton(t, folder);
    EXPECT_EQ(Heard(), (std::vector<UINT>{NM_CLICK, TVN_ITEMEXPANDINGA, TVN_ITEMEXPANDEDA}));
    EXPECT_EQ(Rows(t).size(), 3u);
    // Double click on the label toggles; keys expand and collapse the selection.
    ClickItem(t, folder, true);
    EXPECT_EQ(Rows(t).size(), 5u);
    Press(VK_SUBTRACT);
    EXPECT_EQ(Rows(t).size(), 3u);
    Press(VK_ADD);
    EXPECT_EQ(Rows(t).size(), 5u);
    Press(VK_LEFT); // collapses
    EXPECT_EQ(Rows(t).size(), 3u);
    Press(VK_RIGHT); // expands
    Press(VK_RIGHT); // to the first child
    EXPECT_EQ(TextOf(t, Get(t, TVGN_CARET)), "e1m1");
    Press(VK_LEFT); // to the parent
    EXPECT_EQ(Get(t, TVGN_CARET), folder);
    EXPECT_EQ(filled, 1);
    // Collapsing the branch that holds the selection moves it to the branch.
    Press(VK_DOWN);
    // Has to hold before the collapse: were the selection already on the folder, the check after
    // it would pass without proving anything.
    ASSERT_EQ(TextOf(t, Get(t, TVGN_CARET)), "e1m1");
    EXPECT_TRUE(SendMessageA(t, TVM_EXPAND, TVE_COLLAPSE, (LPARAM)folder));
    EXPECT_EQ(Get(t, TVGN_CARET), folder);
    // A program's expansion tells the parent only the first time.
    Heard();
    EXPECT_TRUE(SendMessageA(t, TVM_EXPAND, TVE_EXPAND, (LPARAM)folder));
    EXPECT_EQ(Heard(), std::vector<UINT>{});
    // A promise the parent does not keep: expanded with nothing under it, and no button.
    EXPECT_TRUE(SendMessageA(t, TVM_EXPAND, TVE_EXPAND, (LPARAM)empty));
    EXPECT_EQ(Heard(), (std::vector<UINT>{TVN_ITEMEXPANDINGA, TVN_ITEMEXPANDEDA}));
    EXPECT_EQ(Get(t, TVGN_CHILD, empty), nullptr);
    // The last row is "file", which has no children and promised none, so there is nothing to
    // expand.
    EXPECT_FALSE(SendMessageA(t, TVM_EXPAND, TVE_EXPAND, (LPARAM)Get(t, TVGN_LASTVISIBLE)));
    // TVE_COLLAPSERESET drops the children: the next expansion asks again.
    EXPECT_TRUE(SendMessageA(t, TVM_EXPAND, TVE_COLLAPSE | TVE_COLLAPSERESET, (LPARAM)folder));
    EXPECT_EQ(Get(t, TVGN_CHILD, folder), nullptr);
    // Promises children again so that the emptied folder has a button for ClickButton to hit.
    SendMessageA(
        t, TVM_SETITEMA, 0, (LPARAM)[&] {
            // Static because the lambda returns its address: an ordinary local would be gone
            // before SendMessageA reads it.
            static TVITEMA it{};
            it.mask = TVIF_CHILDREN;
            it.hItem = folder;
            it.cChildren = 1;
            return &it;
        }());
    ClickButton(t, folder);
    EXPECT_EQ(filled, 2);
    EXPECT_EQ(Rows(t).size(), 5u);
}

// Moves the selection by mouse, keys and messages through 40 items in a control 100 pixels high,
// so that paging and scrolling happen. The handler can refuse a change, and it logs the accepted
// ones with their cause for one comparison near the end.
TEST_F(TreeViews, ClicksAndKeysSelectAfterAskingTheParent)
{
    HWND t = MakeTree(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 200, 100);
    std::vector<HTREEITEM> items;
    for (int i = 0; i < 40; i++)
        items.push_back(Add(t, TVI_ROOT, ("item " + std::to_string(i)).c_str(), i));
    bool refuse = false;
    std::vector<std::pair<UINT, LPARAM>> changes; // (action, new item's data)
    std::vector<WORD> keys;
    Listen([&](NMHDR* h) -> LRESULT {
        if (h->code == TVN_SELCHANGINGA || h->code == TVN_SELCHANGEDA) {
            NMTREEVIEWA* nm = (NMTREEVIEWA*)h;
            if (h->code == TVN_SELCHANGEDA)
                changes.emplace_back(nm->action, nm->itemNew.lParam);
            // Only the question before the change can be refused; the notice after it gets zero.
            return h->code == TVN_SELCHANGINGA && refuse;
        }
        if (h->code == TVN_KEYDOWN)
            keys.push_back(((NMTVKEYDOWN*)h)->wVKey);
        return 0;
    });
    ClickItem(t, items[2]);
    // The click is told before the selection moves.
    EXPECT_EQ(Heard(), (std::vector<UINT>{NM_CLICK, TVN_SELCHANGINGA, TVN_SELCHANGEDA}));
    EXPECT_EQ(Get(t, TVGN_CARET), items[2]);
    refuse = true;
    ClickItem(t, items[3]);
    Press(VK_DOWN);
    EXPECT_EQ(Get(t, TVGN_CARET), items[2]);
    // The refusal holds for a program's request too, and the message reports it by returning
    // FALSE. None of the three refused attempts enters changes, though the Down key is still
    // logged in keys.
    EXPECT_FALSE(SendMessageA(t, TVM_SELECTITEM, TVGN_CARET, (LPARAM)items[5]));
    refuse = false;
    Press(VK_DOWN);
    Press(VK_END);
    EXPECT_EQ(Get(t, TVGN_CARET), items[39]);
    // The last row is shown: the view scrolled.
    HTREEITEM first = Get(t, TVGN_FIRSTVISIBLE);
    int page = (int)SendMessageA(t, TVM_GETVISIBLECOUNT, 0, 0);
    // The expected rows below use page - 1 and page - 2, which need a page of more than two rows
    // to stand for distinct items other than the first.
    ASSERT_GT(page, 2);
    TVITEMA q{};
    q.mask = TVIF_PARAM;
    q.hItem = first;
    SendMessageA(t, TVM_GETITEMA, 0, (LPARAM)&q);
    // After End the last full page is shown: with five rows to a page the first is item 35 and the
    // last item 39.
    EXPECT_EQ(q.lParam, 40 - page);
    Press(VK_PRIOR);
    // Paging moves by one row less than a page, so with five rows Page Up goes from 39 to 35, and
    // Page Down from 0 goes to 4.
    EXPECT_EQ(Get(t, TVGN_CARET), items[39 - (page - 1)]);
    Press(VK_HOME);
    Press(VK_NEXT);
    EXPECT_EQ(Get(t, TVGN_CARET), items[page - 1]);
    Press(VK_UP);
    std::vector<std::pair<UINT, LPARAM>> want{{TVC_BYMOUSE, 2}, {TVC_BYKEYBOARD, 3},
        {TVC_BYKEYBOARD, 39}, {TVC_BYKEYBOARD, 39 - (page - 1)}, {TVC_BYKEYBOARD, 0},
        {TVC_BYKEYBOARD, page - 1}, {TVC_BYKEYBOARD, page - 2}};
    // Seven entries for seven accepted moves. With five rows to a page the data runs 2, 3, 39, 35,
    // 0, 4, 3, and only the first was caused by the mouse.
    EXPECT_EQ(changes, want);
    EXPECT_EQ(
        keys, (std::vector<WORD>{VK_DOWN, VK_DOWN, VK_END, VK_PRIOR, VK_HOME, VK_NEXT, VK_UP}));
    // Enter, right click and double click reach the parent.
    Heard();
    Press(VK_RETURN);
    RECT r = ItemRect(t, Get(t, TVGN_CARET));
    POINT p = At(t, r.left + 2, r.top + 2);
    TestAdvanceClock(2000);
    TestClick(p.x, p.y, 1);
    Pump();
    EXPECT_EQ(Heard(), (std::vector<UINT>{TVN_KEYDOWN, NM_RETURN, NM_RCLICK}));
    // Hit test and item rectangles agree; a program's selection of a hidden item shows it.
    TVHITTESTINFO hit{};
    hit.pt = POINT{r.left + 2, r.top + 2};
    EXPECT_EQ((HTREEITEM)SendMessageA(t, TVM_HITTEST, 0, (LPARAM)&hit), Get(t, TVGN_CARET));
    EXPECT_EQ(hit.flags, (UINT)TVHT_ONITEMLABEL);
    RECT client;
    GetClientRect(t, &client);
    hit.pt = POINT{client.right - 3, r.top + 2};
    SendMessageA(t, TVM_HITTEST, 0, (LPARAM)&hit);
    EXPECT_EQ(hit.flags, (UINT)TVHT_ONITEMRIGHT);
    // A point above the client area hits no item, and the flags tell on which side it missed.
    hit.pt = POINT{5, -3};
    EXPECT_EQ(SendMessageA(t, TVM_HITTEST, 0, (LPARAM)&hit), 0);
    EXPECT_EQ(hit.flags, (UINT)TVHT_ABOVE);
    EXPECT_TRUE(SendMessageA(t, TVM_SELECTITEM, TVGN_CARET, (LPARAM)items[30]));
    r = ItemRect(t, items[30]);
    RECT rc;
    GetClientRect(t, &rc);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.bottom, rc.bottom);
    EXPECT_TRUE(SendMessageA(t, TVM_ENSUREVISIBLE, 0, (LPARAM)items[0]));
    EXPECT_EQ(Get(t, TVGN_FIRSTVISIBLE), items[0]);
    // The scroll bar moves the rows.
    SendMessageA(t, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(Get(t, TVGN_FIRSTVISIBLE), items[1]);
    SendMessageA(t, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(Get(t, TVGN_FIRSTVISIBLE), items[40 - page]);
}

// Runs label edits to their possible ends: Enter, Escape, a program's request, loss of focus and
// deletion of the item. The handler decides whether an edit may begin and whether its text is
// kept, and ended records the text offered each time.
TEST_F(TreeViews, LabelEditsAskBeforeAndAfterAndTakeEmptyAndHugeTexts)
{
    HWND t = MakeTree(TVS_EDITLABELS | TVS_HASLINES);
    HTREEITEM a = Add(t, TVI_ROOT, "start", 1);
    Add(t, TVI_ROOT, "other", 2);
    bool refuseBegin = false, acceptEnd = true;
    std::vector<std::string> ended; // the text each TVN_ENDLABELEDIT carried, "<null>" for none
    Listen([&](NMHDR* h) -> LRESULT {
        if (h->code == TVN_BEGINLABELEDITA)
            return refuseBegin;
        if (h->code == TVN_ENDLABELEDITA) {
            NMTVDISPINFOA* di = (NMTVDISPINFOA*)h;
            ended.push_back(di->item.pszText ? di->item.pszText : "<null>");
            // The edit control still exists while the parent is being asked, so a parent may look
            // at it from its handler.
            EXPECT_EQ((HWND)SendMessageA(t, TVM_GETEDITCONTROL, 0, 0) != nullptr, true);
            return acceptEnd;
        }
        return 0;
    });
    ClickItem(t, a);
    SetFocus(t);
    refuseBegin = true;
    // VK_F1 + 1 is F2, the key that starts an edit of the selected label.
    Press(VK_F1 + 1);
    EXPECT_EQ(SendMessageA(t, TVM_GETEDITCONTROL, 0, 0), 0);
    refuseBegin = false;
    Heard();
    // F2, a new text and Enter.
    Press(VK_F1 + 1);
    HWND edit = (HWND)SendMessageA(t, TVM_GETEDITCONTROL, 0, 0);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(Text(edit), "start");
    // The old text starts out selected, so typing replaces it; otherwise the label would hold both
    // texts.
    TestTypeText("renamed");
    Press(VK_RETURN);
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(GetFocus(), t);
    EXPECT_EQ(TextOf(t, a), "renamed");
    EXPECT_EQ(Heard(), (std::vector<UINT>{TVN_KEYDOWN, TVN_BEGINLABELEDITA, TVN_ENDLABELEDITA}));
    // Escape cancels: the parent hears of it with no text.
    edit = (HWND)SendMessageA(t, TVM_EDITLABELA, 0, (LPARAM)a);
    ASSERT_NE(edit, nullptr);
    TestTypeText("lost");
    Press(VK_ESCAPE);
    EXPECT_EQ(TextOf(t, a), "renamed");
    // The parent refuses the new text; then takes an empty one and a 10,000-character one.
    acceptEnd = false;
    edit = (HWND)SendMessageA(t, TVM_EDITLABELA, 0, (LPARAM)a);
    SetWindowTextA(edit, "refused");
    // FALSE asks to keep the text, so it is the parent's answer alone that leaves the label at
    // "renamed".
    EXPECT_TRUE(SendMessageA(t, TVM_ENDEDITLABELNOW, FALSE, 0));
    EXPECT_EQ(TextOf(t, a), "renamed");
    acceptEnd = true;
    edit = (HWND)SendMessageA(t, TVM_EDITLABELA, 0, (LPARAM)a);
    SetWindowTextA(edit, "");
    Press(VK_RETURN);
    EXPECT_EQ(TextOf(t, a), "");
    std::string huge(10000, 'q');
    edit = (HWND)SendMessageA(t, TVM_EDITLABELA, 0, (LPARAM)a);
    SetWindowTextA(edit, huge.c_str());
    SetFocus(t); // losing the focus keeps the text
    Pump();
    EXPECT_EQ(TextOf(t, a, 20000), huge);
    EXPECT_EQ(TextOf(t, a, 4), "qqq");
    EXPECT_FALSE(SendMessageA(t, TVM_ENDEDITLABELNOW, FALSE, 0)); // nothing being edited
    UpdateWindow(t);
    // One entry for each edit that began. An emptied label arrives as "" and a cancelled edit as a
    // null pointer, and a parent has to tell the two apart.
    std::vector<std::string> want{"renamed", "<null>", "refused", "", huge};
    EXPECT_EQ(ended, want);
    // A second click on the selected label edits it once the double-click time has passed.
    Heard();
    ClickItem(t, a);
    // Not open yet: at this moment the click could still be the first half of a double click.
    EXPECT_EQ(SendMessageA(t, TVM_GETEDITCONTROL, 0, 0), 0);
    // Moves the clock just past the double-click time; the Pump after it lets the waiting edit
    // start.
    TestAdvanceClock(GetDoubleClickTime() + 10);
    Pump();
    EXPECT_NE(SendMessageA(t, TVM_GETEDITCONTROL, 0, 0), 0);
    // Deleting the item being edited closes the editor.
    SendMessageA(t, TVM_DELETEITEM, 0, (LPARAM)a);
    EXPECT_EQ(SendMessageA(t, TVM_GETEDITCONTROL, 0, 0), 0);
    Pump();
}

// Puts the larger data first: for 1 and 4 it returns 1, so 4 goes ahead. It compares instead of
// subtracting, because a difference of two LPARAM values may not fit in an int.
int CALLBACK ByDataDescending(LPARAM a, LPARAM b, LPARAM) { return a < b ? 1 : a > b ? -1 : 0; }
// Answers -1, 0 or 1 whatever the items are, so two calls with the same pair may disagree. The
// generator is seeded on the first call only; later seeds are ignored.
int CALLBACK Random(LPARAM, LPARAM, LPARAM seed)
{
    static std::mt19937 gen((unsigned)seed);
    // The cast comes before the subtraction: the remainder is unsigned, and 0 - 1 would wrap round
    // instead of giving -1.
    return (int)(gen() % 3) - 1;
}

TEST_F(TreeViews, ChildrenSortByTextOrCallbackAndNonsenseOrdersDoNoHarm)
{
    HWND t = MakeTree(TVS_HASLINES);
    HTREEITEM top = Add(t, TVI_ROOT, "top", 0);
    const char* names[] = {"delta", "Alpha", "charlie", "bravo"};
    for (int i = 0; i < 4; i++)
        Add(t, top, names[i], i + 1);
    // The first child at this point is "delta"; sorting moves it to the end, and its own children
    // must travel with it.
    HTREEITEM sub = Get(t, TVGN_CHILD, top);
    Add(t, sub, "z", 10);
    Add(t, sub, "y", 11);
    SendMessageA(t, TVM_EXPAND, TVE_EXPAND, (LPARAM)top);
    SendMessageA(t, TVM_EXPAND, TVE_EXPAND, (LPARAM)sub);
    // TRUE sorts the levels below as well, which is why y comes before z under delta.
    EXPECT_TRUE(SendMessageA(t, TVM_SORTCHILDREN, TRUE, (LPARAM)top));
    EXPECT_EQ(
        Rows(t), (std::vector<std::string>{"top", "Alpha", "bravo", "charlie", "delta", "y", "z"}));
    TVSORTCB cb{top, ByDataDescending, 0};
    // By falling data the children are bravo 4, charlie 3, Alpha 2, delta 1. Under delta y holds
    // 11 and z 10, so their order suits this callback too.
    EXPECT_TRUE(SendMessageA(t, TVM_SORTCHILDRENCB, 0, (LPARAM)&cb));
    EXPECT_EQ(
        Rows(t), (std::vector<std::string>{"top", "bravo", "charlie", "Alpha", "delta", "y", "z"}));
    // A comparison with no order, over many items: every item is still there exactly once.
    HTREEITEM many = Add(t, TVI_ROOT, "many", 0);
    for (int i = 0; i < 500; i++)
        Add(t, many, std::to_string(i).c_str(), i);
    TVSORTCB mad{many, Random, 7};
    EXPECT_TRUE(SendMessageA(t, TVM_SORTCHILDRENCB, 0, (LPARAM)&mad));
    std::vector<LPARAM> seen;
    for (HTREEITEM h = Get(t, TVGN_CHILD, many); h; h = Get(t, TVGN_NEXT, h)) {
        TVITEMA q{};
        q.mask = TVIF_PARAM;
        q.hItem = h;
        SendMessageA(t, TVM_GETITEMA, 0, (LPARAM)&q);
        seen.push_back(q.lParam);
    }
    // The order after such a sort is unknowable, so only the set is checked: sorted, the data must
    // be 0 to 499 with no gap or repeat. The size is asserted first because the loop indexes 500
    // entries.
    std::sort(seen.begin(), seen.end());
    ASSERT_EQ(seen.size(), 500u);
    for (int i = 0; i < 500; i++)
        EXPECT_EQ(seen[(size_t)i], i);
    cb.hParent = (HTREEITEM)&seen;
    EXPECT_FALSE(SendMessageA(t, TVM_SORTCHILDRENCB, 0, (LPARAM)&cb));
    EXPECT_FALSE(SendMessageA(t, TVM_SORTCHILDRENCB, 0, 0));
}

// Inserts an item that leaves its text and its child count to the parent, then checks that the
// control asks for them when it needs them and believes the answers.
TEST_F(TreeViews, TextsAndChildrenComeFromTheParentWhenLeftToIt)
{
    HWND t = MakeTree(TVS_HASBUTTONS | TVS_LINESATROOT);
    TVINSERTSTRUCTA ins{};
    ins.hParent = TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_CHILDREN | TVIF_PARAM;
    ins.item.pszText = LPSTR_TEXTCALLBACKA;
    ins.item.cChildren = I_CHILDRENCALLBACK;
    ins.item.lParam = 42;
    HTREEITEM h = (HTREEITEM)SendMessageA(t, TVM_INSERTITEMA, 0, (LPARAM)&ins);
    ASSERT_NE(h, nullptr);
    int asked = 0;
    Listen([&](NMHDR* n) -> LRESULT {
        if (n->code == TVN_GETDISPINFOA) {
            NMTVDISPINFOA* di = (NMTVDISPINFOA*)n;
            asked++;
            // The request carries the item's data, by which a parent with many such items knows
            // which one is meant.
            EXPECT_EQ(di->item.lParam, 42);
            // The mask says what is wanted this time. The text goes into the control's own buffer,
            // so the copy is bounded by cchTextMax.
            if (di->item.mask & TVIF_TEXT)
                lstrcpynA(di->item.pszText, "from parent", di->item.cchTextMax);
            if (di->item.mask & TVIF_CHILDREN)
                di->item.cChildren = 1;
        }
        if (n->code == TVN_ITEMEXPANDINGA)
            return TRUE; // keeps it closed
        return 0;
    });
    EXPECT_EQ(TextOf(t, h), "from parent");
    UpdateWindow(t);
    // TextOf alone accounts for one request, so a count above one means that painting asked as
    // well.
    EXPECT_GT(asked, 1); // the text to paint and whether it has a button
    ClickButton(t, h);
    EXPECT_EQ(Heard(), (std::vector<UINT>{NM_CLICK, TVN_ITEMEXPANDINGA}));
}

// For each listed notification the parent destroys the tree while the control is still waiting for
// the answer. The control must then finish without using the state that went with its window.
TEST_F(TreeViews, TheTreeDestroyedDuringANotificationDoesNoHarm)
{
    struct Case {
        UINT code;
        // Provokes the notification; it gets the tree, the selected item with a child, and the
        // second top-level item.
        std::function<void(HWND, HTREEITEM, HTREEITEM)> act;
    } cases[] = {
        {TVN_SELCHANGINGA, [this](HWND t, HTREEITEM, HTREEITEM b) { ClickItem(t, b); }},
        {TVN_SELCHANGEDA, [](HWND, HTREEITEM, HTREEITEM) { Press(VK_DOWN); }},
        {TVN_ITEMEXPANDINGA, [this](HWND t, HTREEITEM a, HTREEITEM) { ClickButton(t, a); }},
        {TVN_ITEMEXPANDEDA, [](HWND, HTREEITEM, HTREEITEM) { Press(VK_ADD); }},
        {TVN_BEGINLABELEDITA, [](HWND, HTREEITEM, HTREEITEM) { Press(VK_F1 + 1); }},
        {TVN_ENDLABELEDITA,
            [](HWND, HTREEITEM, HTREEITEM) {
                // F2 opens the editor, as the ending notification needs an edit in progress.
                Press(VK_F1 + 1);
                Press(VK_RETURN);
            }},
        {TVN_KEYDOWN, [](HWND, HTREEITEM, HTREEITEM) { Press(VK_DOWN); }},
        {NM_CLICK, [this](HWND t, HTREEITEM, HTREEITEM b) { ClickItem(t, b); }},
        {TVN_DELETEITEMA,
            [](HWND t, HTREEITEM a, HTREEITEM) { SendMessageA(t, TVM_DELETEITEM, 0, (LPARAM)a); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.code);
        HWND t = MakeTree(TVS_HASBUTTONS | TVS_LINESATROOT | TVS_EDITLABELS);
        HTREEITEM a = Add(t, TVI_ROOT, "a", 1);
        Add(t, a, "child", 3);
        HTREEITEM b = Add(t, TVI_ROOT, "b", 2);
        // Done before Listen, so that the notifications of this preparation cannot destroy the
        // tree too early.
        SendMessageA(t, TVM_SELECTITEM, TVGN_CARET, (LPARAM)a);
        SetFocus(t);
        Pump();
        UINT code = c.code;
        Listen([code](NMHDR* h) -> LRESULT {
            // In the TVN_DELETEITEM case this runs nested: destroying the tree reports its
            // remaining items, and each report comes back here with the window already on its way
            // out.
            if (h->code == code)
                DestroyWindow(h->hwndFrom);
            return 0;
        });
        c.act(t, a, b);
        Pump();
        EXPECT_FALSE(IsWindow(t));
        // The old handler has to go before the next tree is built. The one for TVN_SELCHANGING,
        // for instance, would destroy the next tree as soon as its first item is selected.
        Recorder::Get().On(WM_NOTIFY, nullptr);
    }
}

TEST_F(TreeViews, EveryItemIsToldOfAsItGoesAndTheSelectionMovesOn)
{
    HWND t = MakeTree(TVS_HASLINES);
    HTREEITEM a = Add(t, TVI_ROOT, "a", 1);
    HTREEITEM a1 = Add(t, a, "a1", 11);
    Add(t, a1, "a1x", 111);
    HTREEITEM b = Add(t, TVI_ROOT, "b", 2);
    // The selection lies inside the branch about to be deleted, so the control has to find it a
    // new place.
    SendMessageA(t, TVM_SELECTITEM, TVGN_CARET, (LPARAM)a1);
    std::vector<LPARAM> gone;
    Listen([&](NMHDR* h) -> LRESULT {
        if (h->code == TVN_DELETEITEMA)
            gone.push_back(((NMTREEVIEWA*)h)->itemOld.lParam);
        return 0;
    });
    EXPECT_TRUE(SendMessageA(t, TVM_DELETEITEM, 0, (LPARAM)a));
    // Children are reported before their parent, the deepest first, so a parent window can free
    // the data of a subtree from the bottom up.
    EXPECT_EQ(gone, (std::vector<LPARAM>{111, 11, 1}));
    EXPECT_EQ(Get(t, TVGN_CARET), b);
    // Deleting an item inside TVN_DELETEITEM of another does no harm either.
    HTREEITEM c = Add(t, TVI_ROOT, "c", 3);
    gone.clear();
    Listen([&](NMHDR* h) -> LRESULT {
        if (h->code == TVN_DELETEITEMA) {
            gone.push_back(((NMTREEVIEWA*)h)->itemOld.lParam);
            // Deleting c reports c, which calls this handler again and asks for the same deletion
            // while it is under way. That inner request must do nothing: the list 2, 3 shows c
            // reported once.
            SendMessageA(t, TVM_DELETEITEM, 0, (LPARAM)c);
        }
        return 0;
    });
    EXPECT_TRUE(SendMessageA(t, TVM_DELETEITEM, 0, (LPARAM)b));
    EXPECT_EQ(gone, (std::vector<LPARAM>{2, 3}));
    EXPECT_EQ(SendMessageA(t, TVM_GETCOUNT, 0, 0), 0);
    // Destroying the control tells the parent of every item left.
    Add(t, TVI_ROOT, "x", 7);
    Add(t, Add(t, TVI_ROOT, "y", 8), "z", 9);
    gone.clear();
    Listen([&](NMHDR* h) -> LRESULT {
        if (h->code == TVN_DELETEITEMA)
            gone.push_back(((NMTREEVIEWA*)h)->itemOld.lParam);
        return 0;
    });
    DestroyWindow(t);
    // Sorted because the test asks only that each item is reported once, not in which order.
    std::sort(gone.begin(), gone.end());
    EXPECT_EQ(gone, (std::vector<LPARAM>{7, 8, 9}));
}

// Reads single pixels of the painted control to check the highlight and the button's two looks.
// The tree is kept small and focused, and the window is captured again after the branch opens.
TEST_F(TreeViews, TheSelectedLabelIsHighlightedAndButtonsShowTheirState)
{
    HWND t = MakeTree(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 150, 80);
    HTREEITEM a = Add(t, TVI_ROOT, "abc", 1);
    Add(t, a, "kid", 2);
    SendMessageA(t, TVM_SELECTITEM, TVGN_CARET, (LPARAM)a);
    SetFocus(t);
    Pump();
    UpdateWindow(t);
    TestImage img;
    ASSERT_TRUE(TestCaptureWindow(t, &img));
    // A COLORREF keeps red in its lowest byte while the captured pixels keep it in the third, so
    // the two are swapped: RGB(255, 128, 0) becomes 0xFF8000.
    auto rgb = [](int sys) {
        COLORREF c = GetSysColor(sys);
        return (uint32_t)((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
    };
    RECT label = ItemRect(t, a);
    // Inside the focus frame, the label's background row above the text is highlight.
    for (int x = label.left + 1; x < label.right - 1; x++)
        EXPECT_EQ(img.At(x, label.top + 1), rgb(COLOR_HIGHLIGHT)) << x;
    // Just right of the label the window colour returns: the highlight covers the text and not the
    // whole row.
    EXPECT_EQ(img.At(label.right + 2, label.top + 1), rgb(COLOR_WINDOW));
    // The button: a 9x9 box left of the label with a plus while closed, a minus when open.
    int indent = (int)SendMessageA(t, TVM_GETINDENT, 0, 0);
    // The same point that ClickButton aims at, so painting and hit testing are held to one layout.
    // The box runs from 4 pixels before the centre to 4 after it, which makes 9.
    int cx = label.left - indent / 2 - 1, cy = (label.top + label.bottom) / 2;
    EXPECT_EQ(img.At(cx - 4, cy - 4), rgb(COLOR_3DSHADOW));
    EXPECT_EQ(img.At(cx + 4, cy + 4), rgb(COLOR_3DSHADOW));
    EXPECT_EQ(img.At(cx - 2, cy), rgb(COLOR_WINDOWTEXT));
    // This pixel belongs to the upright stroke, the only part that differs between plus and minus;
    // it turns to the window colour once the branch is open.
    EXPECT_EQ(img.At(cx, cy - 2), rgb(COLOR_WINDOWTEXT)); // plus
    SendMessageA(t, TVM_EXPAND, TVE_EXPAND, (LPARAM)a);
    UpdateWindow(t);
    ASSERT_TRUE(TestCaptureWindow(t, &img));
    EXPECT_EQ(img.At(cx, cy - 2), rgb(COLOR_WINDOW)); // minus
    EXPECT_EQ(img.At(cx - 2, cy), rgb(COLOR_WINDOWTEXT));
}

// Gives an item a state image and checks that the label moves over, that a click point on the
// image is told apart from the label, and that the right image is drawn.
TEST_F(TreeViews, StateImagesComeBeforeTheLabelAndAreHitTested)
{
    HWND t = MakeTree(TVS_HASLINES | TVS_LINESATROOT, 200, 80);
    HTREEITEM a = Add(t, TVI_ROOT, "checked", 1);
    // Taken while there are no images: its left edge is where the state image will start.
    RECT before = ItemRect(t, a);
    // Two 12x12 state images: a solid red square and a green one.
    std::vector<uint32_t> px(24 * 12);
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 24; x++)
            px[(size_t)y * 24 + x] = x < 12 ? 0xFF0000 : 0x00FF00;
    HBITMAP bmp = CreateBitmap(24, 12, 1, 32, px.data());
    HIMAGELIST states = ImageList_Create(12, 12, ILC_COLOR24, 2, 0);
    // The list cuts the 24-pixel bitmap into two 12-pixel images and returns the index of the
    // first, 0. It keeps its own copy, so the bitmap can be deleted straight away.
    ASSERT_EQ(ImageList_Add(states, bmp, nullptr), 0);
    DeleteObject(bmp);
    // The message returns the list set before, and there was none.
    EXPECT_EQ(SendMessageA(t, TVM_SETIMAGELIST, TVSIL_STATE, (LPARAM)states), 0);
    TVITEMA it{};
    it.mask = TVIF_STATE;
    it.hItem = a;
    // The image number sits in bits 12 to 15 of the state, so 2 becomes 0x2000. Numbers count from
    // 1 because 0 means no image; 2 therefore picks the green square at index 1.
    it.state = INDEXTOSTATEIMAGEMASK(2);
    it.stateMask = TVIS_STATEIMAGEMASK;
    ASSERT_TRUE(SendMessageA(t, TVM_SETITEMA, 0, (LPARAM)&it));
    EXPECT_EQ(SendMessageA(t, TVM_GETITEMSTATE, (WPARAM)a, TVIS_STATEIMAGEMASK),
        INDEXTOSTATEIMAGEMASK(2));
    RECT label = ItemRect(t, a);
    // 12 pixels of image and 3 of gap.
    EXPECT_EQ(label.left, before.left + 15); // the image and a gap
    TVHITTESTINFO hit{};
    // Three pixels right of the old label edge was text before; now it falls within the image.
    hit.pt = POINT{before.left + 3, (label.top + label.bottom) / 2};
    EXPECT_EQ((HTREEITEM)SendMessageA(t, TVM_HITTEST, 0, (LPARAM)&hit), a);
    EXPECT_EQ(hit.flags, (UINT)TVHT_ONITEMSTATEICON);
    UpdateWindow(t);
    TestImage img;
    ASSERT_TRUE(TestCaptureWindow(t, &img));
    int cy = (label.top + label.bottom) / 2;
    EXPECT_EQ(img.At(before.left + 6, cy), 0x00FF00u); // the second image
    // Takes the list away from the control before it is destroyed, as the tree is still alive and
    // could paint from it.
    SendMessageA(t, TVM_SETIMAGELIST, TVSIL_STATE, 0);
    ImageList_Destroy(states);
}

} // namespace
