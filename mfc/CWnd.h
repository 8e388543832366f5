// The class library's windows: command targets with message maps, CCmdUI for menu and toolbar
// state, and CWnd, one object per window handle, whose message map picks the handler of each
// message before the window's default procedure runs.
#pragma once
#include "mfc/CDC.h"
#include "mfc/CObject.h"
#include "mfc/CPoint.h"
#include "mfc/CRect.h"
#include "mfc/CString.h"
#include <win32/windows.h>

class CCmdTarget;
class CWnd;
class CMenu;
class CScrollBar;
class CDataExchange;
class CFrameWnd;

// Codes of CCmdTarget::OnCmdMsg besides a control's notification code.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI ((int)(-1))
// A child's notification comes back to the child itself at this offset (reflection).
#define WM_REFLECT_BASE 0xBC00

// What a handler of the map sees of its message.
struct AFX_MSGARGS {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    UINT id;
    void* extra;
    LRESULT result;
};

struct AFX_MSGMAP_ENTRY {
    UINT nMessage; // WM_COMMAND and WM_NOTIFY entries match code and id range too
    UINT nCode;
    UINT nID;
    UINT nLastID;
    BOOL (*pfn)(CCmdTarget* target, AFX_MSGARGS& args); // FALSE: not handled after all
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// pExtra of OnCmdMsg for a WM_NOTIFY.
struct AFX_NOTIFY {
    LRESULT* pResult;
    NMHDR* pNMHDR;
};
// Passed to OnCmdMsg only to ask whether a handler exists.
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget;
};

#define DECLARE_MESSAGE_MAP()                                                                      \
protected:                                                                                         \
    static const AFX_MSGMAP* GetThisMessageMap();                                                  \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }              \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                                \
    {                                                                                              \
        typedef theClass ThisClass;                                                                \
        typedef baseClass TheBaseClass;                                                            \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                          \
    {                                                                                              \
        0, 0, 0, 0, nullptr                                                                        \
    }                                                                                              \
    }                                                                                              \
    ;                                                                                              \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]};  \
    return &messageMap;                                                                            \
    }

#define AFX_HANDLER(body) [](CCmdTarget* t_, AFX_MSGARGS& a_) -> BOOL { body }
#define AFX_THIS static_cast<ThisClass*>(t_)

// Commands (menus, accelerators, toolbar buttons) and their update handlers.
#define ON_COMMAND(id_, fn)                                                                        \
    {                                                                                              \
        WM_COMMAND, CN_COMMAND, (UINT)(id_), (UINT)(id_),                                          \
            AFX_HANDLER((void)a_; AFX_THIS->fn(); return TRUE;)                                    \
    }                                                                                              \
    ,
#define ON_COMMAND_RANGE(id_, lastId_, fn)                                                         \
    {                                                                                              \
        WM_COMMAND, CN_COMMAND, (UINT)(id_), (UINT)(lastId_),                                      \
            AFX_HANDLER(AFX_THIS->fn(a_.id); return TRUE;)                                         \
    }                                                                                              \
    ,
#define ON_UPDATE_COMMAND_UI(id_, fn)                                                              \
    {                                                                                              \
        WM_COMMAND, (UINT)CN_UPDATE_COMMAND_UI, (UINT)(id_), (UINT)(id_),                          \
            AFX_HANDLER(AFX_THIS->fn((CCmdUI*)a_.extra); return TRUE;)                             \
    }                                                                                              \
    ,
#define ON_UPDATE_COMMAND_UI_RANGE(id_, lastId_, fn)                                               \
    {                                                                                              \
        WM_COMMAND, (UINT)CN_UPDATE_COMMAND_UI, (UINT)(id_), (UINT)(lastId_),                      \
            AFX_HANDLER(AFX_THIS->fn((CCmdUI*)a_.extra); return TRUE;)                             \
    }                                                                                              \
    ,

