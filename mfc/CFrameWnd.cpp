/*
 * Implements a frame window that lays its toolbars and status bar around a client pane, and the
 * views that live in that pane. A bar joins the frame's list in CreateBar and leaves it when its
 * window or object goes; RecalcLayout walks the list in order and gives the remaining space to the
 * child with id AFX_IDW_PANE_FIRST. At idle time the frame has its visible bars run an update
 * object for each button or indicator, whose handlers write enabled and checked states back. Views
 * report clicks and focus, so m_pViewActive follows the user and gets commands first. Prompts
 * travel as WM_SETMESSAGESTRING to the status bar's first pane.
 */
#include "mfc/CFrameWnd.h"
#include "mfc/CTreeView.h"
#include "mfc/CWinApp.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)
IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CCtrlView, CView)
IMPLEMENT_DYNCREATE(CTreeView, CCtrlView)
IMPLEMENT_DYNCREATE(CListView, CCtrlView)
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

namespace {

// The class of frames and views: arrow cursor, double clicks, no background of its own for
// frames (their client is covered), the window colour for views.
LPCSTR FrameClass(HICON icon)
{
    // A system colour is passed as its index plus one, so that index 0 is not taken for a null
    // brush.
    return CWnd::RegisterWndClass(
        CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW), (HBRUSH)(COLOR_3DFACE + 1), icon);
}

// Command strings hold a prompt and a tool tip parted by a line feed: "Opens a map\nOpen" gives
// "Opens a map" here, and OnNotify takes the rest for the tip.
CString FirstLine(const CString& text)
{
    int nl = text.Find('\n');
    return nl < 0 ? text : text.Left(nl);
}

} // namespace

// Window helpers that need the frame.

CFrameWnd* CWnd::GetParentFrame() const
{
    if (!m_hWnd)
        return nullptr;
    // The search starts at the parent, so a frame does not find itself. Windows without a
    // permanent C++ object, or with one that is no frame, are passed over.
    for (HWND h = ::GetParent(m_hWnd); h; h = ::GetParent(h))
        if (CFrameWnd* f = DYNAMIC_DOWNCAST(CFrameWnd, FromHandlePermanent(h)))
            return f;
    return nullptr;
}

CFrameWnd* CWnd::GetTopLevelFrame() const
{
    // A frame with no frame above it is its own answer; a plain window outside a frame gets null.
    CFrameWnd* top = IsKindOf(RUNTIME_CLASS(CFrameWnd))
        ? static_cast<CFrameWnd*>(const_cast<CWnd*>(this))
        : nullptr;
    for (CFrameWnd* f = GetParentFrame(); f; f = f->GetParentFrame())
        top = f;
    return top;
}

// Control bars.

CControlBar::~CControlBar()
{
    // Without this the frame would lay out and update a dead bar. If the frame went first, its
    // destructor has already nulled m_pFrame.
    if (m_pFrame)
        m_pFrame->RemoveControlBar(this);
}

BOOL CControlBar::CreateBar(
    LPCSTR className, DWORD style, DWORD controlStyle, CWnd* parent, UINT id)
{
    if (!parent || !parent->m_hWnd)
        return FALSE;
    // One style word carries both bar bits and window bits. The bar bits are kept in m_dwStyle and
    // masked out of the window style, where the control would read them as something else.
    m_dwStyle = style & CBRS_ALL;
    DWORD windowStyle = (style & ~CBRS_ALL) | WS_CHILD | controlStyle;
    if (!CWnd::CreateEx(
            0, className, "", windowStyle, 0, 0, 0, 0, parent->m_hWnd, (HMENU)(uintptr_t)id))
        return FALSE;
    // A parent that is not a frame is allowed: m_pFrame stays null and no frame list holds the
    // bar, so its placement is up to the caller.
    m_pFrame = DYNAMIC_DOWNCAST(CFrameWnd, parent);
    if (m_pFrame)
        m_pFrame->AddControlBar(this);
    return TRUE;
}

void CControlBar::SetBarStyle(DWORD style)
{
    DWORD old = m_dwStyle;
    m_dwStyle = style & CBRS_ALL;
    // The hook runs only for a real change on a live window, so overrides may send messages to the
    // control.
    if (old != m_dwStyle && m_hWnd)
        OnBarStyleChange(old, m_dwStyle);
}

void CControlBar::OnBarStyleChange(DWORD, DWORD) {}

CSize CControlBar::CalcFixedLayout(BOOL, BOOL)
{
    // By default a bar asks for the size it has now; CToolBar and CStatusBar work out their own.
    CRect r;
    GetWindowRect(&r);
    return CSize(r.Width(), r.Height());
}

LRESULT CControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_IDLEUPDATECMDUI) {
        if (GetStyle() & WS_VISIBLE) {
            // A bar without a registered frame still gets its updates, from the nearest frame
            // above it.
            CFrameWnd* target = m_pFrame ? m_pFrame : GetParentFrame();
            if (target)
                OnUpdateCmdUI(target, (BOOL)wParam);
        }
        return 0;
    }
    // The bar leaves the frame before the base class handles the window's last message, so no
    // layout or update can reach a bar without a window.
    if (message == WM_NCDESTROY && m_pFrame) {
        m_pFrame->RemoveControlBar(this);
        m_pFrame = nullptr;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// Toolbar.

namespace {

// A toolbar button's element of the update: the button's enabled and checked state.
class CToolCmdUI : public CCmdUI {
public:
    // The style word used here packs the button's kind in the low half and its state in the high
    // half, as GetButtonStyle builds it, so one mask operation changes the state and leaves the
    // kind alone.
    void Enable(BOOL on) override
    {
        m_bEnabled = on;
        m_bEnableChanged = TRUE;
        CToolBar* bar = (CToolBar*)m_pOther;
        UINT style = bar->GetButtonStyle((int)m_nIndex);
        UINT now = on ? style & ~TBBS_DISABLED : style | TBBS_DISABLED;
        // A disabled button cannot stay pressed.
        if (!on)
            now &= ~TBBS_PRESSED;
        // An unchanged button is left untouched; otherwise each idle pass would send it a new
        // state.
        if (now != style)
            bar->SetButtonStyle((int)m_nIndex, now);
    }
    void SetCheck(int check) override
    {
        m_nCheck = check;
        CToolBar* bar = (CToolBar*)m_pOther;
        UINT style = bar->GetButtonStyle((int)m_nIndex);
        // Both marks are cleared first, so they cannot be set together, and a check value other
        // than 1 or 2 leaves the button unmarked.
        UINT now = style & ~(TBBS_CHECKED | TBBS_INDETERMINATE);
        if (check == 1)
            now |= TBBS_CHECKED;
        else if (check == 2)
            now |= TBBS_INDETERMINATE;
        if (now != style)
            bar->SetButtonStyle((int)m_nIndex, now);
    }
    // Buttons here carry an image and no label, so a text set by a handler shared with a menu item
    // is dropped.
    void SetText(LPCSTR) override {}
};

} // namespace

CToolBar::~CToolBar()
{
    if (m_hbmImage)
        ::DeleteObject(m_hbmImage);
}

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id)
{
    return CreateEx(parent, 0, style, CRect(0, 0, 0, 0), id);
}

