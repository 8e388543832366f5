/*
 * Binds C++ objects to native windows and turns the messages those windows receive into handler
 * calls. AfxWndProc looks the handle up in a process-wide map, or adopts the object CreateEx has
 * left in a thread-local, and WindowProc then tries OnWndMsg before the window's default
 * processing. A control's notification is offered to the control's own object first and then to
 * the routing target, each searching its chain of message maps from derived class to base. Handles
 * without an object of their own get per-thread temporary wrappers, valid until DeleteTempMap runs
 * on that thread.
 */
#include "mfc/CWnd.h"
#include "mfc/CWinApp.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// Guards Permanent() and isn't recursive, so nothing that takes it may be called while it is held.
// The functions here hold it for a single map operation and never across a handler.
std::mutex mapLock;
// Built on first use, so code running during static initialisation can already reach it. The
// pointers are not owned.
std::unordered_map<HWND, CWnd*>& Permanent()
{
    static std::unordered_map<HWND, CWnd*> map;
    return map;
}

// These wrappers are owned here, so a pointer from FromHandle must not be kept past DeleteTempMap.
thread_local std::unordered_map<HWND, std::unique_ptr<CWnd>> temporary;
// The object whose window CreateEx is making on this thread: it takes the window's first message.
thread_local CWnd* creating = nullptr;

// The message each window procedure of this thread is handling, innermost last, for Default().
struct Current {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// A stack, because a handler that sends a message re-enters AfxWndProc before its own message is
// finished.
thread_local std::vector<Current> current;

void Register(HWND hwnd, CWnd* wnd)
{
    std::lock_guard<std::mutex> lock(mapLock);
    Permanent()[hwnd] = wnd;
}

void Unregister(HWND hwnd)
{
    std::lock_guard<std::mutex> lock(mapLock);
    Permanent().erase(hwnd);
}

} // namespace

const CRuntimeClass CObject::classCObject = {"CObject", (int)sizeof(CObject), nullptr, nullptr};
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

// Command targets.

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // The null pfn ends the entry table, and the null base function below ends the walk in
    // FindEntry.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Searches the most derived map first and returns the first match, so a derived entry hides a base
// one and an earlier entry hides a later one. For commands and notifications the id range is
// inclusive: an entry for 100 to 110 takes id 105 and id 110. Reflected notifications compare the
// code alone, other messages neither code nor id.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindEntry(UINT message, UINT code, UINT id) const
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; e++) {
            if (e->nMessage != message)
                continue;
            if (message == WM_COMMAND || message == WM_NOTIFY) {
                if (e->nCode != code || id < e->nID || id > e->nLastID)
                    continue;
            } else if ((message == WM_REFLECT_BASE + WM_NOTIFY
                           || message == WM_REFLECT_BASE + WM_COMMAND)
                && e->nCode != code) {
                continue;
            }
            return e;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    UINT message = WM_COMMAND;
    UINT match = (UINT)code;
    if (code != CN_UPDATE_COMMAND_UI && HIWORD((UINT)code) == WM_NOTIFY) {
        message = WM_NOTIFY;
        // Only the low 16 bits of the notification code survive the packing in OnNotify, so the
        // sign is restored here. NM_CLICK is -2: it arrives as 0xFFFE and becomes 0xFFFFFFFE, the
        // value stored in the map entry.
        match = (UINT)(int)(short)LOWORD((UINT)code);
    }
    const AFX_MSGMAP_ENTRY* e = FindEntry(message, match, id);
    if (!e)
        return FALSE;
    // A query only: the handler is found but not run.
    if (handlerInfo) {
        handlerInfo->pTarget = this;
        return TRUE;
    }
    AFX_MSGARGS args{message, 0, 0, id, extra, 0};
    return e->pfn(this, args);
}

// CCmdUI.

