// The class library's frame: a main window with its menu, accelerators, control bars (toolbar,
// status bar) along its edges and a client area (a view or a static splitter of views), routing
// commands from the active view through the frame to the application.
#pragma once
#include "mfc/CCommonCtrls.h"
#include "mfc/CWnd.h"
#include "mfc/afxres.h"

#include <string>
#include <vector>

class CDocument;
class CView;
class CFrameWnd;

// What a frame hands down to the views it makes.
struct CCreateContext {
    CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
    void* m_pNewDocTemplate = nullptr;
};

// A bar along an edge of its frame; the frame places it (RecalcLayout) and asks it for its
// commands' state in idle time.
class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    ~CControlBar() override;
    // The size the bar wants: its height for a horizontal bar (width when stretched: the frame's).
    virtual CSize CalcFixedLayout(BOOL stretch, BOOL horizontal);
    // Updates the state of the bar's elements from the handlers of `target`'s route.
    virtual void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) = 0;
    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD style);
    void EnableDocking(DWORD style) { m_dwDockStyle = style; }
    BOOL IsVisible() const { return IsWindowVisible(); }
    CFrameWnd* GetDockingFrame() const { return m_pFrame; }

    DWORD m_dwStyle = 0; // CBRS_*
    DWORD m_dwDockStyle = 0;

protected:
    // The bar's style changed (tool tips switched on or off).
    virtual void OnBarStyleChange(DWORD oldStyle, DWORD newStyle);
    // Creates the control window of the bar and registers it with its frame.
    BOOL CreateBar(LPCSTR className, DWORD style, DWORD controlStyle, CWnd* parent, UINT id);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    CFrameWnd* m_pFrame = nullptr;
    friend class CFrameWnd;
};

class CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    using CWnd::Create;
    using CWnd::CreateEx;
    BOOL Create(
        CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_TOOLBAR);
    BOOL CreateEx(CWnd* parent, DWORD controlStyle = TBSTYLE_FLAT,
        DWORD style = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect borders = CRect(0, 0, 0, 0),
        UINT id = AFX_IDW_TOOLBAR);
    // The TOOLBAR resource (button size and commands) and the bitmap of the same id.
    BOOL LoadToolBar(UINT id) { return LoadToolBar(MAKEINTRESOURCE(id)); }
    BOOL LoadToolBar(LPCSTR name);
    BOOL LoadBitmap(UINT id) { return LoadBitmap(MAKEINTRESOURCE(id)); }
    BOOL LoadBitmap(LPCSTR name);
    // Buttons for the commands in order (ID_SEPARATOR: a separator), images in the same order.
    BOOL SetButtons(const UINT* ids, int count);
    void SetSizes(SIZE button, SIZE image);
    int CommandToIndex(UINT id) const;
    UINT GetItemID(int index) const;
    void GetItemRect(int index, LPRECT rect) const;
    UINT GetButtonStyle(int index) const;
    void SetButtonStyle(int index, UINT style);
    void GetButtonInfo(int index, UINT& id, UINT& style, int& image) const;
    void SetButtonInfo(int index, UINT id, UINT style, int image);
    int GetCount() const { return (int)SendMessage(TB_BUTTONCOUNT); }
    CToolBarCtrl& GetToolBarCtrl() const { return *(CToolBarCtrl*)this; }

    CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

protected:
    void OnBarStyleChange(DWORD oldStyle, DWORD newStyle) override;

private:
    HBITMAP m_hbmImage = nullptr;
    CSize m_sizeImage{16, 15};
    CSize m_sizeButton{23, 22};

public:
    ~CToolBar() override;
};

struct AFX_STATUSPANE {
    UINT nID;
    UINT nStyle; // SBPS_*
    int cxText; // the pane's text width
    CString strText;
};

class CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
public:
    using CWnd::Create;
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
        UINT id = AFX_IDW_STATUS_BAR);
    // One pane per id: ID_SEPARATOR is the stretching message pane, any other id an indicator
    // whose text (and so its width) is the string resource of that id.
    BOOL SetIndicators(const UINT* ids, int count);
    BOOL SetPaneText(int index, LPCSTR text, BOOL update = TRUE);
    CString GetPaneText(int index) const;
    void GetPaneText(int index, CString& text) const { text = GetPaneText(index); }
    void SetPaneInfo(int index, UINT id, UINT style, int width);
    void GetPaneInfo(int index, UINT& id, UINT& style, int& width) const;
    UINT GetPaneStyle(int index) const;
    void SetPaneStyle(int index, UINT style);
    int CommandToIndex(UINT id) const;
    UINT GetItemID(int index) const;
    void GetItemRect(int index, LPRECT rect) const;
    int GetCount() const { return (int)m_panes.size(); }
    CStatusBarCtrl& GetStatusBarCtrl() const { return *(CStatusBarCtrl*)this; }

    CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void UpdateAllPanes(BOOL sizes, BOOL texts);
    void ShowPaneText(int index);
    std::vector<AFX_STATUSPANE> m_panes;
    int m_cyHeight = 20;
};

// A view: a child window of a frame that draws itself through OnDraw and takes part in the
// command route while it is the frame's active view.
class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    BOOL Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent,
        UINT id, CCreateContext* context = nullptr);
    using CWnd::Create;
    virtual void OnDraw(CDC* dc) = 0;
    virtual void OnInitialUpdate() { Invalidate(); }
    virtual void OnActivateView(BOOL activate, CView* activated, CView* deactivated);
    virtual void OnPrepareDC(CDC*) {}
    CDocument* GetDocument() const { return nullptr; }