BOOL CToolBar::CreateEx(CWnd* parent, DWORD controlStyle, DWORD style, CRect, UINT id)
{
    // The frame places the bar: the control neither sizes nor aligns itself.
    DWORD ctl = controlStyle | CCS_NORESIZE | CCS_NOPARENTALIGN;
    if (style & CBRS_TOOLTIPS)
        ctl |= TBSTYLE_TOOLTIPS;
    if (!CreateBar(TOOLBARCLASSNAME, style, ctl, parent, id))
        return FALSE;
    // The control must know the size of TBBUTTON before buttons are added, and the image size
    // before a bitmap is, so both are sent straight after creation.
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    SetSizes(m_sizeButton, m_sizeImage);
    return TRUE;
}

void CToolBar::OnBarStyleChange(DWORD oldStyle, DWORD newStyle)
{
    bool want = (newStyle & CBRS_TOOLTIPS) != 0;
    // Other style bits may have changed; only a switch of the tool tip bit needs work.
    if (want == ((oldStyle & CBRS_TOOLTIPS) != 0))
        return;
    HWND tips = (HWND)SendMessage(TB_GETTOOLTIPS);
    if (want && !tips) {
        // Tips asked for after creation: the toolbar gets a tip control of its own (it destroys
        // it when it goes).
        HWND top = m_hWnd;
        // Climbs past the child windows to the first window that is not a child, which becomes the
        // owner of the popup tip window.
        while (::GetParent(top) && (::GetWindowLongA(top, GWL_STYLE) & WS_CHILD))
            top = ::GetParent(top);
        tips = ::CreateWindowExA(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
            top, nullptr, nullptr, nullptr);
        if (tips)
            SendMessage(TB_SETTOOLTIPS, (WPARAM)tips);
    } else if (tips) {
        ::SendMessageA(tips, TTM_ACTIVATE, want, 0);
    }
}

// Call this before a bitmap is added, as LoadToolBar does: the control cuts the strip into images
// by the size in force at that time.
void CToolBar::SetSizes(SIZE button, SIZE image)
{
    m_sizeButton = button;
    m_sizeImage = image;
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELONG(image.cx, image.cy));
    SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(button.cx, button.cy));
}

BOOL CToolBar::LoadBitmap(LPCSTR name)
{
    HBITMAP bitmap = ::LoadBitmapA(::GetModuleHandleA(nullptr), name);
    if (!bitmap)
        return FALSE;
    if (m_hbmImage)
        ::DeleteObject(m_hbmImage);
    m_hbmImage = bitmap;
    // With a null instance, the second member is read as a bitmap handle and not as a resource id.
    TBADDBITMAP add{nullptr, (UINT_PTR)bitmap};
    // The answer is the index of the first new image, or -1 on failure, so 0 is a success.
    return SendMessage(TB_ADDBITMAP, 0, (LPARAM)&add) >= 0;
}

BOOL CToolBar::LoadToolBar(LPCSTR name)
{
    HMODULE module = ::GetModuleHandleA(nullptr);
    HRSRC res = ::FindResourceA(module, name, RT_TOOLBAR);
    if (!res)
        return FALSE;
    HGLOBAL handle = ::LoadResource(module, res);
    const BYTE* data = handle ? (const BYTE*)::LockResource(handle) : nullptr;
    DWORD size = ::SizeofResource(module, res);
    // Words are put together from single bytes, low byte first, so the data's alignment and the
    // machine's byte order do not matter.
    auto word = [&](DWORD at) { return (WORD)(data[at] | (data[at + 1] << 8)); };
    // Version 1: width, height, count, then one command per item (0: separator).
    if (!data || size < 8 || word(0) != 1)
        return FALSE;
    WORD width = word(2), height = word(4), count = word(6);
    // The size test comes before the ids are read, so a count too large for the resource is
    // refused: three items need 8 + 2 * 3 = 14 bytes.
    if (width == 0 || height == 0 || size < 8u + 2u * count)
        return FALSE;
    std::vector<UINT> ids(count);
    for (WORD i = 0; i < count; i++)
        ids[i] = word(8 + 2 * i);
    // The button is 7 pixels larger than its image each way, so 16 by 15 images get 23 by 22
    // buttons. The sizes must be set before LoadBitmap, which looks for a bitmap under the
    // toolbar's own name.
    SetSizes(CSize(width + 7, height + 7), CSize(width, height));
    if (!LoadBitmap(name))
        return FALSE;
    return SetButtons(ids.data(), (int)ids.size());
}

BOOL CToolBar::SetButtons(const UINT* ids, int count)
{
    // Old buttons go first, even if the arguments are then refused. A count of 0 is a valid way to
    // empty the bar.
    while (SendMessage(TB_BUTTONCOUNT) > 0)
        SendMessage(TB_DELETEBUTTON, 0);
    if (!ids || count <= 0)
        return count == 0;
    std::vector<TBBUTTON> buttons((size_t)count);
    int image = 0;
    // Separators use up no image. Ids 100, 0, 101 give button 100 image 0 and button 101 image 1,
    // so the bitmap holds pictures for real buttons only.
    for (int i = 0; i < count; i++) {
        TBBUTTON& b = buttons[(size_t)i];
        b = TBBUTTON{};
        b.idCommand = (int)ids[i];
        if (ids[i] == ID_SEPARATOR) {
            b.fsStyle = TBSTYLE_SEP;
            b.iBitmap = 0;
        } else {
            b.fsStyle = TBSTYLE_BUTTON;
            b.fsState = TBSTATE_ENABLED;
            b.iBitmap = image++;
        }
    }
    BOOL ok = (BOOL)SendMessage(TB_ADDBUTTONS, (WPARAM)count, (LPARAM)buttons.data());
    // Asks for a layout at once, as the bar's contents have changed.
    if (m_pFrame)
        m_pFrame->RecalcLayout();
    return ok;
}

