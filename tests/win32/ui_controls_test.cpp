// The standard controls driven with injected mouse and keyboard input: what they do and the
// notifications their parent receives, in order.
#include "ui_helpers.h"
#include "support/WaitUntil.h"
#include "win32/desktop.h"

#include <chrono>
#include <set>
#include <string>
#include <atomic>
#include <thread>

namespace {

class Controls : public UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        parent = Top("Parent", 20, 20, 500, 400);
        Pump();
    }
    HWND Make(const char* cls, const char* text, DWORD style, int id, int x, int y, int w, int h,
        DWORD ex = 0)
    {
        HWND c = CreateWindowExA(ex, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
            (HMENU)(uintptr_t)id, nullptr, nullptr);
        Pump();
        return c;
    }
    HWND parent = nullptr;
};

TEST_F(Controls, PushButtonClickNotifiesParentOnRelease)
{
    HWND b = Make("Button", "&Go", BS_PUSHBUTTON, 10, 10, 10, 80, 24);
    ASSERT_NE(b, nullptr);
    POINT p = Middle(b);
    TestMouseDown(p.x, p.y);
    Pump();
    EXPECT_TRUE(Notes(parent).empty()); // nothing yet while the button is held
    EXPECT_EQ(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    TestMouseUp(p.x, p.y);
    Pump();
    EXPECT_EQ(Notes(parent), (std::vector<Note>{{10, BN_CLICKED, b}}));
    EXPECT_EQ(GetFocus(), b);
    // Pressed, dragged off and released outside: no click.
    Recorder::Get().Clear();
    TestMouseDown(p.x, p.y);
    Pump();
    TestMouseMove(p.x + 200, p.y + 100);
    Pump();
    TestMouseUp(p.x + 200, p.y + 100);
    Pump();
    EXPECT_TRUE(Notes(parent).empty());
    // Space on the focused button clicks it.
    Press(VK_SPACE);
    EXPECT_EQ(Notes(parent), (std::vector<Note>{{10, BN_CLICKED, b}}));
}

TEST_F(Controls, CheckBoxesChangeStateBeforeTheNotification)
{
    struct Case {
        DWORD style;
        std::vector<UINT> states;
    } cases[] = {
        {BS_AUTOCHECKBOX, {BST_CHECKED, BST_UNCHECKED, BST_CHECKED}},
        {BS_AUTO3STATE, {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}},
        {BS_CHECKBOX, {BST_UNCHECKED, BST_UNCHECKED, BST_UNCHECKED}}, // the parent decides
    };
    int id = 20;
    for (auto& c : cases) {
        HWND b = Make("Button", "Check", c.style, id, 10, 10 + (id - 20) * 30, 120, 20);
        std::vector<UINT> seen, after;
        Recorder::Get().On(WM_COMMAND, [&](HWND, WPARAM wp, LPARAM lp, bool*) -> LRESULT {
            if (HIWORD(wp) == BN_CLICKED)
                seen.push_back((UINT)SendMessageA((HWND)lp, BM_GETCHECK, 0, 0));
            return 0;
        });
        for (size_t i = 0; i < c.states.size(); i++) {
            ClickAt(b, 5, 10);
            after.push_back((UINT)SendMessageA(b, BM_GETCHECK, 0, 0));
        }
        EXPECT_EQ(after, c.states) << "style " << c.style;
        EXPECT_EQ(seen, c.states) << "style " << c.style;
        id++;
    }
    // A two-state box refuses the third state; a three-state box takes it.
    HWND two = GetDlgItem(parent, 20), three = GetDlgItem(parent, 21);
    SendMessageA(two, BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(SendMessageA(two, BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessageA(three, BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(SendMessageA(three, BM_GETCHECK, 0, 0), BST_INDETERMINATE);
}

TEST_F(Controls, AutoRadioButtonsCheckOneOfTheirGroup)
{
    HWND a = Make("Button", "A", BS_AUTORADIOBUTTON | WS_GROUP, 1, 10, 10, 100, 20);
    HWND b = Make("Button", "B", BS_AUTORADIOBUTTON, 2, 10, 40, 100, 20);
    HWND c = Make("Button", "C", BS_AUTORADIOBUTTON, 3, 10, 70, 100, 20);
    HWND other = Make("Button", "Other", BS_AUTORADIOBUTTON | WS_GROUP, 4, 10, 100, 100, 20);
    ClickAt(other, 5, 10);
    ClickAt(a, 5, 10);
    ClickAt(c, 5, 10);
    EXPECT_EQ(SendMessageA(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(c, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(other, BM_GETCHECK, 0, 0), BST_CHECKED); // another group
    EXPECT_EQ(Codes(parent, c), (std::vector<int>{BN_CLICKED}));
}

TEST_F(Controls, ListBoxSelectsByMouseAndKeys)
{
    HWND lb = Make("ListBox", "", LBS_NOTIFY | WS_VSCROLL | WS_BORDER, 30, 10, 10, 150, 120);
    for (const char* s : {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel",
             "india", "juliet"})
        SendMessageA(lb, LB_ADDSTRING, 0, (LPARAM)s);
    EXPECT_EQ(SendMessageA(lb, LB_GETCOUNT, 0, 0), 10);
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), LB_ERR);
    int h = (int)SendMessageA(lb, LB_GETITEMHEIGHT, 0, 0);
    ASSERT_GT(h, 0);
    ClickAt(lb, 20, h * 2 + h / 2);
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Codes(parent, lb), (std::vector<int>{LBN_SETFOCUS, LBN_SELCHANGE}));
    Recorder::Get().Clear();
    Press(VK_DOWN);
    Press(VK_END);
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 9);
    EXPECT_EQ(Codes(parent, lb), (std::vector<int>{LBN_SELCHANGE, LBN_SELCHANGE}));
    EXPECT_GT(SendMessageA(lb, LB_GETTOPINDEX, 0, 0), 0); // scrolled to show the last item
    char buf[32];
    EXPECT_EQ(SendMessageA(lb, LB_GETTEXT, 9, (LPARAM)buf), 6);
    EXPECT_STREQ(buf, "juliet");
    // Typing a letter jumps to the next item that starts with it.
    Press('C');
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 2);
    // Out of range asks fail as Win32 fails.
    EXPECT_EQ(SendMessageA(lb, LB_GETTEXT, 10, (LPARAM)buf), LB_ERR);
    EXPECT_EQ(SendMessageA(lb, LB_GETTEXTLEN, (WPARAM)-3, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(lb, LB_SETCURSEL, 99, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(lb, LB_DELETESTRING, 10, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(lb, LB_INSERTSTRING, 12, (LPARAM) "x"), LB_ERR);
    EXPECT_EQ(SendMessageA(lb, LB_GETSELCOUNT, 0, 0), LB_ERR); // single selection
    EXPECT_EQ(SendMessageA(lb, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM) "DELTA"), 3);
    EXPECT_EQ(SendMessageA(lb, LB_FINDSTRING, 3, (LPARAM) "zz"), LB_ERR);
}

TEST_F(Controls, SortedListInsertsInOrderAndKeepsItemData)
{
    HWND lb = Make("ListBox", "", LBS_SORT, 31, 10, 10, 150, 120);
    for (const char* s : {"pear", "Apple", "fig", "banana"})
        SendMessageA(lb, LB_ADDSTRING, 0, (LPARAM)s);
    std::vector<std::string> order;
    for (int i = 0; i < 4; i++) {
        char buf[16];
        SendMessageA(lb, LB_GETTEXT, (WPARAM)i, (LPARAM)buf);
        order.push_back(buf);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Apple", "banana", "fig", "pear"}));
    SendMessageA(lb, LB_SETITEMDATA, 2, 0x1234);
    SendMessageA(lb, LB_DELETESTRING, 0, 0);
    EXPECT_EQ(SendMessageA(lb, LB_GETITEMDATA, 1, 0), 0x1234);
}

TEST_F(Controls, ExtendedAndMultipleSelection)
{
    HWND ext = Make("ListBox", "", LBS_NOTIFY | LBS_EXTENDEDSEL, 32, 10, 10, 150, 150);
    HWND multi = Make("ListBox", "", LBS_NOTIFY | LBS_MULTIPLESEL, 33, 200, 10, 150, 150);
    for (HWND lb : {ext, multi})
        for (const char* s : {"a", "b", "c", "d", "e"})
            SendMessageA(lb, LB_ADDSTRING, 0, (LPARAM)s);
    int h = (int)SendMessageA(ext, LB_GETITEMHEIGHT, 0, 0);
    ClickAt(ext, 10, h + 2);
    TestKeyDown(VK_SHIFT);
    Pump();
    ClickAt(ext, 10, 3 * h + 2);
    TestKeyUp(VK_SHIFT);
    Pump();
    int items[8] = {};
    EXPECT_EQ(SendMessageA(ext, LB_GETSELCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(ext, LB_GETSELITEMS, 8, (LPARAM)items), 3);
    EXPECT_EQ(items[0], 1);
    EXPECT_EQ(items[2], 3);
    TestKeyDown(VK_CONTROL);
    Pump();
    ClickAt(ext, 10, 2 * h + 2);
    TestKeyUp(VK_CONTROL);
    Pump();
    EXPECT_EQ(SendMessageA(ext, LB_GETSEL, 2, 0), 0);
    EXPECT_EQ(SendMessageA(ext, LB_GETSELCOUNT, 0, 0), 2);
    // A multiple-selection list toggles each clicked item.
    ClickAt(multi, 10, 2);
    ClickAt(multi, 10, 4 * h + 2);
    ClickAt(multi, 10, 2);
    EXPECT_EQ(SendMessageA(multi, LB_GETSELCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageA(multi, LB_GETSEL, 4, 0), 1);
    EXPECT_EQ(Codes(parent, multi),
        (std::vector<int>{LBN_SETFOCUS, LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE}));
}

TEST_F(Controls, OwnerDrawnListAsksItsParentToMeasureAndDraw)
{
    std::vector<DRAWITEMSTRUCT> drawn;
    Recorder::Get().On(WM_MEASUREITEM, [](HWND, WPARAM, LPARAM lp, bool*) -> LRESULT {
        ((MEASUREITEMSTRUCT*)lp)->itemHeight = 21;
        return TRUE;
    });
    Recorder::Get().On(WM_DRAWITEM, [&](HWND, WPARAM, LPARAM lp, bool*) -> LRESULT {
        drawn.push_back(*(DRAWITEMSTRUCT*)lp);
        return TRUE;
    });
    HWND lb = Make("ListBox", "", LBS_OWNERDRAWFIXED | LBS_NOTIFY, 34, 10, 10, 150, 100);
    EXPECT_EQ(SendMessageA(lb, LB_GETITEMHEIGHT, 0, 0), 21);
    SendMessageA(lb, LB_ADDSTRING, 0, (LPARAM)0xAB);
    SendMessageA(lb, LB_ADDSTRING, 0, (LPARAM)0xCD);
    SendMessageA(lb, LB_SETCURSEL, 1, 0);
    UpdateWindow(lb);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].CtlType, (UINT)ODT_LISTBOX);
    EXPECT_EQ(drawn[0].itemData, 0xABu);
    EXPECT_EQ(drawn[1].itemState & ODS_SELECTED, (UINT)ODS_SELECTED);
    EXPECT_EQ(drawn[1].rcItem.top, 21);
    ULONG_PTR data = 0;
    EXPECT_EQ(SendMessageA(lb, LB_GETTEXT, 1, (LPARAM)&data), (LRESULT)sizeof data);
    EXPECT_EQ(data, 0xCDu);
}

TEST_F(Controls, DropDownListOpensAndPicksWithTheMouse)
{
    HWND cb = Make("ComboBox", "", CBS_DROPDOWNLIST, 40, 10, 10, 150, 120);
    for (const char* s : {"one", "two", "three"})
        SendMessageA(cb, CB_ADDSTRING, 0, (LPARAM)s);
    RECT r;
    GetWindowRect(cb, &r);
    EXPECT_LT(r.bottom - r.top, 40); // the field only; the list drops below it
    // An owner that reads the selection when the pick is accepted reads the picked item.
    std::vector<int> accepted;
    Recorder::Get().On(WM_COMMAND, [&](HWND, WPARAM wp, LPARAM lp, bool*) -> LRESULT {
        if (HIWORD(wp) == CBN_SELENDOK)
            accepted.push_back((int)SendMessageA((HWND)lp, CB_GETCURSEL, 0, 0));
        return 0;
    });
    ClickAt(cb, 20, 8);
    EXPECT_EQ(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0), TRUE);
    RECT drop;
    SendMessageA(cb, CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)&drop);
    int ih = (int)SendMessageA(cb, CB_GETITEMHEIGHT, 0, 0);
    TestClick(r.left + 20, r.bottom + 1 + ih + ih / 2); // "two"
    Pump();
    EXPECT_EQ(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0), FALSE);
    EXPECT_EQ(SendMessageA(cb, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Text(cb), "two");
    EXPECT_EQ(Codes(parent, cb),
        (std::vector<int>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE}));
    EXPECT_EQ(accepted, (std::vector<int>{1}));
    // Keys move the selection of a closed list; Esc closes an open one without choosing.
    Recorder::Get().Clear();
    Press(VK_DOWN);
    EXPECT_EQ(SendMessageA(cb, CB_GETCURSEL, 0, 0), 2);
    SendMessageA(cb, CB_SHOWDROPDOWN, TRUE, 0);
    Press(VK_UP);
    Press(VK_ESCAPE);
    EXPECT_EQ(SendMessageA(cb, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Codes(parent, cb),
        (std::vector<int>{CBN_SELCHANGE, CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
    EXPECT_EQ(SendMessageA(cb, CB_SETCURSEL, 7, 0), CB_ERR);
    EXPECT_EQ(SendMessageA(cb, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessageA(cb, CB_GETLBTEXT, 5, (LPARAM) "xxxxxxx"), CB_ERR);
    EXPECT_EQ(SendMessageA(cb, CB_LIMITTEXT, 3, 0), CB_ERR); // no field to limit
}

// A long drop-down list as a person meets it: letters find items, the wheel scrolls the open
// list, and a press on its scroll bar scrolls it without closing it.
TEST_F(Controls, LongDropDownListTypesAheadScrollsByWheelAndByItsScrollBar)
{
    HWND cb = Make("ComboBox", "", CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL, 43, 10, 10, 150, 120);
    std::vector<std::string> names;
    for (const char* stem : {"air", "func", "light", "monster", "weapon"})
        for (int i = 0; i < 40; i++)
            names.push_back(std::string(stem) + "_" + (char)('a' + i / 10) + (char)('a' + i % 10));
    names.push_back("light");
    names.push_back("monster_imp");
    for (const std::string& n : names)
        SendMessageA(cb, CB_ADDSTRING, 0, (LPARAM)n.c_str());
    auto selected = [&] {
        char buf[64] = "";
        const int i = (int)SendMessageA(cb, CB_GETCURSEL, 0, 0);
        SendMessageA(cb, CB_GETLBTEXT, (WPARAM)i, (LPARAM)buf);
        return std::string(buf);
    };
    ClickAt(cb, 20, 8);
    ClickAt(cb, 20, 8); // open, then closed again: the field has the focus
    ASSERT_EQ(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0), FALSE);
    // Type-ahead on the closed list: letters typed together find the item they begin.
    TestAdvanceClock(5000);
    TestTypeText("mon");
    Pump();
    EXPECT_EQ(selected(), "monster_aa");
    TestTypeText("ster_i");
    Pump();
    EXPECT_EQ(selected(), "monster_imp");
    // After a pause a letter starts again; the same letter again steps through its items.
    TestAdvanceClock(5000);
    TestTypeText("l");
    Pump();
    EXPECT_EQ(selected(), "light");
    TestTypeText("l");
    Pump();
    EXPECT_EQ(selected(), "light_aa");
    // The open list: the wheel scrolls it, a press on its scroll bar scrolls it and it stays open.
    SendMessageA(cb, CB_SHOWDROPDOWN, TRUE, 0);
    Pump();
    HWND list = nullptr;
    for (HWND w = GetTopWindow(nullptr); w && !list; w = GetWindow(w, GW_HWNDNEXT)) {
        char cls[32] = "";
        GetClassNameA(w, cls, sizeof cls);
        if (std::string(cls) == "ComboLBox" && IsWindowVisible(w))
            list = w;
    }
    ASSERT_NE(list, nullptr);
    SendMessageA(list, LB_SETTOPINDEX, 0, 0);
    RECT lr;
    GetWindowRect(list, &lr);
    const POINT middle{(lr.left + lr.right) / 2 - 20, (lr.top + lr.bottom) / 2};
    TestMouseMove(middle.x, middle.y);
    TestMouseWheel(middle.x, middle.y, -2);
    Pump();
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 6);
    EXPECT_EQ(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0), TRUE);
    // The bar's lower trough: a page down.
    const POINT trough{lr.right - 1 - GetSystemMetrics(SM_CXVSCROLL) / 2,
        lr.bottom - 2 - GetSystemMetrics(SM_CYVSCROLL) - 4};
    TestMouseMove(trough.x, trough.y);
    TestClick(trough.x, trough.y);
    Pump();
    EXPECT_GT(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 6);
    EXPECT_EQ(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0), TRUE);
    EXPECT_EQ(selected(), "light_aa");
    Press(VK_ESCAPE);
    EXPECT_EQ(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0), FALSE);
}

TEST_F(Controls, DropDownComboEditsAndSimpleComboSelects)
{
    HWND dd = Make("ComboBox", "", CBS_DROPDOWN, 41, 10, 10, 150, 120);
    SendMessageA(dd, CB_ADDSTRING, 0, (LPARAM) "apple");
    ClickAt(dd, 20, 8); // into the field
    TestTypeText("ab");
    Pump();
    EXPECT_EQ(Text(dd), "ab");
    EXPECT_EQ(Codes(parent, dd),
        (std::vector<int>{
            CBN_SETFOCUS, CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_EDITUPDATE, CBN_EDITCHANGE}));
    EXPECT_EQ(SendMessageA(dd, CB_SELECTSTRING, (WPARAM)-1, (LPARAM) "app"), 0);
    EXPECT_EQ(Text(dd), "apple");
    // The arrows in the field walk the list; F4 opens it and Enter takes the item.
    SendMessageA(dd, CB_ADDSTRING, 0, (LPARAM) "banana");
    SendMessageA(dd, CB_ADDSTRING, 0, (LPARAM) "cherry");
    Press(VK_DOWN);
    EXPECT_EQ(Text(dd), "banana");
    auto ddCodes = Codes(parent, dd);
    EXPECT_EQ(ddCodes.back(), CBN_SELCHANGE); // no edit notices for a chosen item
    Press(VK_F1 + 3);
    EXPECT_EQ(SendMessageA(dd, CB_GETDROPPEDSTATE, 0, 0), TRUE);
    Press(VK_DOWN);
    Press(VK_RETURN);
    EXPECT_EQ(SendMessageA(dd, CB_GETDROPPEDSTATE, 0, 0), FALSE);
    EXPECT_EQ(Text(dd), "cherry");
    EXPECT_EQ(SendMessageA(dd, CB_GETCURSEL, 0, 0), 2);
    HWND simple = Make("ComboBox", "", CBS_SIMPLE, 42, 200, 10, 150, 120);
    for (const char* s : {"red", "green", "blue"})
        SendMessageA(simple, CB_ADDSTRING, 0, (LPARAM)s);
    int fh = (int)SendMessageA(simple, CB_GETITEMHEIGHT, (WPARAM)-1, 0);
    int ih = (int)SendMessageA(simple, CB_GETITEMHEIGHT, 0, 0);
    Recorder::Get().Clear();
    ClickAt(simple, 20, fh + 2 + 2 * ih + ih / 2);
    EXPECT_EQ(SendMessageA(simple, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Text(simple), "blue");
    auto codes = Codes(parent, simple);
    EXPECT_NE(std::find(codes.begin(), codes.end(), CBN_SELCHANGE), codes.end());
}

TEST_F(Controls, EditTypesSelectsCopiesAndUndoes)
{
    HWND e = Make("Edit", "", ES_AUTOHSCROLL | WS_BORDER, 50, 10, 10, 200, 24);
    ClickAt(e, 5, 5);
    TestTypeText("Hello");
    Pump();
    EXPECT_EQ(Text(e), "Hello");
    auto codes = Codes(parent, e);
    ASSERT_EQ(codes.size(), 11u);
    EXPECT_EQ(codes[0], EN_SETFOCUS);
    EXPECT_EQ(codes[1], EN_UPDATE);
    EXPECT_EQ(codes[2], EN_CHANGE);
    EXPECT_EQ(SendMessageA(e, EM_GETMODIFY, 0, 0), TRUE);
    // Shift+Home selects back to the start; Ctrl+C copies; typing replaces the selection.
    Chord(VK_SHIFT, VK_HOME);
    DWORD a = 9, b = 9;
    SendMessageA(e, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 5u);
    Chord(VK_CONTROL, 'C');
    char clip[16];
    ASSERT_EQ(KelborGetClipboardText(clip, sizeof clip), 5);
    EXPECT_STREQ(clip, "Hello");
    TestTypeText("x");
    Pump();
    EXPECT_EQ(Text(e), "x");
    Chord(VK_CONTROL, 'V');
    EXPECT_EQ(Text(e), "xHello");
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(Text(e), "x");
    Press(VK_BACK);
    EXPECT_EQ(Text(e), "");
    EXPECT_EQ(SendMessageA(e, EM_CANUNDO, 0, 0), TRUE);
    SendMessageA(e, WM_UNDO, 0, 0);
    EXPECT_EQ(Text(e), "x");
}

TEST_F(Controls, EditSelectsByDraggingAndDoubleClicking)
{
    HWND e = Make("Edit", "one two three", 0, 56, 10, 10, 200, 24);
    POINT a = At(e, 2, 10), b = At(e, 60, 10);
    DragBetween(a, b);
    DWORD s = 99, t = 99;
    SendMessageA(e, EM_GETSEL, (WPARAM)&s, (LPARAM)&t);
    EXPECT_EQ(s, 0u);
    EXPECT_GT(t, 4u);
    TestClick(b.x, b.y);
    TestClick(b.x, b.y);
    Pump();
    SendMessageA(e, EM_GETSEL, (WPARAM)&s, (LPARAM)&t);
    char buf[16] = "";
    GetWindowTextA(e, buf, sizeof buf);
    std::string word(buf + s, buf + t);
    EXPECT_TRUE(word == "two" || word == "three") << word;
}

// Ctrl+A and a triple click take the whole text, so that typing replaces what the field held.
TEST_F(Controls, EditTakesAllItsTextWithCtrlAAndATripleClick)
{
    HWND e = Make("Edit", "old words here", ES_AUTOHSCROLL, 57, 10, 10, 200, 24);
    const POINT at = At(e, 40, 10);
    TestClick(at.x, at.y);
    Pump();
    Chord(VK_CONTROL, 'A');
    TestTypeText("new");
    Pump();
    char buf[32] = "";
    GetWindowTextA(e, buf, sizeof buf);
    EXPECT_STREQ(buf, "new");
    SetWindowTextA(e, "old words here");
    TestAdvanceClock(5000);
    for (int i = 0; i < 3; i++)
        TestClick(at.x, at.y);
    Pump();
    TestTypeText("x");
    Pump();
    GetWindowTextA(e, buf, sizeof buf);
    EXPECT_STREQ(buf, "x");
    // Three clicks spread over more than the double-click time are single clicks.
    SetWindowTextA(e, "old words here");
    for (int i = 0; i < 3; i++) {
        TestAdvanceClock(GetDoubleClickTime() + 10);
        TestClick(at.x, at.y);
        Pump();
    }
    TestTypeText("x");
    Pump();
    GetWindowTextA(e, buf, sizeof buf);
    EXPECT_EQ(std::string(buf).size(), std::string("old words here").size() + 1);
}

TEST_F(Controls, EditLimitReadOnlyAndPassword)
{
    HWND e = Make("Edit", "", 0, 51, 10, 10, 200, 24);
    SendMessageA(e, EM_LIMITTEXT, 3, 0);
    SetFocus(e);
    TestTypeText("abcd");
    Pump();
    EXPECT_EQ(Text(e), "abc");
    auto codes = Codes(parent, e);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_MAXTEXT), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_CHANGE), 3);
    SendMessageA(e, EM_SETREADONLY, TRUE, 0);
    TestTypeText("z");
    Press(VK_BACK);
    EXPECT_EQ(Text(e), "abc");
    HWND pw = Make("Edit", "", ES_PASSWORD, 52, 10, 50, 200, 24);
    EXPECT_EQ(SendMessageA(pw, EM_GETPASSWORDCHAR, 0, 0), '*');
    SetFocus(pw);
    TestTypeText("secret");
    Pump();
    EXPECT_EQ(Text(pw), "secret");
    KelborSetClipboardText("before");
    SendMessageA(pw, EM_SETSEL, 0, -1);
    SendMessageA(pw, WM_COPY, 0, 0); // a password never goes to the clipboard
    char clip[16];
    KelborGetClipboardText(clip, sizeof clip);
    EXPECT_STREQ(clip, "before");
}

