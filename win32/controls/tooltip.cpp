// Tool tips: the owner relays the mouse messages of its tool windows; once the mouse has rested
// on a tool for the initial delay the tip shows its text below the pointer, without taking the
// activation. Leaving the tool, a click, TTM_POP or the automatic pop delay hides it again.
#include "win32/controls/controls_internal.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ctl {

namespace {

// Keeps a list of screen areas with their texts and decides from relayed mouse messages and two
// timers when one of the texts pops up. A relayed move makes the tool under the pointer current
// and starts both timers: the first leads to Show, the second polls the pointer and leads to Leave
// or Hide. These functions share one ToolTip object, in which current and shown carry the state
// from message to message. Notifications run the owner's code in the middle of these steps, so
// shown is updated before TTN_SHOW and TTN_POP go out.
const UINT_PTR kShowTimer = 1; // the initial (or reshow) delay runs
const UINT_PTR kWatchTimer = 2; // a tool is current: watches the pointer leave it
// In milliseconds. Polling is needed because the pointer can leave for a window that relays
// nothing to the tip.
const UINT kWatchPeriod = 100;

struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    // In client coordinates of hwnd; ScreenRect ignores it when TTF_IDISHWND is set.
    RECT rect{};
    HINSTANCE hinst = nullptr;
    bool callback = false;
    std::string text;
    LPARAM param = 0;
};

struct ToolTip : State {
    std::vector<Tool> tools;
    bool active = true;
    // An index and not a pointer, since the vector moves its elements as it grows; deleting an
    // earlier tool has to shift it.
    int current = -1; // the tool under the pointer
    bool shown = false;
    bool blocked = false; // clicked: no tip until the pointer reaches another tool
    DWORD shownAt = 0;
    DWORD hiddenAt = 0;
    // Until it is set, hiddenAt is a plain zero and must not count as the time of a recent tip.
    bool everShown = false;
    int initial = -1, autopop = -1, reshow = -1; // -1: from the double-click time
    std::string text; // what the shown tip says
};

// A stored zero counts as a real delay; negative values fall back to the double-click time. With
// 500 ms that gives 500 to the first tip, 5000 on show and 100 between tips.
int Delay(const ToolTip* st, int which)
{
    int base = (int)GetDoubleClickTime();
    switch (which) {
    case TTDT_INITIAL:
        return st->initial >= 0 ? st->initial : base;
    case TTDT_AUTOPOP:
        return st->autopop >= 0 ? st->autopop : base * 10;
    case TTDT_RESHOW:
        return st->reshow >= 0 ? st->reshow : base / 5;
    }
    return base;
}

bool Matches(const Tool& t, HWND hwnd, UINT_PTR id) { return t.hwnd == hwnd && t.id == id; }

int Find(ToolTip* st, const TOOLINFOA* ti)
{
    if (!ti)
        return -1;
    for (size_t i = 0; i < st->tools.size(); i++)
        if (Matches(st->tools[i], ti->hwnd, ti->uId))
            return (int)i;
    return -1;
}

// The tool's area in screen coordinates.
RECT ScreenRect(const Tool& t)
{
    RECT r = t.rect;
    HWND area = t.hwnd;
    if (t.flags & TTF_IDISHWND) {
        GetWindowRect((HWND)t.id, &r);
        return r;
    }
    MapWindowPoints(area, nullptr, (LPPOINT)&r, 2);
    return r;
}

// The first match in the order of adding wins where tools overlap. PtInRect leaves out the right
// and bottom edges, so a tool from 0 to 10 is hit at 9 but not at 10.
int ToolAt(ToolTip* st, POINT screen)
{
    for (size_t i = 0; i < st->tools.size(); i++) {
        const Tool& t = st->tools[i];
        if (!IsWindow(t.hwnd) || !IsWindowVisible(t.hwnd))
            continue;
        RECT r = ScreenRect(t);
        if (PtInRect(&r, screen))
            return (int)i;
    }
    return -1;
}

void SetText(Tool& t, HINSTANCE hinst, LPSTR text)
{
    t.hinst = hinst;
    // The callback marker is no readable address, so it is sorted out before the text is treated
    // as a string.
    t.callback = text == LPSTR_TEXTCALLBACKA;
    t.text.clear();
    if (t.callback || !text)
        return;
    // A value this small is a string resource number. It is loaded now, up to 1023 characters, and
    // a failed load leaves the text empty.
    if ((UINT_PTR)text < 0x10000) {
        char buffer[1024];
        if (LoadStringA(hinst, (UINT)(UINT_PTR)text, buffer, sizeof buffer) > 0)
            t.text = buffer;
        return;
    }
    t.text = text;
}