int CToolBar::CommandToIndex(UINT id) const { return (int)SendMessage(TB_COMMANDTOINDEX, id); }

UINT CToolBar::GetItemID(int index) const
{
    TBBUTTON b{};
    // A bad index gives 0, which is also the id of a separator.
    return SendMessage(TB_GETBUTTON, (WPARAM)index, (LPARAM)&b) ? (UINT)b.idCommand : 0;
}

void CToolBar::GetItemRect(int index, LPRECT rect) const
{
    if (!SendMessage(TB_GETITEMRECT, (WPARAM)index, (LPARAM)rect))
        *rect = RECT{0, 0, 0, 0};
}

UINT CToolBar::GetButtonStyle(int index) const
{
    TBBUTTON b{};
    // A bad index gives 0 too, so the caller cannot tell it from a plain enabled button.
    if (!SendMessage(TB_GETBUTTON, (WPARAM)index, (LPARAM)&b))
        return 0;
    // The enabled state is kept inverted, so that 0 is a plain enabled button.
    return MAKELONG(b.fsStyle, b.fsState ^ TBSTATE_ENABLED);
}

void CToolBar::SetButtonStyle(int index, UINT style)
{
    TBBUTTON b{};
    if (!SendMessage(TB_GETBUTTON, (WPARAM)index, (LPARAM)&b))
        return;
    // Undoes the inversion made by GetButtonStyle: a high half of 0 becomes TBSTATE_ENABLED, and
    // one holding just that bit becomes 0, a disabled button.
    BYTE state = (BYTE)(HIWORD(style) ^ TBSTATE_ENABLED);
    // With the kind unchanged, a state message is enough. It addresses the button by command id,
    // while the other messages here go by index.
    if (b.fsStyle == (BYTE)LOWORD(style)) {
        if (b.fsState != state)
            SendMessage(TB_SETSTATE, (WPARAM)b.idCommand, MAKELONG(state, 0));
        return;
    }
    // A new kind means taking the button out and putting an altered copy in at the same index; b
    // still holds its command and image from TB_GETBUTTON.
    b.fsStyle = (BYTE)LOWORD(style);
    b.fsState = state;
    SendMessage(TB_DELETEBUTTON, (WPARAM)index);
    SendMessage(TB_INSERTBUTTON, (WPARAM)index, (LPARAM)&b);
}

void CToolBar::GetButtonInfo(int index, UINT& id, UINT& style, int& image) const
{
    TBBUTTON b{};
    if (!SendMessage(TB_GETBUTTON, (WPARAM)index, (LPARAM)&b)) {
        id = 0, style = 0, image = 0;
        return;
    }
    id = (UINT)b.idCommand;
    // The style goes through GetButtonStyle so that it has the packing SetButtonInfo expects back.
    style = GetButtonStyle(index);
    image = b.iBitmap;
}

void CToolBar::SetButtonInfo(int index, UINT id, UINT style, int image)
{
    TBBUTTON b{};
    if (!SendMessage(TB_GETBUTTON, (WPARAM)index, (LPARAM)&b))
        return;
    b.idCommand = (int)id;
    b.fsStyle = (BYTE)LOWORD(style);
    b.fsState = (BYTE)(HIWORD(style) ^ TBSTATE_ENABLED);
    b.iBitmap = image;
    // The delete and the insert use the same index, so the buttons after this one keep their
    // places.
    SendMessage(TB_DELETEBUTTON, (WPARAM)index);
    SendMessage(TB_INSERTBUTTON, (WPARAM)index, (LPARAM)&b);
}

CSize CToolBar::CalcFixedLayout(BOOL, BOOL)
{
    LRESULT size = SendMessage(TB_GETBUTTONSIZE);
    // With a divider line two more pixels are needed on top: a 22 pixel button gives 4 + 22 + 2 =
    // 28, or 26 without the divider.
    int top = (GetStyle() & CCS_NODIVIDER) ? 2 : 4;
    CRect parent(0, 0, 0, 0);
    if (CWnd* p = GetParent())
        p->GetClientRect(&parent);
    return CSize(parent.Width(), top + HIWORD(size) + 2);
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler)
{
    int count = GetCount();
    // An update handler may destroy the bar, hence the window test on each round. Should buttons
    // vanish meanwhile, TB_GETBUTTON fails for their indexes and they are skipped.
    for (int i = 0; i < count && m_hWnd; i++) {
        TBBUTTON b{};
        if (!SendMessage(TB_GETBUTTON, (WPARAM)i, (LPARAM)&b) || (b.fsStyle & TBSTYLE_SEP))
            continue;
        CToolCmdUI ui;
        ui.m_nID = (UINT)b.idCommand;
        ui.m_nIndex = (UINT)i;
        ui.m_pOther = this;
        ui.DoUpdate(target, disableIfNoHandler);
    }
}

// Status bar.