void CCmdUI::Enable(BOOL on)
{
    m_bEnabled = on;
    // Set for either value of on, so DoUpdate can tell that a handler has decided the state.
    m_bEnableChanged = TRUE;
    if (m_hMenu)
        ::EnableMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
    else if (m_pOther && m_pOther->m_hWnd)
        ::EnableWindow(m_pOther->m_hWnd, on);
}

void CCmdUI::SetCheck(int check)
{
    // A menu item is only checked or unchecked, but a button gets the number itself, so 2 reaches
    // it as the indeterminate state.
    m_nCheck = check;
    if (m_hMenu)
        ::CheckMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
    else if (m_pOther && m_pOther->m_hWnd)
        m_pOther->SendMessage(BM_SETCHECK, (WPARAM)check);
}

void CCmdUI::SetText(LPCSTR text)
{
    if (m_hMenu) {
        // ModifyMenuA replaces the item's flags along with its text, so the greyed and checked
        // bits are read first and passed back in.
        UINT state = ::GetMenuState(m_hMenu, m_nIndex, MF_BYPOSITION);
        ::ModifyMenuA(m_hMenu, m_nIndex,
            MF_BYPOSITION | MF_STRING | (state & (MF_GRAYED | MF_CHECKED)), m_nID, text);
    } else if (m_pOther && m_pOther->m_hWnd) {
        m_pOther->SetWindowText(text);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler)
{
    if (!target)
        return FALSE;
    m_bEnableChanged = FALSE;
    BOOL handled = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    // With no update handler the element is enabled exactly when the target has a command handler
    // for its id. Passing info makes OnCmdMsg answer that without running the command.
    if (!handled && disableIfNoHandler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info{nullptr};
        Enable(target->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return handled;
}

// Windows.

CWnd::~CWnd()
{
    if (m_hWnd) {
        // Kept in a local because UnsubclassWindow clears m_hWnd. It also removes the map entry,
        // so the messages DestroyWindow sends no longer find this half-destroyed object.
        HWND hwnd = m_hWnd;
        // The window outlives no object of ours: take our procedure out before it goes.
        UnsubclassWindow();
        if (::IsWindow(hwnd))
            ::DestroyWindow(hwnd);
        Unregister(hwnd);
        m_hWnd = nullptr;
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    std::lock_guard<std::mutex> lock(mapLock);
    auto it = Permanent().find(hwnd);
    return it == Permanent().end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    // The permanent object wins, even if a temporary wrapper was made before the handle was
    // attached.
    if (CWnd* w = FromHandlePermanent(hwnd))
        return w;
    auto& slot = temporary[hwnd];
    if (!slot) {
        slot = std::make_unique<CWnd>();
        slot->m_hWnd = hwnd;
    }
    return slot.get();
}

void CWnd::DeleteTempMap()
{
    // The handles must be cleared first: ~CWnd destroys the window of any object that still holds
    // one, and these windows belong to others.
    for (auto& [hwnd, wnd] : temporary)
        wnd->m_hWnd = nullptr;
    temporary.clear();
}

BOOL CWnd::Attach(HWND hwnd)
{
    // Keeps the pairing one to one: an object holds at most one handle, and a handle with a
    // permanent object is refused.
    if (!hwnd || m_hWnd || FromHandlePermanent(hwnd))
        return FALSE;
    m_hWnd = hwnd;
    m_destroyed = false;
    Register(hwnd, this);
    return TRUE;
}

HWND CWnd::Detach()
{
    // Leaves the window alive and its procedure unchanged; UnsubclassWindow also puts the old
    // procedure back.
    HWND hwnd = m_hWnd;
    if (hwnd)
        Unregister(hwnd);
    m_hWnd = nullptr;
    return hwnd;
}

BOOL CWnd::SubclassWindow(HWND hwnd)
{
    // Attached before the procedure is swapped, so that the first message to reach AfxWndProc
    // already finds this object.
    if (!::IsWindow(hwnd) || !Attach(hwnd))
        return FALSE;
    WNDPROC old = (WNDPROC)::SetWindowLongA(hwnd, GWL_WNDPROC, (LONG_PTR)&AfxWndProc);
    // A window of a class from RegisterWndClass already has AfxWndProc. Storing that as the
    // earlier procedure would make DefWindowProc call back into AfxWndProc without end.
    if (old != &AfxWndProc)
        m_pfnSuper = old;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    if (!parent || !parent->m_hWnd)
        return FALSE;
    // A missing item gives a null handle, which SubclassWindow turns down.
    return SubclassWindow(::GetDlgItem(parent->m_hWnd, (int)id));
}

HWND CWnd::UnsubclassWindow()
{
    if (!m_hWnd)
        return nullptr;
    if (m_pfnSuper && ::IsWindow(m_hWnd))
        ::SetWindowLongA(m_hWnd, GWL_WNDPROC, (LONG_PTR)m_pfnSuper);
    m_pfnSuper = nullptr;
    return Detach();
}

void CWnd::AttachCreated(HWND hwnd)
{
    // Makes none of Attach's checks; AfxWndProc has already seen that the handle is unregistered
    // and the object has no window.
    m_hWnd = hwnd;
    m_destroyed = false;
    Register(hwnd, this);
}

LPCSTR CWnd::RegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon)
{
    // One class per combination, named after it so that the same styles share it.
    static std::mutex lock;
    // Each string has its own allocation, so the pointers handed out stay valid when the vector
    // grows.
    static std::vector<std::unique_ptr<std::string>> names;
    char name[96];
    // Style 8 with no cursor, brush or icon gives "Afx:8:0:0:0".
    snprintf(name, sizeof name, "Afx:%x:%lx:%lx:%lx", classStyle, (unsigned long)(uintptr_t)cursor,
        (unsigned long)(uintptr_t)background, (unsigned long)(uintptr_t)icon);
    // Held over both search and registration; otherwise two threads could miss the same name and
    // the second RegisterClassA would fail.
    std::lock_guard<std::mutex> guard(lock);
    for (auto& n : names)
        if (*n == name)
            return n->c_str();
    WNDCLASSA wc{};
    wc.style = classStyle;
    wc.lpfnWndProc = &AfxWndProc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = name;
    if (!::RegisterClassA(&wc))
        return nullptr;
    names.push_back(std::make_unique<std::string>(name));
    return names.back()->c_str();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTA&) { return TRUE; }

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
    int width, int height, HWND parent, HMENU menuOrId, LPVOID param)
{
    if (m_hWnd)
        return FALSE;
    CREATESTRUCTA cs{};
    cs.dwExStyle = exStyle;
    cs.lpszClass = className;
    cs.lpszName = title;
    cs.style = (LONG)style;
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.hwndParent = parent;
    cs.hMenu = menuOrId;
    cs.hInstance = ::GetModuleHandleA(nullptr);
    cs.lpCreateParams = param;
    if (!PreCreateWindow(cs))
        return FALSE;
    // Tested after PreCreateWindow, which may have supplied a class of its own.
    if (!cs.lpszClass)
        cs.lpszClass = RegisterWndClass(
            CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1));
    CWnd* outer = creating;
    // CreateWindowExA sends messages before it returns the handle, so AfxWndProc needs this to
    // know whose window they are for.
    creating = this;
    HWND hwnd = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, (DWORD)cs.style, cs.x,
        cs.y, cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    // Still set when no message came through AfxWndProc, as with a class that has its own
    // procedure. Left in place, it would claim the next unknown window on this thread.
    if (creating == this)
        creating = outer;
    if (!hwnd) {
        m_hWnd = nullptr;
        return FALSE;
    }
    // A window of another library's class: ours from its first message after creation.
    if (!m_hWnd && !m_destroyed)
        SubclassWindow(hwnd);
    // FALSE as well when the window was destroyed by its own creation messages or SubclassWindow
    // refused it.
    return m_hWnd == hwnd;
}

void CWnd::SendMessageToDescendants(UINT msg, WPARAM wParam, LPARAM lParam, BOOL deep)
{
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        ::SendMessageA(child, msg, wParam, lParam);
        // The message may have destroyed the child, so it is checked before going deeper.
        if (deep && ::IsWindow(child) && ::GetWindow(child, GW_CHILD)) {
            CWnd* w = FromHandle(child);
            w->SendMessageToDescendants(msg, wParam, lParam, TRUE);
        }
    }
}