// Control notifications in WM_COMMAND.
#define ON_CONTROL(code, id_, fn)                                                                  \
    {                                                                                              \
        WM_COMMAND, (UINT)(code), (UINT)(id_), (UINT)(id_),                                        \
            AFX_HANDLER((void)a_; AFX_THIS->fn(); return TRUE;)                                    \
    }                                                                                              \
    ,
#define ON_BN_CLICKED(id_, fn) ON_CONTROL(BN_CLICKED, id_, fn)
#define ON_BN_DOUBLECLICKED(id_, fn) ON_CONTROL(BN_DOUBLECLICKED, id_, fn)
#define ON_EN_CHANGE(id_, fn) ON_CONTROL(EN_CHANGE, id_, fn)
#define ON_EN_KILLFOCUS(id_, fn) ON_CONTROL(EN_KILLFOCUS, id_, fn)
#define ON_EN_SETFOCUS(id_, fn) ON_CONTROL(EN_SETFOCUS, id_, fn)
#define ON_LBN_SELCHANGE(id_, fn) ON_CONTROL(LBN_SELCHANGE, id_, fn)
#define ON_LBN_DBLCLK(id_, fn) ON_CONTROL(LBN_DBLCLK, id_, fn)
#define ON_CBN_SELCHANGE(id_, fn) ON_CONTROL(CBN_SELCHANGE, id_, fn)
#define ON_CBN_EDITCHANGE(id_, fn) ON_CONTROL(CBN_EDITCHANGE, id_, fn)
#define ON_CBN_DBLCLK(id_, fn) ON_CONTROL(CBN_DBLCLK, id_, fn)

// WM_NOTIFY from a child, and a child's own notifications reflected back to it.
#define ON_NOTIFY(code, id_, fn)                                                                   \
    {                                                                                              \
        WM_NOTIFY, (UINT)(code), (UINT)(id_), (UINT)(id_),                                         \
            AFX_HANDLER(AFX_NOTIFY* n_ = (AFX_NOTIFY*)a_.extra;                                    \
                        AFX_THIS->fn(n_->pNMHDR, n_->pResult); return TRUE;)                       \
    }                                                                                              \
    ,
#define ON_NOTIFY_RANGE(code, id_, lastId_, fn)                                                    \
    {                                                                                              \
        WM_NOTIFY, (UINT)(code), (UINT)(id_), (UINT)(lastId_),                                     \
            AFX_HANDLER(AFX_NOTIFY* n_ = (AFX_NOTIFY*)a_.extra;                                    \
                        AFX_THIS->fn(a_.id, n_->pNMHDR, n_->pResult); return TRUE;)                \
    }                                                                                              \
    ,
#define ON_NOTIFY_REFLECT(code, fn)                                                                \
    {                                                                                              \
        WM_REFLECT_BASE + WM_NOTIFY, (UINT)(code), 0, 0,                                           \
            AFX_HANDLER(AFX_NOTIFY* n_ = (AFX_NOTIFY*)a_.extra;                                    \
                        AFX_THIS->fn(n_->pNMHDR, n_->pResult); return TRUE;)                       \
    }                                                                                              \
    ,
// The handler answers TRUE to keep the parent from seeing the notification too.
#define ON_NOTIFY_REFLECT_EX(code, fn)                                                             \
    {                                                                                              \
        WM_REFLECT_BASE + WM_NOTIFY, (UINT)(code), 0, 0,                                           \
            AFX_HANDLER(AFX_NOTIFY* n_ = (AFX_NOTIFY*)a_.extra;                                    \
                        return AFX_THIS->fn(n_->pNMHDR, n_->pResult);)                             \
    }                                                                                              \
    ,
#define ON_CONTROL_REFLECT(code, fn)                                                               \
    {                                                                                              \
        WM_REFLECT_BASE + WM_COMMAND, (UINT)(code), 0, 0,                                          \
            AFX_HANDLER((void)a_; AFX_THIS->fn(); return TRUE;)                                    \
    }                                                                                              \
    ,

#define ON_MESSAGE(msg, fn)                                                                        \
    {                                                                                              \
        (UINT)(msg), 0, 0, 0,                                                                      \
            AFX_HANDLER(a_.result = AFX_THIS->fn(a_.wParam, a_.lParam); return TRUE;)              \
    }                                                                                              \
    ,