namespace {

// The same update for an indicator pane: enabling decides whether its text shows, a check makes
// the pane stand out, and a text replaces the pane's own. As with the buttons, m_pOther must be
// the bar and m_nIndex the pane's index.
class CStatusCmdUI : public CCmdUI {
public:
    void Enable(BOOL on) override
    {
        m_bEnabled = on;
        m_bEnableChanged = TRUE;
        CStatusBar* bar = (CStatusBar*)m_pOther;
        UINT style = bar->GetPaneStyle((int)m_nIndex);
        UINT now = on ? style & ~SBPS_DISABLED : style | SBPS_DISABLED;
        if (now != style)
            bar->SetPaneStyle((int)m_nIndex, now);
    }
    void SetCheck(int check) override
    {
        m_nCheck = check;
        CStatusBar* bar = (CStatusBar*)m_pOther;
        UINT style = bar->GetPaneStyle((int)m_nIndex);
        UINT now = check ? style | SBPS_POPOUT : style & ~SBPS_POPOUT;
        if (now != style)
            bar->SetPaneStyle((int)m_nIndex, now);
    }
    void SetText(LPCSTR text) override
    {
        ((CStatusBar*)m_pOther)->SetPaneText((int)m_nIndex, text);
    }
};

int TextWidthIn(HWND hwnd, const char* text)
{
    HDC dc = ::GetDC(hwnd);
    // Measuring needs the control's own font, since a fresh device context starts with the system
    // font and would give another width.
    HFONT font = (HFONT)::SendMessageA(hwnd, WM_GETFONT, 0, 0);
    HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
    SIZE size{0, 0};
    ::GetTextExtentPoint32A(dc, text, (int)strlen(text), &size);
    // The old font goes back before the context is released, as the control still owns the one
    // selected here.
    if (old)
        ::SelectObject(dc, old);
    ::ReleaseDC(hwnd, dc);
    return size.cx;
}

} // namespace

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id)
{
    DWORD ctl = 0;
    // The size grip is wanted only where the parent has a sizing border to drag.
    if (parent && (parent->GetStyle() & WS_THICKFRAME))
        ctl |= SBARS_SIZEGRIP;
    // Created in its natural place to learn its height; the frame places it from then on.
    if (!CreateBar(STATUSCLASSNAME, style, ctl | CCS_BOTTOM, parent, id))
        return FALSE;
    CRect r;
    GetWindowRect(&r);
    // A height of zero is not taken over, so m_cyHeight then keeps its earlier value.
    if (r.Height() > 0)
        m_cyHeight = r.Height();
    // This must follow the measurement above: with CCS_NORESIZE from the start, the control would
    // have kept the zero size it was created with.
    ModifyStyle(0, CCS_NORESIZE | CCS_NOPARENTALIGN);
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count)
{
    if (count < 0 || (count > 0 && !ids))
        return FALSE;
    m_panes.clear();
    BOOL ok = TRUE;
    for (int i = 0; i < count; i++) {
        // A pane is added for each id, even when its string is missing, so pane indexes match the
        // caller's array. For {ID_SEPARATOR, caps, num}, pane 0 is the borderless, stretching
        // message pane and the other two are as wide as their texts; a separator further on gets a
        // text width of 0.
        AFX_STATUSPANE pane{ids[i], SBPS_NORMAL, 0, CString()};
        if (ids[i] != ID_SEPARATOR) {
            if (!pane.strText.LoadString(ids[i]))
                ok = FALSE; // an indicator without its text: the pane stays empty
            pane.cxText = TextWidthIn(m_hWnd, pane.strText);
        } else if (i == 0) {
            pane.nStyle = SBPS_NOBORDERS | SBPS_STRETCH;
        }
        m_panes.push_back(pane);
    }
    UpdateAllPanes(TRUE, TRUE);
    return ok;
}

void CStatusBar::UpdateAllPanes(BOOL sizes, BOOL texts)
{
    if (!m_hWnd || m_panes.empty())
        return;
    if (sizes) {
        CRect client;
        GetClientRect(&client);
        int grip = (GetStyle() & SBARS_SIZEGRIP) ? 14 : 0;
        int fixed = 0, stretch = -1;
        for (size_t i = 0; i < m_panes.size(); i++) {
            // The first stretching pane takes the spare room; a later one with the same bit keeps
            // its own width. The others need their text plus 6 pixels of padding and a gap of 2.
            if ((m_panes[i].nStyle & SBPS_STRETCH) && stretch < 0)
                stretch = (int)i;
            else
                fixed += m_panes[i].cxText + 6 + 2;
        }
        std::vector<int> rights(m_panes.size());
        int x = 0;
        for (size_t i = 0; i < m_panes.size(); i++) {
            // In a 400 pixel bar with a 14 pixel grip and text widths 30 and 24 after the
            // stretching pane, fixed is 38 + 32 = 70 and the stretch is 400 - 14 - 70 = 316. The
            // right edges come out as 316, 354 and 386.
            int w = (int)i == stretch ? std::max(client.Width() - grip - fixed, 0)
                                      : m_panes[i].cxText + 6;
            x += w;
            rights[i] = x;
            x += 2;
        }
        // An edge of -1 tells the control to run the last pane to the end of the bar, so the 386
        // above is not used.
        if (!rights.empty())
            rights.back() = -1;
        SendMessage(SB_SETPARTS, rights.size(), (LPARAM)rights.data());
    }
    if (texts)
        for (size_t i = 0; i < m_panes.size(); i++)
            ShowPaneText((int)i);
}

// The index must already be checked. The stored text is left as it is, so enabling a disabled pane
// brings its text back.
void CStatusBar::ShowPaneText(int index)
{
    const AFX_STATUSPANE& p = m_panes[(size_t)index];
    // A disabled indicator shows its frame without its text.
    const char* text = (p.nStyle & SBPS_DISABLED) ? "" : (const char*)p.strText;
    // SB_SETTEXT takes the pane index and the drawing bits in one word, so style bits that only
    // this class knows, such as stretch and disabled, have to be masked off.
    UINT type = p.nStyle & (SBT_NOBORDERS | SBT_POPOUT | SBT_OWNERDRAW);
    SendMessage(SB_SETTEXT, (WPARAM)(index | type), (LPARAM)text);
}

BOOL CStatusBar::SetPaneText(int index, LPCSTR text, BOOL update)
{
    if (index < 0 || index >= (int)m_panes.size())
        return FALSE;
    CString now(text);
    // Equal text is not sent again, which keeps idle updates from redrawing the pane.
    if (now == m_panes[(size_t)index].strText)
        return TRUE;
    m_panes[(size_t)index].strText = now;
    // Without update the text is only stored, and shows when the pane is next drawn through
    // ShowPaneText.
    if (update)
        ShowPaneText(index);
    return TRUE;
}

CString CStatusBar::GetPaneText(int index) const
{
    if (index < 0 || index >= (int)m_panes.size())
        return CString();
    return m_panes[(size_t)index].strText;
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width)
{
    if (index < 0 || index >= (int)m_panes.size())
        return;
    AFX_STATUSPANE& p = m_panes[(size_t)index];
    p.nID = id;
    p.nStyle = style;
    p.cxText = std::max(width, 0);
    // A new width or stretch bit moves the neighbouring panes, so the whole bar is worked out
    // again.
    UpdateAllPanes(TRUE, TRUE);
}

void CStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const
{
    if (index < 0 || index >= (int)m_panes.size()) {
        id = 0, style = 0, width = 0;
        return;
    }
    const AFX_STATUSPANE& p = m_panes[(size_t)index];
    id = p.nID;
    style = p.nStyle;
    width = p.cxText;
}

UINT CStatusBar::GetPaneStyle(int index) const
{
    return index < 0 || index >= (int)m_panes.size() ? 0 : m_panes[(size_t)index].nStyle;
}

void CStatusBar::SetPaneStyle(int index, UINT style)
{
    if (index < 0 || index >= (int)m_panes.size() || m_panes[(size_t)index].nStyle == style)
        return;
    m_panes[(size_t)index].nStyle = style;
    // Only this pane's text is sent again. A changed stretch bit has no effect on the widths until
    // the next sizing pass.
    ShowPaneText(index);
}

int CStatusBar::CommandToIndex(UINT id) const
{
    // With a repeated id the first pane wins; -1 means there is none.
    for (size_t i = 0; i < m_panes.size(); i++)
        if (m_panes[i].nID == id)
            return (int)i;
    return -1;
}

UINT CStatusBar::GetItemID(int index) const
{
    return index < 0 || index >= (int)m_panes.size() ? 0 : m_panes[(size_t)index].nID;
}

void CStatusBar::GetItemRect(int index, LPRECT rect) const
{
    if (!SendMessage(SB_GETRECT, (WPARAM)index, (LPARAM)rect))
        *rect = RECT{0, 0, 0, 0};
}

CSize CStatusBar::CalcFixedLayout(BOOL, BOOL)
{
    CRect parent(0, 0, 0, 0);
    if (CWnd* p = GetParent())
        p->GetClientRect(&parent);
    // The height is the one measured in Create, as the control no longer sizes itself.
    return CSize(parent.Width(), m_cyHeight);
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* target, BOOL)
{
    // The pane count is read again on each round, because a handler may call SetIndicators or
    // destroy the bar.
    for (size_t i = 0; i < m_panes.size() && m_hWnd; i++) {
        if (m_panes[i].nID == ID_SEPARATOR)
            continue;
        CStatusCmdUI ui;
        ui.m_nID = m_panes[i].nID;
        ui.m_nIndex = (UINT)i;
        ui.m_pOther = this;
        // Indicators keep their state when nobody handles them.
        ui.DoUpdate(target, FALSE);
    }
}

LRESULT CStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETTEXT) {
        // The message pane's text.
        if (!m_panes.empty() && m_panes[0].nID == ID_SEPARATOR) {
            // Goes through SetPaneText, so that m_panes stays in step with what is shown. This is
            // how the frame's SetWindowText on its message bar reaches the first pane.
            SetPaneText(0, lParam ? (LPCSTR)lParam : "");
            return TRUE;
        }
    }
    LRESULT r = CControlBar::WindowProc(message, wParam, lParam);
    // The control takes its new size first, since the pane edges are worked out from the client
    // area. The texts need not be sent again.
    if (message == WM_SIZE)
        UpdateAllPanes(TRUE, FALSE);
    return r;
}

// Views.

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_PAINT()
ON_WM_SETFOCUS()
ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMessage)
{
    // An entry spelled out by hand: wParam is the top-level window, and lParam holds the hit-test
    // code in its low word and the mouse message in its high word. The handler's answer becomes
    // the message result.
    WM_MOUSEACTIVATE, 0, 0, 0,
        AFX_HANDLER(a_.result = AFX_THIS->OnMouseActivate(
                        CWnd::FromHandle((HWND)a_.wParam), LOWORD(a_.lParam), HIWORD(a_.lParam));
                    return TRUE;)
}
,
    END_MESSAGE_MAP()

        BOOL CView::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect,
            CWnd* parent, UINT id, CCreateContext* context)
{
    return CWnd::Create(className, title, style, rect, parent, id, context);
}

BOOL CView::PreCreateWindow(CREATESTRUCTA& cs)
{
    // A class name set by a derived view is kept, as CCtrlView relies on.
    if (!cs.lpszClass)
        cs.lpszClass = RegisterWndClass(
            CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1));
    return TRUE;
}

