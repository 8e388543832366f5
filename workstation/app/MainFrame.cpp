/*
 * Starts the application, builds its main window and saves the window's placement at the end. The
 * application object settles the settings file's name in its constructor; InitInstance then checks
 * that file, makes the frame and connects the editors to the file list. Making the frame nests the
 * other steps: PreCreateWindow applies the saved placement, OnCreateClient fills the splitter with
 * the two views, and OnCreate adds the bars. Menu commands are passed on to the tree or the list
 * if that view exists.
 */
#include "workstation/app/MainFrame.h"

#include "workstation/app/PathText.h"
#include "workstation/app/Pickers.h"
#include "workstation/app/SettingsFile.h"
#include "workstation/filedialogs/EditorSupport.h"
#include "workstation/views/DirectoryTreeView.h"
#include "workstation/views/FileListView.h"
#include "workstation/views/WorkstationSettings.h"

namespace {

constexpr int kDefaultX = 20, kDefaultY = 20, kDefaultCx = 500, kDefaultCy = 350;
constexpr int kDefaultTreeWidth = 150, kDefaultListWidth = 400;

// The default is answered when the key is missing, so a first run gets the constants above.
int PositionValue(const char* key, int defaultValue)
{
    return (int)AfxGetApp()->GetProfileInt("WinPosition", key, defaultValue);
}

void WritePosition(SettingsProfile& profile, const char* key, int value)
{
    profile.Write("WinPosition", key, std::to_string(value));
}

// The leading separator is the wide pane for help text; the other three show the state of the lock
// keys.
const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};

} // namespace

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_COMMAND(ID_PAK_ADDBASEDIR, OnAddBaseDirectory)
ON_COMMAND(ID_PAK_ADDPROJECTDIR, OnAddProjectDirectory)
ON_COMMAND(ID_PAK_ADDCONFIG, OnAddConfiguration)
ON_COMMAND(ID_PAK_UPDATEVIEWS, OnUpdateViewsCommand)
END_MESSAGE_MAP()

CMainFrame::CMainFrame()
{
    // What LoadFrame does, with a placement of our own: the title (the string's first line),
    // the icon, the menu and the accelerators of resource 128.
    HINSTANCE inst = ::GetModuleHandleA(nullptr);
    CString title;
    title.LoadString(IDR_PAKBENCH);
    std::string text = (LPCSTR)title;
    // Without a line break find answers npos, and substr then keeps the whole text.
    m_strTitle = text.substr(0, text.find('\n')).c_str();
    m_hIcon = ::LoadIconA(inst, MAKEINTRESOURCE(IDR_PAKBENCH));
    // Only a proposal: PreCreateWindow runs inside Create and replaces it with the saved
    // placement.
    CRect placement(kDefaultX, kDefaultY, kDefaultX + kDefaultCx, kDefaultY + kDefaultCy);
    if (!Create(nullptr, m_strTitle, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, placement, nullptr,
            MAKEINTRESOURCE(IDR_PAKBENCH)))
        return;
    m_hAccelTable = ::LoadAcceleratorsA(inst, MAKEINTRESOURCE(IDR_PAKBENCH));
    // Set last, because PostNcDestroy deletes the object once this is true. If it were set
    // earlier, a window that fails during Create would delete the frame while its constructor is
    // still running.
    m_loaded = true;
}

CMainFrame::~CMainFrame() = default;

BOOL CMainFrame::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    int cx = PositionValue("WinCx", kDefaultCx), cy = PositionValue("WinCy", kDefaultCy);
    int x = PositionValue("WinX", kDefaultX), y = PositionValue("WinY", kDefaultY);
    // On a screen 768 high, WinY 300 with WinCy 350 ends at 650 and is kept; WinY 500 would end at
    // 850, so both position and height fall back, to 20 and 350. Ending exactly at the screen's
    // edge falls back as well.
    int screenCx = GetSystemMetrics(SM_CXSCREEN), screenCy = GetSystemMetrics(SM_CYSCREEN);
    // Each axis on its own: one that would not fit on the screen keeps the first-run placement.
    cs.y = cy + y < screenCy ? y : kDefaultY;
    cs.cy = cy + y < screenCy ? cy : kDefaultCy;
    cs.x = cx + x < screenCx ? x : kDefaultX;
    cs.cx = cx + x < screenCx ? cx : kDefaultCx;
    return TRUE;
}

