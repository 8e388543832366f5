// Pictures of the classic look: a dialog with one of every standard control and an MDI frame
// with two children, compared pixel for pixel with reviewed PNGs kept beside this file.
// KELBOR_UPDATE_GOLDEN=1 writes new pictures instead (look at them before committing).
#include "golden_util.h"
#include "ui_helpers.h"

#include <png.h>

#include <functional>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <memory>
#include <vector>

using namespace golden;

namespace {

// TRUE for WM_INITDIALOG leaves the first focus to the dialog manager; FALSE for the rest keeps
// the default behaviour, so the procedure adds nothing of its own to the picture.
INT_PTR CALLBACK Quiet(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// The fixture adds nothing to UserTest. The scenes are built by free functions, so the tests here
// and the SDL test further down draw the same windows and compare them with the same files.
class Golden : public UserTest {};

// The dialog of the first picture, shown and painted.
HWND EveryControlDialog()
{
    TemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | WS_VISIBLE,
        0, 0, 250, 170, "Every Control");
    // Positions and sizes are in dialog units, so the pixels depend on the template's font as
    // well. WS_GROUP on "One" begins the radio group inside the group box. Any change to this list
    // changes the picture and calls for a new golden file.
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
    if (!d)
        return nullptr;
    // The boxes and radio buttons are put in different states, checked, indeterminate and second
    // of two, so that one picture covers several ways of drawing them.
    CheckDlgButton(d, 203, BST_CHECKED);
    CheckDlgButton(d, 204, BST_INDETERMINATE);
    CheckRadioButton(d, 206, 207, 207);
    for (const char* s : {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"})
        SendDlgItemMessageA(d, 208, LB_ADDSTRING, 0, (LPARAM)s);
    // Indexes count from zero, so this selects "Bravo". In the same way the first combo box below
    // shows "Second" and the other one "First".
    SendDlgItemMessageA(d, 208, LB_SETCURSEL, 1, 0);
    for (const char* s : {"First", "Second"}) {
        SendDlgItemMessageA(d, 209, CB_ADDSTRING, 0, (LPARAM)s);
        SendDlgItemMessageA(d, 210, CB_ADDSTRING, 0, (LPARAM)s);
    }
    SendDlgItemMessageA(d, 209, CB_SETCURSEL, 1, 0);
    SendDlgItemMessageA(d, 210, CB_SETCURSEL, 0, 0);
    // Range 0 to 100, page 25, position 40. The page limits the position to 100 - 25 + 1 = 76, so
    // 40 is kept as given and the thumb covers about a quarter of the track.
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 100, 25, 40, 0};
    SetScrollInfo(GetDlgItem(d, 211), SB_CTL, &si, TRUE);
    SetFocus(GetDlgItem(d, 201));
    // Characters 5 to 9 of "Some text" are the word "text". The selection is set after the focus,
    // because gaining the focus could change it.
    SendDlgItemMessageA(d, 201, EM_SETSEL, 5, 9);
    // Several rounds, so that painting and whatever messages it leads to are finished before the
    // picture is taken.
    for (int i = 0; i < 20; i++)
        PumpDialog(d);
    return d;
}

TEST_F(Golden, DialogWithEveryControl)
{
    HWND d = EveryControlDialog();
    ASSERT_NE(d, nullptr);
    TestImage shot;
    ASSERT_TRUE(TestCaptureWindow(d, &shot));
    Compare(shot, "dialog_every_control.png");
}

LRESULT CALLBACK GoldenFrame(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // MdiFrame stores the client window here after creating it. Messages that reach the frame
    // earlier, during its own creation, find zero and pass a null client on.
    HWND client = (HWND)GetWindowLongA(hwnd, GWL_USERDATA);
    return DefFrameProcA(hwnd, client, msg, wParam, lParam);
}
LRESULT CALLBACK GoldenChild(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefMDIChildProcA(hwnd, msg, wParam, lParam);
}

// The MDI frame of the second picture, shown and painted.
HWND MdiFrame()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = GoldenFrame;
    wc.lpszClassName = "GoldenFrame";
    RegisterClassA(&wc);
    wc.lpfnWndProc = GoldenChild;
    // Win32 accepts a system colour in place of a brush if one is added to its index, which keeps
    // colour 0 apart from "no brush". The frame's class is registered before this and has no
    // background brush.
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
    // The client adds its list of children to the Window menu and numbers them from 100: the first
    // child gets 100, the second 101. The first id must stay clear of the menu's own ids 1 to 3.
    CLIENTCREATESTRUCT ccs{window, 100};
    RECT rc;
    GetClientRect(frame, &rc);
    HWND client = CreateWindowExA(WS_EX_CLIENTEDGE, "MDIClient", nullptr,
        WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, rc.right, rc.bottom, frame, nullptr, nullptr,
        &ccs);
    // This has to come before the children are made, because GoldenFrame hands the client to
    // DefFrameProcA and messages about the children pass through the frame.
    SetWindowLongA(frame, GWL_USERDATA, (LONG_PTR)client);
    MDICREATESTRUCTA one{"GoldenChild", "Top view", nullptr, 10, 10, 220, 150, 0, 0};
    // The first child reaches from 10,10 to 230,160 and this one starts at 120,90, so they
    // overlap. Created last, it becomes the active child, and the picture shows an active and an
    // inactive caption, one with a scroll bar and one without.
    MDICREATESTRUCTA two{"GoldenChild", "Side view", nullptr, 120, 90, 240, 160, WS_VSCROLL, 0};
    SendMessageA(client, WM_MDICREATE, 0, (LPARAM)&one);
    SendMessageA(client, WM_MDICREATE, 0, (LPARAM)&two);
    SetActiveWindow(frame);
    for (int i = 0; i < 20; i++)
        Pump();
    return frame;
}

TEST_F(Golden, MdiFrameWithTwoChildren)
{
    HWND frame = MdiFrame();
    ASSERT_NE(frame, nullptr);
    TestImage shot;
    ASSERT_TRUE(TestCaptureWindow(frame, &shot));
    Compare(shot, "mdi_frame_two_children.png");
}

// A strip of `count` square images of `size`: a coloured square with a dark border each.
HIMAGELIST Strip(int size, int count)
{
    // The images lie side by side in one bitmap, stored row by row: three of size 16 make 48 by 16
    // pixels, 768 in all.
    std::vector<uint32_t> px((size_t)size * count * size);
    const uint32_t fills[] = {0xE0C060, 0x60A0E0, 0x80C080};
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size * count; x++) {
            // k is the image the column falls in and lx the column within it. For size 16, columns
            // 0 and 15 are outside, 1 and 14 are border and 2 to 13 are fill; x = 17 gives k = 1
            // and lx = 1, the left border of the second image.
            int k = x / size, lx = x % size;
            bool edge = lx == 1 || lx == size - 2 || y == 1 || y == size - 2;
            bool outside = lx == 0 || lx == size - 1 || y == 0 || y == size - 1;
            // Outside is tested first, so the outermost ring stays in the mask colour even where
            // it crosses a border row. The fills repeat after three images.
            px[(size_t)y * size * count + x] = outside ? 0xFF00FF : edge ? 0x404040 : fills[k % 3];
        }
    HBITMAP bmp = CreateBitmap(size * count, size, 1, 32, px.data());
    HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR24 | ILC_MASK, count, 0);
    // The pixels of the outer ring turn transparent. RGB puts red in the low byte while the pixels
    // have it in the high one, but this colour has equal red and blue and reads the same both
    // ways. The list copies the bitmap, which may therefore be deleted next.
    ImageList_AddMasked(list, bmp, RGB(255, 0, 255));
    DeleteObject(bmp);
    return list;
}