LRESULT CView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A click makes the pane the frame's active view, whether or not the frame was active.
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN) {
        if (CFrameWnd* frame = GetParentFrame())
            if (frame->GetActiveView() != this)
                frame->SetActiveView(this);
        // Activating the view runs handlers that may destroy its window; the click then has
        // nowhere to go.
        if (!m_hWnd)
            return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CView::OnPaint()
{
    // The paint context also marks the window as painted, so it is needed even when OnDraw draws
    // nothing; otherwise WM_PAINT would keep coming. OnPrepareDC runs first so that its settings
    // apply to the drawing.
    CPaintDC dc(m_hWnd);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

void CView::OnActivateView(BOOL activate, CView* activated, CView*)
{
    // The view that becomes active takes the focus.
    if (activate && activated == this && ::GetFocus() != m_hWnd)
        ::SetFocus(m_hWnd);
}

int CView::OnMouseActivate(CWnd*, UINT, UINT)
{
    int r = (int)Default();
    // The click is to be swallowed, so it must not change the active view either.
    if (r == MA_NOACTIVATEANDEAT || r == MA_ACTIVATEANDEAT)
        return r;
    if (CFrameWnd* frame = GetParentFrame())
        if (frame->GetActiveView() != this)
            frame->SetActiveView(this);
    return r;
}

void CView::OnSetFocus(CWnd*)
{
    // No notice is sent below: the focus is already here, and OnActivateView has no need to set it
    // again.
    Default();
    // Focus reached by the keyboard or a dialog closing: this view is the active one now.
    if (CFrameWnd* frame = GetParentFrame())
        if (frame->GetActiveView() != this)
            frame->SetActiveView(this, FALSE);
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM)
{
    // Reached through the message that CFrameWnd::InitialUpdateFrame sends to the frame's
    // descendants.
    OnInitialUpdate();
    return 0;
}

BEGIN_MESSAGE_MAP(CCtrlView, CView)
ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CCtrlView::PreCreateWindow(CREATESTRUCTA& cs)
{
    // Set before the base call, which registers its own window class only when none is named.
    cs.lpszClass = m_strClass;
    cs.style |= (LONG)m_dwDefaultStyle;
    return CView::PreCreateWindow(cs);
}

// Frames.

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_CLOSE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_CAPS, OnUpdateKeyIndicator)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_NUM, OnUpdateKeyIndicator)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_SCRL, OnUpdateKeyIndicator)
ON_COMMAND_RANGE(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, OnBarCheckCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
ON_COMMAND_RANGE(ID_NEXT_PANE, ID_PREV_PANE, OnNextPane)
ON_UPDATE_COMMAND_UI_RANGE(ID_NEXT_PANE, ID_PREV_PANE, OnUpdateNextPane)
END_MESSAGE_MAP()

CFrameWnd::~CFrameWnd()
{
    // Bars may outlive the frame. Their back pointers are nulled so that ~CControlBar does not
    // call into a frame that is gone.
    for (CControlBar* bar : m_listControlBars)
        bar->m_pFrame = nullptr;
    m_listControlBars.clear();
    // A menu still attached to a live window goes with that window, so it is freed here only when
    // there is none.
    if (m_hMenuDefault && !::IsWindow(m_hWnd))
        ::DestroyMenu(m_hMenuDefault);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = FrameClass(m_hIcon);
    // One axis given and the other left to the default (a placement that only partly fits the
    // screen): the default axis starts at the screen's edge and takes three quarters of it, as a
    // default size does.
    if (!(cs.style & WS_CHILD)) {
        // x at default with y = 40 becomes 0, 40. When both are at default they stay so, and the
        // system chooses.
        bool xDefault = cs.x == CW_USEDEFAULT, yDefault = cs.y == CW_USEDEFAULT;
        if (xDefault != yDefault) {
            if (xDefault)
                cs.x = 0;
            else
                cs.y = 0;
        }
        // The same for the size: a default width with a height of 300 becomes 768 on a screen 1024
        // pixels wide.
        bool wDefault = cs.cx == CW_USEDEFAULT, hDefault = cs.cy == CW_USEDEFAULT;
        if (wDefault != hDefault) {
            if (wDefault)
                cs.cx = ::GetSystemMetrics(SM_CXSCREEN) * 3 / 4;
            else
                cs.cy = ::GetSystemMetrics(SM_CYSCREEN) * 3 / 4;
        }
    }
    // The title style is the library's own, never the window's.
    cs.style &= ~(LONG)(FWS_ADDTOTITLE | FWS_PREFIXTITLE);
    return TRUE;
}

BOOL CFrameWnd::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent,
    LPCSTR menuName, DWORD exStyle, CCreateContext* context)
{
    // A null title leaves an earlier m_strTitle in place.
    if (title)
        m_strTitle = title;
    HMENU menu = nullptr;
    if (menuName) {
        menu = ::LoadMenuA(::GetModuleHandleA(nullptr), menuName);
        if (!menu)
            return FALSE;
    }
    // Stored before the window is made, because a creation that fails late can already run the
    // WM_NCDESTROY clean-up, which looks at this member.
    m_hMenuDefault = menu;
    // The default rectangle lets the system choose position and size.
    bool chosen = rect.left == CW_USEDEFAULT;
    // The left edge alone decides. rectDefault is handled as a whole, since its 0 minus
    // CW_USEDEFAULT would overflow as a width.
    int x = chosen ? CW_USEDEFAULT : rect.left, y = chosen ? CW_USEDEFAULT : rect.top;
    int cx = chosen ? CW_USEDEFAULT : rect.right - rect.left;
    int cy = chosen ? CW_USEDEFAULT : rect.bottom - rect.top;
    if (!CreateEx(exStyle, className, title, style, x, y, cx, cy, parent ? parent->m_hWnd : nullptr,
            menu, context)) {
        // The menu may have gone with a half-made window, so the handle is tested before it is
        // destroyed.
        if (menu && ::IsMenu(menu))
            ::DestroyMenu(menu);
        m_hMenuDefault = nullptr;
        return FALSE;
    }
    return TRUE;
}

// One id names the title string, the icon, the menu and the accelerator table. Only a missing menu
// makes the call fail; the others may be absent.
BOOL CFrameWnd::LoadFrame(UINT id, DWORD style, CWnd* parent, CCreateContext* context)
{
    HINSTANCE inst = ::GetModuleHandleA(nullptr);
    CString title;
    title.LoadString(id);
    m_strTitle = FirstLine(title);
    m_hIcon = ::LoadIconA(inst, MAKEINTRESOURCE(id));
    // Without an icon the class stays null, and PreCreateWindow picks the plain frame class.
    LPCSTR cls = m_hIcon ? FrameClass(m_hIcon) : nullptr;
    if (!Create(cls, m_strTitle, style, rectDefault, parent, MAKEINTRESOURCE(id), 0, context))
        return FALSE;
    m_hAccelTable = ::LoadAcceleratorsA(inst, MAKEINTRESOURCE(id));
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT cs)
{
    if (Default() == -1)
        return -1;
    CCreateContext* context = cs ? (CCreateContext*)cs->lpCreateParams : nullptr;
    // The client is made before the layout below, so RecalcLayout can find and size it. An answer
    // of -1 makes the window's creation fail.
    if (!OnCreateClient(cs, context))
        return -1;
    // The message bar starts with the idle text once the bars exist.
    PostMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
    RecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* context)
{
    // A frame without a view class is valid and simply has no client pane.
    if (context && context->m_pNewViewClass)
        return CreateView(context, AFX_IDW_PANE_FIRST) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id)
{
    if (!context || !context->m_pNewViewClass)
        return nullptr;
    CObject* made = context->m_pNewViewClass->CreateObject();
    // The runtime class may make something that is no window, or nothing at all; both end in the
    // branch below, as deleting null does nothing.
    CWnd* view = DYNAMIC_DOWNCAST(CWnd, made);
    if (!view) {
        delete made;
        return nullptr;
    }
    // An empty rectangle is enough, because RecalcLayout sizes the view. It finds it by id, so a
    // main view must be made with AFX_IDW_PANE_FIRST.
    CRect r(0, 0, 0, 0);
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, r, this, id, context)) {
        delete view; // a view that never got its window is not deleted by it
        return nullptr;
    }
    return view;
}

void CFrameWnd::OnDestroy()
{
    // The child windows are destroyed after this message, so the pointer is dropped now to keep
    // commands and focus from reaching a view on its way out.
    m_pViewActive = nullptr;
    Default();
}