void Store(Tool& t, const TOOLINFOA* ti)
{
    t.flags = ti->uFlags;
    t.hwnd = ti->hwnd;
    t.id = ti->uId;
    t.rect = ti->rect;
    t.param = ti->lParam;
    SetText(t, ti->hinst, ti->lpszText);
}

// lpszText is left as the caller had it; TTM_GETTEXTA hands the text out.
void Fill(const Tool& t, TOOLINFOA* ti)
{
    ti->uFlags = t.flags;
    ti->hwnd = t.hwnd;
    ti->uId = t.id;
    ti->rect = t.rect;
    ti->hinst = t.hinst;
    ti->lParam = t.param;
}

// The tool's text now: its own, or what its window answers to TTN_GETDISPINFO.
std::string TextOf(HWND tip, const Tool& t)
{
    if (!t.callback)
        return t.text;
    NMTTDISPINFOA info{};
    info.hdr = NMHDR{tip, t.id, TTN_GETDISPINFOA};
    info.uFlags = t.flags;
    info.lParam = t.param;
    SendMessageA(t.hwnd, WM_NOTIFY, t.id, (LPARAM)&info);
    info.szText[sizeof info.szText - 1] = 0;
    // A pointer in the answer takes precedence over szText, which was zeroed and so yields an
    // empty text when nobody answers.
    if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACKA) {
        if ((UINT_PTR)info.lpszText < 0x10000) {
            char buffer[1024];
            if (LoadStringA(info.hinst, (UINT)(UINT_PTR)info.lpszText, buffer, sizeof buffer) > 0)
                return buffer;
            return "";
        }
        return info.lpszText;
    }
    return info.szText;
}

void Hide(HWND hwnd, ToolTip* st)
{
    // Done before the test of shown, so a tip still waiting for its delay is cancelled too.
    KillTimer(hwnd, kShowTimer);
    if (!st->shown)
        return;
    // Cleared before TTN_POP goes out, so a Hide caused by the owner's handler ends at once.
    st->shown = false;
    st->hiddenAt = GetTickCount();
    ShowWindow(hwnd, SW_HIDE);
    if (st->current >= 0 && st->current < (int)st->tools.size()) {
        const Tool& t = st->tools[(size_t)st->current];
        NMHDR hdr{hwnd, t.id, TTN_POP};
        SendMessageA(t.hwnd, WM_NOTIFY, t.id, (LPARAM)&hdr);
    }
}

// Leaves the current tool (none is current afterwards).
void Leave(HWND hwnd, ToolTip* st)
{
    // Hide comes first because it needs current to tell the right tool of TTN_POP.
    Hide(hwnd, st);
    KillTimer(hwnd, kWatchTimer);
    st->current = -1;
}