TEST_F(Controls, MultiLineEditLinesAndHugeText)
{
    HWND e = Make("Edit", "", ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, 53, 10, 10, 200, 80);
    SetFocus(e);
    TestTypeText("ab");
    Press(VK_RETURN);
    TestTypeText("cde");
    Pump();
    EXPECT_EQ(Text(e), "ab\r\ncde");
    EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, 1, 0), 4);
    EXPECT_EQ(SendMessageA(e, EM_LINELENGTH, 4, 0), 3);
    EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, 5, 0), 1);
    EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, 7, 0), -1);
    char line[8];
    *(WORD*)line = 2;
    EXPECT_EQ(SendMessageA(e, EM_GETLINE, 1, (LPARAM)line), 2); // cut to the buffer
    EXPECT_EQ(std::string(line, 2), "cd");
    Press(VK_UP);
    DWORD a, b;
    SendMessageA(e, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
    EXPECT_EQ(a, 2u); // the column is kept, cut to the shorter line
    // A very long text is kept whole and painted without trouble.
    std::string huge(1 << 20, 'w');
    for (size_t i = 80; i < huge.size(); i += 81)
        huge[i] = '\n';
    SetWindowTextA(e, huge.c_str());
    EXPECT_EQ(GetWindowTextLengthA(e), (int)huge.size());
    SendMessageA(e, EM_SETSEL, (WPARAM)huge.size(), (LPARAM)huge.size());
    SendMessageA(e, EM_SCROLLCARET, 0, 0);
    EXPECT_GT(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 1000);
    UpdateWindow(e);
}