// Progress bars, track bars, an up-down with its buddy, tabs and a status bar, in `top`.
void FillCommonControls(HWND top)
{
    InitCommonControls();
    auto make = [&](DWORD ex, const char* cls, const char* text, DWORD style, int x, int y, int w,
                    int h, int id) {
        return CreateWindowExA(ex, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, top,
            (HMENU)(uintptr_t)id, nullptr, nullptr);
    };
    // The bars, the track bar and the edit are siblings lying inside this rectangle, not children
    // of the tab control. WS_CLIPSIBLINGS keeps the tabs from painting over them.
    HWND tabs = make(0, WC_TABCONTROL, "", WS_CLIPSIBLINGS, 4, 4, 300, 150, 1);
    for (const char* label : {"General", "Textures", "Lights"}) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = (LPSTR)label;
        // Index 99 lies past the end, so a label is added after those already there and the tabs
        // keep the order of the list.
        SendMessageA(tabs, TCM_INSERTITEMA, 99, (LPARAM)&item);
    }
    HWND blocks = make(0, PROGRESS_CLASS, "", 0, 20, 40, 260, 18, 2);
    // A progress bar starts with the range 0 to 100, so this position and the one below read as
    // percentages.
    SendMessageA(blocks, PBM_SETPOS, 45, 0);
    HWND smooth = make(0, PROGRESS_CLASS, "", PBS_SMOOTH, 20, 64, 260, 18, 3);
    SendMessageA(smooth, PBM_SETPOS, 70, 0);
    HWND track = make(0, TRACKBAR_CLASS, "", TBS_AUTOTICKS, 20, 90, 260, 30, 4);
    SendMessageA(track, TBM_SETRANGE, TRUE, MAKELONG(0, 10));
    SendMessageA(track, TBM_SETTICFREQ, 1, 0);
    SendMessageA(track, TBM_SETPOS, TRUE, 3);
    HWND buddy = make(WS_EX_CLIENTEDGE, "EDIT", "", ES_RIGHT, 20, 124, 60, 22, 5);
    // No size is given, since UDS_ALIGNRIGHT places the control against its buddy once that is
    // set. The order below matters: the buddy must be known for UDS_SETBUDDYINT to write the
    // number into it, and the range must reach 200 before 128 can be accepted as a position.
    HWND spin = make(0, UPDOWN_CLASS, "", UDS_SETBUDDYINT | UDS_ALIGNRIGHT, 0, 0, 0, 0, 6);
    SendMessageA(spin, UDM_SETBUDDY, (WPARAM)buddy, 0);
    SendMessageA(spin, UDM_SETRANGE32, 0, 200);
    SendMessageA(spin, UDM_SETPOS32, 0, 128);
    // A status bar puts itself along the bottom edge of its parent, so it needs no position or
    // size.
    HWND status = make(0, STATUSCLASSNAME, "", 0, 0, 0, 0, 0, 7);
    // These are right edges, not widths: the parts run from 0 to 120, from 120 to 220, and from
    // there to the end of the bar, which is what -1 asks for.
    int parts[] = {120, 220, -1};
    SendMessageA(status, SB_SETPARTS, 3, (LPARAM)parts);
    SendMessageA(status, SB_SETTEXTA, 0, (LPARAM) "Ready");
    SendMessageA(status, SB_SETTEXTA, 1, (LPARAM) "12 files");
    SendMessageA(status, SB_SETTEXTA, 2, (LPARAM) "1,402KB");
    for (int i = 0; i < 20; i++)
        Pump();
}

