// Uncovering: whatever a closing, hidden, moved or shrunk top-level window uncovers is painted
// again by the windows beneath it (frames, clients and child controls), through their own
// WM_NCPAINT/WM_PAINT, with nothing forced from outside.
#include "support/WaitUntil.h"
#include "ui_helpers.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// A parent with child controls of several kinds over a white client area.
struct Scene {
    HWND parent = nullptr;
    HWND button = nullptr;
    HWND label = nullptr;
    HWND list = nullptr;
    HWND group = nullptr;
};

void EnsureParentClass()
{
    static bool done = false;
    if (done)
        return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_WINDOW + 1);
    wc.lpszClassName = "UncoverParent";
    ASSERT_NE(RegisterClassA(&wc), 0);
    done = true;
}

Scene MakeScene(DWORD parentStyle)
{
    EnsureParentClass();
    Scene s;
    s.parent = CreateWindowExA(0, "UncoverParent", "Beneath", parentStyle | WS_VISIBLE, 40, 30, 520,
        380, nullptr, nullptr, nullptr, nullptr);
    s.button = CreateWindowExA(0, "BUTTON", "Exit", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 200, 150,
        100, 26, s.parent, (HMENU)1, nullptr, nullptr);
    s.label = CreateWindowExA(0, "STATIC", "Entities and textures", WS_CHILD | WS_VISIBLE, 180, 190,
        180, 16, s.parent, (HMENU)2, nullptr, nullptr);
    s.list = CreateWindowExA(WS_EX_CLIENTEDGE, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL,
        160, 215, 200, 80, s.parent, (HMENU)3, nullptr, nullptr);
    for (const char* item : {"maps/start.bsp", "progs/player.mdl", "gfx.wad", "sound/a.wav",
             "b.lmp", "c.spr", "d.pcx"})
        SendMessageA(s.list, LB_ADDSTRING, 0, (LPARAM)item);
    // Draws only its frame and caption: inside it the parent's own fill shows.
    s.group = CreateWindowExA(0, "BUTTON", "Game Options", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 140,
        130, 240, 180, s.parent, (HMENU)4, nullptr, nullptr);
    return s;
}

// Runs `during` from a timer of this thread, so it can reach a modal loop's window.
struct Later {
    static std::function<void()>& Step()
    {
        static std::function<void()> f;
        return f;
    }
    static void CALLBACK Fire(HWND, UINT, UINT_PTR id, DWORD)
    {
        KillTimer(nullptr, id);
        auto f = std::move(Step());
        Step() = nullptr;
        if (f)
            f();
    }
    static void Run(std::function<void()> f, UINT ms = 30)
    {
        Step() = std::move(f);
        SetTimer(nullptr, 0, ms, Fire);
    }
};