protected:
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    void PostNcDestroy() override { delete this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint();
    int OnMouseActivate(CWnd* topParent, UINT hitTest, UINT message);
    void OnSetFocus(CWnd* old);
    LRESULT OnInitialUpdateMessage(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};

// A view that is a control window itself (a tree or a list view): the control draws itself and
// its notifications come back to the view through reflection (ON_NOTIFY_REFLECT).
class CCtrlView : public CView {
    DECLARE_DYNAMIC(CCtrlView)
public:
    CCtrlView(LPCSTR className, DWORD style) : m_strClass(className), m_dwDefaultStyle(style) {}
    void OnDraw(CDC*) override {}

protected:
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    void OnPaint() { Default(); }
    DECLARE_MESSAGE_MAP()
    CString m_strClass;
    DWORD m_dwDefaultStyle;
};

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd() = default;
    ~CFrameWnd() override;

    static const CRect rectDefault;

    BOOL Create(LPCSTR className, LPCSTR title, DWORD style = WS_OVERLAPPEDWINDOW,
        const RECT& rect = rectDefault, CWnd* parent = nullptr, LPCSTR menuName = nullptr,
        DWORD exStyle = 0, CCreateContext* context = nullptr);
    using CWnd::Create;
    // The frame of resource `id`: title (the string's first line), menu, accelerators and icon.
    virtual BOOL LoadFrame(UINT id, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
        CWnd* parent = nullptr, CCreateContext* context = nullptr);
    virtual void ActivateFrame(int cmdShow = -1);
    // Sends WM_INITIALUPDATE to every view in the frame and shows it when asked.
    void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);
    // Places the control bars along the edges and the client (first pane id) in what remains.
    virtual void RecalcLayout(BOOL notify = TRUE);

    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* view, BOOL notify = TRUE);
    CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);

    virtual CWnd* GetMessageBar();
    void SetMessageText(LPCSTR text);
    void SetMessageText(UINT id);
    // The message-bar text of a command: its string resource up to the line break.
    virtual void GetMessageString(UINT id, CString& message) const;

    void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay);
    CControlBar* GetControlBar(UINT id) const;
    void EnableDocking(DWORD style) { m_dwDockStyle = style; }
    // Bars stay where they are made: along the top or bottom edge, never floating.
    void DockControlBar(CControlBar* bar, UINT = 0, LPCRECT = nullptr);
    void AddControlBar(CControlBar* bar);
    void RemoveControlBar(CControlBar* bar);
    // Idle-time update of the bars' elements (the application's OnIdle sends it).
    void OnUpdateControlBars();

    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    HMENU m_hMenuDefault = nullptr;
    HACCEL m_hAccelTable = nullptr;
    BOOL m_bAutoMenuEnable = TRUE;
    CString m_strTitle;

protected:
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    virtual BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context);
    void PostNcDestroy() override { delete this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    void OnClose();
    void OnSize(UINT type, int cx, int cy);
    void OnSetFocus(CWnd* old);
    LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    void OnUpdateKeyIndicator(CCmdUI* ui);
    BOOL OnBarCheck(UINT id);
    void OnUpdateControlBarMenu(CCmdUI* ui);
    void OnNextPane(UINT id);
    void OnUpdateNextPane(CCmdUI* ui);
    DECLARE_MESSAGE_MAP()

    CView* m_pViewActive = nullptr;
    std::vector<CControlBar*> m_listControlBars;
    DWORD m_dwDockStyle = 0;
    UINT m_nIDTracking = 0; // the command whose prompt the message bar shows
    UINT m_nIDLastMessage = 0;
    HICON m_hIcon = nullptr;
    bool m_bLayoutDue = false;

private:
    void OnMenuSelect(UINT id, UINT flags, HMENU menu);
    void OnBarCheckCommand(UINT id) { OnBarCheck(id); }
};

// A static splitter: a fixed grid of panes (views) with bars between them that the mouse drags.
class CSplitterWnd : public CWnd {
    DECLARE_DYNAMIC(CSplitterWnd)
public:
    CSplitterWnd() = default;
    BOOL CreateStatic(CWnd* parent, int rows, int cols, DWORD style = WS_CHILD | WS_VISIBLE,
        UINT id = AFX_IDW_PANE_FIRST);
    // A view of the class in the pane, sized as asked (its column width and row height).
    virtual BOOL CreateView(
        int row, int col, CRuntimeClass* viewClass, SIZE initial, CCreateContext* context);
    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    CWnd* GetPane(int row, int col) const;
    int IdFromRowCol(int row, int col) const { return AFX_IDW_PANE_FIRST + row * 16 + col; }
    BOOL IsChildPane(CWnd* wnd, int* row, int* col) const;
    void SetColumnInfo(int col, int ideal, int min);
    void GetColumnInfo(int col, int& current, int& min) const;
    void SetRowInfo(int row, int ideal, int min);
    void GetRowInfo(int row, int& current, int& min) const;
    virtual void RecalcLayout();
    // The next (or previous) pane becomes the frame's active view.
    virtual void ActivateNext(BOOL previous = FALSE);
    CWnd* GetActivePane(int* row = nullptr, int* col = nullptr) const;
    void SetActivePane(int row, int col, CWnd* wnd = nullptr);

    // Pixels between two panes (the bar) and around each pane (its sunken edge).
    static const int kBar = 3;
    static const int kBorder = 2;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Info {
        int ideal = 0;
        int min = 0;
        int current = 0;
    };
    void Lay(std::vector<Info>& infos, int total);
    // The bar under a client point: its index in `horizontal` (between columns) or -1.
    int BarAt(POINT pt, bool* betweenColumns) const;
    void Paint(HDC dc);
    int m_nRows = 0, m_nCols = 0;
    std::vector<Info> m_rows, m_cols;
    int m_tracking = -1; // the bar being dragged
    bool m_trackColumns = true;
    int m_trackOffset = 0;
};
