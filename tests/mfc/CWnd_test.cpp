// Windows with message maps: window messages, command routing with update handlers, menus kept
// up to date, reflected notifications, windows that go away inside a handler, and the
// application's message loop.
#include "mfc/CWinApp.h"
#include "mfc/CWnd.h"
#include "win32/ui_helpers.h"

#include <string>
#include <vector>

namespace {

enum {
    ID_FILE_SAVE = 200,
    ID_VIEW_GRID = 201,
    // The range covers 210 to 215, so 216 is free to stand for an id just outside it.
    ID_TOOL_FIRST = 210,
    ID_TOOL_LAST = 215,
    ID_NONE = 220
};
enum {
    kChild = 7,
    kOther = 8
};
// Notification codes are unsigned, so the handlers cast back to int to log -700.
const UINT kCustomCode = (UINT)-700;

// Log shared by the window classes below; the order of its entries is what the tests compare.
// SetUp empties it before each test.
std::vector<std::string> events;

// A child whose own handlers see its notifications before the parent does. The two flags choose
// whether a click goes on to the parent and whether the custom notification destroys it.
class ChildWnd : public CWnd {
public:
    BOOL passOn = FALSE;
    BOOL destroyParent = FALSE;

protected:
    // The result 11 differs from the parent's 22, so the value returned by the send tells who
    // answered.
    void OnCustom(NMHDR* hdr, LRESULT* result)
    {
        events.push_back("child reflect " + std::to_string(hdr->idFrom));
        *result = 11;
        // Takes this window down too while its handler is still running, so nothing after this
        // line touches the object.
        if (destroyParent)
            ::DestroyWindow(::GetParent(m_hWnd));
    }
    BOOL OnClickEx(NMHDR*, LRESULT*)
    {
        events.push_back("child click");
        // TRUE means handled and stops the routing, hence the negation: passOn set to TRUE answers
        // FALSE and the parent is asked next.
        return !passOn;
    }
    void OnDestroy()
    {
        events.push_back("child destroy");
        // Hands the current message on to the default processing.
        Default();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ChildWnd, CWnd)
ON_NOTIFY_REFLECT(kCustomCode, OnCustom)
ON_NOTIFY_REFLECT_EX(NM_CLICK, OnClickEx)
ON_WM_DESTROY()
END_MESSAGE_MAP()

class MainWnd : public CWnd {
public:
    BOOL canSave = TRUE;
    BOOL grid = FALSE;
    int saves = 0;
    std::vector<UINT> tools;
    CSize size;

protected:
    int OnCreate(LPCREATESTRUCT cs)
    {
        events.push_back(std::string("create ") + cs->lpszName);
        // The base answer is passed back because -1 from WM_CREATE would abort the creation.
        return CWnd::OnCreate(cs);
    }
    void OnSize(UINT, int cx, int cy) { size = CSize(cx, cy); }
    void OnFileSave() { saves++; }
    // Decides both how the menu item looks and whether the command runs at all.
    void OnUpdateFileSave(CCmdUI* ui) { ui->Enable(canSave); }
    void OnViewGrid() { grid = !grid; }
    void OnUpdateViewGrid(CCmdUI* ui) { ui->SetCheck(grid); }
    void OnTool(UINT id) { tools.push_back(id); }
    void OnChildNotify(NMHDR* hdr, LRESULT* result)
    {
        events.push_back("parent notify " + std::to_string((int)hdr->code));
        *result = 22;
    }
    LRESULT OnPing(WPARAM w, LPARAM l) { return (LRESULT)(w + l); }
    DECLARE_MESSAGE_MAP()
};

// NM_CLICK is mapped for kChild but not for kOther, which leaves the notification test one case
// that nobody answers.
BEGIN_MESSAGE_MAP(MainWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_COMMAND(ID_FILE_SAVE, OnFileSave)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateFileSave)
ON_COMMAND(ID_VIEW_GRID, OnViewGrid)
ON_UPDATE_COMMAND_UI(ID_VIEW_GRID, OnUpdateViewGrid)
ON_COMMAND_RANGE(ID_TOOL_FIRST, ID_TOOL_LAST, OnTool)
ON_NOTIFY(kCustomCode, kChild, OnChildNotify)
ON_NOTIFY(NM_CLICK, kChild, OnChildNotify)
ON_NOTIFY(kCustomCode, kOther, OnChildNotify)
ON_MESSAGE(WM_USER + 9, OnPing)
END_MESSAGE_MAP()

class CWndTest : public UserTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first; the log is cleared last, so entries from an earlier
        // test do not count.
        UserTest::SetUp();
        events.clear();
    }
    // A failed ASSERT leaves this helper but not the test that called it. Pump then works off the
    // messages that creation left in the queue.
    void Make(MainWnd& w)
    {
        ASSERT_TRUE(w.CreateEx(0, nullptr, "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400,
            300, nullptr, nullptr));
        Pump();
    }
    // Sending rather than posting keeps the header on the stack valid until the handlers are done,
    // and returns the result they stored.
    LRESULT Notify(HWND parent, HWND from, UINT id, UINT code)
    {
        NMHDR hdr{from, id, code};
        return ::SendMessageA(parent, WM_NOTIFY, id, (LPARAM)&hdr);
    }
};

