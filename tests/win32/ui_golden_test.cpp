// Pictures of the classic look: a dialog with one of every standard control and an MDI frame
// with two children, compared pixel for pixel with reviewed PNGs kept beside this file.
// KELBOR_UPDATE_GOLDEN=1 writes new pictures instead (look at them before committing).
#include "golden_util.h"
#include "ui_helpers.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace golden;

namespace {

INT_PTR CALLBACK Quiet(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

class Golden : public UserTest {};

TEST_F(Golden, DialogWithEveryControl)
{
    TemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | WS_VISIBLE,
        0, 0, 250, 170, "Every Control");
    t.Item(0x82, "&Label:", 200, SS_LEFT, 7, 9, 30, 8)
        .Item(0x81, "Some text", 201, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 40, 7, 90, 12)
        .Item(0x81, "line one\r\nline two", 202, ES_MULTILINE | WS_BORDER | WS_VSCROLL, 40, 23, 90,
            28)
        .Item(0x80, "&Check box", 203, BS_AUTOCHECKBOX | WS_TABSTOP, 7, 56, 60, 10)
        .Item(0x80, "Three state", 204, BS_AUTO3STATE, 7, 68, 60, 10)
        .Item(0x80, "Group", 205, BS_GROUPBOX, 7, 82, 123, 34)
        .Item(0x80, "&One", 206, BS_AUTORADIOBUTTON | WS_GROUP, 13, 93, 40, 10)
        .Item(0x80, "&Two", 207, BS_AUTORADIOBUTTON, 13, 103, 40, 10)
        .Item(0x83, "", 208, LBS_NOTIFY | WS_BORDER | WS_VSCROLL, 140, 7, 100, 44)
        .Item(0x85, "", 209, CBS_DROPDOWNLIST | WS_VSCROLL, 140, 56, 100, 60)
        .Item(0x85, "", 210, CBS_DROPDOWN | WS_VSCROLL, 140, 74, 100, 60)
        .Item(0x84, "", 211, SBS_HORZ, 140, 92, 100, 10)
        .Item(0x82, "", 212, SS_ETCHEDHORZ, 7, 122, 236, 2)
        .Item(0x82, "", 213, SS_BLACKFRAME, 140, 106, 30, 12)
        .Item(0x82, "Right", 214, SS_RIGHT, 175, 108, 65, 8)
        .Item(0x80, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 136, 148, 50, 14)
        .Item(0x80, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 193, 148, 50, 14)
        .Item(0x80, "Disabled", 215, BS_PUSHBUTTON | WS_DISABLED, 7, 148, 50, 14);
    HWND d = CreateDialogIndirectParamA(nullptr, t.Get(), nullptr, Quiet, 0);
    ASSERT_NE(d, nullptr);
    CheckDlgButton(d, 203, BST_CHECKED);
    CheckDlgButton(d, 204, BST_INDETERMINATE);
    CheckRadioButton(d, 206, 207, 207);
    for (const char* s : {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"})
        SendDlgItemMessageA(d, 208, LB_ADDSTRING, 0, (LPARAM)s);
    SendDlgItemMessageA(d, 208, LB_SETCURSEL, 1, 0);
    for (const char* s : {"First", "Second"}) {
        SendDlgItemMessageA(d, 209, CB_ADDSTRING, 0, (LPARAM)s);
        SendDlgItemMessageA(d, 210, CB_ADDSTRING, 0, (LPARAM)s);
    }
    SendDlgItemMessageA(d, 209, CB_SETCURSEL, 1, 0);
    SendDlgItemMessageA(d, 210, CB_SETCURSEL, 0, 0);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 100, 25, 40, 0};
    SetScrollInfo(GetDlgItem(d, 211), SB_CTL, &si, TRUE);
    SetFocus(GetDlgItem(d, 201));
    SendDlgItemMessageA(d, 201, EM_SETSEL, 5, 9);
    for (int i = 0; i < 20; i++)
        PumpDialog(d);
    TestImage shot;
    ASSERT_TRUE(TestCaptureWindow(d, &shot));
    Compare(shot, "dialog_every_control.png");
}

LRESULT CALLBACK GoldenFrame(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND client = (HWND)GetWindowLongA(hwnd, GWL_USERDATA);
    return DefFrameProcA(hwnd, client, msg, wParam, lParam);
}
LRESULT CALLBACK GoldenChild(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefMDIChildProcA(hwnd, msg, wParam, lParam);
}

TEST_F(Golden, MdiFrameWithTwoChildren)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = GoldenFrame;
    wc.lpszClassName = "GoldenFrame";
    RegisterClassA(&wc);
    wc.lpfnWndProc = GoldenChild;
    wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_WINDOW + 1);
    wc.lpszClassName = "GoldenChild";
    RegisterClassA(&wc);
    HMENU bar = CreateMenu(), window = CreatePopupMenu(), file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, 1, "&Open");
    AppendMenuA(window, MF_STRING, 2, "&Tile");
    AppendMenuA(bar, MF_POPUP, (UINT_PTR)file, "&File");
    AppendMenuA(bar, MF_STRING | MF_GRAYED, 3, "&Edit");
    AppendMenuA(bar, MF_POPUP, (UINT_PTR)window, "&Window");
    HWND frame = CreateWindowExA(0, "GoldenFrame", "Gridwork", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10,
        10, 480, 340, nullptr, bar, nullptr, nullptr);
    CLIENTCREATESTRUCT ccs{window, 100};
    RECT rc;
    GetClientRect(frame, &rc);
    HWND client = CreateWindowExA(WS_EX_CLIENTEDGE, "MDIClient", nullptr,
        WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, rc.right, rc.bottom, frame, nullptr, nullptr,
        &ccs);
    SetWindowLongA(frame, GWL_USERDATA, (LONG_PTR)client);
    MDICREATESTRUCTA one{"GoldenChild", "Top view", nullptr, 10, 10, 220, 150, 0, 0};
    MDICREATESTRUCTA two{"GoldenChild", "Side view", nullptr, 120, 90, 240, 160, WS_VSCROLL, 0};
    SendMessageA(client, WM_MDICREATE, 0, (LPARAM)&one);
    SendMessageA(client, WM_MDICREATE, 0, (LPARAM)&two);
    SetActiveWindow(frame);
    for (int i = 0; i < 20; i++)
        Pump();
    TestImage shot;
    ASSERT_TRUE(TestCaptureWindow(frame, &shot));
    Compare(shot, "mdi_frame_two_children.png");
}