// Called from CFrameWnd::OnCreate, so the panes exist before the bars are made. The id
// AFX_IDW_PANE_FIRST marks the splitter as the window that gets the space the bars leave free.
BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* context)
{
    if (!m_wndSplitter.CreateStatic(this, 1, 2, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST))
        return FALSE;
    int treeWidth = PositionValue("TreeWidth", kDefaultTreeWidth);
    int listWidth = PositionValue("ListWidth", kDefaultListWidth);
    if (!m_wndSplitter.CreateView(
            0, 0, RUNTIME_CLASS(CDirectoryTreeView), CSize(treeWidth, 0), context))
        return FALSE;
    if (!m_wndSplitter.CreateView(0, 1, RUNTIME_CLASS(CFileListView), CSize(listWidth, 0), context))
        return FALSE;
    // The active view is the first to be offered the frame's commands; at the start this is the
    // tree.
    SetActiveView((CView*)m_wndSplitter.GetPane(0, 0));
    return TRUE;
}

// Any -1 makes the window's creation fail, so Create in the constructor fails too and Loaded()
// stays false.
int CMainFrame::OnCreate(LPCREATESTRUCT cs)
{
    if (CFrameWnd::OnCreate(cs) == -1)
        return -1;
    if (!m_wndToolBar.Create(this) || !m_wndToolBar.LoadToolBar(IDR_PAKBENCH))
        return -1;
    if (!m_wndStatusBar.Create(this)
        || !m_wndStatusBar.SetIndicators(kIndicators, sizeof kIndicators / sizeof kIndicators[0]))
        return -1;
    m_wndToolBar.SetBarStyle(
        m_wndToolBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    // Docking must be allowed by both the bar and the frame before DockControlBar can place the
    // bar.
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndToolBar);
    // Gives m_normal a first value, so there is a rectangle to save even if the window is never
    // moved or sized.
    GetWindowRect(&m_normal);
    return 0;
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The base class goes first, so the rectangle is read after the message has taken effect.
    // Leaving out the maximised and minimised states means that closing a maximised window still
    // saves the size it would be restored to.
    LRESULT r = CFrameWnd::WindowProc(message, wParam, lParam);
    if ((message == WM_SIZE || message == WM_MOVE) && m_hWnd && !::IsZoomed(m_hWnd)
        && !::IsIconic(m_hWnd))
        GetWindowRect(&m_normal);
    return r;
}

// WM_DESTROY reaches the frame before its child windows are destroyed, so the splitter can still
// be asked for its column widths.
void CMainFrame::OnDestroy()
{
    std::string path = WorkstationSettings::ProfilePath();
    if (!path.empty()) {
        SettingsProfile profile(path);
        // If the profile cannot be opened for writing, the placement is not saved and the window
        // closes as usual.
        if (profile.Begin()) {
            int tree = kDefaultTreeWidth, list = kDefaultListWidth, min = 0;
            if (m_wndSplitter.m_hWnd) {
                m_wndSplitter.GetColumnInfo(0, tree, min);
                m_wndSplitter.GetColumnInfo(1, list, min);
            }
            WritePosition(profile, "TreeWidth", tree);
            WritePosition(profile, "ListWidth", list);
            WritePosition(profile, "WinCy", m_normal.Height());
            WritePosition(profile, "WinY", m_normal.top);
            WritePosition(profile, "WinCx", m_normal.Width());
            WritePosition(profile, "WinX", m_normal.left);
            profile.Commit();
        }
    }
    CFrameWnd::OnDestroy();
}

// Collects the places to start from when `initial` is empty: first the default path in the list's
// settings, then the directory it shows. Without a list both stay empty.
std::string CMainFrame::ChooseDirectory(const std::string& initial)
{
    std::string game, listed;
    if (CFileListView* list = GetFileListView()) {
        game = list->m_settings.m_DefaultPath;
        listed = list->CurrentDirectory();
    }
    return ::ChooseDirectory(initial, game, listed, m_hWnd);
}