TEST_F(Controls, MultiLineEditWrapsWordsUnlessItScrollsSideways)
{
    const char* text = "alpha beta gamma delta epsilon zeta";
    HWND wraps = Make("Edit", text, ES_MULTILINE, 54, 10, 10, 70, 100);
    HWND wide = Make("Edit", text, ES_MULTILINE | ES_AUTOHSCROLL, 55, 100, 10, 70, 100);
    int count = (int)SendMessageA(wraps, EM_GETLINECOUNT, 0, 0);
    EXPECT_GT(count, 2);
    EXPECT_EQ(SendMessageA(wide, EM_GETLINECOUNT, 0, 0), 1);
    for (int i = 1; i < count; i++) {
        int at = (int)SendMessageA(wraps, EM_LINEINDEX, (WPARAM)i, 0);
        ASSERT_GT(at, 0);
        EXPECT_EQ(text[at - 1], ' ') << "line " << i << " starts inside a word";
        EXPECT_NE(text[at], ' ');
    }
    EXPECT_EQ(Text(wraps), text); // soft breaks are not in the text
}

TEST_F(Controls, ScrollBarControlSendsItsParentScrollCodes)
{
    HWND sb = Make("ScrollBar", "", SBS_VERT, 60, 400, 10, 16, 200);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 100, 10, 0, 0};
    SetScrollInfo(sb, SB_CTL, &si, TRUE);
    ClickAt(sb, 8, 195); // the down arrow
    auto scrolls = Recorder::Get().Of(WM_VSCROLL);
    ASSERT_EQ(scrolls.size(), 2u);
    EXPECT_EQ(LOWORD(scrolls[0].wParam), SB_LINEDOWN);
    EXPECT_EQ((HWND)scrolls[0].lParam, sb);
    EXPECT_EQ(LOWORD(scrolls[1].wParam), SB_ENDSCROLL);
    // Dragging the thumb tracks, then ends on the final position.
    Recorder::Get().Clear();
    Recorder::Get().On(WM_VSCROLL, [&](HWND, WPARAM wp, LPARAM lp, bool*) -> LRESULT {
        if (LOWORD(wp) == SB_THUMBTRACK || LOWORD(wp) == SB_THUMBPOSITION)
            SetScrollPos((HWND)lp, SB_CTL, (short)HIWORD(wp), TRUE);
        return 0;
    });
    POINT top = At(sb, 8, 16 + 3);
    TestMouseDown(top.x, top.y);
    TestMouseMove(top.x, top.y + 40);
    TestMouseMove(top.x, top.y + 300); // beyond the end: the last position
    TestMouseUp(top.x, top.y + 300);
    Pump();
    std::vector<int> codes;
    for (auto& r : Recorder::Get().Of(WM_VSCROLL))
        codes.push_back(LOWORD(r.wParam));
    // Moves waiting in the queue may merge into one, as Win32 merges them.
    ASSERT_GE(codes.size(), 3u);
    for (size_t i = 0; i + 2 < codes.size(); i++)
        EXPECT_EQ(codes[i], SB_THUMBTRACK);
    EXPECT_EQ(codes[codes.size() - 2], SB_THUMBPOSITION);
    EXPECT_EQ(codes.back(), SB_ENDSCROLL);
    EXPECT_EQ(GetScrollPos(sb, SB_CTL), 91); // max - page + 1
}