void CFrameWnd::OnClose()
{
    // The main window going ends the program (WM_QUIT from WM_NCDESTROY).
    DestroyWindow();
}

LRESULT CFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MENUSELECT) {
        OnMenuSelect(LOWORD(wParam), HIWORD(wParam), (HMENU)lParam);
        return 0;
    }
    if (message == WM_NCDESTROY) {
        CWinApp* app = AfxGetApp();
        if (app && app->m_pMainWnd == this) {
            // Cleared before the quit message, so that code running later does not find a main
            // window that is gone.
            app->m_pMainWnd = nullptr;
            ::PostQuitMessage(0);
        }
        // Destroyed with the window: its menu (a menu taken off it is the caller's).
        if (m_hMenuDefault && ::GetMenu(m_hWnd) != m_hMenuDefault && ::IsMenu(m_hMenuDefault))
            ::DestroyMenu(m_hMenuDefault);
        // Nulled so that ~CFrameWnd, whose window no longer exists by then, does not destroy the
        // menu a second time.
        m_hMenuDefault = nullptr;
        if (m_hAccelTable)
            ::DestroyAcceleratorTable(m_hAccelTable);
        m_hAccelTable = nullptr;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CFrameWnd::OnMenuSelect(UINT id, UINT flags, HMENU menu)
{
    UINT tracking;
    if (flags == 0xFFFF && !menu)
        tracking = AFX_IDS_IDLEMESSAGE; // the menu closed
    else if (flags & (MF_POPUP | MF_SEPARATOR))
        tracking = 0;
    else
        tracking = id;
    // Moving within the same item sends nothing new, so the prompt is written once per change.
    if (tracking != m_nIDTracking) {
        m_nIDTracking = tracking;
        SendMessage(WM_SETMESSAGESTRING, tracking);
    }
    Default();
}

void CFrameWnd::GetMessageString(UINT id, CString& message) const
{
    CString text;
    // An id of 0 or one without a string clears the message, so a stale prompt does not stay on
    // show.
    if (id != 0 && text.LoadString(id))
        message = FirstLine(text);
    else
        message.Empty();
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam)
{
    // The id is recorded even when there is no bar, and the previous one is returned.
    UINT last = m_nIDLastMessage;
    m_nIDLastMessage = (UINT)wParam;
    CWnd* bar = GetMessageBar();
    if (!bar)
        return last;
    // A given text wins over the id. SetMessageText with a text sends id 0, so after it the last
    // message id reads 0.
    if (lParam) {
        bar->SetWindowText((LPCSTR)lParam);
    } else {
        CString text;
        GetMessageString((UINT)wParam, text);
        bar->SetWindowText(text);
    }
    return last;
}

// The bar is found by window id among the descendants, so it need not be in m_listControlBars.
CWnd* CFrameWnd::GetMessageBar() { return GetDescendantWindow(AFX_IDW_STATUS_BAR); }

void CFrameWnd::SetMessageText(LPCSTR text) { SendMessage(WM_SETMESSAGESTRING, 0, (LPARAM)text); }

void CFrameWnd::SetMessageText(UINT id) { SendMessage(WM_SETMESSAGESTRING, id); }

BOOL CFrameWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The program's own handlers come first.
    if (CWnd::OnNotify(wParam, lParam, result))
        return TRUE;
    NMHDR* hdr = (NMHDR*)lParam;
    if (hdr && hdr->code == TTN_NEEDTEXTA) {
        // Tool tips of the bars: the second line of the command's prompt; the prompt itself
        // goes to the message bar while the tip is up.
        NMTTDISPINFOA* info = (NMTTDISPINFOA*)hdr;
        UINT id = (UINT)hdr->idFrom;
        CString text;
        if (id != 0 && text.LoadString(id)) {
            // For "Opens a map\nOpen" the tip is "Open". A string without a line feed gives an
            // empty tip, and a long tip is cut to the size of szText.
            int nl = text.Find('\n');
            CString tip = nl < 0 ? CString() : text.Mid(nl + 1);
            snprintf(info->szText, sizeof info->szText, "%s", (const char*)tip);
            // The frame does not check which bar the tip belongs to: one bar with CBRS_FLYBY turns
            // the prompts on for all of them.
            bool flyby = false;
            for (CControlBar* bar : m_listControlBars)
                flyby = flyby || (bar->m_dwStyle & CBRS_FLYBY);
            if (flyby)
                SetMessageText(id);
        }
        *result = 0;
        return TRUE;
    }
    if (hdr && hdr->code == TTN_POP) {
        SetMessageText(AFX_IDS_IDLEMESSAGE);
        *result = 0;
        return TRUE;
    }
    return FALSE;
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    // A due layout comes first, so bars added since the last pass are in place before their items
    // are updated.
    if (m_bLayoutDue)
        RecalcLayout();
    OnUpdateControlBars();
    return 0;
}

void CFrameWnd::OnUpdateControlBars()
{
    // Works on a copy, because update handlers may add or remove bars. The search in the live list
    // comes before a bar is touched, since one that has left it may already be deleted.
    std::vector<CControlBar*> bars = m_listControlBars;
    for (CControlBar* bar : bars)
        if (std::find(m_listControlBars.begin(), m_listControlBars.end(), bar)
                != m_listControlBars.end()
            && (bar->GetStyle() & WS_VISIBLE))
            bar->OnUpdateCmdUI(this, TRUE);
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* ui)
{
    int vk = ui->m_nID == ID_INDICATOR_CAPS ? VK_CAPITAL
        : ui->m_nID == ID_INDICATOR_NUM     ? VK_NUMLOCK
                                            : VK_SCROLL;
    // The low bit of GetKeyState is the toggle state, not whether the key is down. With the lock
    // off the pane is disabled, and ShowPaneText then shows it blank.
    ui->Enable((::GetKeyState(vk) & 1) != 0);
}

CControlBar* CFrameWnd::GetControlBar(UINT id) const
{
    for (CControlBar* bar : m_listControlBars)
        if (bar->m_hWnd && (UINT)bar->GetDlgCtrlID() == id)
            return bar;
    return nullptr;
}

BOOL CFrameWnd::OnBarCheck(UINT id)
{
    // A bar's window id doubles as its View menu command, which is how the command finds its bar.
    CControlBar* bar = GetControlBar(id);
    if (!bar)
        return FALSE;
    ShowControlBar(bar, !(bar->GetStyle() & WS_VISIBLE), FALSE);
    return TRUE;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* ui)
{
    CControlBar* bar = GetControlBar(ui->m_nID);
    ui->Enable(bar != nullptr);
    if (bar)
        ui->SetCheck((bar->GetStyle() & WS_VISIBLE) ? 1 : 0);
}