CWnd* CWnd::GetDescendantWindow(int id) const
{
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (::GetDlgCtrlID(child) == id)
            return FromHandle(child);
        // Depth first: with duplicate ids, a match inside the first child is found before a match
        // on its next sibling.
        if (CWnd* found = FromHandle(child)->GetDescendantWindow(id))
            return found;
    }
    return nullptr;
}

BOOL CWnd::Create(
    LPCSTR className, LPCSTR title, DWORD style, const RECT& r, CWnd* parent, UINT id, LPVOID param)
{
    // For a child window, Windows reads the menu parameter as the control id.
    return CreateEx(0, className, title, style | WS_CHILD, r.left, r.top, r.right - r.left,
        r.bottom - r.top, parent ? parent->m_hWnd : nullptr, (HMENU)(uintptr_t)id, param);
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    // m_hWnd is cleared by AfxWndProc on WM_NCDESTROY. PostNcDestroy may delete the object before
    // this call returns, so no member is used afterwards.
    return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::WalkPreTranslateTree(HWND top, MSG* msg)
{
    // Goes outwards from the target window, skipping windows without a permanent object, until one
    // consumes the message. GetParent gives a popup's owner, so the walk can pass from a popup to
    // its owner.
    for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
        CWnd* w = FromHandlePermanent(h);
        if (w && w->PreTranslateMessage(msg))
            return TRUE;
        if (h == top)
            break;
    }
    return FALSE;
}