TEST_F(Golden, CommonControlsPage)
{
    HWND top = Top("Common controls", 10, 10, 320, 220);
    FillCommonControls(top);
    TestImage shot;
    ASSERT_TRUE(TestCaptureWindow(top, &shot));
    Compare(shot, "common_controls.png");
    DestroyWindow(top);
}

// A tree beside a report list and an icon list, filled like a game folder, in `top`.
struct ViewsScene {
    HIMAGELIST small = nullptr, large = nullptr;
    ~ViewsScene()
    {
        ImageList_Destroy(small);
        ImageList_Destroy(large);
    }
};
void FillViews(HWND top, ViewsScene* scene)
{
    InitCommonControls();
    RECT rc;
    GetClientRect(top, &rc);
    // Both strips hold the same three pictures in two sizes. Below, image 0 marks folders, 1 maps
    // and 2 other files.
    HIMAGELIST small = scene->small = Strip(16, 3), large = scene->large = Strip(32, 3);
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
        // Both fields need setting; with the selected image left at zero, a selected file would be
        // drawn with the folder picture.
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
    // Expanded once the children are in, since an item without children has nothing to open. "gfx"
    // stays closed, so the picture shows both kinds of button and "palette.lmp" is hidden.
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)data);
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)maps);
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)maps);

    // Both lists get the same columns, rows and image lists, so the style and the place are what
    // set them apart. The columns show in report mode and do no harm in icon mode.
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
            // The row has to exist before its further columns can be filled. LVM_SETITEMTEXTA
            // takes the row from wParam and reads the column and text from the structure, which is
            // why the same one is reused with a new iSubItem.
            it.iSubItem = 1;
            it.pszText = (LPSTR)sizes[i];
            SendMessageA(l, LVM_SETITEMTEXTA, (WPARAM)i, (LPARAM)&it);
            it.iSubItem = 2;
            it.pszText = (LPSTR)types[i];
            SendMessageA(l, LVM_SETITEMTEXTA, (WPARAM)i, (LPARAM)&it);
        }
        LVITEMA sel{};
        sel.stateMask = sel.state = LVIS_SELECTED | LVIS_FOCUSED;
        // Row 1 is "demo2.bsp". Both lists select it, but only the report gets the focus, so
        // LVS_SHOWSELALWAYS is needed for the icon list to show its selection too.
        SendMessageA(l, LVM_SETITEMSTATE, 1, (LPARAM)&sel);
        return l;
    };
    HWND report = makeList(LVS_REPORT | LVS_SHOWSELALWAYS, 4, 130, 2);
    // The report ends at 4 + 130 = 134, which leaves a gap of 4 before this list. Its height of
    // rc.bottom - 142 from a top of 138 ends it 4 pixels above the bottom edge.
    makeList(LVS_ICON | LVS_SHOWSELALWAYS, 138, rc.bottom - 142, 3);
    SetFocus(report);
    for (int i = 0; i < 20; i++)
        Pump();
}