TEST_F(CWndTest, WindowMessagesReachTheirHandlersFromTheFirstOne)
{
    MainWnd w;
    Make(w);
    // WM_CREATE arrives while CreateEx is still running, so the handle must already be tied to the
    // object by then.
    EXPECT_EQ(events, std::vector<std::string>{"create Main"});
    EXPECT_EQ(CWnd::FromHandlePermanent(w.m_hWnd), &w);
    w.MoveWindow(0, 0, 300, 200);
    RECT r;
    w.GetClientRect(&r);
    // WM_SIZE carries the client size, which is smaller than the 300 by 200 given to MoveWindow by
    // the frame and caption.
    EXPECT_EQ(w.size, CSize(r.right, r.bottom));
    EXPECT_EQ(w.SendMessage(WM_USER + 9, 30, 12), 42);
    // Unhandled messages reach the default procedure.
    w.SetWindowText("Renamed");
    CString text;
    w.GetWindowText(text);
    EXPECT_EQ(text, CString("Renamed"));
}

TEST_F(CWndTest, CommandsRunOnlyWhileTheirUpdateHandlerEnablesThem)
{
    MainWnd w;
    Make(w);
    TestPostCommand(w.m_hWnd, ID_FILE_SAVE);
    Pump();
    EXPECT_EQ(w.saves, 1);
    w.canSave = FALSE;
    TestPostCommand(w.m_hWnd, ID_FILE_SAVE);
    // The update handler is asked again when the command arrives, so no menu has to open for the
    // change to count.
    Pump();
    EXPECT_EQ(w.saves, 1);
    // A ranged handler gets the id; an id outside every range is not handled.
    TestPostCommand(w.m_hWnd, ID_TOOL_FIRST + 3);
    TestPostCommand(w.m_hWnd, ID_TOOL_LAST + 1);
    Pump();
    EXPECT_EQ(w.tools, std::vector<UINT>{ID_TOOL_FIRST + 3});
    // With an info structure passed, OnCmdMsg looks the handler up and reports its target instead
    // of running it.
    AFX_CMDHANDLERINFO info{nullptr};
    EXPECT_TRUE(w.OnCmdMsg(ID_TOOL_LAST, CN_COMMAND, nullptr, &info));
    EXPECT_EQ(info.pTarget, &w);
    EXPECT_FALSE(w.OnCmdMsg(ID_NONE, CN_COMMAND, nullptr, &info));
}

TEST_F(CWndTest, AnOpeningMenuShowsTheStateTheUpdateHandlersAskFor)
{
    MainWnd w;
    Make(w);
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, ID_FILE_SAVE, "&Save");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, ID_VIEW_GRID, "&Grid");
    AppendMenuA(menu, MF_STRING, ID_NONE, "Nothing handles this");
    // The two cases are opposites and share one menu, so the second must change what the first
    // left behind.
    struct Case {
        BOOL canSave, grid;
        UINT save, gridState;
    } cases[] = {
        {TRUE, FALSE, MF_ENABLED, MF_UNCHECKED},
        {FALSE, TRUE, MF_GRAYED, MF_CHECKED},
    };
    for (const Case& c : cases) {
        w.canSave = c.canSave;
        w.grid = c.grid;
        // Sent just before a menu appears; the window answers by running the update handler of
        // each item.
        w.SendMessage(WM_INITMENUPOPUP, (WPARAM)menu, 0);
        // MF_ENABLED and MF_UNCHECKED are zero, so masking one flag gives either that flag or 0,
        // the value in the table.
        EXPECT_EQ(GetMenuState(menu, ID_FILE_SAVE, MF_BYCOMMAND) & MF_GRAYED, c.save);
        EXPECT_EQ(GetMenuState(menu, ID_VIEW_GRID, MF_BYCOMMAND) & MF_CHECKED, c.gridState);
        // Without any handler the item is greyed.
        EXPECT_EQ(GetMenuState(menu, ID_NONE, MF_BYCOMMAND) & MF_GRAYED, (UINT)MF_GRAYED);
    }
    // The menu belongs to no window, so it is destroyed by hand.
    DestroyMenu(menu);
}