TEST_F(Controls, HeldArrowRepeatsItsStep)
{
    HWND sb = Make("ScrollBar", "", SBS_VERT, 61, 400, 10, 16, 200);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 100, 10, 0, 0};
    SetScrollInfo(sb, SB_CTL, &si, TRUE);
    TestSetTickCount(10000);
    std::vector<std::pair<int, DWORD>> seen; // code and clock
    std::atomic<int> steps{0};
    Recorder::Get().On(WM_VSCROLL, [&](HWND, WPARAM wp, LPARAM, bool*) -> LRESULT {
        seen.emplace_back(LOWORD(wp), GetTickCount());
        steps++;
        return 0;
    });
    POINT down = At(sb, 8, 195);
    TestMouseDown(down.x, down.y);
    std::thread person([&] {
        // The press steps before the clock moves, however long the loop takes to reach it.
        testwait::WaitUntil([&] { return steps >= 1; });
        TestAdvanceClock(300); // not yet: the first repeat waits 400 ms
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        TestAdvanceClock(100);
        // A loaded machine may take a while to serve the timer: wait for the repeat itself.
        testwait::WaitUntil([&] { return steps >= 2; });
        TestAdvanceClock(50);
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        TestMouseUp(down.x, down.y);
    });
    Pump();
    person.join();
    Pump();
    TestReleaseClock();
    // The press steps at once, the repeats only after the pause, the release ends it.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), (std::pair<int, DWORD>{SB_LINEDOWN, 10000}));
    EXPECT_EQ(seen.back().first, SB_ENDSCROLL);
    for (size_t i = 1; i + 1 < seen.size(); i++) {
        EXPECT_EQ(seen[i].first, SB_LINEDOWN);
        EXPECT_GE(seen[i].second, 10400u);
    }
}

TEST_F(Controls, WindowScrollBarsFollowTheirRangeAndAnswerClicks)
{
    HWND w = Child(parent, 70, 10, 10, 200, 150, WS_CHILD | WS_VISIBLE | WS_BORDER);
    RECT before;
    GetClientRect(w, &before);
    SetScrollRange(w, SB_VERT, 0, 50, TRUE);
    EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & WS_VSCROLL); // a range shows the bar
    RECT after;
    GetClientRect(w, &after);
    EXPECT_EQ(after.right, before.right - GetSystemMetrics(SM_CXVSCROLL));
    SCROLLINFO si{sizeof si, SIF_PAGE | SIF_POS, 0, 0, 20, 45, 0};
    EXPECT_EQ(SetScrollInfo(w, SB_VERT, &si, TRUE), 31); // clamped to max - page + 1
    int lo = -1, hi = -1;
    GetScrollRange(w, SB_VERT, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 50);
    EXPECT_EQ(SetScrollPos(w, SB_VERT, 3, TRUE), 31);
    RECT wr;
    GetWindowRect(w, &wr);
    TestClick(wr.right - 1 - 8, wr.top + 1 + 5); // the up arrow
    Pump();
    auto scrolls = Recorder::Get().Of(WM_VSCROLL);
    ASSERT_GE(scrolls.size(), 1u);
    EXPECT_EQ(scrolls[0].hwnd, w);
    EXPECT_EQ(LOWORD(scrolls[0].wParam), SB_LINEUP);
    EXPECT_EQ(scrolls[0].lParam, 0);
    SetScrollRange(w, SB_VERT, 0, 0, TRUE);
    EXPECT_FALSE(GetWindowLongA(w, GWL_STYLE) & WS_VSCROLL);
    EXPECT_FALSE(GetScrollInfo(nullptr, SB_VERT, &si));
    EXPECT_FALSE(SetScrollRange((HWND)0x7777, SB_VERT, 0, 5, TRUE));
    EXPECT_FALSE(SetScrollRange(w, SB_VERT, -2000000000, 2000000000, TRUE)); // too wide a range
    EXPECT_TRUE(SetScrollRange(w, SB_VERT, -1000000000, 1000000000, TRUE));
    EXPECT_EQ(SetScrollPos(w, SB_VERT, 999999999, TRUE), 0); // still in the new range
    EXPECT_EQ(GetScrollPos(w, SB_VERT), 999999999);
    UpdateWindow(w);
}

