// Pictures of the classic look: a dialog with one of every standard control and an MDI frame
// with two children, compared pixel for pixel with reviewed PNGs kept beside this file.
// KELBOR_UPDATE_GOLDEN=1 writes new pictures instead (look at them before committing).
#include "golden_util.h"
#include "ui_helpers.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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

} // namespace