// A strip of `count` square images of `size`: a coloured square with a dark border each.
HIMAGELIST Strip(int size, int count)
{
    std::vector<uint32_t> px((size_t)size * count * size);
    const uint32_t fills[] = {0xE0C060, 0x60A0E0, 0x80C080};
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size * count; x++) {
            int k = x / size, lx = x % size;
            bool edge = lx == 1 || lx == size - 2 || y == 1 || y == size - 2;
            bool outside = lx == 0 || lx == size - 1 || y == 0 || y == size - 1;
            px[(size_t)y * size * count + x] = outside ? 0xFF00FF : edge ? 0x404040 : fills[k % 3];
        }
    HBITMAP bmp = CreateBitmap(size * count, size, 1, 32, px.data());
    HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR24 | ILC_MASK, count, 0);
    ImageList_AddMasked(list, bmp, RGB(255, 0, 255));
    DeleteObject(bmp);
    return list;
}

TEST_F(Golden, TreeViewAndListViewsInReportAndIconModes)
{
    InitCommonControls();
    HWND top = Top("Views", 10, 10, 560, 330);
    RECT rc;
    GetClientRect(top, &rc);
    HIMAGELIST small = Strip(16, 3), large = Strip(32, 3);
    HWND tree = CreateWindowExA(WS_EX_CLIENTEDGE, WC_TREEVIEW, "",
        WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
        4, 4, 170, rc.bottom - 8, top, (HMENU)1, nullptr, nullptr);
    SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, (LPARAM)small);
    auto add = [&](HTREEITEM parent, const char* text, int image) {
        TVINSERTSTRUCTA ins{};
        ins.hParent = parent;
        ins.hInsertAfter = TVI_LAST;
        ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        ins.item.pszText = (LPSTR)text;
        ins.item.iImage = ins.item.iSelectedImage = image;
        return (HTREEITEM)SendMessageA(tree, TVM_INSERTITEMA, 0, (LPARAM)&ins);
    };
    HTREEITEM data = add(TVI_ROOT, "data1", 0);
    HTREEITEM maps = add(data, "maps", 0);
    for (const char* m : {"demo1.bsp", "demo2.bsp", "village1.bsp"})
        add(maps, m, 1);
    HTREEITEM gfx = add(data, "gfx", 0);
    add(gfx, "palette.lmp", 2);
    add(data, "progs.dat", 2);
    add(TVI_ROOT, "portals", 0);
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)data);
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)maps);
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)maps);

    auto makeList = [&](DWORD style, int y, int h, int id) {
        HWND l = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | style,
            180, y, rc.right - 184, h, top, (HMENU)(uintptr_t)id, nullptr, nullptr);
        SendMessageA(l, LVM_SETIMAGELIST, LVSIL_SMALL, (LPARAM)small);
        SendMessageA(l, LVM_SETIMAGELIST, LVSIL_NORMAL, (LPARAM)large);
        const char* cols[] = {"Name", "Size", "Type"};
        int widths[] = {120, 60, 90};
        for (int c = 0; c < 3; c++) {
            LVCOLUMNA col{};
            col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
            col.pszText = (LPSTR)cols[c];
            col.cx = widths[c];
            col.fmt = c == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT;
            col.iSubItem = c;
            SendMessageA(l, LVM_INSERTCOLUMNA, (WPARAM)c, (LPARAM)&col);
        }
        const char* names[]
            = {"demo1.bsp", "demo2.bsp", "village1.bsp", "palette.lmp", "progs.dat"};
        const char* sizes[] = {"412,044", "388,120", "1,020,332", "768", "401,216"};
        const char* types[] = {"Map", "Map", "Map", "Palette", "Program"};
        for (int i = 0; i < 5; i++) {
            LVITEMA it{};
            it.mask = LVIF_TEXT | LVIF_IMAGE;
            it.iItem = i;
            it.pszText = (LPSTR)names[i];
            it.iImage = i < 3 ? 1 : 2;
            SendMessageA(l, LVM_INSERTITEMA, 0, (LPARAM)&it);
            it.iSubItem = 1;
            it.pszText = (LPSTR)sizes[i];
            SendMessageA(l, LVM_SETITEMTEXTA, (WPARAM)i, (LPARAM)&it);
            it.iSubItem = 2;
            it.pszText = (LPSTR)types[i];
            SendMessageA(l, LVM_SETITEMTEXTA, (WPARAM)i, (LPARAM)&it);
        }
        LVITEMA sel{};
        sel.stateMask = sel.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageA(l, LVM_SETITEMSTATE, 1, (LPARAM)&sel);
        return l;
    };
    HWND report = makeList(LVS_REPORT | LVS_SHOWSELALWAYS, 4, 130, 2);
    makeList(LVS_ICON | LVS_SHOWSELALWAYS, 138, rc.bottom - 142, 3);
    SetFocus(report);
    for (int i = 0; i < 20; i++)
        Pump();
    TestImage shot;
    ASSERT_TRUE(TestCaptureWindow(top, &shot));
    Compare(shot, "tree_and_list_views.png");
    DestroyWindow(top);
    ImageList_Destroy(small);
    ImageList_Destroy(large);
}

} // namespace