TEST_F(CWndTest, NotificationsGoToTheChildFirstThenToTheParent)
{
    MainWnd w;
    Make(w);
    // Drops the "create Main" entry that Make produced.
    events.clear();
    ChildWnd child;
    ASSERT_TRUE(child.Create(nullptr, "", WS_VISIBLE, CRect(0, 0, 50, 50), &w, kChild));
    // Reflected and consumed: the parent never sees it.
    EXPECT_EQ(Notify(w.m_hWnd, child.m_hWnd, kChild, kCustomCode), 11);
    // _EX: the child answers whether the parent sees it too.
    EXPECT_EQ(Notify(w.m_hWnd, child.m_hWnd, kChild, NM_CLICK), 0);
    child.passOn = TRUE;
    // The child is asked first and declines, then the parent's handler stores 22.
    EXPECT_EQ(Notify(w.m_hWnd, child.m_hWnd, kChild, NM_CLICK), 22);
    // From a window without an object of ours: straight to the parent.
    HWND plain = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 5, 5, w.m_hWnd,
        (HMENU)(uintptr_t)kOther, nullptr, nullptr);
    EXPECT_EQ(Notify(w.m_hWnd, plain, kOther, kCustomCode), 22);
    EXPECT_EQ(Notify(w.m_hWnd, plain, kOther, NM_CLICK), 0); // nobody handles it
    // The five notifications log 1, 1, 2, 1 and 0 entries. The two come from the click that was
    // passed on, child before parent.
    std::vector<std::string> want{"child reflect 7", "child click", "child click",
        "parent notify " + std::to_string((int)NM_CLICK), "parent notify -700"};
    EXPECT_EQ(events, want);
}

// Deletes itself once its window is gone, as frames and views do.
class SelfDeleting : public CWnd {
public:
    // Static, because the object is gone by the time the test reads the count.
    static int deleted;
    ~SelfDeleting() override { deleted++; }

protected:
    // Runs after the window's last message. Objects of this class must therefore be made with new
    // and not deleted by their creator.
    void PostNcDestroy() override { delete this; }
    void OnTimer(UINT_PTR)
    {
        ::DestroyWindow(m_hWnd);
        // Still safe to touch: the object waits until this handler returns.
        events.push_back(m_hWnd ? "still has a window" : "window gone, object alive");
    }
    DECLARE_MESSAGE_MAP()
};
int SelfDeleting::deleted = 0;

BEGIN_MESSAGE_MAP(SelfDeleting, CWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

TEST_F(CWndTest, AWindowDestroyedInsideItsOwnHandlerOrANotificationDoesNoHarm)
{
    SelfDeleting::deleted = 0;
    auto* w = new SelfDeleting;
    ASSERT_TRUE(w->CreateEx(0, nullptr, "Gone", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr));
    // Copied now, since w is deleted before SendMessage returns and must not be used afterwards.
    HWND hwnd = w->m_hWnd;
    // Sending WM_TIMER directly runs the handler at once, with no timer set.
    w->SendMessage(WM_TIMER, 1);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(SelfDeleting::deleted, 1);
    EXPECT_EQ(events, std::vector<std::string>{"window gone, object alive"});
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);

    // The child's reflected handler destroys the parent (and so itself).
    events.clear();
    MainWnd main;
    Make(main);
    events.clear();
    ChildWnd child;
    child.destroyParent = TRUE;
    ASSERT_TRUE(child.Create(nullptr, "", WS_VISIBLE, CRect(0, 0, 50, 50), &main, kChild));
    // Copied because destroying the window sets main.m_hWnd to null.
    HWND mainHwnd = main.m_hWnd;
    Notify(mainHwnd, child.m_hWnd, kChild, kCustomCode);
    EXPECT_FALSE(IsWindow(mainHwnd));
    EXPECT_EQ(main.m_hWnd, nullptr);
    EXPECT_EQ(child.m_hWnd, nullptr);
    // The destroy entry comes second because DestroyWindow is called from inside the reflected
    // handler. MainWnd logs nothing when it is destroyed.
    EXPECT_EQ(events, (std::vector<std::string>{"child reflect 7", "child destroy"}));
}