void CWnd::GetWindowText(CString& text) const
{
    int n = ::GetWindowTextLengthA(m_hWnd);
    std::string buffer((size_t)n + 1, '\0');
    // The reported length can exceed the real one, so the text is cut to the count actually
    // copied.
    int got = ::GetWindowTextA(m_hWnd, buffer.data(), n + 1);
    text = CString(buffer.data(), got < 0 ? 0 : got);
}

int CWnd::GetDlgItemText(int id, CString& text) const
{
    HWND item = ::GetDlgItem(m_hWnd, id);
    if (!item) {
        text.Empty();
        return 0;
    }
    FromHandle(item)->GetWindowText(text);
    return text.GetLength();
}

// Reads the rectangle as two points, left/top and right/bottom, which lie in that order in RECT.
void CWnd::ClientToScreen(LPRECT r) const
{
    ::ClientToScreen(m_hWnd, (LPPOINT)&r->left);
    ::ClientToScreen(m_hWnd, (LPPOINT)&r->right);
}

void CWnd::ScreenToClient(LPRECT r) const
{
    ::ScreenToClient(m_hWnd, (LPPOINT)&r->left);
    ::ScreenToClient(m_hWnd, (LPPOINT)&r->right);
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags)
{
    DWORD style = GetStyle();
    // Removal comes first, so a bit in both masks ends up set.
    DWORD now = (style & ~remove) | add;
    if (now == style)
        return FALSE;
    ::SetWindowLongA(m_hWnd, GWL_STYLE, (LONG_PTR)now);
    // Without flags the window is not repositioned; a changed border needs SWP_FRAMECHANGED here
    // to show.
    if (flags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
            flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type)
{
    return ::MessageBoxA(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}

void CWnd::CenterWindow(CWnd* alternateOwner)
{
    RECT self, area;
    ::GetWindowRect(m_hWnd, &self);
    HWND around = alternateOwner ? alternateOwner->m_hWnd : ::GetParent(m_hWnd);
    // A child is centred in its parent's client area, converted to screen coordinates to match
    // self.
    if (around && (GetStyle() & WS_CHILD)) {
        ::GetClientRect(around, &area);
        ::MapWindowPoints(around, nullptr, (LPPOINT)&area, 2);
    } else if (around) {
        ::GetWindowRect(around, &area);
    } else {
        area = RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    }
    int w = self.right - self.left, h = self.bottom - self.top;
    // In an area from 0 to 800, a window 200 wide starts at 300. One wider than the area gets a
    // start before its left edge and overhangs both sides.
    POINT p{
        area.left + (area.right - area.left - w) / 2, area.top + (area.bottom - area.top - h) / 2};
    // SetWindowPos takes a child's position in its parent's client coordinates.
    if (GetStyle() & WS_CHILD)
        ::ScreenToClient(::GetParent(m_hWnd), &p);
    ::SetWindowPos(m_hWnd, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::UpdateMenuUI(HMENU menu, CCmdTarget* target, BOOL disableIfNoHandler)
{
    // Counted afresh each time: an update handler may put items in or take them out.
    for (int i = 0; i < ::GetMenuItemCount(menu); i++) {
        UINT id = ::GetMenuItemID(menu, i);
        if (id == 0 || id == (UINT)-1)
            continue; // separators and pop-ups
        // A new object for each item, so one item's state can't carry over to the next.
        CCmdUI ui;
        ui.m_nID = id;
        ui.m_nIndex = (UINT)i;
        ui.m_hMenu = menu;
        ui.DoUpdate(target, disableIfNoHandler);
    }
}

LRESULT CWnd::Default()
{
    if (current.empty())
        return 0;
    // Passes on the message as it arrived, so arguments a handler has changed have no effect. The
    // call goes to this object's window, so use it only from the object handling the message.
    Current c = current.back();
    return DefWindowProc(c.message, c.wParam, c.lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The earlier procedure must be run through CallWindowProcA, since SetWindowLongA may return a
    // handle rather than a plain address.
    if (m_pfnSuper)
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) {
            *result = 1;
            return TRUE;
        }
        return FALSE;
    }
    if (message == WM_NOTIFY) {
        LRESULT r = 0;
        if (OnNotify(wParam, lParam, &r)) {
            *result = r;
            return TRUE;
        }
        return FALSE;
    }
    if (message == WM_INITMENUPOPUP && m_hWnd) {
        // The window menu's items are system commands, not command-routed ones: the desktop
        // keeps their states, and a program's own items there answer WM_SYSCOMMAND.
        if (!HIWORD(lParam))
            UpdateMenuUI((HMENU)wParam, GetRoutingTarget());
        // FALSE lets the default procedure see the message too.
        return FALSE;
    }
    const AFX_MSGMAP_ENTRY* e = FindEntry(message, 0, 0);
    if (!e)
        return FALSE;
    AFX_MSGARGS args{message, wParam, lParam, 0, nullptr, 0};
    // A handler may still decline, in which case its result is dropped and default processing
    // runs.
    if (!e->pfn(this, args))
        return FALSE;
    *result = args.result;
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT id = LOWORD(wParam);
    int code = HIWORD(wParam);
    HWND control = (HWND)lParam;
    CCmdTarget* target = GetRoutingTarget();
    if (control) {
        CWnd* child = FromHandlePermanent(control);
        LRESULT r = 0;
        if (child && child != this && child->OnChildNotify(WM_COMMAND, wParam, lParam, &r))
            return TRUE;
        // Reading m_hWnd is possible here because AfxWndProc holds PostNcDestroy back while this
        // message is being handled.
        if (!::IsWindow(m_hWnd))
            return TRUE; // the child's handler closed us
    } else {
        // A menu item or accelerator runs only when its update handler leaves it enabled.
        CCmdUI ui;
        ui.m_nID = id;
        target->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        if (ui.m_bEnableChanged && !ui.m_bEnabled)
            return TRUE;
        // The high word is 0 from a menu and 1 from an accelerator; both become the same command.
        code = CN_COMMAND;
    }
    // BN_CLICKED equals CN_COMMAND, both 0, so a button's click also runs an ON_COMMAND entry with
    // its id, without the enabled check above.
    return target->OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result)
{
    NMHDR* hdr = (NMHDR*)lParam;
    if (!hdr)
        return FALSE;
    CWnd* child = FromHandlePermanent(hdr->hwndFrom);
    if (child && child != this && child->OnChildNotify(WM_NOTIFY, 0, lParam, result))
        return TRUE;
    if (!::IsWindow(m_hWnd))
        return TRUE;
    // Carries the result pointer to the handler, since OnCmdMsg returns only whether the message
    // was handled.
    AFX_NOTIFY n{result, hdr};
    return GetRoutingTarget()->OnCmdMsg(
        (UINT)hdr->idFrom, (int)MAKELONG(LOWORD(hdr->code), WM_NOTIFY), &n, nullptr);
}

// Runs on the control's own object. TRUE keeps the notification from the parent's routing;
// ON_NOTIFY_REFLECT_EX handlers choose the answer, the other reflect macros give TRUE.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_NOTIFY) {
        NMHDR* hdr = (NMHDR*)lParam;
        const AFX_MSGMAP_ENTRY* e = FindEntry(WM_REFLECT_BASE + WM_NOTIFY, hdr->code, 0);
        if (!e)
            return FALSE;
        AFX_NOTIFY n{result, hdr};
        AFX_MSGARGS args{WM_REFLECT_BASE + WM_NOTIFY, wParam, lParam, 0, &n, 0};
        return e->pfn(this, args);
    }
    if (message == WM_COMMAND) {
        const AFX_MSGMAP_ENTRY* e = FindEntry(WM_REFLECT_BASE + WM_COMMAND, HIWORD(wParam), 0);
        if (!e)
            return FALSE;
        AFX_MSGARGS args{WM_REFLECT_BASE + WM_COMMAND, wParam, lParam, 0, nullptr, 0};
        return e->pfn(this, args);
    }
    return FALSE;
}

LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    // The first message of a window being made: its handle isn't in the map yet. creating is
    // emptied at once, so windows that the handlers make are not taken for this one.
    if (!wnd && creating && !creating->m_hWnd) {
        wnd = creating;
        creating = nullptr;
        wnd->AttachCreated(hwnd);
    }
    if (!wnd)
        return ::DefWindowProcA(hwnd, message, wParam, lParam);
    wnd->m_dispatchDepth++;
    current.push_back(Current{hwnd, message, wParam, lParam});
    LRESULT result = wnd->WindowProc(message, wParam, lParam);
    current.pop_back();
    // The last message a window gets. The state is cleared only after WindowProc, which still
    // needed m_hWnd and m_pfnSuper; the map entry must go because Windows can reuse the handle.
    if (message == WM_NCDESTROY) {
        Unregister(hwnd);
        wnd->m_hWnd = nullptr;
        wnd->m_pfnSuper = nullptr;
        wnd->m_destroyed = true;
        wnd->m_postNcDestroyDue = true;
    }
    // An object that deletes itself after its window is gone waits until no handler of it runs.
    if (--wnd->m_dispatchDepth == 0 && wnd->m_postNcDestroyDue) {
        // Cleared before the call, and wnd is not touched after it, because PostNcDestroy may
        // delete the object. If a WM_COMMAND handler destroys its window, WM_NCDESTROY runs at
        // depth 2 and leaves 1, so the call waits until the WM_COMMAND itself returns and the
        // depth reaches 0.
        wnd->m_postNcDestroyDue = false;
        wnd->PostNcDestroy();
    }
    return result;
}