// The leading :: is needed: an unqualified call would find this member again and recurse without
// end.
std::string CMainFrame::FormatName(const std::string& name) { return ::FormatName(name); }

// Reached from the menu and, through FileClipboardHost, at the end of a paste.
void CMainFrame::OnUpdateViews()
{
    if (CDirectoryTreeView* tree = GetDirectoryTreeView())
        tree->UpdateView();
    if (CFileListView* list = GetFileListView())
        list->UpdateView();
}

void CMainFrame::OnAddBaseDirectory()
{
    if (CDirectoryTreeView* tree = GetDirectoryTreeView())
        tree->AddBaseDirectory();
}

void CMainFrame::OnAddProjectDirectory()
{
    if (CDirectoryTreeView* tree = GetDirectoryTreeView())
        tree->AddProjectDirectory();
}

void CMainFrame::OnAddConfiguration()
{
    if (CFileListView* list = GetFileListView())
        list->AddConfiguration();
}

// About box and application.

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ::SetDlgItemTextA(m_hWnd, IDC_ABOUT_TEXT,
        "Pakbench browses the game's directories and opens, edits and rebuilds its files: "
        "pack and wad archives, maps, textures, pictures, sprites, models and lumps.\r\n\r\n"
        "Add base and project directories and game configurations under Options.");
    return TRUE;
}

BEGIN_MESSAGE_MAP(CPakbenchApp, CWinApp)
ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
END_MESSAGE_MAP()

CPakbenchApp::CPakbenchApp() : CWinApp("Pakbench")
{
    char program[1024] = "";
    DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
    // A result equal to the buffer size means the name was cut off, and 0 means the call failed;
    // both give an empty path instead of a wrong folder.
    std::string path(program, n < sizeof program ? n : 0);
    // ParentPart keeps the separator, so "C:/Tools/Program.exe" leads to "C:/Tools/Pakbench" as
    // the argument.
    m_profile = DefaultProfilePath(ParentPart(path) + "Pakbench");
    // This points into m_profile, so that string must not be changed afterwards.
    m_pszProfileName = m_profile.c_str();
}

BOOL CPakbenchApp::InitInstance()
{
    // A damaged settings file, or one of a later version, is put aside before anything reads it.
    std::string path = WorkstationSettings::ProfilePath();
    if (!path.empty())
        CheckSettingsFileOnce(path);
    auto* frame = new CMainFrame;
    if (!frame->Loaded()) {
        // PostNcDestroy does not delete a frame that failed to load, so the window is destroyed
        // first and the object is then deleted here, once.
        if (frame->m_hWnd)
            frame->DestroyWindow();
        delete frame;
        return FALSE;
    }
    // From here on the frame deletes itself when its window ends. Message boxes also find their
    // owner through this pointer.
    m_pMainWnd = frame;
    // The editors ask the list for an extension's program and show the files they write there.
    RegisterFileEditors();
    // Each callback looks the list up when it is called instead of keeping a pointer, so it still
    // works when there is no list: it then answers an empty string or does nothing.
    Editors().getApplication = [](const std::string& extension) {
        CFileListView* list = GetFileListView();
        return list ? FileOpener(list->m_settings, *list).GetApplication(extension) : std::string();
    };
    Editors().checkForFile = [](const std::string& file) {
        if (CFileListView* list = GetFileListView())
            list->CheckForFile(file);
    };
    Editors().checkForDirectory = [](const std::string& folder) {
        if (CFileListView* list = GetFileListView())
            list->CheckForDirectory(folder);
    };
    Editors().listedDirectory = [] {
        CFileListView* list = GetFileListView();
        return list ? list->CurrentDirectory() : std::string();
    };
    frame->ShowWindow(m_nCmdShow);
    // The bars are placed once they can be seen.
    frame->RecalcLayout();
    frame->UpdateWindow();
    // Nothing named on the command line is opened.
    CCommandLineInfo info;
    ParseCommandLine(info);
    return TRUE;
}

void CPakbenchApp::OnAppAbout()
{
    CAboutDlg about;
    about.DoModal();
}
