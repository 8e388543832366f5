// A small frame program (menu, accelerators, toolbar, status bar, a static splitter with two views
// and a modal dialog with data exchange) driven by injected input: command routing from the
// active view through the frame to the application, update handlers greying and checking menu
// items and toolbar buttons, message-bar prompts, tool tips on the test clock, the splitter bar
// dragged by the mouse, the saved placement, and the window's reviewed pictures.
#include "fixtures/sample_resource.h"
#include "support/WaitUntil.h"
#include "mfc/CDialog.h"
#include "mfc/CFileDialog.h"
#include "mfc/CFrameWnd.h"
#include "mfc/CTreeView.h"
#include "mfc/CWinApp.h"
#include "mfc/CWinThread.h"
#include "win32/golden_util.h"
#include "win32/ui_helpers.h"
#include "win32/desktop.h"

#include <cstring>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#ifdef KELBOR_TEST_SDL
#include "win32/sdl_window_pixels.h"
#endif

namespace {

// Handlers, views and the frame append to this one log, and tests compare the whole vector, so
// both the set of calls and their order are checked. It is global and outlives a test; whoever
// uses it clears it first, as SampleFrame::SetUp does.
std::vector<std::string> events;

class CLeftView : public CView {
    // The splitter is given only RUNTIME_CLASS(CLeftView) and builds the object itself, which
    // needs this macro pair and a constructor without arguments.
    DECLARE_DYNCREATE(CLeftView)
public:
    // Read when update handlers run, so a change shows on the toolbar after the next idle pass and
    // in a menu when its pop-up next opens.
    BOOL canCopy = TRUE;

protected:
    void OnDraw(CDC* dc) override
    {
        CRect r;
        GetClientRect(&r);
        dc->FillSolidRect(&r, RGB(255, 255, 255));
        dc->TextOut(4, 4, "Folders");
    }
    void OnInitialUpdate() override
    {
        events.push_back("left initial update");
        CView::OnInitialUpdate();
    }
    // On a switch the old view is told before the new one, so a click in the right pane logs "left
    // inactive" and then "right active".
    void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override
    {
        events.push_back(activate ? "left active" : "left inactive");
        CView::OnActivateView(activate, activated, deactivated);
    }
    void OnCopy() { events.push_back("left copy"); }
    // Disabling here does more than grey the item: the command itself is then refused, whether it
    // comes from a key or is posted to the frame.
    void OnUpdateCopy(CCmdUI* ui) { ui->Enable(canCopy); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CLeftView, CView)
BEGIN_MESSAGE_MAP(CLeftView, CView)
ON_COMMAND(ID_EDIT_COPY, OnCopy)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateCopy)
END_MESSAGE_MAP()

class CRightView : public CView {
    DECLARE_DYNCREATE(CRightView)
protected:
    void OnDraw(CDC* dc) override
    {
        CRect r;
        GetClientRect(&r);
        dc->FillSolidRect(&r, RGB(255, 255, 255));
        dc->TextOut(4, 4, "Files");
    }
    void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override
    {
        events.push_back(activate ? "right active" : "right inactive");
        CView::OnActivateView(activate, activated, deactivated);
    }
    void OnCopy() { events.push_back("right copy"); }
    // There is no update handler for this command. Its item is enabled just because a handler is
    // found on the route, and greys again when the left view is active.
    void OnSelectAll() { events.push_back("select all"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CRightView, CView)
BEGIN_MESSAGE_MAP(CRightView, CView)
ON_COMMAND(ID_EDIT_COPY, OnCopy)
ON_COMMAND(ID_SELECT_ALL, OnSelectAll)
END_MESSAGE_MAP()

class COptionsDlg : public CDialog {
public:
    // The dialog is driven from inside its own modal loop: OnInitDialog posts a message to itself,
    // and OnScript then calls the test's function while DoModal is still running.
    COptionsDlg(CWnd* parent) : CDialog(IDD_OPTIONS, parent) {}
    // These three members are the exchange buffers. CMainFrame::OnOptions fills them before
    // DoModal and reads them back only after IDOK.
    CString m_name = "crate";
    int m_count = 3;
    BOOL m_grid = FALSE;
    // May be left empty; OnScript tests it before the call, since calling an empty std::function
    // throws.
    std::function<void(COptionsDlg&)> script;

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // Posted, not sent: the script must run after this method has returned and the dialog has
        // given its first control the focus. A direct call would find the focus not yet set.
        PostMessage(WM_USER + 1);
        // TRUE leaves it to the dialog to focus its first control, the name field, which the
        // test's script checks before typing.
        return TRUE;
    }
    LRESULT OnScript(WPARAM, LPARAM)
    {
        if (script)
            script(*this);
        return 0;
    }
    // One routine serves both directions: members to controls when the dialog opens, controls to
    // members on OK. Each DDV line must directly follow the DDX line of the same field, because a
    // failed check puts the focus back on the control exchanged last.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, IDC_NAME, m_name);
        DDV_MaxChars(dx, m_name, 8);
        DDX_Text(dx, IDC_COUNT, m_count);
        // With 250 typed the check fails and the exchange is abandoned here, so the check box
        // below is not read in that pass and the dialog stays open. With 42 it goes on to the end
        // and OK closes the dialog.
        DDV_MinMaxInt(dx, m_count, 1, 99);
        DDX_Check(dx, IDC_GRID, m_grid);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(COptionsDlg, CDialog)
ON_MESSAGE(WM_USER + 1, OnScript)
END_MESSAGE_MAP()

class CMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CSplitterWnd m_wndSplitter;
    CToolBar m_wndToolBar;
    CStatusBar m_wndStatusBar;
    // Changed by OnGrid and by an accepted options dialog. Nothing is redrawn at that point;
    // OnUpdateGrid carries the value to the menu and toolbar later.
    BOOL grid = FALSE;
    // The name and count last accepted with OK. They seed the next dialog, and Cancel leaves them
    // as they were.
    CString name = "crate";
    int count = 3;
    // Starts at 0, which is neither IDOK (1) nor IDCANCEL (2), so a dialog that never ran cannot
    // pass for an answered one.
    INT_PTR optionsAnswer = 0;
    // OnOptions copies this into the dialog before DoModal, so it has to be set before the command
    // is pumped.
    std::function<void(COptionsDlg&)> optionsScript;
    // The cast is unchecked, here and in Right: the column numbers must match the classes handed
    // to CreateView in OnCreateClient, and the panes exist only once that has succeeded.
    CLeftView* Left() { return (CLeftView*)m_wndSplitter.GetPane(0, 0); }
    CRightView* Right() { return (CRightView*)m_wndSplitter.GetPane(0, 1); }

protected:
    // Only reads the profile and fills in the request, so it gives the same result if it is called
    // more than once for a window.
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override
    {
        // The saved placement, axis by axis when it fits the screen.
        CWinApp* app = AfxGetApp();
        int cx = (int)app->GetProfileInt("WinPosition", "WinCx", 500);
        int cy = (int)app->GetProfileInt("WinPosition", "WinCy", 350);
        int x = (int)app->GetProfileInt("WinPosition", "WinX", 20);
        int y = (int)app->GetProfileInt("WinPosition", "WinY", 20);
        // Size and position are taken together or not at all. A saved height of 900 with top 40
        // gives 940, which does not fit a 600 pixel screen, so both stay as they came in. The
        // comparison is strict: a frame ending exactly at the screen's edge is not restored
        // either.
        if (cy + y < GetSystemMetrics(SM_CYSCREEN))
            cs.cy = cy, cs.y = y;
        if (cx + x < GetSystemMetrics(SM_CXSCREEN))
            cs.cx = cx, cs.x = x;
        return CFrameWnd::PreCreateWindow(cs);
    }
    // Runs inside CFrameWnd::OnCreate, before the bars are made. That is why "left active" is
    // logged ahead of "frame created".
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* context) override
    {
        // The grid of one row and two columns must exist before CreateView can put a view in a
        // cell.
        if (!m_wndSplitter.CreateStatic(this, 1, 2))
            return FALSE;
        CWinApp* app = AfxGetApp();
        int tree = (int)app->GetProfileInt("WinPosition", "TreeWidth", 150);
        // Only a starting value: the last column is stretched over whatever width the first one
        // and the bar leave.
        int list = (int)app->GetProfileInt("WinPosition", "ListWidth", 400);
        if (!m_wndSplitter.CreateView(0, 0, RUNTIME_CLASS(CLeftView), CSize(tree, 0), context)
            || !m_wndSplitter.CreateView(0, 1, RUNTIME_CLASS(CRightView), CSize(list, 0), context))
            return FALSE;
        // Without an active view, commands would start their route at the frame and the Copy
        // handlers of the views would not be reached.
        SetActiveView(Left());
        return TRUE;
    }
    // The base call comes first because it creates the splitter and views through OnCreateClient.
    // Returning -1 at any step makes the creation of the window fail, and LoadFrame with it.
    int OnCreate(LPCREATESTRUCT cs)
    {
        if (CFrameWnd::OnCreate(cs) == -1)
            return -1;
        // The leading separator becomes pane 0, the message pane for prompts and "Ready". The key
        // indicators follow as panes 1 to 3.
        static const UINT indicators[]
            = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
        if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP)
            || !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
            return -1;
        if (!m_wndStatusBar.Create(this)
            || !m_wndStatusBar.SetIndicators(indicators, sizeof indicators / sizeof *indicators))
            return -1;
        // Tips and prompts switched on after creation, as programs often do.
        m_wndToolBar.SetBarStyle(
            m_wndToolBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
        // Has to come after LoadToolBar, since the index is looked up from the command among the
        // loaded buttons.
        m_wndToolBar.SetButtonStyle(m_wndToolBar.CommandToIndex(ID_VIEW_GRID), TBBS_CHECKBOX);
        // Docking needs consent from both sides: the bar here and the frame on the next line. Only
        // then can DockControlBar place the bar.
        m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
        EnableDocking(CBRS_ALIGN_ANY);
        DockControlBar(&m_wndToolBar);
        // Logged last, so the entry stands for a frame whose splitter and both bars were all
        // created.
        events.push_back("frame created");
        return 0;
    }
    void OnDestroy()
    {
        // The splitter is still there: its widths and the frame's rectangle are saved.
        CWinApp* app = AfxGetApp();
        // GetColumnInfo hands back the current and the minimum width together. Only the current
        // one is saved; min is there to satisfy the call.
        int cur = 0, min = 0;
        m_wndSplitter.GetColumnInfo(0, cur, min);
        app->WriteProfileInt("WinPosition", "TreeWidth", cur);
        m_wndSplitter.GetColumnInfo(1, cur, min);
        app->WriteProfileInt("WinPosition", "ListWidth", cur);
        // Screen coordinates, the same kind PreCreateWindow feeds back for a top-level window. A
        // frame at 30, 40 of size 600 by 400 is stored as exactly those four numbers.
        CRect r;
        GetWindowRect(&r);
        app->WriteProfileInt("WinPosition", "WinCy", r.Height());
        app->WriteProfileInt("WinPosition", "WinY", r.top);
        app->WriteProfileInt("WinPosition", "WinCx", r.Width());
        app->WriteProfileInt("WinPosition", "WinX", r.left);
        events.push_back("frame destroy");
        CFrameWnd::OnDestroy();
    }
    void OnOpen() { events.push_back("frame open"); }
    // Flips the state only. The check marks follow when OnUpdateGrid next runs, so the button
    // shows the frame's state and not the click.
    void OnGrid()
    {
        grid = !grid;
        events.push_back("frame grid");
    }
    void OnUpdateGrid(CCmdUI* ui) { ui->SetCheck(grid ? 1 : 0); }
    // Values are copied in, edited in the dialog's own members and copied out. DoModal returns
    // only when the dialog has closed, so the command handler stays on the stack all that time.
    void OnOptions()
    {
        COptionsDlg dlg(this);
        dlg.m_name = name;
        dlg.m_count = count;
        dlg.m_grid = grid;
        dlg.script = optionsScript;
        optionsAnswer = dlg.DoModal();
        // After IDOK the members have passed the range checks in DoDataExchange. On any other
        // answer they are dropped with the dialog object.
        if (optionsAnswer == IDOK) {
            name = dlg.m_name;
            count = dlg.m_count;
            grid = dlg.m_grid;
        }
    }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_COMMAND(ID_FILE_OPEN_ITEM, OnOpen)
ON_COMMAND(ID_VIEW_GRID, OnGrid)
ON_UPDATE_COMMAND_UI(ID_VIEW_GRID, OnUpdateGrid)
ON_COMMAND(ID_TOOLS_OPTIONS, OnOptions)
END_MESSAGE_MAP()

class CSampleApp : public CWinApp {
public:
    CSampleApp() : CWinApp("Sample") {}
    // Not an owner: the frame object deletes itself along with its window. This pointer is not
    // cleared then, so ask m_pMainWnd whether a window is still there, as TearDown does.
    CMainFrame* frame = nullptr;
    // Every path asked for, refused ones included, because the entry is made before the name is
    // judged.
    std::vector<std::string> opened;
    // Can be called again on the same object after the first frame was closed; it makes a new
    // frame and overwrites both pointers.
    BOOL InitInstance() override
    {
        frame = new CMainFrame;
        if (!frame->LoadFrame(IDR_MAINFRAME)) {
            delete frame;
            frame = nullptr;
            return FALSE;
        }
        // From here on AfxGetMainWnd answers with the frame, and TearDown knows which window to
        // destroy.
        m_pMainWnd = frame;
        frame->ShowWindow(SW_SHOW);
        frame->UpdateWindow();
        return TRUE;
    }
    CDocument* OpenDocumentFile(LPCSTR path) override
    {
        opened.push_back(path);
        // Only names ending in .ok open.
        std::string p = path;
        // "/maps/a.ok" has 10 characters and its last three match; ".ok" alone has only 3 and is
        // refused. The length test also keeps size() - 3 from wrapping below zero. The returned
        // pointer is no real document, just a value that is not null, so callers may test it but
        // must not use it.
        return p.size() > 3 && p.compare(p.size() - 3, 3, ".ok") == 0 ? (CDocument*)this : nullptr;
    }

protected:
    // The last stop of the command route, reached when neither the active view nor the frame
    // handles the command.
    void OnAbout() { events.push_back("app about"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSampleApp, CWinApp)
ON_COMMAND(ID_APP_ABOUT, OnAbout)
END_MESSAGE_MAP()

class SampleFrame : public UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        events.clear();
        app = std::make_unique<CSampleApp>();
        char profile[512];
        snprintf(profile, sizeof profile, "%s/sample_test.ini",
            getenv("KELBOR_HOME") ? getenv("KELBOR_HOME") : "/tmp");
        profilePath = profile;
        // Removes what an earlier test saved; otherwise its placement and recent files would
        // replace the defaults this test expects.
        remove(profilePath.c_str());
        // The application keeps a bare pointer, so the text is held in profilePath, which lives
        // until after TearDown has dropped the application.
        app->m_pszProfileName = profilePath.c_str();
        // A fixed start for the test clock. Delays such as the tool tip's pass when a test
        // advances it.
        TestSetTickCount(100000);
    }
    // Kept apart from SetUp so that a test can prepare the application first, as the recent files
    // test does, or do without a window, as the command line, thread and file dialog tests do.
    void Start()
    {
        ASSERT_TRUE(app->InitInstance());
        frame = app->frame;
        AppPump();
    }
    void TearDown() override
    {
        // The window must go before the application, because CMainFrame::OnDestroy writes its
        // placement through AfxGetApp. It may be gone already when the test closed it, hence the
        // check.
        if (app->m_pMainWnd && ::IsWindow(app->m_pMainWnd->m_hWnd))
            app->m_pMainWnd->DestroyWindow();
        TestPump(200);
        app.reset();
        UserTest::TearDown();
    }
    // The application's loop without waiting: messages through PreTranslateMessage (accelerators),
    // then its idle time (the bars' update).
    int AppPump(int limit = 400)
    {
        int n = 0;
        MSG m;
        // The limit ends the loop even if handlers keep posting new messages. With the default, at
        // most 400 are handled in one call.
        while (n < limit && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            n++;
            if (m.message == WM_QUIT) {
                quit = true;
                break;
            }
            // A message taken here is finished. Dispatching an accelerator's key as well would
            // deliver it a second time as ordinary keyboard input.
            if (!app->PreTranslateMessage(&m)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
        }
        // One idle pass runs the update handlers for the bars. Button states and panes are
        // therefore current only after an AppPump, not right after the command that changed
        // something.
        app->OnIdle(0);
        return n;
    }
    HWND ToolbarHwnd() { return frame->m_wndToolBar.m_hWnd; }
    // Asks the toolbar control itself, so the answer shows what the update pass really applied and
    // not what a handler would say.
    BOOL ButtonEnabled(UINT id)
    {
        return (BOOL)::SendMessageA(ToolbarHwnd(), TB_ISBUTTONENABLED, id, 0);
    }
    BOOL ButtonChecked(UINT id)
    {
        return (BOOL)::SendMessageA(ToolbarHwnd(), TB_ISBUTTONCHECKED, id, 0);
    }
    // The menu item's state after its pop-up opened.
    UINT MenuState(int popup, UINT id)
    {
        HMENU sub = GetSubMenu(GetMenu(frame->m_hWnd), popup);
        // Sending the message runs the update handlers for this pop-up without opening a menu,
        // which would start a loop of its own.
        frame->SendMessage(WM_INITMENUPOPUP, (WPARAM)sub, popup);
        // For an id that is not in the pop-up, Windows returns all bits set, which reads as greyed
        // and checked at once. The pop-up's position must therefore be the right one for the id.
        return GetMenuState(sub, id, MF_BYCOMMAND);
    }
    void ClickButton(UINT id)
    {
        RECT r;
        // GetItemRect wants a position in the bar, not a command id, so the id is translated
        // first. For a button from 0 to 23 the click lands at 11.
        int index = frame->m_wndToolBar.CommandToIndex(id);
        frame->m_wndToolBar.GetItemRect(index, &r);
        POINT p = At(ToolbarHwnd(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        TestClick(p.x, p.y);
        AppPump();
    }
    void ClickIn(CWnd* wnd)
    {
        POINT p = Middle(wnd->m_hWnd);
        TestClick(p.x, p.y);
        AppPump();
    }
    // Reads the text the status bar object holds for a pane, while ShownText asks the control what
    // it displays.
    std::string PaneText(int index)
    {
        return (const char*)frame->m_wndStatusBar.GetPaneText(index);
    }
    std::string ShownText(int part)
    {
        char text[256] = {};
        ::SendMessageA(frame->m_wndStatusBar.m_hWnd, SB_GETTEXT, (WPARAM)part, (LPARAM)text);
        return text;
    }

    std::unique_ptr<CSampleApp> app;
    // Set by Start and null before it. A second Start replaces it with the new frame.
    CMainFrame* frame = nullptr;
    std::string profilePath;
    // Set once WM_QUIT is met and never cleared by the pump; a test that starts again resets it by
    // hand.
    bool quit = false;
};

TEST_F(SampleFrame, StartsWithItsBarsViewsTitleAndIdleText)
{
    Start();
    EXPECT_EQ(Text(frame->m_hWnd), "Sample");
    EXPECT_EQ(AfxGetMainWnd(), frame);
    ASSERT_NE(frame->Left(), nullptr);
    ASSERT_NE(frame->Right(), nullptr);
    EXPECT_TRUE(frame->Left()->IsKindOf(RUNTIME_CLASS(CLeftView)));
    EXPECT_TRUE(frame->Left()->IsKindOf(RUNTIME_CLASS(CView)));
    EXPECT_FALSE(frame->Left()->IsKindOf(RUNTIME_CLASS(CRightView)));
    EXPECT_EQ(frame->GetActiveView(), frame->Left());
    EXPECT_EQ(frame->Left()->GetParentFrame(), frame);
    // Pane ids count on from AFX_IDW_PANE_FIRST along a row, so column 1 of row 0 is the first id
    // plus 1.
    EXPECT_EQ(frame->m_wndSplitter.IdFromRowCol(0, 1), AFX_IDW_PANE_FIRST + 1);
    // The view becomes active while the frame is still inside its base OnCreate, so its entry
    // comes first.
    EXPECT_EQ(events, (std::vector<std::string>{"left active", "frame created"}));
    // Bars along the edges, the splitter in between.
    CRect client, tb, sb, split;
    frame->GetClientRect(&client);
    frame->m_wndToolBar.GetWindowRect(&tb);
    frame->m_wndStatusBar.GetWindowRect(&sb);
    frame->m_wndSplitter.GetWindowRect(&split);
    // The three window rectangles are in screen coordinates; only after this conversion can they
    // be compared with the client area and with each other.
    frame->ScreenToClient(&tb);
    frame->ScreenToClient(&sb);
    frame->ScreenToClient(&split);
    EXPECT_EQ(tb.top, 0);
    EXPECT_EQ(tb.Width(), client.Width());
    EXPECT_EQ(sb.bottom, client.bottom);
    EXPECT_EQ(split.top, tb.bottom);
    EXPECT_EQ(split.bottom, sb.top);
    // The toolbar from its resource: 8 items, buttons 23 by 22 for 16 by 15 images.
    EXPECT_EQ(frame->m_wndToolBar.GetCount(), 8);
    // Separators count as items and take an index, which is why About, the last button, is found
    // at 7.
    EXPECT_EQ(frame->m_wndToolBar.GetItemID(1), (UINT)ID_SEPARATOR);
    EXPECT_EQ(frame->m_wndToolBar.CommandToIndex(ID_APP_ABOUT), 7);
    RECT b;
    frame->m_wndToolBar.GetItemRect(0, &b);
    EXPECT_EQ(b.right - b.left, 23);
    EXPECT_EQ(b.bottom - b.top, 22);
    // The low word holds the style and the high word the button's current state, which has no part
    // in this check.
    EXPECT_EQ(frame->m_wndToolBar.GetButtonStyle(4) & 0xFFFF, (UINT)TBBS_CHECKBOX);
    // Status panes: the message pane says "Ready"; indicators keep their texts for later.
    EXPECT_EQ(frame->m_wndStatusBar.GetCount(), 4);
    EXPECT_EQ(PaneText(0), "Ready");
    EXPECT_EQ(ShownText(0), "Ready");
    EXPECT_EQ(PaneText(1), "CAP");
    EXPECT_EQ(frame->m_wndStatusBar.CommandToIndex(ID_INDICATOR_SCRL), 3);
}

TEST_F(SampleFrame, CommandsGoToTheActiveViewThenTheFrameThenTheApplication)
{
    Start();
    TestPostCommand(frame->m_hWnd, ID_EDIT_COPY);
    TestPostCommand(frame->m_hWnd, ID_FILE_OPEN_ITEM);
    TestPostCommand(frame->m_hWnd, ID_APP_ABOUT);
    TestPostCommand(frame->m_hWnd, ID_SELECT_ALL); // only the right view has it
    // The commands are only queued so far. Clearing now removes the start-up entries and nothing
    // the commands will log.
    events.clear();
    AppPump();
    // Four commands, three entries: Select All finds no handler while the left view is active and
    // is dropped without a trace.
    EXPECT_EQ(events, (std::vector<std::string>{"left copy", "frame open", "app about"}));
    // A click in the right pane makes it the active view.
    events.clear();
    ClickIn(frame->Right());
    EXPECT_EQ(frame->GetActiveView(), frame->Right());
    EXPECT_EQ(events, (std::vector<std::string>{"left inactive", "right active"}));
    events.clear();
    TestPostCommand(frame->m_hWnd, ID_EDIT_COPY);
    TestPostCommand(frame->m_hWnd, ID_SELECT_ALL);
    AppPump();
    EXPECT_EQ(events, (std::vector<std::string>{"right copy", "select all"}));
    // F6 (an accelerator) moves to the next pane, Ctrl+O runs Open.
    events.clear();
    TestKeyPress(VK_F6);
    AppPump();
    EXPECT_EQ(frame->GetActiveView(), frame->Left());
    // The active view and the keyboard focus have to move together, or keys would go to one pane
    // and commands to the other.
    EXPECT_EQ(::GetFocus(), frame->Left()->m_hWnd);
    TestKeyDown(VK_CONTROL);
    TestKeyPress('O');
    TestKeyUp(VK_CONTROL);
    AppPump();
    // The log was not cleared between the two keys, so it shows the F6 switch followed by the
    // Ctrl+O command.
    EXPECT_EQ(events, (std::vector<std::string>{"right inactive", "left active", "frame open"}));
    // A command its update handler disables does not run, from a key either.
    frame->Left()->canCopy = FALSE;
    events.clear();
    TestKeyDown(VK_CONTROL);
    TestKeyPress('C');
    TestKeyUp(VK_CONTROL);
    // The same command once more without a key, so both ways in are seen to respect the update
    // handler.
    TestPostCommand(frame->m_hWnd, ID_EDIT_COPY);
    AppPump();
    EXPECT_TRUE(events.empty());
}

TEST_F(SampleFrame, UpdateHandlersGreyAndCheckMenuItemsAndToolbarButtons)
{
    Start();
    // Left view active: Select All has no handler on the route, nor has Nobody.
    struct Case {
        // Position of the pop-up on the menu bar, counted from 0, as GetSubMenu expects it.
        int popup;
        UINT id;
        bool grey;
    } left[] = {{0, ID_FILE_OPEN_ITEM, false}, {1, ID_EDIT_COPY, false}, {1, ID_SELECT_ALL, true},
        {1, ID_NOBODY, true}, {3, ID_APP_ABOUT, false}, {0, ID_APP_EXIT, false}};
    for (auto& c : left)
        EXPECT_EQ((MenuState(c.popup, c.id) & MF_GRAYED) != 0, c.grey) << c.id;
    // The system menu, opened by Alt+Space, keeps the desktop's states: its items are system
    // commands, with no handler on the command route.
    HMENU sys = GetSystemMenu(frame->m_hWnd, FALSE);
    TestKeyDown(VK_MENU);
    TestKeyPress(VK_SPACE);
    TestKeyUp(VK_MENU);
    // Queued before the pump on purpose: an open menu reads input in its own loop, and without the
    // Escape waiting there that loop would not end.
    TestKeyPress(VK_ESCAPE);
    AppPump();
    for (UINT id : {SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_CLOSE})
        EXPECT_FALSE(GetMenuState(sys, id, MF_BYCOMMAND) & MF_GRAYED) << id;
    // Restore is the one greyed entry here, because the window is neither minimized nor maximized.
    EXPECT_TRUE(GetMenuState(sys, SC_RESTORE, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(MenuState(1, ID_SELECT_ALL) & MF_GRAYED);
    EXPECT_TRUE(ButtonEnabled(ID_EDIT_COPY));
    EXPECT_FALSE(ButtonEnabled(ID_SELECT_ALL));
    EXPECT_FALSE(ButtonEnabled(ID_NOBODY));
    EXPECT_TRUE(ButtonEnabled(ID_APP_ABOUT));
    // The view's update handler disables Copy; the frame's checks Grid.
    frame->Left()->canCopy = FALSE;
    // Besides toggling the grid, the click ends in AppPump, whose idle pass is what also applies
    // canCopy to the Copy button.
    ClickButton(ID_VIEW_GRID);
    EXPECT_TRUE(frame->grid);
    EXPECT_FALSE(ButtonEnabled(ID_EDIT_COPY));
    EXPECT_TRUE(ButtonChecked(ID_VIEW_GRID));
    EXPECT_TRUE(MenuState(1, ID_EDIT_COPY) & MF_GRAYED);
    EXPECT_TRUE(MenuState(2, ID_VIEW_GRID) & MF_CHECKED);
    // The toolbar's own check follows the handler, not the click: unchecked by the command.
    TestPostCommand(frame->m_hWnd, ID_VIEW_GRID);
    AppPump();
    EXPECT_FALSE(frame->grid);
    EXPECT_FALSE(ButtonChecked(ID_VIEW_GRID));
    // Clicking a greyed button does nothing; the right view brings Select All on.
    events.clear();
    ClickButton(ID_EDIT_COPY);
    EXPECT_TRUE(events.empty());
    // Changing the active view changes the route, and the idle pass after the click enables both
    // buttons: the right view handles Select All, and its Copy has no update handler to refuse it.
    ClickIn(frame->Right());
    EXPECT_TRUE(ButtonEnabled(ID_SELECT_ALL));
    EXPECT_TRUE(ButtonEnabled(ID_EDIT_COPY));
    EXPECT_FALSE(MenuState(1, ID_SELECT_ALL) & MF_GRAYED);
    events.clear();
    ClickButton(ID_SELECT_ALL);
    ClickButton(ID_APP_ABOUT);
    EXPECT_EQ(events, (std::vector<std::string>{"select all", "app about"}));
    // The View menu's bar items: checked while shown; hiding the toolbar gives its room back.
    EXPECT_TRUE(MenuState(2, ID_VIEW_TOOLBAR) & MF_CHECKED);
    CRect before;
    // Only the top edge matters below: with the toolbar hidden the splitter moves up into its
    // room.
    frame->m_wndSplitter.GetWindowRect(&before);
    TestPostCommand(frame->m_hWnd, ID_VIEW_TOOLBAR);
    AppPump();
    EXPECT_FALSE(frame->m_wndToolBar.IsWindowVisible());
    EXPECT_FALSE(MenuState(2, ID_VIEW_TOOLBAR) & MF_CHECKED);
    CRect after;
    frame->m_wndSplitter.GetWindowRect(&after);
    EXPECT_LT(after.top, before.top);
}

TEST_F(SampleFrame, MenuPromptsGoToTheStatusBarAndIdleTextComesBack)
{
    Start();
    HMENU file = GetSubMenu(GetMenu(frame->m_hWnd), 0);
    struct Case {
        UINT id;
        UINT flags;
        HMENU menu;
        const char* shown;
    } cases[] = {
        {ID_FILE_OPEN_ITEM, MF_STRING, file, "Open a file"},
        {ID_APP_EXIT, MF_STRING, file, "Quit the application"},
        {0, MF_POPUP, GetMenu(frame->m_hWnd), ""}, // a pop-up has no prompt
        {ID_NOBODY, MF_STRING, file, "A command nobody handles"},
        {0, 0xFFFF, nullptr, "Ready"}, // the menu closed
    };
    // The order of the rows matters. The pop-up row follows a row that showed a prompt, so its
    // empty text proves the prompt was cleared, and the closing row must come last to bring
    // "Ready" back.
    for (auto& c : cases) {
        // The low word carries the item and the high word its flags. Flags of 0xFFFF with a null
        // menu are how Windows reports that the menu has closed.
        frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(c.id, c.flags), (LPARAM)c.menu);
        EXPECT_EQ(ShownText(0), c.shown) << c.id;
    }
    frame->SetMessageText("Working");
    EXPECT_EQ(PaneText(0), "Working");
    // This overload takes a string id and loads the text, where the call above passes the text
    // itself.
    frame->SetMessageText(AFX_IDS_IDLEMESSAGE);
    EXPECT_EQ(PaneText(0), "Ready");
}

TEST_F(SampleFrame, ToolTipShowsAfterTheDelayWithThePromptOnTheStatusBar)
{
    Start();
    HWND tip = (HWND)::SendMessageA(ToolbarHwnd(), TB_GETTOOLTIPS, 0, 0);
    ASSERT_NE(tip, nullptr);
    RECT r;
    frame->m_wndToolBar.GetItemRect(frame->m_wndToolBar.CommandToIndex(ID_EDIT_COPY), &r);
    // Eight pixels in from the corner is well inside a button of 23 by 22.
    POINT p = At(ToolbarHwnd(), r.left + 8, r.top + 8);
    TestMouseMove(p.x, p.y);
    AppPump();
    // Asked from the control, so the steps below hold for whatever delay it uses. With 500, for
    // example, the checks fall at 250, still hidden, and at 750, shown.
    int delay = (int)::SendMessageA(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0);
    TestAdvanceClock((DWORD)delay / 2);
    AppPump();
    EXPECT_FALSE(IsWindowVisible(tip));
    TestAdvanceClock((DWORD)delay);
    AppPump();
    ASSERT_TRUE(IsWindowVisible(tip));
    EXPECT_EQ(Text(tip), "Copy");
    // The prompt comes from CBRS_FLYBY and the tip from CBRS_TOOLTIPS, both set in
    // CMainFrame::OnCreate after the bar was made.
    EXPECT_EQ(ShownText(0), "Copy the selection and put it on the Clipboard");
    // Away from the toolbar: the tip goes and the idle text comes back.
    TestMouseMove(p.x, p.y + 120);
    AppPump();
    TestAdvanceClock(300);
    AppPump();
    EXPECT_FALSE(IsWindowVisible(tip));
    EXPECT_EQ(ShownText(0), "Ready");
}

TEST_F(SampleFrame, SplitterBarDragsWithTheMouse)
{
    Start();
    int cur = 0, min = 0;
    frame->m_wndSplitter.GetColumnInfo(0, cur, min);
    // The default TreeWidth, since SetUp removed any saved profile.
    EXPECT_EQ(cur, 150);
    CRect split;
    frame->m_wndSplitter.GetClientRect(&split);
    frame->m_wndSplitter.GetColumnInfo(1, cur, min);
    // The last column takes the rest: two sunken edges each and the bar between.
    EXPECT_EQ(cur, split.Width() - 150 - 4 * CSplitterWnd::kBorder - CSplitterWnd::kBar);
    // The left pane's window sits inside its edge.
    CRect left;
    frame->Left()->GetWindowRect(&left);
    frame->m_wndSplitter.ScreenToClient(&left);
    EXPECT_EQ(left.left, 2);
    EXPECT_EQ(left.Width(), 150);
    // Taken one pixel into the bar and dragged 60 pixels right, then 500 left.
    HWND s = frame->m_wndSplitter.m_hWnd;
    // The first column is 150 wide with an edge on either side, so the bar begins at 150 plus two
    // borders; one more pixel is safely on it.
    int barX = 150 + 2 * CSplitterWnd::kBorder + 1;
    POINT down = At(s, barX, 40), moved = At(s, barX + 60, 45);
    TestMouseDown(down.x, down.y);
    AppPump();
    TestMouseMove(moved.x, moved.y);
    AppPump();
    frame->m_wndSplitter.GetColumnInfo(0, cur, min);
    // 150 plus the 60 pixels moved, and already before the button is released: the columns follow
    // the drag as it happens. The 5 pixels of vertical movement have no effect.
    EXPECT_EQ(cur, 210);
    TestMouseUp(moved.x, moved.y);
    AppPump();
    frame->Right()->GetWindowRect(&left);
    frame->m_wndSplitter.ScreenToClient(&left);
    // Counted from the left: the first column with its two edges, the bar, then the right pane's
    // own edge of 2.
    EXPECT_EQ(left.left, 210 + 2 * CSplitterWnd::kBorder + CSplitterWnd::kBar + 2);
    // After the release, moving the mouse changes nothing.
    TestMouseMove(moved.x + 30, moved.y);
    AppPump();
    frame->m_wndSplitter.GetColumnInfo(0, cur, min);
    EXPECT_EQ(cur, 210);
    // The bar now sits 60 pixels further right, so the grab point moves with it. The target lies
    // beyond the splitter's left edge and would give a negative width, which is held at 0.
    POINT far = At(s, barX + 60, 40), back = At(s, -400, 40);
    TestMouseDown(far.x, far.y);
    AppPump();
    TestMouseMove(back.x, back.y);
    AppPump();
    TestMouseUp(back.x, back.y);
    AppPump();
    frame->m_wndSplitter.GetColumnInfo(0, cur, min);
    EXPECT_EQ(cur, 0);
    // Set by the program.
    frame->m_wndSplitter.SetColumnInfo(0, 120, 10);
    // SetColumnInfo only stores the wanted and minimum widths; the panes take them when the layout
    // is recalculated.
    frame->m_wndSplitter.RecalcLayout();
    frame->m_wndSplitter.GetColumnInfo(0, cur, min);
    EXPECT_EQ(cur, 120);
    EXPECT_EQ(min, 10);
}

TEST_F(SampleFrame, PlacementComesFromTheProfileAndIsSavedOnClose)
{
    // First start: the defaults.
    Start();
    CRect r;
    frame->GetWindowRect(&r);
    // Left and top 20 plus the default size of 500 by 350 gives 520 and 370.
    EXPECT_EQ(r, CRect(20, 20, 520, 370));
    // Dragged wider, then closed through File > Exit: the frame and the splitter are saved.
    frame->MoveWindow(30, 40, 600, 400);
    frame->m_wndSplitter.SetColumnInfo(0, 180, 0);
    frame->m_wndSplitter.RecalcLayout();
    TestPostCommand(frame->m_hWnd, ID_APP_EXIT);
    AppPump();
    EXPECT_TRUE(quit);
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    EXPECT_EQ(events.back(), "frame destroy");
    // The fallback of 0 differs from every expected value, so an entry that was never written
    // would show up here.
    EXPECT_EQ(app->GetProfileInt("WinPosition", "WinX", 0), 30u);
    EXPECT_EQ(app->GetProfileInt("WinPosition", "WinCy", 0), 400u);
    EXPECT_EQ(app->GetProfileInt("WinPosition", "TreeWidth", 0), 180u);
    // The next start takes it; a height that would leave the screen keeps the default (the
    // screen's top and three quarters of its height) while the width and left still apply.
    app->WriteProfileInt("WinPosition", "WinCy", 900);
    quit = false;
    // The same application object starts again with a second frame, which reads the profile the
    // first one wrote when it was destroyed.
    Start();
    frame->GetWindowRect(&r);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.Width(), 600);
    EXPECT_EQ(r.top, 0);
    // Three quarters of a screen 600 high. Left and width are judged separately: 30 + 600 fits, so
    // they are still taken from the profile.
    EXPECT_EQ(r.Height(), 450);
    int cur = 0, min = 0;
    frame->m_wndSplitter.GetColumnInfo(0, cur, min);
    EXPECT_EQ(cur, 180);
}

TEST_F(SampleFrame, OptionsDialogExchangesDataAndKeepsBadInputOpen)
{
    Start();
    frame->optionsScript = [&](COptionsDlg& dlg) {
        // The name field has the focus; with its text selected, typing replaces it.
        EXPECT_EQ(dlg.GetFocus()->GetDlgCtrlID(), IDC_NAME);
        dlg.SendDlgItemMessage(IDC_NAME, EM_SETSEL, 0, -1);
        TestTypeText("barrel");
        TestKeyPress(VK_TAB);
        // Tabbing into an edit field selects its text, so the digits replace the 3 that was there.
        TestTypeText("250");
        TestKeyPress(VK_TAB);
        // Space toggles the focused check box from off to on, which is why the frame's grid is
        // TRUE at the end.
        TestKeyPress(VK_SPACE);
        TestKeyPress(VK_RETURN); // refused: 250 is not in 1 to 99, the dialog stays
        TestTypeText("42"); // the count field has the focus now, its text selected
        TestKeyPress(VK_RETURN);
    };
    // Must be arranged before the pump, since the message box appears while AppPump is still
    // inside the dialog.
    TestScriptMessageBox(IDOK); // answers the range message
    TestPostCommand(frame->m_hWnd, ID_TOOLS_OPTIONS);
    // The command handler runs DoModal, so this call returns only after the dialog has been
    // closed.
    AppPump();
    EXPECT_EQ(frame->optionsAnswer, IDOK);
    EXPECT_EQ(std::string((const char*)frame->name), "barrel");
    EXPECT_EQ(frame->count, 42);
    EXPECT_TRUE(frame->grid);
    auto log = TestMessageBoxLog();
    // Exactly one box: 250 was refused once and 42 passed.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].text.find("99"), std::string::npos);
    // Cancel keeps the frame's values.
    frame->optionsScript = [](COptionsDlg&) {
        TestTypeText("other");
        TestKeyPress(VK_ESCAPE);
    };
    TestPostCommand(frame->m_hWnd, ID_TOOLS_OPTIONS);
    AppPump();
    EXPECT_EQ(frame->optionsAnswer, IDCANCEL);
    EXPECT_EQ(std::string((const char*)frame->name), "barrel");
}

TEST_F(SampleFrame, RecentFilesFillTheMenuAndAreKeptInTheProfile)
{
    // Creates the list, with room for three names, before the window exists, so the File menu has
    // it from its first opening.
    app->LoadStandardProfileSettings(3);
    Start();
    // Empty: the item stays, greyed.
    EXPECT_TRUE(MenuState(0, ID_FILE_MRU_FILE1) & MF_GRAYED);
    // Newest goes first and a repeated name moves up instead of appearing twice. After four calls
    // the list is a.ok, gone, b&c.ok; adding d.ok makes it d.ok, a.ok, gone and pushes b&c.ok out.
    for (const char* p : {"/maps/a.ok", "/maps/b&c.ok", "/maps/gone", "/maps/a.ok", "/maps/d.ok"})
        app->AddToRecentFileList(p);
    HMENU file = GetSubMenu(GetMenu(frame->m_hWnd), 0);
    EXPECT_FALSE(MenuState(0, ID_FILE_MRU_FILE1) & MF_GRAYED);
    char text[128];
    std::vector<std::string> items;
    // Tries one id more than the list can hold, so an unwanted fourth item would be noticed.
    for (UINT id = ID_FILE_MRU_FILE1; id < ID_FILE_MRU_FILE1 + 4; id++)
        if (GetMenuStringA(file, id, text, sizeof text, MF_BYCOMMAND) > 0)
            items.push_back(text);
    EXPECT_EQ(items, (std::vector<std::string>{"&1 /maps/d.ok", "&2 /maps/a.ok", "&3 /maps/gone"}));
    // Reopening the menu does not pile the items up.
    MenuState(0, ID_FILE_MRU_FILE1);
    EXPECT_EQ(GetMenuItemCount(file), 8);
    // Choosing one opens it; one that no longer opens leaves the list.
    TestPostCommand(frame->m_hWnd, ID_FILE_MRU_FILE1 + 2);
    TestPostCommand(frame->m_hWnd, ID_FILE_MRU_FILE1 + 1);
    AppPump();
    EXPECT_EQ(app->opened, (std::vector<std::string>{"/maps/gone", "/maps/a.ok"}));
    EXPECT_EQ(app->m_pRecentFileList->GetCount(), 2);
    EXPECT_EQ(std::string((*app->m_pRecentFileList)[0]), "/maps/a.ok");
    // Writes the list to the profile. Two names remain, so asking for a third entry below falls
    // back to "none".
    app->ExitInstance();
    EXPECT_EQ(
        std::string((const char*)app->GetProfileString("Recent File List", "File1")), "/maps/a.ok");
    EXPECT_EQ(std::string((const char*)app->GetProfileString("Recent File List", "File3", "none")),
        "none");
    // A second application on the same profile file stands in for the next run of the program.
    CSampleApp second;
    second.m_pszProfileName = profilePath.c_str();
    second.LoadStandardProfileSettings(3);
    EXPECT_EQ(second.m_pRecentFileList->GetCount(), 2);
}

TEST_F(SampleFrame, CommandLineWordsAndShellCommands)
{
    struct Case {
        const char* line;
        int command;
        const char* file;
        BOOL processed;
    } cases[] = {
        {"", CCommandLineInfo::FileNew, "", TRUE},
        {"\"/maps/my map.ok\"", CCommandLineInfo::FileOpen, "/maps/my map.ok", TRUE},
        {"/maps/missing.map", CCommandLineInfo::FileOpen, "/maps/missing.map", FALSE},
        {"-p /maps/x.ok", CCommandLineInfo::FilePrint, "/maps/x.ok", TRUE},
        {"/Unregister", CCommandLineInfo::AppUnregister, "", FALSE},
    };
    for (auto& c : cases) {
        // A writable copy of the line that lives through the parsing, as m_lpCmdLine is a plain
        // char pointer.
        std::string line = c.line;
        app->m_lpCmdLine = line.data();
        CCommandLineInfo info;
        app->ParseCommandLine(info);
        EXPECT_EQ(info.m_nShellCommand, c.command) << c.line;
        EXPECT_EQ(std::string((const char*)info.m_strFileName), c.file) << c.line;
        // For the two file opens the result comes from CSampleApp::OpenDocumentFile: the name
        // ending in .ok succeeds, and missing.map is refused. No window is needed for this.
        EXPECT_EQ(app->ProcessShellCommand(info), c.processed) << c.line;
    }
}

// The return value becomes the thread's exit code. The counter belongs to the caller and has to
// outlive the thread.
UINT Worker(LPVOID param)
{
    auto* n = (std::atomic<int>*)param;
    n->fetch_add(1);
    return 7;
}

TEST_F(SampleFrame, WorkerThreadsRunTheirFunction)
{
    std::atomic<int> runs{0};
    CWinThread* kept
        = AfxBeginThread(Worker, &runs, THREAD_PRIORITY_HIGHEST, 50000, CREATE_SUSPENDED);
    ASSERT_NE(kept, nullptr);
    // Possible only because the thread starts suspended. Once running, it could finish and delete
    // its object before the flag was cleared, and the handle used below would be gone.
    kept->m_bAutoDelete = FALSE;
    EXPECT_EQ(runs.load(), 0);
    kept->ResumeThread();
    EXPECT_TRUE(testwait::WaitUntil(
        [&] { return WaitForSingleObject(kept->m_hThread, 10) == WAIT_OBJECT_0; }));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(kept->m_hThread, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(runs.load(), 1);
    // With automatic deletion off, the object belongs to the test.
    delete kept;
    // Deleting itself when done (AddressSanitizer would see a leak or a double free).
    CWinThread* gone = AfxBeginThread(Worker, &runs);
    ASSERT_NE(gone, nullptr);
    // The counter lives on this stack, so the test must not return before the thread has added to
    // it. The thread object may vanish at any moment from now on and is not touched again.
    testwait::WaitUntil([&] { return runs.load() >= 2; });
    EXPECT_EQ(runs.load(), 2);
    EXPECT_EQ(AfxBeginThread(nullptr, nullptr), nullptr);
}

TEST_F(SampleFrame, FileDialogAnswersAndSplitsSeveralNames)
{
    CFileDialog open(TRUE, "map", "untitled.map", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
        "Map Files (*.map)|*.map|BSP Files (*.bsp)|*.bsp||");
    // The bars in the filter are turned into zeros, as the Windows structure wants them, so the
    // comparison ends at the first name.
    EXPECT_STREQ(open.m_ofn.lpstrFilter, "Map Files (*.map)");
    TestScriptFileName("/maps/keep/castle.map");
    EXPECT_EQ(open.DoModal(), IDOK);
    EXPECT_EQ(std::string((const char*)open.GetPathName()), "/maps/keep/castle.map");
    EXPECT_EQ(std::string((const char*)open.GetFileName()), "castle.map");
    EXPECT_EQ(std::string((const char*)open.GetFileExt()), "map");
    EXPECT_EQ(std::string((const char*)open.GetFileTitle()), "castle");
    // A null name makes the next dialog answer as if it had been cancelled.
    TestScriptFileName(nullptr);
    EXPECT_EQ(open.DoModal(), IDCANCEL);
    // Several chosen: the folder, then the names, each ended by a zero, then another zero.
    CFileDialog many(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT);
    // The literal's own closing zero follows the written one, and sizeof counts both, so the copy
    // carries the double zero that ends the list. The last entry begins with a slash and is taken
    // as a full path, not joined to the folder.
    static const char list[] = "/maps\0a.map\0b.map\0/other/c.map\0";
    memcpy(many.m_ofn.lpstrFile, list, sizeof list);
    std::vector<std::string> got;
    // Each call returns one path and moves the position on; it becomes null after the last name,
    // which ends the loop.
    for (POSITION pos = many.GetStartPosition(); pos;)
        got.push_back((const char*)many.GetNextPathName(pos));
    EXPECT_EQ(got, (std::vector<std::string>{"/maps/a.map", "/maps/b.map", "/other/c.map"}));
    EXPECT_EQ(std::string((const char*)many.GetPathName()), "/maps/a.map");
    // One name only, as a single path.
    static const char one[] = "/maps/solo.map\0";
    memcpy(many.m_ofn.lpstrFile, one, sizeof one);
    got.clear();
    for (POSITION pos = many.GetStartPosition(); pos;)
        got.push_back((const char*)many.GetNextPathName(pos));
    EXPECT_EQ(got, std::vector<std::string>{"/maps/solo.map"});
    // With an empty buffer there is no first name, so the walk does not start at all.
    many.m_ofn.lpstrFile[0] = 0;
    EXPECT_EQ(many.GetStartPosition(), nullptr);
}

TEST_F(SampleFrame, WindowMatchesItsReviewedPictures)
{
    Start();
    frame->Left()->canCopy = FALSE; // a greyed button in the picture
    TestPostCommand(frame->m_hWnd, ID_VIEW_GRID); // and a checked one
    AppPump();
    // Parks the pointer off the frame, which ends at 520, 370, so that no button is drawn as
    // hovered.
    TestMouseMove(790, 590);
    AppPump();
    TestImage shot;
    ASSERT_TRUE(TestCaptureWindow(frame->m_hWnd, &shot));
    golden::Compare(shot, "mfc_sample_frame.png");
    // The toolbar's tip over Open, with its prompt on the status bar.
    HWND tip = (HWND)::SendMessageA(ToolbarHwnd(), TB_GETTOOLTIPS, 0, 0);
    RECT r;
    frame->m_wndToolBar.GetItemRect(0, &r);
    POINT p = At(ToolbarHwnd(), r.left + 8, r.top + 8);
    TestMouseMove(p.x, p.y);
    AppPump();
    // Long enough for the tip's initial delay to pass on the test clock.
    TestAdvanceClock(2000);
    AppPump();
    ASSERT_TRUE(IsWindowVisible(tip));
    TestImage desk;
    ASSERT_TRUE(TestCaptureDesktop(&desk));
    // The frame's area of the desktop and what lies below it (the tip may hang out).
    TestImage page;
    page.width = 560;
    page.height = 400;
    page.pixels.resize((size_t)page.width * page.height);
    // Copied row by row from the desktop's top left corner. The frame covers 20 to 520 and 20 to
    // 370, so 560 by 400 leaves a margin on every side.
    for (int y = 0; y < page.height; y++)
        for (int x = 0; x < page.width; x++)
            page.pixels[(size_t)y * page.width + x] = desk.At(x, y);
    golden::Compare(page, "mfc_sample_tooltip_page.png");
}

#ifdef KELBOR_TEST_SDL
// Run by the mfc_sample_on_xvfb test under xvfb-run: what the SDL window shows on a real (virtual)
// X display is the headless desktop, and the frame in it is the reviewed picture.
TEST_F(SampleFrame, OnSdlUnderXItLooksAsHeadless)
{
    if (!getenv("DISPLAY"))
        GTEST_SKIP() << "no X display (run under xvfb-run)";
    unsetenv("SDL_VIDEODRIVER");
    // At scale 1 one desktop pixel is one pixel of the window, which the comparison below relies
    // on.
    setenv("KELBOR_SCALE", "1", 1);
    if (KelborStartDesktop("sdl") != 0)
        GTEST_SKIP() << "SDL cannot open the display";
    Start();
    frame->Left()->canCopy = FALSE;
    TestPostCommand(frame->m_hWnd, ID_VIEW_GRID);
    AppPump();
    TestMouseMove(790, 590);
    AppPump();
    AppPump();
    // The idle pump never waits; a program about to wait presents the last frame, as this does.
    TestPump(10);
    SDL_Window* window = SdlDesktopWindow();
    ASSERT_NE(window, nullptr);
    SDL_Surface* shown = SDL_GetWindowSurface(window);
    ASSERT_NE(shown, nullptr) << SDL_GetError();
    ASSERT_EQ(shown->format->BytesPerPixel, 4);
    TestImage desk;
    ASSERT_TRUE(TestCaptureDesktop(&desk));
    // The surface may be larger than the desktop but not smaller, or the loops would read outside
    // it.
    ASSERT_GE(shown->w, desk.width);
    ASSERT_GE(shown->h, desk.height);
    // Mismatches are counted and checked once at the end, rather than reporting a failure for each
    // pixel.
    size_t differ = 0;
    for (int y = 0; y < desk.height; y++)
        for (int x = 0; x < desk.width; x++)
            differ += SdlShownPixel(shown, x, y) != desk.pixels[(size_t)y * desk.width + x];
    EXPECT_EQ(differ, 0u);
    TestImage shot;
    ASSERT_TRUE(TestCaptureWindow(frame->m_hWnd, &shot));
    golden::Compare(shot, "mfc_sample_frame.png");
    // The frame has to go while the desktop is still running. TearDown then finds no window left
    // to destroy.
    frame->DestroyWindow();
    TestPump(100);
    KelborStopDesktop();
    unsetenv("KELBOR_SCALE");
}
#endif

} // namespace

namespace {

// A view that is a tree control: the frame makes it from its run-time class, its notifications
// come back to it, and it is in the command route while active.
class CFolderView : public CCtrlView {
    DECLARE_DYNCREATE(CFolderView)
public:
    CFolderView() : CCtrlView(WC_TREEVIEW, TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT) {}
    // Appends at the end of the top level and returns the new item's handle. The mask says that
    // only the text is filled in. The cast drops const because the structure is shared with calls
    // that write to the text.
    HTREEITEM Add(const char* label)
    {
        TVINSERTSTRUCTA ins{};
        ins.hParent = TVI_ROOT;
        ins.hInsertAfter = TVI_LAST;
        ins.item.mask = TVIF_TEXT;
        ins.item.pszText = (LPSTR)label;
        return (HTREEITEM)SendMessage(TVM_INSERTITEMA, 0, (LPARAM)&ins);
    }
    // Null until OnInitialUpdate has filled the tree. OnSelChanged compares against sounds to tell
    // the items apart.
    HTREEITEM maps = nullptr, sounds = nullptr;

protected:
    void OnInitialUpdate() override
    {
        maps = Add("Maps");
        sounds = Add("Sounds");
        events.push_back("tree filled");
    }
    // The tree control sends this to its parent, which passes it back to the view through the
    // reflected entry in the message map.
    void OnSelChanged(NMHDR* hdr, LRESULT* result)
    {
        auto* tv = (NMTREEVIEWA*)hdr;
        events.push_back(tv->itemNew.hItem == sounds ? "selected Sounds" : "selected other");
        *result = 0;
    }
    void OnCopy() { events.push_back("tree copy"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CFolderView, CCtrlView)
BEGIN_MESSAGE_MAP(CFolderView, CCtrlView)
ON_NOTIFY_REFLECT(TVN_SELCHANGED, OnSelChanged)
ON_COMMAND(ID_EDIT_COPY, OnCopy)
END_MESSAGE_MAP()

TEST_F(UserTest, ControlViewIsTheControlWindowAndHearsItsOwnNotifications)
{
    // This test uses the plain UserTest fixture, which does not clear the log for it.
    events.clear();
    // Created with new because the frame deletes itself when its window is destroyed; an object on
    // the stack would not survive that.
    CFrameWnd* frame = new CFrameWnd;
    CCreateContext context;
    // With a view class in the context, the frame's default OnCreateClient makes the view, so no
    // derived frame class is needed.
    context.m_pNewViewClass = RUNTIME_CLASS(CFolderView);
    ASSERT_TRUE(frame->Create(nullptr, "Trees", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
        CRect(10, 10, 410, 310), nullptr, nullptr, 0, &context));
    // Create alone does not fill the tree; this call sends the initial update that reaches
    // OnInitialUpdate.
    frame->InitialUpdateFrame(nullptr, TRUE);
    TestPump(200);
    auto* view = DYNAMIC_DOWNCAST(CFolderView, frame->GetDescendantWindow(AFX_IDW_PANE_FIRST));
    ASSERT_NE(view, nullptr);
    char cls[64] = {};
    GetClassNameA(view->m_hWnd, cls, sizeof cls);
    EXPECT_STREQ(cls, WC_TREEVIEW);
    EXPECT_EQ(events, std::vector<std::string>{"tree filled"});
    // It fills the frame's client area.
    CRect client, pane;
    frame->GetClientRect(&client);
    view->GetWindowRect(&pane);
    EXPECT_EQ(pane.Width(), client.Width());
    EXPECT_EQ(pane.Height(), client.Height());
    // A click on an item: the tree selects it, its notification comes back to the view, and the
    // view becomes the active one.
    RECT item{};
    // TVM_GETITEMRECT expects the item's handle in the first bytes of the rectangle it will
    // overwrite. Copying the bytes puts it there without treating the RECT as another type. TRUE
    // on the next line asks for the text's area only, so the click hits the label.
    std::memcpy(&item, &view->sounds, sizeof view->sounds);
    ASSERT_TRUE(view->SendMessage(TVM_GETITEMRECT, TRUE, (LPARAM)&item));
    events.clear();
    ClickAt(view->m_hWnd, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
    EXPECT_EQ(events, std::vector<std::string>{"selected Sounds"});
    EXPECT_EQ(frame->GetActiveView(), view);
    events.clear();
    TestPostCommand(frame->m_hWnd, ID_EDIT_COPY);
    TestPump(50);
    EXPECT_EQ(events, std::vector<std::string>{"tree copy"});
    frame->DestroyWindow(); // frame and view delete themselves
    TestPump(50);
}

} // namespace

namespace {

class CPairFrame : public CFrameWnd {
public:
    CSplitterWnd split;

protected:
    // The steps run in order and stop at the first failure, whose FALSE makes the creation of the
    // frame fail. No view is made active here.
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* context) override
    {
        return split.CreateStatic(this, 1, 2)
            && split.CreateView(0, 0, RUNTIME_CLASS(CTreeView), CSize(120, 0), context)
            && split.CreateView(0, 1, RUNTIME_CLASS(CListView), CSize(200, 0), context);
    }
};

TEST_F(UserTest, TreeAndListViewsHandOutTheirWindowsAsControls)
{
    CPairFrame* frame = new CPairFrame;
    ASSERT_TRUE(
        frame->Create(nullptr, "Pair", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(10, 10, 410, 310)));
    TestPump(100);
    // Gives null if the pane is of another class, which the assertions below turn into a clear
    // failure.
    auto* tree = DYNAMIC_DOWNCAST(CTreeView, frame->split.GetPane(0, 0));
    auto* list = DYNAMIC_DOWNCAST(CListView, frame->split.GetPane(0, 1));
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(list, nullptr);
    // The control reference and the view share one window handle, so items added through it appear
    // in the view itself.
    CTreeCtrl& tc = tree->GetTreeCtrl();
    EXPECT_EQ(tc.m_hWnd, tree->m_hWnd);
    HTREEITEM root = tc.InsertItem("Maps");
    tc.InsertItem("e1m1", root);
    // Nested items count too: "Maps" and its child make 2.
    EXPECT_EQ(tc.GetCount(), 2u);
    EXPECT_EQ(std::string((const char*)tc.GetItemText(root)), "Maps");
    CListCtrl& lc = list->GetListCtrl();
    EXPECT_EQ(lc.m_hWnd, list->m_hWnd);
    EXPECT_EQ(lc.InsertItem(0, "castle.map"), 0);
    EXPECT_EQ(lc.GetItemCount(), 1);
    char cls[64] = {};
    GetClassNameA(list->m_hWnd, cls, sizeof cls);
    EXPECT_STREQ(cls, WC_LISTVIEW);
    frame->DestroyWindow();
    TestPump(50);
}

} // namespace