// A button disabled while it has the focus (one that disables itself when clicked) loses the
// focus with it, and so its focus frame.
TEST_F(Controls, AFocusedButtonThatIsDisabledDropsItsFocusFrame)
{
    HWND b = Make("Button", "Go", BS_PUSHBUTTON, 72, 10, 10, 80, 24);
    SetFocus(b);
    Pump();
    ASSERT_EQ(GetFocus(), b);
    EXPECT_EQ(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_FOCUS, BST_FOCUS);
    EnableWindow(b, FALSE);
    Pump();
    EXPECT_NE(GetFocus(), b);
    EXPECT_EQ(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_FOCUS, 0);
    EnableWindow(b, TRUE);
    EXPECT_EQ(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_FOCUS, 0);
}

// Two quick clicks on a window scroll bar's arrow are two steps, not a step and a double click
// that does nothing.
TEST_F(Controls, QuickClicksOnAWindowScrollArrowEachStep)
{
    HWND lb = Make("ListBox", "", WS_VSCROLL, 71, 10, 10, 150, 100);
    for (int i = 0; i < 40; i++)
        SendMessageA(lb, LB_ADDSTRING, 0, (LPARAM)std::to_string(i).c_str());
    ASSERT_EQ(SendMessageA(lb, LB_GETTOPINDEX, 0, 0), 0);
    RECT wr;
    GetWindowRect(lb, &wr);
    const int x = wr.right - 1 - GetSystemMetrics(SM_CXVSCROLL) / 2;
    const int y = wr.bottom - 1 - GetSystemMetrics(SM_CYVSCROLL) / 2; // the down arrow
    for (int clicks = 1; clicks <= 4; clicks++) {
        TestClick(x, y);
        Pump();
        EXPECT_EQ(SendMessageA(lb, LB_GETTOPINDEX, 0, 0), clicks);
    }
}

TEST_F(Controls, StaticTakesItsColourFromTheParent)
{
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    Recorder::Get().On(
        WM_CTLCOLORSTATIC, [&](HWND, WPARAM, LPARAM, bool*) -> LRESULT { return (LRESULT)red; });
    HWND s = Make("Static", "", SS_LEFT, 80, 30, 30, 60, 20);
    UpdateWindow(s);
    TestImage shot;
    ASSERT_TRUE(TestCaptureDesktop(&shot));
    POINT p = At(s, 30, 10);
    EXPECT_EQ(shot.At(p.x, p.y), 0xFF0000u);
    EXPECT_EQ(SendMessageA(s, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)), HTTRANSPARENT);
    DestroyWindow(s);
    DeleteObject(red);
}

TEST_F(Controls, StaticShowsItsBitmapAndFrames)
{
    HDC screen = GetDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(screen, 8, 6);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, bm);
    RECT all{0, 0, 8, 6};
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    FillRect(mem, &all, green);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    HWND s = Make("Static", "", SS_BITMAP, 81, 30, 30, 40, 40);
    EXPECT_EQ(SendMessageA(s, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)bm), 0);
    EXPECT_EQ((HBITMAP)SendMessageA(s, STM_GETIMAGE, IMAGE_BITMAP, 0), bm);
    HWND f = Make("Static", "", SS_BLACKFRAME, 82, 100, 30, 20, 20);
    UpdateWindow(s);
    UpdateWindow(f);
    TestImage shot;
    ASSERT_TRUE(TestCaptureDesktop(&shot));
    POINT in = At(s, 7, 5), out = At(s, 8, 6), edge = At(f, 0, 10), mid = At(f, 10, 10);
    EXPECT_EQ(shot.At(in.x, in.y), 0x00C800u);
    EXPECT_NE(shot.At(out.x, out.y), 0x00C800u);
    EXPECT_EQ(shot.At(edge.x, edge.y), 0x000000u);
    EXPECT_NE(shot.At(mid.x, mid.y), 0x000000u);
    DestroyWindow(s);
    DeleteObject(bm);
    DeleteObject(green);
    // An icon static draws the icon its text names; what it shows is what DrawIcon shows.
    HWND icon = CreateWindowExA(0, "Static", "#150", WS_CHILD | WS_VISIBLE | SS_ICON, 150, 30, 32,
        32, parent, (HMENU)83, GetModuleHandleA(nullptr), nullptr);
    Pump();
    HICON h = (HICON)SendMessageA(icon, STM_GETICON, 0, 0);
    ASSERT_NE(h, nullptr);
    UpdateWindow(icon);
    TestImage drawn, expected;
    ASSERT_TRUE(TestCaptureWindow(icon, &drawn));
    HDC dc = GetDC(icon);
    RECT box{0, 0, 32, 32};
    FillRect(dc, &box, GetSysColorBrush(COLOR_3DFACE));
    DrawIcon(dc, 0, 0, h);
    ReleaseDC(icon, dc);
    ASSERT_TRUE(TestCaptureWindow(icon, &expected));
    EXPECT_EQ(drawn.pixels, expected.pixels);
    std::set<uint32_t> colours(drawn.pixels.begin(), drawn.pixels.end());
    EXPECT_GT(colours.size(), 1u); // not an empty field
}

TEST_F(Controls, OwnerDrawnButtonIsDrawnByItsParentPressedOrNot)
{
    std::vector<UINT> states;
    Recorder::Get().On(WM_DRAWITEM, [&](HWND, WPARAM, LPARAM lp, bool*) -> LRESULT {
        auto* di = (DRAWITEMSTRUCT*)lp;
        if (di->CtlType == ODT_BUTTON)
            states.push_back(di->itemState & (ODS_SELECTED | ODS_FOCUS));
        return TRUE;
    });
    HWND b = Make("Button", "", BS_OWNERDRAW, 95, 10, 10, 60, 30);
    states.clear();
    POINT p = Middle(b);
    TestMouseDown(p.x, p.y);
    Pump();
    TestMouseUp(p.x, p.y);
    Pump();
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states.back(), (UINT)ODS_FOCUS);
    EXPECT_NE(
        std::find(states.begin(), states.end(), (UINT)(ODS_SELECTED | ODS_FOCUS)), states.end());
    EXPECT_EQ(Codes(parent, b), (std::vector<int>{BN_CLICKED}));
}

TEST_F(Controls, ScrollWindowMovesPixelsAndInvalidatesWhatItUncovers)
{
    HWND w = Child(parent, 96, 10, 10, 100, 100);
    Pump();
    HDC dc = GetDC(w);
    RECT all{0, 0, 100, 100}, band{0, 40, 100, 50};
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    FillRect(dc, &band, (HBRUSH)GetStockObject(BLACK_BRUSH));
    ReleaseDC(w, dc);
    ValidateRect(w, nullptr);
    RECT updated;
    EXPECT_EQ(ScrollWindowEx(w, 0, -30, nullptr, nullptr, nullptr, &updated, SW_INVALIDATE),
        SIMPLEREGION);
    EXPECT_EQ(updated.top, 70);
    EXPECT_EQ(updated.bottom, 100);
    RECT pending;
    ASSERT_TRUE(GetUpdateRect(w, &pending, FALSE));
    EXPECT_EQ(pending.top, 70);
    TestImage shot;
    ASSERT_TRUE(TestCaptureDesktop(&shot));
    POINT moved = At(w, 50, 15), old = At(w, 50, 45);
    EXPECT_EQ(shot.At(moved.x, moved.y), 0x000000u); // the band is 30 pixels higher
    EXPECT_EQ(shot.At(old.x, old.y), 0xFFFFFFu);
    // Children move with the pixels when asked.
    HWND kid = Child(w, 97, 10, 60, 20, 20);
    ScrollWindowEx(w, 5, -10, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN);
    RECT kr;
    GetWindowRect(kid, &kr);
    POINT kp{kr.left, kr.top};
    ScreenToClient(w, &kp);
    EXPECT_EQ(kp.x, 15);
    EXPECT_EQ(kp.y, 50);
}