INT_PTR CALLBACK PlainDialog(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

struct Case {
    const char* name;
    // Covers part of the scene's parent and uncovers it again; pumps nothing itself.
    std::function<void(const Scene&)> coverAndUncover;
};

HWND Popup(const Scene& s, int x, int y, int w, int h)
{
    return CreateWindowExA(0, "UncoverParent", "Over", WS_POPUP | WS_CAPTION | WS_VISIBLE, x, y, w,
        h, s.parent, nullptr, nullptr, nullptr);
}

const Case kCases[] = {
    {"a message box closes",
        [](const Scene& s) {
            TestInteractiveMessageBoxes(TRUE);
            Later::Run([] {
                if (HWND box = FindWindowA("KelborMessageBox", nullptr))
                    PostMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
            });
            MessageBoxA(s.parent, "Couldn't open directory!", "Pakbench", MB_OK);
            TestInteractiveMessageBoxes(FALSE);
        }},
    {"a modal dialog ends",
        [](const Scene& s) {
            TemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT
                    | DS_CENTER,
                0, 0, 220, 140, "Options");
            t.Item(0x80, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 80, 110, 50, 14);
            Later::Run([] {
                if (HWND d = FindWindowA(nullptr, "Options"))
                    EndDialog(d, IDOK);
            });
            DialogBoxIndirectParamA(nullptr, t.Get(), s.parent, PlainDialog, 0);
        }},
    {"an owned window is hidden",
        [](const Scene& s) {
            HWND over = Popup(s, 150, 120, 300, 200);
            Pump();
            ShowWindow(over, SW_HIDE);
        }},
    {"an owned window is destroyed",
        [](const Scene& s) {
            HWND over = Popup(s, 150, 120, 300, 200);
            Pump();
            DestroyWindow(over);
        }},
    {"an owned window moves away",
        [](const Scene& s) {
            HWND over = Popup(s, 150, 120, 300, 200);
            Pump();
            SetWindowPos(over, nullptr, 600, 420, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }},
    {"an owned window shrinks",
        [](const Scene& s) {
            HWND over = Popup(s, 150, 120, 300, 200);
            Pump();
            SetWindowPos(over, nullptr, 0, 0, 60, 40, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }},
    // Nothing covers it: the parent alone is painted again, and what its fill passes over
    // (a group box's frame) must come back too.
    {"the parent is invalidated",
        [](const Scene& s) { InvalidateRect(s.parent, nullptr, TRUE); }},
};

class Uncover : public UserTest, public ::testing::WithParamInterface<std::tuple<int, DWORD>> {};

} // namespace

// The parent's client area (its children in it) as captured, in window coordinates.
RECT ClientInWindow(HWND hwnd)
{
    RECT w, c;
    GetWindowRect(hwnd, &w);
    GetClientRect(hwnd, &c);
    MapWindowPoints(hwnd, nullptr, (POINT*)&c, 2);
    OffsetRect(&c, -w.left, -w.top);
    return c;
}

TEST_P(Uncover, WhatWasCoveredPaintsAgainAsBefore)
{
    const Case& c = kCases[std::get<0>(GetParam())];
    Scene s = MakeScene(std::get<1>(GetParam()));
    Pump(1000);
    TestImage before;
    ASSERT_TRUE(TestCaptureWindow(s.parent, &before));
    c.coverAndUncover(s);
    // Only the program's own messages run: nothing forces a redraw. (The caption may show
    // another activation, so the client area with the children in it is compared.)
    Pump(1000);
    TestImage after;
    ASSERT_TRUE(TestCaptureWindow(s.parent, &after));
    ASSERT_EQ(after.width, before.width);
    ASSERT_EQ(after.height, before.height);
    RECT client = ClientInWindow(s.parent);
    // What another window still covers (a shrunk one) is not the parent's to paint.
    std::vector<RECT> others;
    std::pair<HWND, std::vector<RECT>*> collect(s.parent, &others);
    EnumWindows(
        [](HWND h, LPARAM out) {
            auto* list = (std::pair<HWND, std::vector<RECT>*>*)out;
            RECT r;
            if (h != list->first && IsWindowVisible(h) && GetWindowRect(h, &r))
                list->second->push_back(r);
            return TRUE;
        },
        (LPARAM)&collect);
    RECT frame;
    GetWindowRect(s.parent, &frame);
    int diffs = 0, firstX = -1, firstY = -1;
    for (int y = client.top; y < client.bottom; y++)
        for (int x = client.left; x < client.right; x++) {
            POINT screen{frame.left + x, frame.top + y};
            bool covered = false;
            for (const RECT& r : others)
                covered |= PtInRect(&r, screen) != 0;
            if (!covered && after.At(x, y) != before.At(x, y) && diffs++ == 0)
                firstX = x, firstY = y;
        }
    EXPECT_EQ(diffs, 0) << c.name << ": first difference at " << firstX << "," << firstY;
    if (diffs) {
        std::string home = getenv("KELBOR_HOME") ? getenv("KELBOR_HOME") : ".";
        TestWritePng(before, (home + "/uncover_before.png").c_str());
        TestWritePng(after, (home + "/uncover_after.png").c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Uncover,
    ::testing::Combine(::testing::Range(0, (int)(sizeof kCases / sizeof kCases[0])),
        ::testing::Values(
            (DWORD)WS_OVERLAPPEDWINDOW, (DWORD)(WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN))),
    [](const ::testing::TestParamInfo<std::tuple<int, DWORD>>& test) {
        std::string n = kCases[std::get<0>(test.param)].name;
        for (char& ch : n)
            if (!isalnum((unsigned char)ch))
                ch = '_';
        return n + ((std::get<1>(test.param) & WS_CLIPCHILDREN) ? "_ClipChildren" : "_Plain");
    });

// A modal box over a window closes and a second modal box follows at once, from the same
// handler: what the first box covered is painted again by the second box's loop, while the
// second box is still up (not only once it ends).
class UncoverUnderNextBox : public UserTest, public ::testing::WithParamInterface<bool> {};

TEST_P(UncoverUnderNextBox, WhatAModalBoxUncoveredPaintsWhileTheNextBoxIsUp)
{
    // The boxes' owner: the window itself, or (as a program's editor dialogs and pickers) a
    // main window under it that the window's own modal loop has disabled.
    HWND main = nullptr;
    if (GetParam()) {
        EnsureParentClass();
        main = CreateWindowExA(0, "UncoverParent", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
            700, 560, nullptr, nullptr, nullptr, nullptr);
    }
    Scene s = MakeScene(WS_OVERLAPPEDWINDOW);
    HWND owner = s.parent;
    if (main) {
        SetWindowLongPtrA(s.parent, GWL_HWNDPARENT, (LONG_PTR)main);
        EnableWindow(main, FALSE);
        owner = main;
    }
    Pump(1000);
    TestImage before;
    ASSERT_TRUE(TestCaptureWindow(s.parent, &before));

    TemplateBuilder picker(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 60, 40,
        240, 150, "Picker");
    picker.Item(0x80, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 90, 120, 50, 14);
    // Placed clear of where the picker was, so the parent's middle shows beside it.
    TemplateBuilder next(
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 120, 50, "Next");
    next.Item(0x80, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 35, 30, 50, 14);

    TestImage during;
    RECT box{}, pickerRect{};
    bool captured = false;
    Later::Run([&] {
        Later::Run([&] {
            if (HWND d = FindWindowA(nullptr, "Picker")) {
                GetWindowRect(d, &pickerRect);
                EndDialog(d, IDOK);
            }
        });
        DialogBoxIndirectParamA(nullptr, picker.Get(), owner, PlainDialog, 0);
        Later::Run(
            [&] {
                HWND d = FindWindowA(nullptr, "Next");
                captured = d && GetWindowRect(d, &box) && TestCaptureWindow(s.parent, &during);
                if (d)
                    EndDialog(d, IDOK);
            },
            300);
        DialogBoxIndirectParamA(nullptr, next.Get(), owner, PlainDialog, 0);
    });
    ASSERT_TRUE(testwait::WaitUntil([&] {
        Pump(10);
        return captured;
    }));
    ASSERT_EQ(during.width, before.width);
    ASSERT_EQ(during.height, before.height);
    RECT client = ClientInWindow(s.parent), frame;
    GetWindowRect(s.parent, &frame);
    // What the second box covers is not the parent's to paint.
    int diffs = 0, firstX = -1, firstY = -1, uncovered = 0;
    for (int y = client.top; y < client.bottom; y++)
        for (int x = client.left; x < client.right; x++) {
            POINT screen{frame.left + x, frame.top + y};
            if (PtInRect(&box, screen))
                continue;
            uncovered += PtInRect(&pickerRect, screen) != 0;
            if (during.At(x, y) != before.At(x, y) && diffs++ == 0)
                firstX = x, firstY = y;
        }
    // The picker covered part of the client area that the second box leaves in view.
    EXPECT_GT(uncovered, 1000);
    EXPECT_EQ(diffs, 0) << "first difference at " << firstX << "," << firstY;
    if (diffs) {
        std::string home = getenv("KELBOR_HOME") ? getenv("KELBOR_HOME") : ".";
        TestWritePng(before, (home + "/uncover_next_before.png").c_str());
        TestWritePng(during, (home + "/uncover_next_during.png").c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Owners, UncoverUnderNextBox, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& test) {
        return std::string(test.param ? "OwnedByAMainWindow" : "OwnedByTheWindow");
    });