// Window messages, each calling the handler of the same name.
#define AFX_ON_WM(msg, call)                                                                       \
    {                                                                                              \
        msg, 0, 0, 0, AFX_HANDLER(call return TRUE;)                                               \
    }                                                                                              \
    ,
#define ON_WM_CREATE()                                                                             \
    AFX_ON_WM(WM_CREATE, a_.result = AFX_THIS->OnCreate((LPCREATESTRUCT)a_.lParam);)
#define ON_WM_DESTROY() AFX_ON_WM(WM_DESTROY, (void)a_; AFX_THIS->OnDestroy();)
#define ON_WM_CLOSE() AFX_ON_WM(WM_CLOSE, (void)a_; AFX_THIS->OnClose();)
#define ON_WM_PAINT() AFX_ON_WM(WM_PAINT, (void)a_; AFX_THIS->OnPaint();)
#define ON_WM_ERASEBKGND()                                                                         \
    AFX_ON_WM(WM_ERASEBKGND, a_.result = AFX_THIS->OnEraseBkgnd(CDC::FromHandle((HDC)a_.wParam));)
#define ON_WM_SIZE()                                                                               \
    AFX_ON_WM(                                                                                     \
        WM_SIZE,                                                                                   \
        AFX_THIS->OnSize((UINT)a_.wParam, (short)LOWORD(a_.lParam), (short)HIWORD(a_.lParam));)
#define ON_WM_TIMER() AFX_ON_WM(WM_TIMER, AFX_THIS->OnTimer((UINT_PTR)a_.wParam);)
#define ON_WM_SETFOCUS()                                                                           \
    AFX_ON_WM(WM_SETFOCUS, AFX_THIS->OnSetFocus(CWnd::FromHandle((HWND)a_.wParam));)
#define ON_WM_KILLFOCUS()                                                                          \
    AFX_ON_WM(WM_KILLFOCUS, AFX_THIS->OnKillFocus(CWnd::FromHandle((HWND)a_.wParam));)
#define AFX_SCROLL(msg, fn)                                                                        \
    AFX_ON_WM(msg,                                                                                 \
              AFX_THIS->fn(LOWORD(a_.wParam), HIWORD(a_.wParam),                                   \
                  reinterpret_cast<CScrollBar*>(CWnd::FromHandle((HWND)a_.lParam)));)
#define ON_WM_HSCROLL() AFX_SCROLL(WM_HSCROLL, OnHScroll)
#define ON_WM_VSCROLL() AFX_SCROLL(WM_VSCROLL, OnVScroll)
#define AFX_MOUSE(msg, fn)                                                                         \
    AFX_ON_WM(msg,                                                                                 \
              AFX_THIS->fn(                                                                        \
                  (UINT)a_.wParam, CPoint((short)LOWORD(a_.lParam), (short)HIWORD(a_.lParam)));)
#define ON_WM_LBUTTONDOWN() AFX_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_MOUSEMOVE() AFX_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_KEYDOWN()                                                                            \
    AFX_ON_WM(                                                                                     \
        WM_KEYDOWN, AFX_THIS->OnKeyDown((UINT)a_.wParam, LOWORD(a_.lParam), HIWORD(a_.lParam));)
#define ON_WM_CHAR()                                                                               \
    AFX_ON_WM(WM_CHAR, AFX_THIS->OnChar((UINT)a_.wParam, LOWORD(a_.lParam), HIWORD(a_.lParam));)
#define ON_WM_CONTEXTMENU()                                                                        \
    AFX_ON_WM(WM_CONTEXTMENU,                                                                      \
              AFX_THIS->OnContextMenu(CWnd::FromHandle((HWND)a_.wParam),                           \
                  CPoint((short)LOWORD(a_.lParam), (short)HIWORD(a_.lParam)));)