TEST_F(Controls, ControlsDestroyedByTheirOwnNotificationAreSafe)
{
    HWND b = Make("Button", "Gone", BS_AUTOCHECKBOX, 90, 10, 10, 100, 20);
    HWND lb = Make("ListBox", "", LBS_NOTIFY, 91, 10, 50, 100, 100);
    HWND e = Make("Edit", "", 0, 92, 150, 10, 100, 20);
    SendMessageA(lb, LB_ADDSTRING, 0, (LPARAM) "x");
    Recorder::Get().On(WM_COMMAND, [](HWND, WPARAM, LPARAM lp, bool*) -> LRESULT {
        DestroyWindow((HWND)lp);
        return 0;
    });
    ClickAt(b, 5, 10);
    ClickAt(lb, 5, 5);
    SetFocus(e); // EN_SETFOCUS destroys it
    TestTypeText("abc");
    Pump();
    EXPECT_FALSE(IsWindow(b));
    EXPECT_FALSE(IsWindow(lb));
    EXPECT_FALSE(IsWindow(e));
    EXPECT_EQ(SendMessageA(lb, LB_GETCOUNT, 0, 0), 0);
}

} // namespace

namespace {
int TextWidthIn(HWND control, const char* s)
{
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageA(control, WM_GETFONT, 0, 0));
    SIZE sz{};
    GetTextExtentPoint32A(dc, s, (int)strlen(s), &sz);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return sz.cx;
}
uint32_t PixelAt(HWND hwnd, int x, int y)
{
    POINT p = At(hwnd, x, y);
    TestImage img;
    EXPECT_TRUE(TestCaptureDesktop(&img));
    return img.At(p.x, p.y);
}
} // namespace

// The edit shows the system caret while it has the focus: it follows the typing and blinks on
// the clock; it goes with the focus.
TEST_F(Controls, EditUsesTheBlinkingSystemCaret)
{
    TestSetTickCount(1000);
    HWND e = Make("Edit", "", ES_AUTOHSCROLL, 57, 10, 10, 200, 24);
    HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
    SendMessageA(e, WM_SETFONT, (WPARAM)font, FALSE);
    ClickAt(e, 5, 5);
    ASSERT_EQ(GetFocus(), e);
    TestTypeText("ab");
    Pump();
    POINT c{};
    ASSERT_TRUE(GetCaretPos(&c));
    int x = 1 + TextWidthIn(e, "ab"); // the text starts one pixel in
    EXPECT_EQ(c.x, x);
    UpdateWindow(e);
    const uint32_t white = 0xFFFFFF, black = 0;
    EXPECT_EQ(PixelAt(e, x, c.y + 2), black);
    EXPECT_EQ(PixelAt(e, x + 1, c.y + 2), white); // one pixel wide
    UINT blink = GetCaretBlinkTime();
    for (int i = 0; i < 4; i++) {
        TestAdvanceClock(blink);
        Pump();
        EXPECT_EQ(PixelAt(e, x, c.y + 2), i % 2 ? black : white) << "blink " << i;
    }
    // Typing shows it at once at its new place, whatever the blink phase.
    TestAdvanceClock(blink);
    Pump();
    TestTypeText("c");
    Pump();
    UpdateWindow(e);
    int x2 = 1 + TextWidthIn(e, "abc");
    ASSERT_TRUE(GetCaretPos(&c));
    EXPECT_EQ(c.x, x2);
    EXPECT_EQ(PixelAt(e, x2, c.y + 2), black);
    // Losing the focus takes the caret away, for good.
    SetFocus(parent);
    Pump();
    EXPECT_FALSE(GetCaretPos(&c));
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(PixelAt(e, x2, c.y + 2), white);
        TestAdvanceClock(blink);
        Pump();
    }
    DestroyWindow(e);
    DeleteObject(font);
}

// The parent hears EN_HSCROLL and EN_VSCROLL whenever the edit's view moves, and only then.
TEST_F(Controls, EditTellsItsParentWhenItScrolls)
{
    HWND single = Make("Edit", "", ES_AUTOHSCROLL, 58, 10, 10, 60, 24);
    ClickAt(single, 5, 5);
    Recorder::Get().Clear();
    TestTypeText("abc");
    Pump();
    auto count = [&](HWND h, int code) {
        int n = 0;
        for (int c : Codes(parent, h))
            n += c == code;
        return n;
    };
    EXPECT_EQ(count(single, EN_HSCROLL), 0); // it still fits
    TestTypeText("defghijklmnopqrstuvwxyz");
    Pump();
    int typed = count(single, EN_HSCROLL);
    EXPECT_GE(typed, 1);
    EXPECT_EQ(count(single, EN_VSCROLL), 0);
    Press(VK_HOME);
    EXPECT_EQ(count(single, EN_HSCROLL), typed + 1);
    Press(VK_RIGHT); // the view does not move
    EXPECT_EQ(count(single, EN_HSCROLL), typed + 1);

    std::string text;
    for (int i = 0; i < 20; i++)
        text += "line\r\n";
    HWND multi = Make("Edit", text.c_str(), ES_MULTILINE | ES_AUTOVSCROLL, 59, 100, 10, 100, 40);
    ClickAt(multi, 5, 5);
    Recorder::Get().Clear();
    SendMessageA(multi, EM_LINESCROLL, 0, 0);
    EXPECT_EQ(count(multi, EN_VSCROLL), 0);
    SendMessageA(multi, EM_LINESCROLL, 0, 4);
    EXPECT_EQ(count(multi, EN_VSCROLL), 1);
    EXPECT_EQ(SendMessageA(multi, EM_GETFIRSTVISIBLELINE, 0, 0), 4);
    POINT m = Middle(multi);
    TestMouseWheel(m.x, m.y, -1); // towards the user: down three lines
    Pump();
    EXPECT_EQ(count(multi, EN_VSCROLL), 2);
    EXPECT_EQ(SendMessageA(multi, EM_GETFIRSTVISIBLELINE, 0, 0), 7);
    // Moving the caret to a line out of view scrolls to it.
    Chord(VK_CONTROL, VK_HOME);
    EXPECT_EQ(SendMessageA(multi, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_EQ(count(multi, EN_VSCROLL), 3);
    EXPECT_EQ(count(multi, EN_HSCROLL), 0);
    // The caret follows the view it scrolled to.
    POINT c{};
    ASSERT_TRUE(GetCaretPos(&c));
    EXPECT_EQ(c.y, 1);
}

// LBS_MULTICOLUMN: items fill columns of LB_SETCOLUMNWIDTH pixels top to bottom; clicks, the
// arrows (left and right a column over) and WM_HSCROLL move through whole columns.
TEST_F(Controls, MultiColumnListFillsColumnsAndScrollsSideways)
{
    HWND lb = Make(
        "ListBox", "", LBS_MULTICOLUMN | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 60, 10, 10, 200, 100);
    int ih = (int)SendMessageA(lb, LB_GETITEMHEIGHT, 0, 0);
    ASSERT_GT(ih, 0);
    SetWindowPos(lb, nullptr, 0, 0, 200, 4 * ih, SWP_NOMOVE | SWP_NOZORDER); // four rows
    SendMessageA(lb, LB_SETCOLUMNWIDTH, 50, 0); // four columns show
    char name[16];
    for (int i = 0; i < 20; i++) {
        snprintf(name, sizeof name, "Item%02d", i);
        SendMessageA(lb, LB_ADDSTRING, 0, (LPARAM)name);
    }
    auto rect = [&](int i) {
        RECT r{};
        SendMessageA(lb, LB_GETITEMRECT, i, (LPARAM)&r);
        return r;
    };
    auto same = [](RECT a, RECT b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    EXPECT_TRUE(same(rect(0), RECT{0, 0, 50, ih}));
    EXPECT_TRUE(same(rect(5), RECT{50, ih, 100, 2 * ih}));
    EXPECT_TRUE(same(rect(15), RECT{150, 3 * ih, 200, 4 * ih}));
    // The selected item's band is its column's width.
    SendMessageA(lb, LB_SETCURSEL, 5, 0);
    UpdateWindow(lb);
    uint32_t hi = GetSysColor(COLOR_HIGHLIGHT);
    hi = ((hi & 0xFF) << 16) | (hi & 0xFF00) | ((hi >> 16) & 0xFF);
    EXPECT_EQ(PixelAt(lb, 50, ih + 1), hi);
    EXPECT_EQ(PixelAt(lb, 99, ih + 1), hi);
    EXPECT_EQ(PixelAt(lb, 100, ih + 1), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(lb, 49, ih + 1), 0xFFFFFFu);
    Recorder::Get().Clear();
    ClickAt(lb, 2 * 50 + 10, 3 * ih + 2);
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 11);
    EXPECT_EQ(Codes(parent, lb), (std::vector<int>{LBN_SETFOCUS, LBN_SELCHANGE}));
    struct Step {
        int vk;
        int sel, top;
    } steps[] = {{VK_RIGHT, 15, 0}, {VK_RIGHT, 19, 4}, {VK_RIGHT, 19, 4}, {VK_LEFT, 15, 4},
        {VK_UP, 14, 4}, {VK_HOME, 0, 0}};
    for (const Step& s : steps) {
        Press(s.vk);
        EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), s.sel) << "key " << s.vk;
        EXPECT_EQ(SendMessageA(lb, LB_GETTOPINDEX, 0, 0), s.top) << "key " << s.vk;
    }
    // Scrolled a column over, the items move a column to the left.
    SendMessageA(lb, WM_HSCROLL, SB_LINERIGHT, 0);
    EXPECT_EQ(SendMessageA(lb, LB_GETTOPINDEX, 0, 0), 4);
    EXPECT_TRUE(same(rect(5), RECT{0, ih, 50, 2 * ih}));
    SendMessageA(lb, WM_HSCROLL, SB_PAGERIGHT, 0); // no further than the last full page
    EXPECT_EQ(SendMessageA(lb, LB_GETTOPINDEX, 0, 0), 4);
    SendMessageA(lb, WM_HSCROLL, SB_LEFT, 0);
    EXPECT_EQ(SendMessageA(lb, LB_GETTOPINDEX, 0, 0), 0);
    // Below the last item of a short last column there is no item.
    SendMessageA(lb, LB_DELETESTRING, 19, 0);
    SendMessageA(lb, WM_HSCROLL, SB_RIGHT, 0);
    Recorder::Get().Clear();
    ClickAt(lb, 3 * 50 + 10, 3 * ih + 2);
    EXPECT_TRUE(Codes(parent, lb).empty());
}