void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL)
{
    if (!bar || !bar->m_hWnd)
        return;
    // Shown without activation, so the focus stays where the user is working. The layout follows
    // at once, whatever the last argument says.
    bar->ShowWindow(show ? SW_SHOWNOACTIVATE : SW_HIDE);
    RecalcLayout();
}

// The side and rectangle arguments are not used: a bar's place comes from its style and its
// position in the list.
void CFrameWnd::DockControlBar(CControlBar* bar, UINT, LPCRECT)
{
    if (bar
        && std::find(m_listControlBars.begin(), m_listControlBars.end(), bar)
            == m_listControlBars.end())
        AddControlBar(bar);
    RecalcLayout();
}

void CFrameWnd::AddControlBar(CControlBar* bar)
{
    // Adding a bar twice would lay it out twice and take its height from the client area two
    // times.
    if (std::find(m_listControlBars.begin(), m_listControlBars.end(), bar)
        == m_listControlBars.end())
        m_listControlBars.push_back(bar);
    m_bLayoutDue = true; // placed at the next idle time, or sooner by RecalcLayout
}

void CFrameWnd::RemoveControlBar(CControlBar* bar)
{
    // A bar that is not in the list is no error, so the call may be repeated.
    m_listControlBars.erase(std::remove(m_listControlBars.begin(), m_listControlBars.end(), bar),
        m_listControlBars.end());
}

void CFrameWnd::RecalcLayout(BOOL)
{
    // A minimised frame has no useful client area; the layout runs when it is restored, through
    // OnSize.
    if (!m_hWnd || ::IsIconic(m_hWnd))
        return;
    m_bLayoutDue = false;
    CRect rest;
    GetClientRect(&rest);
    for (CControlBar* bar : m_listControlBars) {
        // Its own visibility: the frame itself may not be shown yet.
        if (!bar->m_hWnd || !(bar->GetStyle() & WS_VISIBLE))
            continue;
        CSize size = bar->CalcFixedLayout(TRUE, TRUE);
        // Each bar takes a strip off what is left, so list order is the order from the edge
        // inwards. In a 640 by 480 client area, a 28 pixel toolbar and a 20 pixel status bar leave
        // the client pane 640 by 432 at y = 28. A bar in a window too short for it is cut to the
        // height that remains.
        int h = std::min<int>(size.cy, rest.Height());
        if (bar->m_dwStyle & CBRS_ALIGN_BOTTOM) {
            bar->MoveWindow(rest.left, rest.bottom - h, rest.Width(), h);
            rest.bottom -= h;
        } else {
            bar->MoveWindow(rest.left, rest.top, rest.Width(), h);
            rest.top += h;
        }
    }
    // Found by id and not through m_pViewActive, so a splitter that fills the client area is sized
    // in the same way.
    if (HWND client = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST))
        ::MoveWindow(client, rest.left, rest.top, std::max<int>(rest.Width(), 0),
            std::max<int>(rest.Height(), 0), TRUE);
}

void CFrameWnd::OnSize(UINT type, int, int)
{
    Default();
    if (type != SIZE_MINIMIZED)
        RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd*)
{
    // The frame hands the focus on to its active view.
    if (m_pViewActive && m_pViewActive->m_hWnd)
        ::SetFocus(m_pViewActive->m_hWnd);
    else
        Default();
}

void CFrameWnd::SetActiveView(CView* view, BOOL notify)
{
    CView* old = m_pViewActive;
    if (view == old)
        return;
    // Set before the notices go out: OnActivateView moves the focus, and the view's OnSetFocus
    // must then find itself active already, or it would call back in here.
    m_pViewActive = view;
    if (notify && old && old->m_hWnd)
        old->OnActivateView(FALSE, view, old);
    // The notice to the old view may itself have changed the active view; the new one is told only
    // if it is still the choice.
    if (notify && view && view->m_hWnd && m_pViewActive == view)
        view->OnActivateView(TRUE, view, old);
}

BOOL CFrameWnd::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    // The active view first, then the frame itself, then the application.
    if (m_pViewActive && m_pViewActive->m_hWnd
        && m_pViewActive->OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    // Reached only when neither view nor frame handled the command. Without an application object
    // the command counts as unhandled.
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(id, code, extra, handlerInfo);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg)
{
    // Accelerators are tried before the focused control sees the key, so a key found in the table
    // does not reach the control.
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && m_hAccelTable
        && ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, msg))
        return TRUE;
    return CWnd::PreTranslateMessage(msg);
}

void CFrameWnd::ActivateFrame(int cmdShow)
{
    // With -1 the present state decides: a hidden frame is shown, a minimised one restored, and
    // for one already open the value stays -1, so it is only raised.
    if (cmdShow == -1) {
        if (!IsWindowVisible())
            cmdShow = SW_SHOWNORMAL;
        else if (::IsIconic(m_hWnd))
            cmdShow = SW_RESTORE;
    }
    if (cmdShow != -1)
        ShowWindow(cmdShow);
    ::BringWindowToTop(m_hWnd);
}

void CFrameWnd::InitialUpdateFrame(CDocument*, BOOL makeVisible)
{
    // The views are filled before the frame is shown, so the first paint that UpdateWindow forces
    // already has their contents.
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
    if (makeVisible) {
        ActivateFrame();
        UpdateWindow();
    }
}

void CFrameWnd::OnNextPane(UINT id)
{
    if (!m_pViewActive)
        return;
    // Works only when the active view is a direct child of a splitter; with another parent, or
    // none, the cast gives null and nothing happens. The argument is true for stepping backwards.
    if (CSplitterWnd* splitter = DYNAMIC_DOWNCAST(CSplitterWnd, m_pViewActive->GetParent()))
        splitter->ActivateNext(id == ID_PREV_PANE);
}

void CFrameWnd::OnUpdateNextPane(CCmdUI* ui)
{
    // The same test as in OnNextPane, so the commands are enabled just where they would act.
    ui->Enable(m_pViewActive && DYNAMIC_DOWNCAST(CSplitterWnd, m_pViewActive->GetParent()));
}