// Tells a menu item, a toolbar button or any other user-interface element what state its
// command is in. The element kinds subclass it.
class CCmdUI {
public:
    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL on = TRUE);
    virtual void SetCheck(int check = 1);
    virtual void SetRadio(BOOL on = TRUE) { SetCheck(on ? 1 : 0); }
    virtual void SetText(LPCSTR text);
    // Asks the target chain; an element without a handler stays as it is.
    BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    HMENU m_hMenu = nullptr; // the menu of a menu item
    CWnd* m_pOther = nullptr; // the window of any other element
    BOOL m_bEnableChanged = FALSE;
    // What the handlers asked for, for elements that only record it.
    BOOL m_bEnabled = TRUE;
    int m_nCheck = -1;
};

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;

    // Runs the handler of a command (CN_COMMAND), its update handler (CN_UPDATE_COMMAND_UI), a
    // control notification (its code) or a WM_NOTIFY (MAKELONG(code, WM_NOTIFY)). With
    // handlerInfo given, only answers whether a handler exists.
    virtual BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo);

    static const AFX_MSGMAP* GetThisMessageMap();

protected:
    virtual const AFX_MSGMAP* GetMessageMap() const;
    // The first entry of this object's map chain for the message, code and id.
    const AFX_MSGMAP_ENTRY* FindEntry(UINT message, UINT code, UINT id) const;
};

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd() = default;
    ~CWnd() override;

    HWND m_hWnd = nullptr;
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The object of a window: its own when it has one, else a temporary one that lives until the
    // application's next idle time. NULL for no handle.
    static CWnd* FromHandle(HWND hwnd);
    static CWnd* FromHandlePermanent(HWND hwnd);
    static void DeleteTempMap();

    BOOL Attach(HWND hwnd);
    HWND Detach();
    // Routes the window's messages through this object from now on.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();

    // A window of any class; classes this library registers ("AfxWnd") see every message.
    virtual BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
        int width, int height, HWND parent, HMENU menuOrId, LPVOID param = nullptr);
    virtual BOOL Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent,
        UINT id, LPVOID param = nullptr);
    virtual BOOL DestroyWindow();
    // Sees (and may change) the creation parameters before CreateEx makes the window.
    virtual BOOL PreCreateWindow(CREATESTRUCTA& cs);
    // The window class this library registers with the given styles; an atom name to pass on.
    static LPCSTR RegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr,
        HBRUSH background = nullptr, HICON icon = nullptr);

    virtual BOOL PreTranslateMessage(MSG* msg);
    // Walks from the message's window up to (and including) `top`, as the message loop does.
    static BOOL WalkPreTranslateTree(HWND top, MSG* msg);

    // Messages and data exchange.
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageA(m_hWnd, msg, wParam, lParam);
    }
    BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::PostMessageA(m_hWnd, msg, wParam, lParam);
    }
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange*) {}

    // Window state.
    void SetWindowText(LPCSTR text) { ::SetWindowTextA(m_hWnd, text); }
    int GetWindowText(LPSTR buffer, int size) const
    {
        return ::GetWindowTextA(m_hWnd, buffer, size);
    }
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL UpdateWindow() { return ::UpdateWindow(m_hWnd); }
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, rect, erase); }
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE)
    {
        ::MoveWindow(m_hWnd, x, y, width, height, repaint);
    }
    void MoveWindow(LPCRECT r, BOOL repaint = TRUE)
    {
        MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, repaint);
    }
    BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags)
    {
        return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
    }
    void GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
    void GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
    void ClientToScreen(LPPOINT pt) const { ::ClientToScreen(m_hWnd, pt); }
    void ClientToScreen(LPRECT r) const;
    void ScreenToClient(LPPOINT pt) const { ::ScreenToClient(m_hWnd, pt); }
    void ScreenToClient(LPRECT r) const;
    DWORD GetStyle() const { return (DWORD)::GetWindowLongA(m_hWnd, GWL_STYLE); }
    DWORD GetExStyle() const { return (DWORD)::GetWindowLongA(m_hWnd, GWL_EXSTYLE); }
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
    void SetFont(HFONT font, BOOL redraw = TRUE) { SendMessage(WM_SETFONT, (WPARAM)font, redraw); }
    HFONT GetFont() const { return (HFONT)SendMessage(WM_GETFONT); }
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr)
    {
        return ::SetTimer(m_hWnd, id, elapse, proc);
    }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    int MessageBox(LPCSTR text, LPCSTR caption = nullptr, UINT type = MB_OK);
    void CenterWindow(CWnd* alternateOwner = nullptr);
    HMENU GetMenuHandle() const { return ::GetMenu(m_hWnd); }
    // The frame window this window sits in (not itself), or NULL.
    CFrameWnd* GetParentFrame() const;
    // The outermost frame window holding this one (itself when it is one).
    CFrameWnd* GetTopLevelFrame() const;
    // Sends the message to every child and (deep) their children.
    void SendMessageToDescendants(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0, BOOL deep = TRUE);
    // The child (at any depth) with the id.
    CWnd* GetDescendantWindow(int id) const;
    CWnd* GetWindow(UINT command) const { return FromHandle(::GetWindow(m_hWnd, command)); }

    // Dialog items.
    CWnd* GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
    void SetDlgItemText(int id, LPCSTR text) { ::SetDlgItemTextA(m_hWnd, id, text); }
    int GetDlgItemText(int id, CString& text) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE)
    {
        ::SetDlgItemInt(m_hWnd, id, value, isSigned);
    }
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const
    {
        return ::GetDlgItemInt(m_hWnd, id, translated, isSigned);
    }
    void CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
    UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
    void CheckRadioButton(int first, int last, int check)
    {
        ::CheckRadioButton(m_hWnd, first, last, check);
    }
    LRESULT SendDlgItemMessage(int id, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendDlgItemMessageA(m_hWnd, id, msg, wParam, lParam);
    }

    // Asks the update handlers (of this window's command route) for the state of the window's
    // menu items, as the menu opens.
    void UpdateMenuUI(HMENU menu, CCmdTarget* target, BOOL disableIfNoHandler = TRUE);

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Default();