// A one-column list with WS_HSCROLL and a horizontal extent scrolls sideways, so a line wider
// than the list can be read to its end.
TEST_F(Controls, HorizontalExtentLetsALongLineBeReadWhole)
{
    HWND lb = Make("ListBox", "", WS_HSCROLL | LBS_NOINTEGRALHEIGHT, 61, 10, 10, 120, 80);
    SendMessageA(lb, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), TRUE);
    std::string line = "x" + std::string(70, ' ') + "WWWWWWWW"; // dark at the far end only
    SendMessageA(lb, LB_ADDSTRING, 0, (LPARAM)line.c_str());
    EXPECT_EQ(SendMessageA(lb, LB_GETHORIZONTALEXTENT, 0, 0), 0);
    // The extent a program gives it: the line's width and a margin.
    const int extent = TextWidthIn(lb, line.c_str()) + 8;
    ASSERT_GT(extent, 160); // wider than the list
    SendMessageA(lb, LB_SETHORIZONTALEXTENT, extent, 0);
    EXPECT_EQ(SendMessageA(lb, LB_GETHORIZONTALEXTENT, 0, 0), extent);
    RECT client{};
    GetClientRect(lb, &client);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(lb, SB_HORZ, &si));
    EXPECT_EQ(si.nMax, extent - 1);
    EXPECT_EQ((int)si.nPage, (int)client.right);
    EXPECT_EQ(si.nPos, 0);
    int ih = (int)SendMessageA(lb, LB_GETITEMHEIGHT, 0, 0);
    auto darkPixels = [&] {
        UpdateWindow(lb);
        TestImage img;
        EXPECT_TRUE(TestCaptureDesktop(&img));
        int n = 0;
        for (int x = 0; x < client.right; x++)
            for (int y = 0; y < ih; y++) {
                POINT p = At(lb, x, y);
                if ((img.At(p.x, p.y) & 0xFF) < 0x80)
                    n++;
            }
        return n;
    };
    const int atStart = darkPixels();
    SendMessageA(lb, WM_HSCROLL, SB_RIGHT, 0);
    ASSERT_TRUE(GetScrollInfo(lb, SB_HORZ, &si));
    EXPECT_EQ(si.nPos, extent - (int)client.right);
    // The wide letters at the line's end come into view.
    EXPECT_GT(darkPixels(), atStart + 20);
    SendMessageA(lb, WM_HSCROLL, SB_LINELEFT, 0);
    ASSERT_TRUE(GetScrollInfo(lb, SB_HORZ, &si));
    EXPECT_LT(si.nPos, extent - (int)client.right);
    SendMessageA(lb, WM_HSCROLL, SB_LEFT, 0);
    ASSERT_TRUE(GetScrollInfo(lb, SB_HORZ, &si));
    EXPECT_EQ(si.nPos, 0);
    EXPECT_EQ(darkPixels(), atStart);
}

// LBS_USETABSTOPS: tabs go to stops in dialog units (a quarter of the font's average character
// width): every 32 by default, every n for one value, at each value for several.
TEST_F(Controls, ListTabStopsFollowDialogUnits)
{
    HWND lb = Make("ListBox", "", LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT, 61, 10, 10, 400, 100);
    HWND plain = Make("ListBox", "", LBS_NOINTEGRALHEIGHT, 62, 10, 120, 100, 40);
    HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
    SendMessageA(lb, WM_SETFONT, (WPARAM)font, FALSE);
    int avg = TextWidthIn(lb, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    avg = (avg / 26 + 1) / 2;
    // The first dark column of a row: where its X begins.
    auto inkAt = [&](int row) {
        RECT r{};
        SendMessageA(lb, LB_GETITEMRECT, row, (LPARAM)&r);
        UpdateWindow(lb);
        TestImage img;
        EXPECT_TRUE(TestCaptureDesktop(&img));
        POINT o = At(lb, 0, 0);
        for (int x = 0; x < r.right; x++)
            for (int y = r.top; y < r.bottom; y++)
                if (img.At(o.x + x, o.y + y) == 0)
                    return x;
        return -1;
    };
    SendMessageA(lb, LB_ADDSTRING, 0, (LPARAM) "X");
    SendMessageA(lb, LB_ADDSTRING, 0, (LPARAM) "\tX");
    SendMessageA(lb, LB_ADDSTRING, 0, (LPARAM) "\t\tX");
    int base = inkAt(0);
    ASSERT_GE(base, 0);
    EXPECT_EQ(inkAt(1) - base, 32 * avg / 4);
    EXPECT_EQ(inkAt(2) - base, 2 * (32 * avg / 4));
    int every[] = {20};
    EXPECT_TRUE(SendMessageA(lb, LB_SETTABSTOPS, 1, (LPARAM)every));
    EXPECT_EQ(inkAt(1) - base, 20 * avg / 4);
    EXPECT_EQ(inkAt(2) - base, 2 * (20 * avg / 4));
    int at[] = {10, 50};
    EXPECT_TRUE(SendMessageA(lb, LB_SETTABSTOPS, 2, (LPARAM)at));
    EXPECT_EQ(inkAt(1) - base, 10 * avg / 4);
    EXPECT_EQ(inkAt(2) - base, 50 * avg / 4);
    EXPECT_TRUE(SendMessageA(lb, LB_SETTABSTOPS, 0, 0)); // back to the default
    EXPECT_EQ(inkAt(1) - base, 32 * avg / 4);
    // Stops that do not grow, and lists without the style, refuse.
    int backwards[] = {50, 10};
    EXPECT_FALSE(SendMessageA(lb, LB_SETTABSTOPS, 2, (LPARAM)backwards));
    EXPECT_EQ(inkAt(1) - base, 32 * avg / 4);
    EXPECT_FALSE(SendMessageA(plain, LB_SETTABSTOPS, 1, (LPARAM)every));
    DestroyWindow(lb);
    DeleteObject(font);
}

// A flood of lines (a compiler's verbose output) is taken in without painting: each batch of
// appends paints the list and its scroll bar once, at the next pump, and what it shows then is
// what a list holding the same lines shows when drawn afresh.
namespace {
int listPaints = 0, listFramePaints = 0;
WNDPROC listProc = nullptr;
LRESULT CALLBACK CountingList(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_PAINT)
        listPaints++;
    if (msg == WM_NCPAINT)
        listFramePaints++;
    return CallWindowProcA(listProc, hwnd, msg, wParam, lParam);
}
// The window's pixels (frame, bar and client) as the desktop holds them now.
std::vector<uint32_t> WindowPixels(HWND hwnd)
{
    TestImage img;
    EXPECT_TRUE(TestCaptureWindow(hwnd, &img));
    return img.pixels;
}
} // namespace