TEST_F(CWndTest, SubclassedControlsAndTemporaryObjects)
{
    MainWnd w;
    Make(w);
    HWND edit = CreateWindowExA(0, "EDIT", "abc", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, w.m_hWnd,
        (HMENU)(uintptr_t)5, nullptr, nullptr);
    // The control has no object of its own, so a temporary wrapper comes back. It is absent from
    // the permanent map, and temp must not be used once DeleteTempMap has run.
    CWnd* temp = w.GetDlgItem(5);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->m_hWnd, edit);
    EXPECT_EQ(CWnd::FromHandlePermanent(edit), nullptr);
    CWnd::DeleteTempMap();
    CWnd wrapper;
    // Subclassing enters wrapper in the permanent map, so GetDlgItem now finds it instead of
    // making a temporary one.
    ASSERT_TRUE(wrapper.SubclassDlgItem(5, &w));
    EXPECT_EQ(w.GetDlgItem(5), &wrapper);
    CString text;
    wrapper.GetWindowText(text); // the edit's own procedure still answers
    EXPECT_EQ(text, CString("abc"));
    EXPECT_FALSE(wrapper.SubclassDlgItem(6, &w)); // no such item
    // Puts the control's own procedure back and returns the handle; the edit window itself lives
    // on.
    EXPECT_EQ(wrapper.UnsubclassWindow(), edit);
    EXPECT_EQ(CWnd::FromHandlePermanent(edit), nullptr);
    EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
}

// Starts with two posted commands and one message nothing handles, then quits from its first idle
// call. The quit code carries the number of saves, which shows whether the queue was emptied
// before idling.
class LoopApp : public CWinApp {
public:
    LoopApp() : CWinApp("LoopApp") {}
    MainWnd frame;
    int idles = 0;
    BOOL failInit = FALSE;
    BOOL InitInstance() override
    {
        if (!frame.CreateEx(0, nullptr, "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                nullptr, nullptr))
            return FALSE;
        // Set before the failure exit, so a failed start still has a main window to close.
        m_pMainWnd = &frame;
        if (failInit)
            return FALSE;
        TestPostCommand(frame.m_hWnd, ID_FILE_SAVE);
        TestPostCommand(frame.m_hWnd, ID_FILE_SAVE);
        ::PostMessageA(frame.m_hWnd, WM_USER + 1, 0, 0);
        return TRUE;
    }
    BOOL OnIdle(LONG count) override
    {
        idles++;
        // Idle work waits for an empty queue, so both saves are counted: 2 + 40 gives 42.
        if (idles == 1)
            ::PostQuitMessage(frame.saves + 40);
        return CWinApp::OnIdle(count);
    }
};

TEST_F(CWndTest, TheApplicationRunsItsLoopUntilQuitAndAnswersTheQuitCode)
{
    {
        // The inner scope ends this application before the next is constructed.
        LoopApp app;
        ASSERT_EQ(AfxGetApp(), &app);
        EXPECT_EQ(AfxWinMain(nullptr, nullptr, (LPSTR) "", SW_SHOW), 42);
        EXPECT_EQ(app.frame.saves, 2);
        EXPECT_EQ(app.idles, 1);
    }
    // A failed start closes the main window and runs no loop.
    LoopApp failing;
    failing.failInit = TRUE;
    ASSERT_EQ(AfxGetApp(), &failing);
    EXPECT_EQ(AfxWinMain(nullptr, nullptr, (LPSTR) "", SW_SHOW), 0);
    EXPECT_EQ(failing.frame.m_hWnd, nullptr);
    EXPECT_EQ(failing.idles, 0);
}

} // namespace