void Show(HWND hwnd, const std::shared_ptr<ToolTip>& st)
{
    KillTimer(hwnd, kShowTimer);
    if (st->current < 0 || st->current >= (int)st->tools.size() || !st->active)
        return;
    // A copy, because asking for the text runs owner code that may change the vector.
    Tool t = st->tools[(size_t)st->current];
    std::string text = TextOf(hwnd, t);
    if (!IsWindow(hwnd) || text.empty())
        return;
    st->text = text;
    SetWindowTextA(hwnd, text.c_str());
    HDC dc = GetDC(hwnd);
    HFONT font = FontOf(st.get());
    HGDIOBJ old = SelectObject(dc, font);
    RECT box{0, 0, 0, 0};
    DrawTextA(dc, text.c_str(), -1, &box, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    // Room for the margins Paint leaves, 3 pixels at the sides and 2 above and below: a text of
    // 100 by 13 gives a window of 106 by 17.
    int w = box.right + 6, h = box.bottom + 4;
    POINT pt;
    GetCursorPos(&pt);
    int x = pt.x, y = pt.y + 20;
    if (t.flags & TTF_CENTERTIP) {
        RECT r = ScreenRect(t);
        x = (r.left + r.right - w) / 2;
        y = r.bottom + 2;
    }
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // The inner max keeps the upper bound from falling below zero, which std::clamp does not
    // allow; a tip wider than the screen starts at 0.
    x = std::clamp(x, 0, std::max(sw - w, 0));
    // No room below, so it goes above the pointer: with the pointer at 750, a height of 17 and a
    // screen of 768, 770 + 17 is too far and y becomes 731.
    if (y + h > sh)
        y = std::max(pt.y - h - 2, 0);
    st->shown = true;
    st->everShown = true;
    st->shownAt = GetTickCount();
    SetWindowPos(hwnd, HWND_TOP, x, y, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(hwnd, nullptr, TRUE);
    NMHDR hdr{hwnd, t.id, TTN_SHOW};
    SendMessageA(t.hwnd, WM_NOTIFY, t.id, (LPARAM)&hdr);
}

void Relay(HWND hwnd, const std::shared_ptr<ToolTip>& st, const MSG* m)
{
    if (!m || !st->active)
        return;
    switch (m->message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        // A click puts the tip away until the pointer reaches another tool.
        Hide(hwnd, st.get());
        st->blocked = st->current >= 0;
        return;
    case WM_MOUSEMOVE:
        break;
    default:
        return;
    }
    // Through short, since positions left of or above the window are negative: 0xFFFF must become
    // -1.
    POINT pt{(short)LOWORD(m->lParam), (short)HIWORD(m->lParam)};
    ClientToScreen(m->hwnd, &pt);
    int at = ToolAt(st.get(), pt);
    // This also keeps a clicked or popped tip away: Hide stopped its timer but left current set,
    // so moves on the same tool start nothing.
    if (at == st->current)
        return;
    // A tip was up a moment ago: the next one follows after the shorter reshow delay.
    bool recent = st->shown
        || (st->everShown && GetTickCount() - st->hiddenAt < (DWORD)Delay(st.get(), TTDT_RESHOW));
    // Comes after recent was worked out, because it clears shown.
    Leave(hwnd, st.get());
    st->blocked = false;
    if (at < 0)
        return;
    st->current = at;
    SetTimer(hwnd, kShowTimer, (UINT)Delay(st.get(), recent ? TTDT_RESHOW : TTDT_INITIAL), nullptr);
    SetTimer(hwnd, kWatchTimer, kWatchPeriod, nullptr);
}

void Paint(HWND hwnd, ToolTip* st, HDC dc)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillSys(dc, rc, COLOR_INFOBK);
    Frame(dc, rc, COLOR_WINDOWFRAME);
    InflateRect(&rc, -3, -2);
    HGDIOBJ old = SelectObject(dc, FontOf(st));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    DrawTextA(dc, st->text.c_str(), -1, &rc, DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP);
    SelectObject(dc, old);
}

LRESULT CALLBACK ToolTipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto st = Get<ToolTip>(hwnd);
    if (!st) {
        if (msg == WM_NCCREATE) {
            // Always a pop-up of its own, whatever the creator asked for.
            DWORD style = (DWORD)GetWindowLongA(hwnd, GWL_STYLE);
            SetWindowLongA(hwnd, GWL_STYLE,
                (LONG_PTR)((style & ~(WS_CHILD | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE))
                    | WS_POPUP));
            Attach(hwnd, std::make_shared<ToolTip>());
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    LRESULT common;
    if (Common(st.get(), hwnd, msg, wParam, lParam, &common))
        return common;
    switch (msg) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        return PaintWith(hwnd, [&](HDC dc) { Paint(hwnd, st.get(), dc); });
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    case WM_TIMER:
        if (wParam == kShowTimer) {
            Show(hwnd, st);
        } else if (wParam == kWatchTimer) {
            if (st->current < 0 || st->current >= (int)st->tools.size()) {
                Leave(hwnd, st.get());
                return 0;
            }
            POINT pt;
            GetCursorPos(&pt);
            if (ToolAt(st.get(), pt) != st->current)
                Leave(hwnd, st.get());
            else if (st->shown
                && GetTickCount() - st->shownAt >= (DWORD)Delay(st.get(), TTDT_AUTOPOP))
                Hide(hwnd, st.get());
        }
        return 0;
    case TTM_ACTIVATE:
        st->active = wParam != 0;
        if (!st->active)
            Leave(hwnd, st.get());
        return 0;
    case TTM_SETDELAYTIME: {
        // Signed, so that -1 gets through and restores the default; the largest delay is 32767 ms.
        int v = (short)LOWORD(lParam);
        switch (wParam) {
        case TTDT_AUTOMATIC:
            // The other two follow in proportion: 1000 gives 10000 on show and 200 between tips. A
            // negative value resets the three of them.
            st->initial = v;
            st->autopop = v < 0 ? -1 : v * 10;
            st->reshow = v < 0 ? -1 : v / 5;
            break;
        case TTDT_INITIAL:
            st->initial = v;
            break;
        case TTDT_AUTOPOP:
            st->autopop = v;
            break;
        case TTDT_RESHOW:
            st->reshow = v;
            break;
        }
        return 0;
    }
    case TTM_GETDELAYTIME:
        return Delay(st.get(), (int)wParam);
    case TTM_ADDTOOLA: {
        const TOOLINFOA* ti = (const TOOLINFOA*)lParam;
        if (!ti || !ti->hwnd || Find(st.get(), ti) >= 0)
            return FALSE;
        Tool t;
        Store(t, ti);
        st->tools.push_back(t);
        return TRUE;
    }
    case TTM_DELTOOLA: {
        int i = Find(st.get(), (const TOOLINFOA*)lParam);
        if (i < 0)
            return 0;
        // Leave needs the tool still in the list for TTN_POP. Deleting one before the current
        // moves the index down: with current 3, removing tool 1 makes it 2.
        if (i == st->current)
            Leave(hwnd, st.get());
        else if (i < st->current)
            st->current--;
        st->tools.erase(st->tools.begin() + i);
        return 0;
    }
    case TTM_NEWTOOLRECTA: {
        int i = Find(st.get(), (const TOOLINFOA*)lParam);
        if (i >= 0)
            st->tools[(size_t)i].rect = ((const TOOLINFOA*)lParam)->rect;
        return 0;
    }
    case TTM_GETTOOLINFOA: {
        TOOLINFOA* ti = (TOOLINFOA*)lParam;
        int i = Find(st.get(), ti);
        if (i < 0)
            return FALSE;
        Fill(st->tools[(size_t)i], ti);
        return TRUE;
    }
    case TTM_SETTOOLINFOA: {
        int i = Find(st.get(), (const TOOLINFOA*)lParam);
        if (i >= 0)
            Store(st->tools[(size_t)i], (const TOOLINFOA*)lParam);
        return 0;
    }
    case TTM_GETTEXTA: {
        // The caller's buffer holds at least 80 characters, as Win32 assumes.
        TOOLINFOA* ti = (TOOLINFOA*)lParam;
        int i = Find(st.get(), ti);
        if (!ti || !ti->lpszText || ti->lpszText == LPSTR_TEXTCALLBACKA)
            return 0;
        std::string text = i < 0 ? "" : st->tools[(size_t)i].text;
        // 79 characters and the terminator fill the 80 the caller provides.
        size_t n = std::min<size_t>(text.size(), 79);
        memcpy(ti->lpszText, text.data(), n);
        ti->lpszText[n] = 0;
        return 0;
    }
    case TTM_UPDATETIPTEXTA: {
        const TOOLINFOA* ti = (const TOOLINFOA*)lParam;
        int i = Find(st.get(), ti);
        if (i < 0)
            return 0;
        SetText(st->tools[(size_t)i], ti->hinst, ti->lpszText);
        if (st->shown && i == st->current) {
            std::string text = TextOf(hwnd, st->tools[(size_t)i]);
            if (IsWindow(hwnd)) {
                st->text = text;
                SetWindowTextA(hwnd, text.c_str());
                InvalidateRect(hwnd, nullptr, TRUE);
            }
        }
        return 0;
    }
    case TTM_GETTOOLCOUNT:
        return (LRESULT)st->tools.size();
    case TTM_RELAYEVENT:
        Relay(hwnd, st, (const MSG*)lParam);
        return 0;
    case TTM_POP:
        Hide(hwnd, st.get());
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace

// CS_SAVEBITS lets the system keep the pixels under the tip and put them back when it hides.
void RegisterToolTip() { RegisterControlClass(TOOLTIPS_CLASS, ToolTipProc, CS_SAVEBITS, nullptr); }

} // namespace ctl