TEST_F(Golden, TreeViewAndListViewsInReportAndIconModes)
{
    ViewsScene scene;
    HWND top = Top("Views", 10, 10, 560, 330);
    FillViews(top, &scene);
    TestImage shot;
    ASSERT_TRUE(TestCaptureWindow(top, &shot));
    Compare(shot, "tree_and_list_views.png");
    DestroyWindow(top);
}

} // namespace

#ifdef KELBOR_TEST_SDL
#include "support/WaitUntil.h"
#include "win32/desktop.h"

#include <SDL.h>
#include <chrono>
#include <thread>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A virtual X display for the test's length.
class VirtualDisplay {
public:
    // Starts the server and waits until it says which display it took, so a true result means that
    // clients may connect to Name(). False covers a failed pipe, a failed spawn and a server that
    // exits before writing its number.
    bool Start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        // The server inherits the write end of the pipe under the same descriptor number and is
        // told that number as text.
        std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
            "-nolisten", "tcp", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, (char**)argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its copy of the write end. While that stayed open, the read
        // below would not see the end of the pipe if the server died, and the test would hang.
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            // After a failed spawn the value of pid_ can't be relied on; zero keeps the destructor
            // from signalling some other process.
            pid_ = 0;
            return false;
        }
        // The server writes its display number once it accepts clients.
        char buf[16] = "";
        ssize_t n = read(fds[0], buf, sizeof buf - 1);
        close(fds[0]);
        // pid_ is kept here, so the destructor still collects the server that was started.
        if (n <= 0)
            return false;
        // The number arrives with a newline after it, which atoi ignores: "99" and a newline
        // become ":99".
        display_ = ":" + std::to_string(atoi(buf));
        return true;
    }
    const std::string& Name() const { return display_; }
    // Waiting after the signal leaves no zombie behind and makes sure the server is gone when the
    // destructor returns.
    ~VirtualDisplay()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = 0;
    std::string display_;
};

bool OnPath(const char* program)
{
    std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
    return system(cmd.c_str()) == 0;
}

// What the X server shows: a screenshot of the root window.
bool Screenshot(const std::string& display, TestImage* out)
{
    char path[] = "/tmp/kelbor-xshot-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return false;
    close(fd);
    // mkstemp reserves a unique name, and the picture goes beside it with a .png ending, from
    // which import picks the format. Both files are removed at the end, whether or not the
    // screenshot worked.
    std::string png = std::string(path) + ".png";
    std::string cmd = "DISPLAY=" + display + " import -window root '" + png + "' 2>/dev/null";
    bool ok = system(cmd.c_str()) == 0 && ReadPng(png, out);
    unlink(path);
    unlink(png.c_str());
    return ok;
}

// Lays want over screen with its top left corner at ox, oy and counts the pixels that disagree.
// Only want's own area is walked, so anything around it in screen is ignored.
size_t Differing(const TestImage& screen, int ox, int oy, const TestImage& want)
{
    size_t differ = 0;
    for (int y = 0; y < want.height; y++)
        for (int x = 0; x < want.width; x++) {
            int sx = ox + x, sy = oy + y;
            bool inside = sx >= 0 && sy >= 0 && sx < screen.width && sy < screen.height;
            // A pixel off the screen counts as different, and the test comes first so that At
            // isn't asked for it. With want 320 wide at ox = 800 on a screen 1024 wide, 224
            // columns are compared and 96 count as different. The mask leaves the alpha byte out.
            differ += !inside || (screen.At(sx, sy) & 0xFFFFFF) != (want.At(x, y) & 0xFFFFFF);
        }
    return differ;
}

} // namespace