TEST_F(Controls, AppendedBatchesPaintOnceAndShowTheLastLines)
{
    const DWORD style = WS_VSCROLL | WS_BORDER | LBS_NOINTEGRALHEIGHT | LBS_DISABLENOSCROLL;
    HWND flood = Make("ListBox", "", style, 70, 10, 10, 220, 150);
    HWND fresh = Make("ListBox", "", style, 71, 250, 10, 220, 150);
    SetFocus(parent);
    Pump();
    listProc = (WNDPROC)SetWindowLongPtrA(flood, GWLP_WNDPROC, (LONG_PTR)CountingList);
    const int kBatch = 400, kBatches = 3;
    int n = 0;
    for (int b = 0; b < kBatches; b++) {
        std::vector<uint32_t> before = WindowPixels(flood);
        listPaints = listFramePaints = 0;
        for (int i = 0; i < kBatch; i++, n++) {
            std::string line = "line " + std::to_string(n) + " of the compiler's output";
            LRESULT at = SendMessageA(flood, LB_ADDSTRING, 0, (LPARAM)line.c_str());
            ASSERT_EQ(at, n);
            SendMessageA(flood, LB_SETCARETINDEX, (WPARAM)at, TRUE);
        }
        EXPECT_EQ(listPaints + listFramePaints, 0) << "batch " << b;
        EXPECT_TRUE(WindowPixels(flood) == before) << "batch " << b << " drew before the pump";
        Pump();
        EXPECT_EQ(listPaints, 1) << "batch " << b;
        EXPECT_EQ(listFramePaints, 1) << "batch " << b;
    }
    // The range covers every line, a page is the rows that fit, and the last line is in view.
    RECT rc;
    GetClientRect(flood, &rc);
    int h = (int)SendMessageA(flood, LB_GETITEMHEIGHT, 0, 0);
    ASSERT_GT(h, 0);
    int page = (int)rc.bottom / h;
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(flood, SB_VERT, &si));
    EXPECT_EQ(si.nMin, 0);
    EXPECT_EQ(si.nMax, n - 1);
    EXPECT_EQ((int)si.nPage, page);
    EXPECT_EQ(si.nPos, n - page);
    EXPECT_EQ(SendMessageA(flood, LB_GETTOPINDEX, 0, 0), n - page);
    // The same lines put into another list at once, then drawn whole, look the same.
    for (int i = 0; i < n; i++) {
        std::string line = "line " + std::to_string(i) + " of the compiler's output";
        SendMessageA(fresh, LB_ADDSTRING, 0, (LPARAM)line.c_str());
    }
    SendMessageA(fresh, LB_SETTOPINDEX, (WPARAM)(n - page), 0);
    RedrawWindow(fresh, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    Pump();
    EXPECT_TRUE(WindowPixels(flood) == WindowPixels(fresh));
    SetWindowLongPtrA(flood, GWLP_WNDPROC, (LONG_PTR)listProc);
}

namespace {
DWORD SelStart(HWND e)
{
    DWORD a = 0, b = 0;
    SendMessageA(e, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
    return a;
}
std::pair<DWORD, DWORD> Sel(HWND e)
{
    DWORD a = 0, b = 0;
    SendMessageA(e, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
    return {a, b};
}
} // namespace

// Typed UTF-8 goes in whole, and the caret, the selection, Backspace and Delete move over whole
// characters; a password field shows one star for each.
TEST_F(Controls, EditTypesAndErasesWholeUtf8Characters)
{
    HWND e = Make("Edit", "", ES_AUTOHSCROLL | WS_BORDER, 60, 10, 10, 220, 24);
    ClickAt(e, 5, 5);
    const std::string typed = "\xc3\x9cn\xc3\xaf" "c\xc3\xb8" "d\xc3\xa9 \xe2\x82\xac"; // Ünïcødé €
    TestInputText(typed.c_str());
    Pump();
    EXPECT_EQ(Text(e), typed);
    EXPECT_EQ(SelStart(e), (DWORD)typed.size());
    Press(VK_BACK); // the euro, all three bytes
    EXPECT_EQ(Text(e), "\xc3\x9cn\xc3\xaf" "c\xc3\xb8" "d\xc3\xa9 ");
    Press(VK_LEFT);
    Press(VK_LEFT); // before the e acute
    EXPECT_EQ(SelStart(e), 9u);
    Press(VK_DELETE);
    EXPECT_EQ(Text(e), "\xc3\x9cn\xc3\xaf" "c\xc3\xb8" "d ");
    Press(VK_HOME);
    Chord(VK_SHIFT, VK_RIGHT); // selects the U umlaut, both bytes
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{0u, 2u}));
    TestInputText("\xe4\xb8\xad"); // replaces it with a CJK character
    Pump();
    EXPECT_EQ(Text(e), "\xe4\xb8\xadn\xc3\xaf" "c\xc3\xb8" "d ");
    Press(VK_RIGHT);
    Press(VK_RIGHT);
    Press(VK_BACK); // the i diaeresis
    EXPECT_EQ(Text(e), "\xe4\xb8\xad" "nc\xc3\xb8" "d ");
    // A click lands between characters, never inside one.
    SetWindowTextA(e, "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac");
    for (int x = 2; x < 60; x += 3) {
        ClickAt(e, x, 10);
        EXPECT_EQ(SelStart(e) % 3, 0u) << "at x " << x;
    }
    // A byte that begins no character (older Windows-1252 text) stands alone, and the next
    // character after it still goes in whole.
    SetWindowTextA(e, "");
    SendMessageA(e, WM_CHAR, 0xE9, 0);
    SendMessageA(e, WM_CHAR, 'x', 0);
    SendMessageA(e, WM_CHAR, 0xC3, 0);
    SendMessageA(e, WM_CHAR, 0xC3, 0);
    SendMessageA(e, WM_CHAR, 0xA9, 0);
    EXPECT_EQ(Text(e), "\xe9x\xc3\xc3\xa9");
    // A password shows one star per character.
    HWND pw = Make("Edit", "", ES_PASSWORD, 61, 10, 50, 220, 24);
    SetFocus(pw);
    TestInputText("\xe2\x82\xac\xc3\xa9");
    Pump();
    HWND stars = Make("Edit", "**", 0, 62, 10, 90, 220, 24);
    SendMessageA(pw, WM_SETFONT, SendMessageA(stars, WM_GETFONT, 0, 0), TRUE);
    SetFocus(parent); // no caret in either
    Pump();
    TestImage a, b;
    ASSERT_TRUE(TestCaptureWindow(pw, &a));
    ASSERT_TRUE(TestCaptureWindow(stars, &b));
    EXPECT_TRUE(a.pixels == b.pixels) << "a password of two characters shows two stars";
}

// List boxes and list views show UTF-8 names as the characters they are: the same pixels as the
// name in Windows-1252 bytes where that code page holds it.
TEST_F(Controls, ListsShowUtf8NamesAsTheirCharacters)
{
    const char* utf8Name = "\xc3\x9cn\xc3\xaf" "c\xc3\xb8" "d\xc3\xa9.wad";
    const char* cp1252Name = "\xdcn\xef" "c\xf8" "d\xe9.wad";
    struct Case {
        const char* cls;
        bool listView;
    } cases[] = {{"ListBox", false}, {WC_LISTVIEW, true}};
    int id = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        HWND lists[2];
        int n = 0;
        for (const char* name : {utf8Name, cp1252Name}) {
            HWND l = Make(c.cls, "", c.listView ? LVS_LIST : 0, id++, 10 + 230 * n, 150, 220, 80);
            if (c.listView) {
                LVITEMA item{};
                item.mask = LVIF_TEXT;
                item.pszText = (LPSTR)name;
                SendMessageA(l, LVM_INSERTITEMA, 0, (LPARAM)&item);
            } else {
                SendMessageA(l, LB_ADDSTRING, 0, (LPARAM)name);
            }
            lists[n++] = l;
        }
        Pump();
        TestImage a, b;
        ASSERT_TRUE(TestCaptureWindow(lists[0], &a));
        ASSERT_TRUE(TestCaptureWindow(lists[1], &b));
        EXPECT_TRUE(a.pixels == b.pixels);
        int ink = 0;
        for (uint32_t p : a.pixels)
            ink += p == 0;
        EXPECT_GT(ink, 20) << "the name is drawn";
        for (HWND l : lists)
            DestroyWindow(l);
    }
}
