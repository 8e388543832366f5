// The list view and its header driven by injected input: selection by clicks and keys with
// Ctrl and Shift, the order of what the parent hears, column clicks and drag-resizing, sorting
// with callbacks that are no order at all, label edits, the four views, windows destroyed
// during a notification, bad indexes, and a hundred thousand items painted a page at a time.
#include "ui_helpers.h"

#include <algorithm>
#include <random>

namespace {

// The tests share this fixture: a plain recording parent window, helpers that build lists in it,
// and helpers that read a list back through its own messages. A test calls Filled or MakeList,
// then Listen, then injects input and compares Heard() with the codes it expects. Listen replaces
// the one WM_NOTIFY handler and clears what was heard, so what a list sent while it was being
// filled does not count. The static helpers need only the list's handle, and ClickItem also
// advances the clock and pumps.
class ListViews : public UserTest, public NotifyCodes {
public:
    // LVN_GETDISPINFOA is the code Heard() drops, because how often a list asks for texts depends
    // on painting rather than on the input under test.
    ListViews() : NotifyCodes(LVN_GETDISPINFOA) {}
    void SetUp() override
    {
        // The base goes first, since the window and the pump below need what it sets up.
        UserTest::SetUp();
        InitCommonControls();
        parent = Top("Parent", 0, 0, 600, 450);
        Pump();
    }
    void TearDown() override
    {
        // The handler goes before the windows do. It refers to locals of a test body that has
        // already returned, and a list being destroyed still sends notifications.
        Recorder::Get().On(WM_NOTIFY, nullptr);
        UserTest::TearDown();
    }
    HWND MakeList(DWORD style, int w = 300, int h = 200)
    {
        HWND l = CreateWindowExA(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | style, 10, 10, w, h,
            parent, (HMENU)8, nullptr, nullptr);
        // This check does not stop the test, so a failed creation still returns null to the
        // caller.
        EXPECT_NE(l, nullptr);
        return l;
    }
    // The column shows the subitem of its own index. Returns the index the list gave it, or -1
    // when the insertion fails.
    static int AddColumn(HWND l, int at, const char* text, int width)
    {
        LVCOLUMNA c{};
        c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        c.pszText = (LPSTR)text;
        c.cx = width;
        c.iSubItem = at;
        return (int)SendMessageA(l, LVM_INSERTCOLUMNA, (WPARAM)at, (LPARAM)&c);
    }
    // Returns the index where the item landed, which need not be `at`: an index past the end
    // appends, and a sorted list picks the place itself.
    static int AddItem(HWND l, int at, const char* text, LPARAM data = 0)
    {
        LVITEMA it{};
        it.mask = LVIF_TEXT | LVIF_PARAM;
        it.iItem = at;
        it.pszText = (LPSTR)text;
        it.lParam = data;
        return (int)SendMessageA(l, LVM_INSERTITEMA, 0, (LPARAM)&it);
    }
    static bool SetSub(HWND l, int i, int sub, const char* text)
    {
        LVITEMA it{};
        it.iSubItem = sub;
        it.pszText = (LPSTR)text;
        return SendMessageA(l, LVM_SETITEMTEXTA, (WPARAM)i, (LPARAM)&it) != 0;
    }
    // `size` counts the terminator, so 4 reads "file3" back as "fil". The buffer starts out as
    // zeros and is cut at the first one, so a refused message gives an empty string.
    static std::string TextOf(HWND l, int i, int sub = 0, int size = 256)
    {
        std::string buf((size_t)size, '\0');
        LVITEMA it{};
        it.iSubItem = sub;
        it.pszText = buf.data();
        it.cchTextMax = size;
        SendMessageA(l, LVM_GETITEMTEXTA, (WPARAM)i, (LPARAM)&it);
        return buf.c_str();
    }
    static LPARAM DataOf(HWND l, int i)
    {
        LVITEMA it{};
        it.mask = LVIF_PARAM;
        it.iItem = i;
        // -999 marks a failed read; the tests store no such value as item data.
        return SendMessageA(l, LVM_GETITEMA, 0, (LPARAM)&it) ? it.lParam : -999;
    }
    static std::vector<int> Selected(HWND l)
    {
        std::vector<int> out;
        // LVM_GETNEXTITEM looks after the index it is given, so -1 starts at item 0 and each hit
        // is the start of the next search until -1 comes back.
        for (int i = -1;
             (i = (int)SendMessageA(l, LVM_GETNEXTITEM, (WPARAM)i, LVNI_SELECTED)) >= 0;)
            out.push_back(i);
        return out;
    }
    static RECT ItemRect(HWND l, int i, int part = LVIR_LABEL)
    {
        RECT r{};
        // The message reads which part is wanted from `left` before it overwrites the rectangle.
        r.left = part;
        SendMessageA(l, LVM_GETITEMRECT, (WPARAM)i, (LPARAM)&r);
        return r;
    }
    // Clicks three pixels inside the label's left edge, at half its height. Nothing here scrolls,
    // so the item must already be in view. Button 0 is the left button and 1 the right.
    void ClickItem(HWND l, int i, int modifier = 0, int button = 0)
    {
        RECT r = ItemRect(l, i);
        POINT p = At(l, r.left + 3, (r.top + r.bottom) / 2);
        // Two seconds pass first, so that two calls in a row are two single clicks and not a
        // double click.
        TestAdvanceClock(2000);
        if (modifier) {
            TestKeyDown(modifier);
            // The modifier is handled before the click arrives, so the list sees it as held.
            Pump();
        }
        TestClick(p.x, p.y, button);
        Pump();
        if (modifier) {
            TestKeyUp(modifier);
            Pump();
        }
    }
    // Row i holds "file<i>", the subitem text i * 10 and the item data i. Row 3 is thus "file3",
    // "30" and 3, and the data still tells which row it was after a sort or a deletion.
    HWND Filled(DWORD style, int n, int w = 300, int h = 200)
    {
        HWND l = MakeList(style, w, h);
        AddColumn(l, 0, "Name", 100);
        AddColumn(l, 1, "Size", 60);
        for (int i = 0; i < n; i++) {
            AddItem(l, i, ("file" + std::to_string(i)).c_str(), i);
            SetSub(l, i, 1, std::to_string(i * 10).c_str());
        }
        return l;
    }
    HWND parent = nullptr;
};

// Uses five filled rows and a sixth, "last", with data 50. The lookups, the bad indexes and the
// final deletions all count on these six items and two columns.
TEST_F(ListViews, ItemsColumnsAndSubitemsKeepTheirDataAndBadIndexesFail)
{
    HWND l = Filled(LVS_REPORT, 5);
    EXPECT_EQ(SendMessageA(l, LVM_GETITEMCOUNT, 0, 0), 5);
    EXPECT_EQ(TextOf(l, 3), "file3");
    EXPECT_EQ(TextOf(l, 3, 1), "30");
    EXPECT_EQ(TextOf(l, 3, 2), ""); // a subitem never set
    EXPECT_EQ(TextOf(l, 3, 0, 4), "fil");
    EXPECT_EQ(DataOf(l, 4), 4);
    // Past the end appends; a sorted list puts items in their place whatever index is given.
    EXPECT_EQ(AddItem(l, 99, "last", 50), 5);
    LVCOLUMNA c{};
    char buf[32];
    c.mask = LVCF_TEXT | LVCF_WIDTH;
    c.pszText = buf;
    c.cchTextMax = sizeof buf;
    ASSERT_TRUE(SendMessageA(l, LVM_GETCOLUMNA, 1, (LPARAM)&c));
    EXPECT_STREQ(buf, "Size");
    EXPECT_EQ(c.cx, 60);
    EXPECT_EQ(SendMessageA(l, LVM_GETCOLUMNWIDTH, 0, 0), 100);
    EXPECT_TRUE(SendMessageA(l, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(80, 0)));
    EXPECT_EQ(SendMessageA(l, LVM_GETCOLUMNWIDTH, 1, 0), 80);
    HWND header = (HWND)SendMessageA(l, LVM_GETHEADER, 0, 0);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0), 2);
    // Autosize fits the widest text: longer than the short ones, shorter than the old width.
    SetSub(l, 2, 1, "a much longer size text");
    // LVSCW_AUTOSIZE is -1, but MAKELPARAM keeps only its low word and passes 0x0000FFFF. The list
    // has to read that word as signed, or it would set a width of 65535.
    EXPECT_TRUE(SendMessageA(l, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(LVSCW_AUTOSIZE, 0)));
    int fit = (int)SendMessageA(l, LVM_GETCOLUMNWIDTH, 1, 0);
    EXPECT_GT(fit, 80);
    EXPECT_LT(fit, 250);
    // Finding by data, by text and by its beginning, with and without wrapping.
    LVFINDINFOA f{};
    f.flags = LVFI_PARAM;
    f.lParam = 3;
    // The search begins after the given index, so -1 takes in item 0. Starting from 3 it sees only
    // items 4 and 5 and fails, until LVFI_WRAP brings it round to 3 itself.
    EXPECT_EQ(SendMessageA(l, LVM_FINDITEMA, (WPARAM)-1, (LPARAM)&f), 3);
    EXPECT_EQ(SendMessageA(l, LVM_FINDITEMA, 3, (LPARAM)&f), -1);
    f.flags |= LVFI_WRAP;
    EXPECT_EQ(SendMessageA(l, LVM_FINDITEMA, 3, (LPARAM)&f), 3);
    f.flags = LVFI_STRING;
    f.psz = "FILE2";
    // A plain LVFI_STRING search ignores case but needs the whole text: "FILE2" finds item 2,
    // while "fil" finds nothing until LVFI_PARTIAL is added.
    EXPECT_EQ(SendMessageA(l, LVM_FINDITEMA, (WPARAM)-1, (LPARAM)&f), 2);
    f.psz = "fil";
    EXPECT_EQ(SendMessageA(l, LVM_FINDITEMA, (WPARAM)-1, (LPARAM)&f), -1);
    f.flags = LVFI_PARTIAL | LVFI_STRING;
    EXPECT_EQ(SendMessageA(l, LVM_FINDITEMA, 1, (LPARAM)&f), 2);
    f.psz = "la";
    EXPECT_EQ(SendMessageA(l, LVM_FINDITEMA, (WPARAM)-1, (LPARAM)&f), 5);
    // Bad indexes: refused, never a crash.
    for (WPARAM bad : {(WPARAM)-1, (WPARAM)6, (WPARAM)100000, (WPARAM)INT32_MIN}) {
        // With six items, 6 is the first index past the end. The same values are used as column
        // indexes below, where only 0 and 1 exist.
        SCOPED_TRACE((int)bad);
        LVITEMA it{};
        it.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
        it.iItem = (int)bad;
        it.pszText = buf;
        it.cchTextMax = sizeof buf;
        it.stateMask = LVIS_SELECTED;
        it.state = LVIS_SELECTED;
        EXPECT_FALSE(SendMessageA(l, LVM_GETITEMA, 0, (LPARAM)&it));
        EXPECT_FALSE(SendMessageA(l, LVM_SETITEMA, 0, (LPARAM)&it));
        EXPECT_FALSE(SendMessageA(l, LVM_DELETEITEM, bad, 0));
        EXPECT_EQ(SendMessageA(l, LVM_GETITEMTEXTA, bad, (LPARAM)&it), 0);
        EXPECT_FALSE(SendMessageA(l, LVM_SETITEMTEXTA, bad, (LPARAM)&it));
        EXPECT_EQ(SendMessageA(l, LVM_GETITEMSTATE, bad, 0xFFFF), 0);
        // For these two messages -1 is no bad index: it means every item when setting a state, and
        // cancels the edit when editing a label.
        if ((int)bad != -1) {
            EXPECT_FALSE(SendMessageA(l, LVM_SETITEMSTATE, bad, (LPARAM)&it));
            EXPECT_EQ(SendMessageA(l, LVM_EDITLABELA, bad, 0), 0);
        }
        RECT r{};
        EXPECT_FALSE(SendMessageA(l, LVM_GETITEMRECT, bad, (LPARAM)&r));
        EXPECT_FALSE(SendMessageA(l, LVM_ENSUREVISIBLE, bad, 0));
        EXPECT_FALSE(SendMessageA(l, LVM_GETCOLUMNA, bad, (LPARAM)&c));
        EXPECT_FALSE(SendMessageA(l, LVM_DELETECOLUMN, bad, 0));
        EXPECT_FALSE(SendMessageA(l, LVM_SETCOLUMNWIDTH, bad, 50));
        EXPECT_EQ(SendMessageA(l, LVM_GETNEXTITEM, bad, LVNI_BELOW), -1);
    }
    LVITEMA sub{};
    sub.mask = LVIF_TEXT;
    sub.iSubItem = 1; // items are inserted as subitem 0 only
    sub.pszText = buf;
    EXPECT_EQ(SendMessageA(l, LVM_INSERTITEMA, 0, (LPARAM)&sub), -1);
    // Null records and a null sort callback are refused as well. The count of 6 afterwards shows
    // that none of the refused calls added or removed an item.
    EXPECT_EQ(SendMessageA(l, LVM_INSERTITEMA, 0, 0), -1);
    EXPECT_FALSE(SendMessageA(l, LVM_GETITEMA, 0, 0));
    EXPECT_EQ(SendMessageA(l, LVM_FINDITEMA, 0, 0), -1);
    EXPECT_FALSE(SendMessageA(l, LVM_SORTITEMS, 0, 0));
    EXPECT_EQ(SendMessageA(l, LVM_GETITEMCOUNT, 0, 0), 6);
    // Deleting tells the parent of each item.
    std::vector<int> gone;
    // Returning 0 to LVN_DELETEALLITEMS asks for an LVN_DELETEITEM for each item as well; a
    // nonzero answer would suppress them.
    Listen([&](NMHDR* h) -> LRESULT {
        if (h->code == LVN_DELETEITEM)
            gone.push_back(((NMLISTVIEW*)h)->iItem);
        return 0;
    });
    EXPECT_TRUE(SendMessageA(l, LVM_DELETEITEM, 1, 0));
    EXPECT_EQ(TextOf(l, 1), "file2");
    EXPECT_TRUE(SendMessageA(l, LVM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(Heard(),
        (std::vector<UINT>{LVN_DELETEITEM, LVN_DELETEALLITEMS, LVN_DELETEITEM, LVN_DELETEITEM,
            LVN_DELETEITEM, LVN_DELETEITEM, LVN_DELETEITEM}));
    // The 1 is the single deletion. It leaves five items, which LVM_DELETEALLITEMS then reports
    // from the last, 4, down to 0.
    EXPECT_EQ(gone, (std::vector<int>{1, 4, 3, 2, 1, 0}));
    EXPECT_EQ(SendMessageA(l, LVM_GETITEMCOUNT, 0, 0), 0);
    UpdateWindow(l);
}

// Inserting and setting read a caller's record alike: only what its mask names, a text left to
// the parent asked for when shown, no text at all read as an empty one.
TEST_F(ListViews, InsertedAndSetItemsAndColumnsTakeOnlyWhatTheirMaskNames)
{
    // No rows, only the two columns: "Name", 100 wide, and "Size", 60 wide. The column checks at
    // the end start from the second one.
    HWND l = Filled(LVS_REPORT, 0);
    Listen([&](NMHDR* h) -> LRESULT {
        if (h->code == LVN_GETDISPINFOA) {
            NMLVDISPINFOA* di = (NMLVDISPINFOA*)h;
            // The text goes into the buffer the list supplies, cut to its size. The subitem number
            // in the answer shows which cell was asked for.
            if (di->item.mask & LVIF_TEXT)
                lstrcpynA(di->item.pszText, ("asked " + std::to_string(di->item.iSubItem)).c_str(),
                    di->item.cchTextMax);
        }
        return 0;
    });
    // `label` is the text expected after setting over an item called "before". After an insertion
    // it holds only if the mask has LVIF_TEXT; otherwise the new item's text is empty.
    struct Case {
        UINT mask;
        const char* text;
        const char* label;
    } cases[] = {
        {LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_INDENT, "own", "own"},
        {LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_INDENT, LPSTR_TEXTCALLBACKA, "asked 0"},
        {LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_INDENT, nullptr, ""},
        {LVIF_IMAGE | LVIF_INDENT, "ignored", "before"},
        {LVIF_PARAM, "ignored", "before"},
    };
    for (bool set : {false, true})
        for (const Case& c : cases) {
            // LPSTR_TEXTCALLBACKA is a marker value and not a readable string, and null is none
            // either, so both are replaced by words before the trace is built.
            SCOPED_TRACE(std::string(set ? "set " : "inserted ") + std::to_string(c.mask) + " "
                + (c.text == LPSTR_TEXTCALLBACKA ? "callback"
                        : c.text                 ? c.text
                                                 : "null"));
            SendMessageA(l, LVM_DELETEALLITEMS, 0, 0);
            LVITEMA it{};
            it.mask = c.mask;
            it.pszText = (LPSTR)c.text;
            // These values are filled in for every case, even where the mask leaves them out. A
            // list that ignored the mask would show 70 or 2 where the old value is expected.
            it.iImage = 7;
            it.lParam = 70;
            it.iIndent = 2;
            if (set) {
                // The item starts with the text "before" and data 5, so whatever the mask does not
                // name has a known value to keep.
                ASSERT_EQ(AddItem(l, 0, "before", 5), 0);
                ASSERT_TRUE(SendMessageA(l, LVM_SETITEMA, 0, (LPARAM)&it));
            } else {
                ASSERT_EQ(SendMessageA(l, LVM_INSERTITEMA, 0, (LPARAM)&it), 0);
            }
            // The condition groups as (set || has text) ? label : "". For the mask LVIF_PARAM,
            // setting leaves "before" and inserting leaves an empty text.
            EXPECT_EQ(TextOf(l, 0), set || (c.mask & LVIF_TEXT) ? c.label : "");
            LVITEMA got{};
            got.mask = LVIF_PARAM | LVIF_INDENT;
            ASSERT_TRUE(SendMessageA(l, LVM_GETITEMA, 0, (LPARAM)&got));
            EXPECT_EQ(got.lParam, c.mask & LVIF_PARAM ? 70 : set ? 5 : 0);
            EXPECT_EQ(got.iIndent, c.mask & LVIF_INDENT ? 2 : 0);
        }
    // A subitem's text: its own, the parent's, or none.
    ASSERT_EQ(AddItem(l, 0, "row"), 0);
    // The casts give all three elements one type, which the braced list needs. The null comes
    // right after the callback, so it also has to end the asking.
    for (const char* text : {"own", (const char*)LPSTR_TEXTCALLBACKA, (const char*)nullptr}) {
        SetSub(l, 0, 1, text);
        // This compares pointers. The marker is tested first because it is not null and would
        // otherwise be read as a string.
        EXPECT_EQ(TextOf(l, 0, 1), text == LPSTR_TEXTCALLBACKA ? "asked 1" : text ? text : "");
    }
    // A column set in part keeps the rest; a negative width is none, a heading left to the
    // parent leaves the old one.
    LVCOLUMNA c{};
    c.mask = LVCF_WIDTH | LVCF_TEXT;
    c.cx = -5;
    c.pszText = LPSTR_TEXTCALLBACKA;
    ASSERT_TRUE(SendMessageA(l, LVM_SETCOLUMNA, 1, (LPARAM)&c));
    // cx is still -5 and the text still the callback marker, but the mask now names only the
    // format, so neither may be read.
    c.mask = LVCF_FMT;
    c.fmt = LVCFMT_RIGHT;
    ASSERT_TRUE(SendMessageA(l, LVM_SETCOLUMNA, 1, (LPARAM)&c));
    char buf[32] = "";
    LVCOLUMNA got{};
    got.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    got.pszText = buf;
    got.cchTextMax = sizeof buf;
    ASSERT_TRUE(SendMessageA(l, LVM_GETCOLUMNA, 1, (LPARAM)&got));
    // Two partial sets come together here: the format from the second, the width of 0 that stands
    // for -5, and the heading and subitem given when the column was made.
    EXPECT_EQ(got.fmt, LVCFMT_RIGHT);
    EXPECT_EQ(got.cx, 0);
    EXPECT_STREQ(buf, "Size");
    EXPECT_EQ(got.iSubItem, 1);
    // c.fmt is not named this time, so the right alignment must outlast the new heading and width.
    c.mask = LVCF_TEXT | LVCF_WIDTH;
    c.pszText = (LPSTR) "Bytes";
    c.cx = 70;
    ASSERT_TRUE(SendMessageA(l, LVM_SETCOLUMNA, 1, (LPARAM)&c));
    ASSERT_TRUE(SendMessageA(l, LVM_GETCOLUMNA, 1, (LPARAM)&got));
    EXPECT_STREQ(buf, "Bytes");
    EXPECT_EQ(got.cx, 70);
    EXPECT_EQ(got.fmt, LVCFMT_RIGHT);
}

// Both views are drawn again when they gain or lose the focus or are enabled or disabled; the
// parent hears of the focus, in order.
TEST_F(ListViews, TheListAndTheTreeRedrawAndTellTheParentOfTheirFocus)
{
    // This edit control only gives the focus somewhere to go when the view loses it.
    HWND other = CreateWindowExA(
        0, "EDIT", "", WS_CHILD | WS_VISIBLE, 10, 300, 100, 20, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    for (const char* cls : {WC_LISTVIEW, WC_TREEVIEW}) {
        SCOPED_TRACE(cls);
        HWND v = CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 200, 100,
            parent, (HMENU)8, nullptr, nullptr);
        ASSERT_NE(v, nullptr);
        UpdateWindow(v);
        Listen();
        std::vector<std::pair<UINT, bool>> heard; // each focus code, and a repaint due with it
        for (bool gain : {true, false}) {
            // Empties the update region, so that a rectangle found below is due to the focus
            // change alone.
            ValidateRect(v, nullptr);
            SetFocus(gain ? v : other);
            // Reads `codes` directly, since Heard() drops the very focus codes this test is about.
            for (UINT c : codes)
                if (c == NM_SETFOCUS || c == NM_KILLFOCUS)
                    heard.push_back({c, GetUpdateRect(v, nullptr, FALSE) != 0});
            codes.clear();
        }
        EXPECT_EQ(
            heard, (std::vector<std::pair<UINT, bool>>{{NM_SETFOCUS, true}, {NM_KILLFOCUS, true}}));
        for (BOOL on : {FALSE, TRUE}) {
            ValidateRect(v, nullptr);
            EnableWindow(v, on);
            EXPECT_TRUE(GetUpdateRect(v, nullptr, FALSE)) << on;
        }
        // The focus codes were cleared in the loop above, so this shows that disabling and
        // enabling sent the parent nothing.
        EXPECT_TRUE(codes.empty());
        DestroyWindow(v);
        Pump();
    }
}

// Every item is inserted at index 0, so only the list's own sorting can produce the expected
// orders.
TEST_F(ListViews, SortedStylesPlaceNewItemsInOrder)
{
    for (DWORD style : {(DWORD)LVS_SORTASCENDING, (DWORD)LVS_SORTDESCENDING}) {
        HWND l = MakeList(LVS_LIST | style);
        for (const char* s : {"delta", "Alpha", "charlie", "bravo", "alpha"})
            AddItem(l, 0, s);
        std::vector<std::string> got;
        for (int i = 0; i < 5; i++)
            got.push_back(TextOf(l, i));
        // "Alpha" and "alpha" compare equal, and the later one goes after its equal. The
        // descending order therefore keeps "Alpha" before "alpha" and is not the exact reverse of
        // this one.
        std::vector<std::string> want{"Alpha", "alpha", "bravo", "charlie", "delta"};
        if (style == LVS_SORTDESCENDING)
            want = {"delta", "charlie", "bravo", "Alpha", "alpha"};
        EXPECT_EQ(got, want) << style;
        DestroyWindow(l);
    }
}

// One long sequence in which each step starts from the selection, focus and anchor left by the one
// before, so a step put in or moved changes what the later ones expect.
TEST_F(ListViews, ClicksAndKeysSelectWithCtrlAndShiftAndTheParentMayRefuse)
{
    HWND l = Filled(LVS_REPORT | LVS_SHOWSELALWAYS, 30);
    bool refuse = false;
    std::vector<std::pair<int, UINT>> changed; // (item, new state) of each LVN_ITEMCHANGED
    Listen([&](NMHDR* h) -> LRESULT {
        NMLISTVIEW* nm = (NMLISTVIEW*)h;
        // The cast above fits only codes that carry an NMLISTVIEW, so the fields are read only
        // once the code is known.
        if (h->code == LVN_ITEMCHANGED)
            changed.emplace_back(nm->iItem, nm->uNewState & (LVIS_SELECTED | LVIS_FOCUSED));
        // A nonzero answer to LVN_ITEMCHANGING refuses the change; the other codes get 0.
        return h->code == LVN_ITEMCHANGING && refuse;
    });
    ClickItem(l, 2);
    // Selection and focus arrive in a single change, so there is one pair of notifications, and
    // NM_CLICK follows it.
    EXPECT_EQ(Heard(), (std::vector<UINT>{LVN_ITEMCHANGING, LVN_ITEMCHANGED, NM_CLICK}));
    EXPECT_EQ(changed, (std::vector<std::pair<int, UINT>>{{2, LVIS_SELECTED | LVIS_FOCUSED}}));
    ClickItem(l, 5, VK_CONTROL);
    ClickItem(l, 7, VK_CONTROL);
    EXPECT_EQ(Selected(l), (std::vector<int>{2, 5, 7}));
    ClickItem(l, 5, VK_CONTROL); // Ctrl again takes it out
    EXPECT_EQ(Selected(l), (std::vector<int>{2, 7}));
    ClickItem(l, 3, VK_SHIFT); // from the anchor (5) to here, alone
    // The Ctrl click that took 5 out still made it the anchor. The range replaces 2 and 7, and the
    // focus moves to 3.
    EXPECT_EQ(Selected(l), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(SendMessageA(l, LVM_GETSELECTEDCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(l, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_FOCUSED), 3);
    // The keyboard: Shift extends, a plain arrow starts over.
    Chord(VK_SHIFT, VK_DOWN);
    // Shift+Down moves the focus from 3 to 4 while the anchor stays at 5. The plain Down then goes
    // from 4 to 5 and selects that item alone.
    EXPECT_EQ(Selected(l), (std::vector<int>{4, 5}));
    Press(VK_DOWN);
    EXPECT_EQ(Selected(l), (std::vector<int>{5}));
    Press(VK_END);
    EXPECT_EQ(Selected(l), (std::vector<int>{29}));
    int top = (int)SendMessageA(l, LVM_GETTOPINDEX, 0, 0);
    int page = (int)SendMessageA(l, LVM_GETCOUNTPERPAGE, 0, 0);
    EXPECT_EQ(top, 30 - page); // scrolled to show it
    Press(VK_PRIOR);
    // Page Up first goes to the top row of the page in view. With a page of 10 the top is 30 - 10
    // = 20, which is also 29 - 9.
    EXPECT_EQ(Selected(l), (std::vector<int>{29 - (page - 1)}));
    Press(VK_HOME);
    EXPECT_EQ(SendMessageA(l, LVM_GETTOPINDEX, 0, 0), 0);
    // Refused: nothing changes.
    refuse = true;
    ClickItem(l, 9);
    Press(VK_DOWN);
    // Item 0 was selected by Home. Neither the click on 9 nor the arrow key got past the refusal.
    EXPECT_EQ(Selected(l), (std::vector<int>{0}));
    refuse = false;
    // A click on no item clears the selection.
    RECT client;
    GetClientRect(l, &client);
    ClickItem(l, 1);
    RECT r = ItemRect(l, 1);
    // The two columns end at 160, so a point near the right edge of the client area is level with
    // row 1 but on no item.
    POINT p = At(l, client.right - 5, r.top + 2);
    TestAdvanceClock(2000);
    TestClick(p.x, p.y);
    Pump();
    EXPECT_EQ(Selected(l), std::vector<int>{});
    // A single-selection list ignores Ctrl.
    HWND one = Filled(LVS_REPORT | LVS_SINGLESEL, 5);
    // Both lists are created at the same place, so this one is moved aside to take its own clicks.
    MoveWindow(one, 320, 10, 250, 200, TRUE);
    ClickItem(one, 1);
    ClickItem(one, 3, VK_CONTROL);
    EXPECT_EQ(Selected(one), (std::vector<int>{3}));
    LVITEMA all{};
    all.stateMask = LVIS_SELECTED;
    all.state = LVIS_SELECTED;
    // An index of -1 applies the state to every item. It needs `refuse` off, since the parent is
    // asked about these changes too.
    EXPECT_TRUE(SendMessageA(l, LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&all));
    EXPECT_EQ(SendMessageA(l, LVM_GETSELECTEDCOUNT, 0, 0), 30);
    // Enter, double click and right click reach the parent.
    Heard();
    SetFocus(l);
    Press(VK_RETURN);
    ClickItem(l, 4);
    Heard();
    RECT r4 = ItemRect(l, 4);
    POINT q = At(l, r4.left + 3, r4.top + 3);
    TestAdvanceClock(2000);
    // No clock advance separates these two clicks, so they make a double click. The advance before
    // them keeps the earlier click out of it.
    TestClick(q.x, q.y);
    TestClick(q.x, q.y);
    Pump();
    // Button 1 is the right button, and nothing follows it, so NM_RCLICK must be the last code
    // heard.
    ClickItem(l, 4, 0, 1);
    std::vector<UINT> heard = Heard();
    EXPECT_NE(std::find(heard.begin(), heard.end(), (UINT)NM_DBLCLK), heard.end());
    EXPECT_NE(std::find(heard.begin(), heard.end(), (UINT)LVN_ITEMACTIVATE), heard.end());
    EXPECT_EQ(heard.back(), (UINT)NM_RCLICK);
}

// The header is a child of the list, yet its HDN codes are expected at the list's parent, in the
// same record as the list's own.
TEST_F(ListViews, HeaderClicksAndDividerDragsReachTheParent)
{
    HWND l = Filled(LVS_REPORT, 3);
    HWND header = (HWND)SendMessageA(l, LVM_GETHEADER, 0, 0);
    bool refuseWidth = false;
    std::vector<int> clicked;
    Listen([&](NMHDR* h) -> LRESULT {
        if (h->code == LVN_COLUMNCLICK)
            clicked.push_back(((NMLISTVIEW*)h)->iSubItem);
        // A nonzero answer to HDN_ITEMCHANGINGA refuses the new width.
        return h->code == HDN_ITEMCHANGINGA && refuseWidth;
    });
    RECT hr;
    SendMessageA(header, HDM_GETITEMRECT, 1, (LPARAM)&hr);
    ClickAt(header, (hr.left + hr.right) / 2, 5);
    EXPECT_EQ(clicked, std::vector<int>{1});
    EXPECT_EQ(Heard(), std::vector<UINT>{LVN_COLUMNCLICK});
    // Dragging the first divider 30 pixels right widens the first column.
    POINT a = At(header, 100, 5), b = At(header, 130, 5);
    TestAdvanceClock(2000);
    TestMouseDown(a.x, a.y);
    Pump();
    // Each move is pumped on its own, because waiting mouse moves may be merged into one. Two
    // moves, to 110 and 130, give the two changing and changed pairs expected below.
    TestMouseMove(a.x + 10, a.y);
    Pump();
    TestMouseMove(b.x, b.y);
    Pump();
    TestMouseUp(b.x, b.y);
    Pump();
    EXPECT_EQ(SendMessageA(l, LVM_GETCOLUMNWIDTH, 0, 0), 130);
    EXPECT_EQ(Heard(),
        (std::vector<UINT>{HDN_BEGINTRACKA, HDN_ITEMCHANGINGA, HDN_ITEMCHANGEDA, HDN_ITEMCHANGINGA,
            HDN_ITEMCHANGEDA, HDN_ENDTRACKA}));
    // The item rectangles follow: the second column starts where the first now ends.
    LVHITTESTINFO hit{};
    RECT r0 = ItemRect(l, 0, LVIR_BOUNDS);
    hit.pt = POINT{135, r0.top + 2};
    SendMessageA(l, LVM_SUBITEMHITTEST, 0, (LPARAM)&hit);
    EXPECT_EQ(hit.iSubItem, 1);
    // The parent refuses widths: the column stays.
    refuseWidth = true;
    // The divider now lies at 130, where the first drag left it. Without the refusal this drag
    // would make the column 90 wide.
    a = At(header, 130, 5);
    TestAdvanceClock(2000);
    TestMouseDown(a.x, a.y);
    Pump();
    TestMouseMove(a.x - 40, a.y);
    Pump();
    TestMouseUp(a.x - 40, a.y);
    Pump();
    EXPECT_EQ(SendMessageA(l, LVM_GETCOLUMNWIDTH, 0, 0), 130);
    // Without sort headers the titles are no buttons.
    HWND flat = Filled(LVS_REPORT | LVS_NOSORTHEADER, 2);
    // Moved off the first list so that the click lands on this header.
    MoveWindow(flat, 320, 10, 250, 200, TRUE);
    HWND fh = (HWND)SendMessageA(flat, LVM_GETHEADER, 0, 0);
    clicked.clear();
    ClickAt(fh, 30, 5);
    EXPECT_TRUE(clicked.empty());
}

// The list passes the two items' data, not their indexes. Checking for 77 shows that the caller's
// sort parameter arrives.
int CALLBACK Descending(LPARAM a, LPARAM b, LPARAM sortParam)
{
    EXPECT_EQ(sortParam, 77);
    return a < b ? 1 : a > b ? -1 : 0;
}
// Answers -1, 0 or 1 whatever the items are, so two calls on the same pair may contradict each
// other. The fixed seed repeats the same sequence of answers in each run.
int CALLBACK Nonsense(LPARAM, LPARAM, LPARAM)
{
    static std::mt19937 gen(11);
    return (int)(gen() % 3) - 1;
}
// The list Meddling sends its messages to; it must be set before a sort that uses that callback.
HWND sortingList = nullptr;
int CALLBACK Meddling(LPARAM a, LPARAM b, LPARAM)
{
    // Tries to change the list while it sorts; reading it is fine.
    EXPECT_FALSE(SendMessageA(sortingList, LVM_DELETEITEM, 0, 0));
    EXPECT_FALSE(SendMessageA(sortingList, LVM_DELETEALLITEMS, 0, 0));
    LVITEMA it{};
    it.mask = LVIF_TEXT;
    it.pszText = (LPSTR) "intruder";
    EXPECT_EQ(SendMessageA(sortingList, LVM_INSERTITEMA, 0, (LPARAM)&it), -1);
    // The nested sort must be refused before it compares anything: it passes 0, and Descending
    // expects 77.
    EXPECT_EQ(SendMessageA(sortingList, LVM_SORTITEMS, 0, (LPARAM)Descending), FALSE);
    // The data runs from 0 to 199 here, so the difference fits an int and gives ascending order.
    return (int)(a - b);
}

// Each item's data is its original index, so the order after each sort can be checked against
// numbers known beforehand.
TEST_F(ListViews, SortingByCallbackKeepsEveryItemWhateverTheCallbackDoes)
{
    HWND l = Filled(LVS_REPORT, 200);
    ClickItem(l, 3); // the focus and selection travel with the item
    ASSERT_TRUE(SendMessageA(l, LVM_SORTITEMS, 77, (LPARAM)Descending));
    for (int i = 0; i < 200; i++)
        ASSERT_EQ(DataOf(l, i), 199 - i);
    EXPECT_EQ(TextOf(l, 0, 1), "1990"); // subitems too
    // The item with data 3 was clicked, and in descending order it sits at 199 - 3 = 196.
    EXPECT_EQ(Selected(l), std::vector<int>{196});
    EXPECT_EQ(SendMessageA(l, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_FOCUSED), 196);
    // No order at all: every item still there once.
    ASSERT_TRUE(SendMessageA(l, LVM_SORTITEMS, 0, (LPARAM)Nonsense));
    // With no order to expect, the data is collected, sorted and compared with 0 to 199, which
    // shows up a lost item as well as a doubled one.
    std::vector<LPARAM> seen;
    for (int i = 0; i < 200; i++)
        seen.push_back(DataOf(l, i));
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < 200; i++)
        ASSERT_EQ(seen[(size_t)i], i);
    // A callback that tries to delete and insert: refused; the sort completes.
    sortingList = l;
    ASSERT_TRUE(SendMessageA(l, LVM_SORTITEMS, 0, (LPARAM)Meddling));
    EXPECT_EQ(SendMessageA(l, LVM_GETITEMCOUNT, 0, 0), 200);
    for (int i = 0; i < 200; i++)
        ASSERT_EQ(DataOf(l, i), i);
    UpdateWindow(l);
}

// The parent's two answers have opposite senses: nonzero to LVN_BEGINLABELEDITA forbids the edit,
// nonzero to LVN_ENDLABELEDITA accepts the new text.
TEST_F(ListViews, LabelEditsAskBeforeAndAfterAndTakeEmptyAndHugeTexts)
{
    HWND l = Filled(LVS_REPORT | LVS_EDITLABELS, 3);
    bool refuseBegin = false, acceptEnd = true;
    std::vector<std::string> ended;
    Listen([&](NMHDR* h) -> LRESULT {
        if (h->code == LVN_BEGINLABELEDITA)
            return refuseBegin;
        if (h->code == LVN_ENDLABELEDITA) {
            NMLVDISPINFOA* di = (NMLVDISPINFOA*)h;
            // A cancelled edit arrives with a null text, recorded as "<null>" to keep it apart
            // from an edit that ended with an empty one.
            ended.push_back(di->item.pszText ? di->item.pszText : "<null>");
            return acceptEnd;
        }
        return 0;
    });
    ClickItem(l, 1);
    refuseBegin = true;
    // VK_F1 + 1 is F2, the key that edits the focused item's label.
    Press(VK_F1 + 1);
    EXPECT_EQ(SendMessageA(l, LVM_GETEDITCONTROL, 0, 0), 0);
    refuseBegin = false;
    Heard();
    Press(VK_F1 + 1);
    HWND edit = (HWND)SendMessageA(l, LVM_GETEDITCONTROL, 0, 0);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(Text(edit), "file1");
    // The editor opens with its text selected, so typing replaces "file1" and does not add to it.
    TestTypeText("renamed");
    Press(VK_RETURN);
    EXPECT_EQ(TextOf(l, 1), "renamed");
    EXPECT_EQ(GetFocus(), l);
    // There is one LVN_KEYDOWN, for F2. Return went to the editor, which had the focus by then.
    EXPECT_EQ(Heard(), (std::vector<UINT>{LVN_KEYDOWN, LVN_BEGINLABELEDITA, LVN_ENDLABELEDITA}));
    edit = (HWND)SendMessageA(l, LVM_EDITLABELA, 1, 0);
    TestTypeText("lost");
    Press(VK_ESCAPE);
    acceptEnd = false;
    edit = (HWND)SendMessageA(l, LVM_EDITLABELA, 1, 0);
    SetWindowTextA(edit, "refused");
    Press(VK_RETURN);
    // The parent was offered "refused" and turned it down, so the label from the first edit
    // stands.
    EXPECT_EQ(TextOf(l, 1), "renamed");
    acceptEnd = true;
    edit = (HWND)SendMessageA(l, LVM_EDITLABELA, 1, 0);
    SetWindowTextA(edit, "");
    Press(VK_RETURN);
    EXPECT_EQ(TextOf(l, 1), "");
    std::string huge(10000, 'z');
    edit = (HWND)SendMessageA(l, LVM_EDITLABELA, 1, 0);
    SetWindowTextA(edit, huge.c_str());
    EXPECT_EQ(SendMessageA(l, LVM_EDITLABELA, (WPARAM)-1, 0), 0); // cancels
    edit = (HWND)SendMessageA(l, LVM_EDITLABELA, 1, 0);
    SetWindowTextA(edit, huge.c_str());
    Press(VK_RETURN);
    EXPECT_EQ(TextOf(l, 1, 0, 20000), huge);
    EXPECT_EQ(TextOf(l, 1, 0, 3), "zz");
    UpdateWindow(l);
    // One entry for each edit that ended, in order: Return, Escape, the refused text, the empty
    // text, the cancel through index -1, and the huge text.
    std::vector<std::string> want{"renamed", "<null>", "refused", "", "<null>", huge};
    EXPECT_EQ(ended, want);
    // A second click on the selected label edits it after the double-click time.
    ClickItem(l, 2);
    // The first click only selects. This one starts the wait, and the editor stays closed for now
    // because a double click could still follow.
    ClickItem(l, 2);
    EXPECT_EQ(SendMessageA(l, LVM_GETEDITCONTROL, 0, 0), 0);
    TestAdvanceClock(GetDoubleClickTime() + 10);
    Pump();
    EXPECT_NE(SendMessageA(l, LVM_GETEDITCONTROL, 0, 0), 0);
    SendMessageA(l, LVM_DELETEITEM, 2, 0); // the edited item goes: so does the editor
    EXPECT_EQ(SendMessageA(l, LVM_GETEDITCONTROL, 0, 0), 0);
}

// Each case makes a new list, has the parent destroy it on one notification code and runs the
// action that sends this code. The list must get through the rest of its handling with its window
// gone.
TEST_F(ListViews, TheListDestroyedDuringANotificationDoesNoHarm)
{
    struct Case {
        UINT code;
        // The actions capture nothing, so the fixture is passed in for those that call its
        // helpers.
        std::function<void(ListViews*, HWND)> act;
    } cases[] = {
        {LVN_ITEMCHANGING, [](ListViews* t, HWND l) { t->ClickItem(l, 2); }},
        {LVN_ITEMCHANGED, [](ListViews*, HWND) { Chord(VK_SHIFT, VK_DOWN); }},
        {NM_CLICK, [](ListViews* t, HWND l) { t->ClickItem(l, 2); }},
        {LVN_KEYDOWN, [](ListViews*, HWND) { Press(VK_DOWN); }},
        {LVN_BEGINLABELEDITA, [](ListViews*, HWND) { Press(VK_F1 + 1); }},
        {LVN_ENDLABELEDITA,
            [](ListViews*, HWND) {
                Press(VK_F1 + 1);
                Press(VK_RETURN);
            }},
        {LVN_COLUMNCLICK,
            [](ListViews*, HWND l) { ClickAt((HWND)SendMessageA(l, LVM_GETHEADER, 0, 0), 20, 5); }},
        {LVN_DELETEITEM, [](ListViews*, HWND l) { SendMessageA(l, LVM_DELETEALLITEMS, 0, 0); }},
        {LVN_ITEMACTIVATE, [](ListViews*, HWND) { Press(VK_RETURN); }},
        {LVN_BEGINDRAG,
            [](ListViews* t, HWND l) {
                RECT r = t->ItemRect(l, 2);
                POINT a = At(l, r.left + 3, r.top + 3);
                TestAdvanceClock(2000);
                TestMouseDown(a.x, a.y);
                Pump();
                // Moves well past the few pixels that still count as a click, so that a drag
                // begins.
                TestMouseMove(a.x + 20, a.y + 20);
                Pump();
                TestMouseUp(a.x + 20, a.y + 20);
                Pump();
            }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.code);
        HWND l = Filled(LVS_REPORT | LVS_EDITLABELS, 5);
        // Done before Listen, so that these notifications destroy nothing. It gives the list the
        // focus and a selected item, which the keyboard cases rely on.
        ClickItem(l, 1);
        UINT code = c.code;
        Listen([code](NMHDR* h) -> LRESULT {
            if (h->code == code)
                DestroyWindow(h->hwndFrom);
            return 0;
        });
        c.act(this, l);
        Pump();
        EXPECT_FALSE(IsWindow(l));
        // Without this the handler would still be in place while the next case fills and clicks
        // its list, and could destroy that one too early.
        Recorder::Get().On(WM_NOTIFY, nullptr);
    }
}

// One list is switched through the views by its style alone and keeps its items, so each layout is
// worked out anew from the same data.
TEST_F(ListViews, TheFourViewsLayOutTheSameItemsAndHitTestsFollow)
{
    HWND l = Filled(LVS_REPORT, 12, 300, 200);
    HWND header = (HWND)SendMessageA(l, LVM_GETHEADER, 0, 0);
    EXPECT_TRUE(IsWindowVisible(header));
    RECT r0 = ItemRect(l, 0, LVIR_BOUNDS), r1 = ItemRect(l, 1, LVIR_BOUNDS);
    EXPECT_EQ(r1.top, r0.bottom); // rows
    EXPECT_EQ(r0.left, r1.left);
    struct View {
        DWORD style;
        bool sideBySide; // items 0 and 1 next to each other (else one under the other)
    } views[] = {{LVS_ICON, true}, {LVS_SMALLICON, true}, {LVS_LIST, false}, {LVS_REPORT, false}};
    for (const View& v : views) {
        SCOPED_TRACE(v.style);
        // Only the view bits are replaced. The rest of the style, such as WS_VISIBLE and WS_CHILD,
        // has to stay as it was.
        SetWindowLongA(l, GWL_STYLE, (GetWindowLongA(l, GWL_STYLE) & ~LVS_TYPEMASK) | v.style);
        UpdateWindow(l);
        EXPECT_EQ(IsWindowVisible(header) != FALSE, v.style == LVS_REPORT);
        RECT a = ItemRect(l, 0, LVIR_BOUNDS), b = ItemRect(l, 1, LVIR_BOUNDS);
        if (v.sideBySide) {
            EXPECT_EQ(a.top, b.top);
            EXPECT_EQ(b.left, a.right);
        } else {
            EXPECT_EQ(a.left, b.left);
            EXPECT_EQ(b.top, a.bottom);
        }
        // Every item is found where its rectangle says.
        for (int i = 0; i < 12; i++) {
            RECT r = ItemRect(l, i);
            LVHITTESTINFO hit{};
            hit.pt = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            RECT client;
            GetClientRect(l, &client);
            // A hit test outside the client area reports where the point lies and not an item, so
            // such items are left out.
            if (hit.pt.x >= client.right || hit.pt.y >= client.bottom)
                continue; // scrolled out of view
            EXPECT_EQ(SendMessageA(l, LVM_HITTEST, 0, (LPARAM)&hit), i);
            EXPECT_TRUE(hit.flags & LVHT_ONITEM);
        }
    }
}

TEST_F(ListViews, TextsComeFromTheParentAndOnlyTheShownRowsArePainted)
{
    HWND l = MakeList(LVS_REPORT, 300, 200);
    AddColumn(l, 0, "Name", 120);
    // For a list that stores its items this only reserves room. The count stays 0 until the
    // insertions below.
    SendMessageA(l, LVM_SETITEMCOUNT, 100000, 0);
    LVITEMA it{};
    it.mask = LVIF_TEXT | LVIF_PARAM;
    it.pszText = LPSTR_TEXTCALLBACKA;
    for (int i = 0; i < 100000; i++) {
        it.iItem = i;
        it.lParam = i;
        ASSERT_EQ(SendMessageA(l, LVM_INSERTITEMA, 0, (LPARAM)&it), i);
    }
    std::vector<int> asked;
    Listen([&](NMHDR* h) -> LRESULT {
        if (h->code == LVN_GETDISPINFOA) {
            NMLVDISPINFOA* di = (NMLVDISPINFOA*)h;
            asked.push_back(di->item.iItem);
            if (di->item.mask & LVIF_TEXT)
                lstrcpynA(di->item.pszText, ("row " + std::to_string(di->item.lParam)).c_str(),
                    di->item.cchTextMax);
        }
        return 0;
    });
    InvalidateRect(l, nullptr, TRUE);
    UpdateWindow(l);
    int page = (int)SendMessageA(l, LVM_GETCOUNTPERPAGE, 0, 0);
    ASSERT_GT(page, 3);
    // The page counts whole rows, and one more may show in part at the bottom. With a page of 10,
    // rows 0 to 10 are asked for, the highest index being the page size itself.
    EXPECT_LE((int)asked.size(), page + 1);
    EXPECT_EQ(*std::max_element(asked.begin(), asked.end()), page);
    EXPECT_EQ(TextOf(l, 99999), "row 99999");
    // The end of the list, by the keyboard: again one page asked for.
    SetFocus(l);
    Press(VK_END);
    asked.clear();
    UpdateWindow(l);
    EXPECT_LE((int)asked.size(), page + 1);
    EXPECT_EQ(SendMessageA(l, LVM_GETTOPINDEX, 0, 0), 100000 - page);
    EXPECT_EQ(SendMessageA(l, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED), 99999);
}

// Two rows show the same name, one stored in the list and one supplied by the parent, so their
// labels must measure the same.
TEST_F(ListViews, LabelsFromTheParentAreAsWideAsTheirTextAndTakeClicks)
{
    HWND l = MakeList(LVS_REPORT, 300, 200);
    AddColumn(l, 0, "Name", 200);
    LVITEMA it{};
    it.mask = LVIF_TEXT;
    it.pszText = (LPSTR) "village1.bsp";
    SendMessageA(l, LVM_INSERTITEMA, 0, (LPARAM)&it);
    it.iItem = 1;
    it.pszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(l, LVM_INSERTITEMA, 0, (LPARAM)&it);
    Listen([&](NMHDR* h) -> LRESULT {
        if (h->code == LVN_GETDISPINFOA) {
            NMLVDISPINFOA* di = (NMLVDISPINFOA*)h;
            if (di->item.mask & LVIF_TEXT)
                lstrcpynA(di->item.pszText, "village1.bsp", di->item.cchTextMax);
        }
        return 0;
    });
    RECT stored{LVIR_LABEL, 0, 0, 0}, asked{LVIR_LABEL, 0, 0, 0};
    ASSERT_TRUE(SendMessageA(l, LVM_GETITEMRECT, 0, (LPARAM)&stored));
    ASSERT_TRUE(SendMessageA(l, LVM_GETITEMRECT, 1, (LPARAM)&asked));
    // A minimum width, so that the equality below cannot be met by two labels that are both nearly
    // empty.
    EXPECT_GT(stored.right - stored.left, 40);
    EXPECT_EQ(asked.right - asked.left, stored.right - stored.left);
    // A click on the middle of the supplied name selects its row.
    LVHITTESTINFO hit{};
    // Only the hit test is sent, with no mouse input. It returns the row, and the flags tell that
    // the point is on the label.
    hit.pt = POINT{(asked.left + asked.right) / 2, (asked.top + asked.bottom) / 2};
    EXPECT_EQ(SendMessageA(l, LVM_HITTEST, 0, (LPARAM)&hit), 1);
    EXPECT_TRUE(hit.flags & LVHT_ONITEMLABEL);
}

TEST_F(ListViews, TheSelectedRowIsHighlightedInTheListsColours)
{
    HWND l = Filled(LVS_REPORT | LVS_SHOWSELALWAYS, 4, 300, 120);
    // The first value is a mask of the bits to change, the second their new setting, so other
    // extended styles are left alone.
    SendMessageA(l, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    EXPECT_EQ(SendMessageA(l, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LVS_EX_FULLROWSELECT);
    SendMessageA(l, LVM_SETBKCOLOR, 0, RGB(10, 20, 30));
    EXPECT_EQ(SendMessageA(l, LVM_GETBKCOLOR, 0, 0), RGB(10, 20, 30));
    ClickItem(l, 1);
    UpdateWindow(l);
    TestImage img;
    ASSERT_TRUE(TestCaptureWindow(l, &img));
    // A COLORREF keeps red in its low byte while the image has it in the high one. RGB(10, 20, 30)
    // is 0x1E140A as a COLORREF and becomes 0x0A141E.
    auto rgb = [](COLORREF c) {
        return (uint32_t)((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
    };
    RECT row = ItemRect(l, 1, LVIR_LABEL);
    EXPECT_EQ(row.right, 160); // both columns
    // The whole row inside the focus frame; the background elsewhere.
    for (int x = row.left + 1; x < row.right - 1; x++)
        EXPECT_EQ(img.At(x, row.top + 1), rgb(GetSysColor(COLOR_HIGHLIGHT))) << x;
    // 200 lies to the right of the columns, which end at 160, so even a full-row highlight does
    // not reach it.
    EXPECT_EQ(img.At(200, row.top + 1), rgb(RGB(10, 20, 30)));
    RECT other = ItemRect(l, 2, LVIR_BOUNDS);
    EXPECT_EQ(img.At(row.left + 1, other.top + 1), rgb(RGB(10, 20, 30)));
    // Unfocused with LVS_SHOWSELALWAYS: the face colour.
    SetFocus(parent);
    Pump();
    UpdateWindow(l);
    // Captured again, because the image still holds the row as it looked with the focus.
    ASSERT_TRUE(TestCaptureWindow(l, &img));
    EXPECT_EQ(img.At(row.left + 1, row.top + 1), rgb(GetSysColor(COLOR_3DFACE)));
}

} // namespace