// What a person sees on SDL under a virtual X display is the reviewed picture, pixel for pixel,
// and the headless capture of the same desktop.
TEST_F(Golden, SdlUnderAVirtualDisplayShowsTheGoldens)
{
    if (!OnPath("Xvfb") || !OnPath("import"))
        GTEST_SKIP() << "Xvfb or ImageMagick's import is missing";
    auto x = std::make_unique<VirtualDisplay>();
    if (!x->Start())
        GTEST_SKIP() << "Xvfb did not start";
    // SDL loads the X libraries itself and unloads them at the end; kept loaded, what they keep
    // for good shows under its own name to the leak checker.
    for (const char* lib : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXi.so.6",
             "libXrandr.so.2", "libXss.so.1", "libXfixes.so.3", "libxkbcommon.so.0", "libGL.so.1",
             "libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(lib, RTLD_NOW | RTLD_NODELETE);
    // The variables must be in place before the desktop starts, since SDL chooses its driver and
    // display then. Scale 1 makes one pixel of the picture one pixel on the screen.
    setenv("DISPLAY", x->Name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("KELBOR_SCALE", "1", 1);
    TestSetTickCount(5000); // the caret stays as it is
    // On a loaded machine the server can turn the first clients away: asked again until the
    // shared deadline; every tenth refusal the test starts a server of its own again, in case
    // the first one went away.
    std::string refusal;
    int refusals = 0;
    const bool started = testwait::WaitUntil(
        [&] {
            if (KelborStartDesktop("sdl") == 0)
                return true;
            // Kept at once, because later SDL calls may replace the text and the skip message
            // reports the last refusal.
            refusal = SDL_GetError();
            if (++refusals % 10 == 0) {
                auto again = std::make_unique<VirtualDisplay>();
                if (again->Start()) {
                    // The new server is already running when it replaces the old one, whose
                    // destructor then stops it. If the new one fails to start, the old one stays
                    // in use. DISPLAY has to follow, or the next try would ask for a display that
                    // is gone.
                    x = std::move(again);
                    setenv("DISPLAY", x->Name().c_str(), 1);
                }
            }
            return false;
        },
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); });
    if (!started) {
        unsetenv("SDL_VIDEODRIVER");
        GTEST_SKIP() << "SDL video cannot start on the virtual display (" << refusals
                     << " tries; the last said: " << refusal << ")";
    }
    SDL_Window* window = nullptr;
    // The desktop's start returns no window, but SDL numbers windows from 1 upwards, so trying the
    // ids in turn finds the first one that exists.
    for (Uint32 id = 1; id < 10000 && !window; id++)
        window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);
    ViewsScene views;
    struct Scene {
        const char* golden;
        std::function<HWND()> build;
    } scenes[] = {
        {"dialog_every_control.png", EveryControlDialog},
        {"mdi_frame_two_children.png", MdiFrame},
        {"common_controls.png",
            [&] {
                HWND top = Top("Common controls", 10, 10, 320, 220);
                FillCommonControls(top);
                return top;
            }},
        {"tree_and_list_views.png",
            [&] {
                HWND top = Top("Views", 10, 10, 560, 330);
                FillViews(top, &views);
                return top;
            }},
    };
    for (const Scene& scene : scenes) {
        HWND w = scene.build();
        ASSERT_NE(w, nullptr) << scene.golden;
        TestImage headless, golden, screen;
        ASSERT_TRUE(TestCaptureWindow(w, &headless));
        ASSERT_TRUE(ReadPng(GoldenPath(scene.golden), &golden)) << scene.golden;
        // The capture is compared with the file before the screen is, so a failure here points at
        // the drawing, and a failure only further down at the way to the display.
        EXPECT_EQ(Differing(golden, 0, 0, headless), 0u) << scene.golden;
        // Let the frame reach the server, then look at it.
        for (int i = 0; i < 10; i++) {
            TestPump(50);
            // The X server runs in a process of its own and needs real time to show the frame; the
            // ten rounds give it about 200 milliseconds.
            SDL_Delay(20);
        }
        // The screenshot shows the whole root window, so a window's place in it is the SDL
        // window's position plus its own place on the desktop: with wx = 100 and r.left = 10 the
        // comparison starts at column 110.
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(window, &wx, &wy);
        RECT r;
        GetWindowRect(w, &r);
        ASSERT_TRUE(Screenshot(x->Name(), &screen));
        EXPECT_EQ(Differing(screen, wx + r.left, wy + r.top, golden), 0u)
            << scene.golden << " on SDL at " << wx << "," << wy;
        // Removed before the next scene is built, so that it can't cover part of the next picture.
        DestroyWindow(w);
        TestPump(50);
    }
    // The desktop is stopped while the X server still runs; x stops the server later, when it goes
    // out of scope at the end of the test.
    KelborStopDesktop();
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("KELBOR_SCALE");
    unsetenv("DISPLAY");
}
#endif