protected:
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A parent's notification about this window, offered back to it first.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Runs after the window is gone (the object may delete itself here).
    virtual void PostNcDestroy() {}
    // The object's part of the command route (CFrameWnd routes on to its view and the app).
    virtual CCmdTarget* GetRoutingTarget() { return this; }

    // Default handlers: the window's own procedure.
    int OnCreate(LPCREATESTRUCT) { return (int)Default(); }
    void OnDestroy() { Default(); }
    void OnClose() { Default(); }
    void OnPaint() { Default(); }
    BOOL OnEraseBkgnd(class CDC*) { return (BOOL)Default(); }
    void OnSize(UINT, int, int) { Default(); }
    void OnTimer(UINT_PTR) { Default(); }
    void OnSetFocus(CWnd*) { Default(); }
    void OnKillFocus(CWnd*) { Default(); }
    void OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
    void OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
    void OnLButtonDown(UINT, CPoint) { Default(); }
    void OnLButtonUp(UINT, CPoint) { Default(); }
    void OnLButtonDblClk(UINT, CPoint) { Default(); }
    void OnRButtonDown(UINT, CPoint) { Default(); }
    void OnRButtonUp(UINT, CPoint) { Default(); }
    void OnMouseMove(UINT, CPoint) { Default(); }
    void OnKeyDown(UINT, UINT, UINT) { Default(); }
    void OnChar(UINT, UINT, UINT) { Default(); }
    void OnContextMenu(CWnd*, CPoint) { Default(); }

    WNDPROC m_pfnSuper = nullptr;

private:
    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    friend class CDialog;
    void AttachCreated(HWND hwnd);
    int m_dispatchDepth = 0;
    bool m_postNcDestroyDue = false;
    bool m_destroyed = false;
};

LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// A scroll bar control.
class CScrollBar : public CWnd {
public:
    int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
    int SetScrollPos(int pos, BOOL redraw = TRUE)
    {
        return ::SetScrollPos(m_hWnd, SB_CTL, pos, redraw);
    }
};
