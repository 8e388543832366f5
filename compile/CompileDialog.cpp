#include "compile/CompileDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "compile/CompilerApp.h"
#include "compile/RunFinish.h"
#include "compile/resources/resource.h"
#include "mfc/CWinApp.h"

using namespace kilnset;

namespace {

std::string ProgramFolder()
{
    char path[1024] = "";
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string p(path, n < sizeof path ? n : 0);
    size_t slash = p.find_last_of("/\\");
    return slash == std::string::npos ? std::string("./") : p.substr(0, slash + 1);
}

bool Checked(const CButton& b) { return b.GetCheck() == BST_CHECKED; }

} // namespace

BEGIN_MESSAGE_MAP(CCompileDlg, CDialog)
ON_BN_CLICKED(IDC_BROWSE, OnBrowse)
ON_BN_CLICKED(IDC_SETDEFAULTS, OnSetDefaults)
ON_BN_CLICKED(IDC_START, OnStartCompiling)
ON_BN_CLICKED(IDC_BSP, OnBspCheck)
ON_BN_CLICKED(IDC_LIGHT, OnLightCheck)
ON_BN_CLICKED(IDC_VIS, OnVisCheck)
ON_BN_CLICKED(IDC_CLEAR, OnClearOutput)
ON_BN_CLICKED(IDC_LAUNCH, OnLaunchCheck)
ON_BN_CLICKED(IDC_BATCH, OnBatchCheck)
ON_NOTIFY(TCN_SELCHANGE, IDC_TAB, OnSelchangeTab)
ON_MESSAGE(WM_SYSCOMMAND, OnSysCommandMessage)
ON_WM_PAINT()
ON_MESSAGE(WM_QUERYDRAGICON, OnQueryDragIconMessage)
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CCompileDlg::CCompileDlg(std::vector<std::string> args, std::string programFolder,
    std::string settingsFolder, CWnd* parent)
    : CDialog(IDD_COMPILE, parent), m_args(std::move(args))
{
    m_programDir = programFolder.empty() ? ProgramFolder() : programFolder;
    m_settingsDir = settingsFolder.empty() ? SettingsFolder(m_programDir) : settingsFolder;
    m_settingsMoved = settingsFolder.empty() && m_settingsDir != m_programDir;
    m_hIcon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCE(IDI_KILNSET));
    m_run = std::make_unique<CompileRun>(m_programDir, m_settingsDir, *this);
}

CCompileDlg::~CCompileDlg()
{
    // Ends a stage process that is still going; the dialog's window is gone by now.
    if (m_run && m_run->Running())
        m_run->Stop();
}

CString CCompileDlg::Text(UINT id) const
{
    char buffer[260] = "";
    ::LoadStringA(AfxGetResourceHandle(), id, buffer, sizeof buffer);
    return CString(buffer);
}

void CCompileDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    const std::pair<int, CWnd*> controls[] = {{IDC_BSP, &m_bsp}, {IDC_LIGHT, &m_light},
        {IDC_VIS, &m_vis}, {IDC_TAB, &m_tab}, {IDC_NOTJUNC, &m_noTjunc}, {IDC_NOFILL, &m_noFill},
        {IDC_NOCLIP, &m_noClip}, {IDC_ONLYENTS, &m_onlyEnts}, {IDC_BSPVERBOSE, &m_bspVerbose},
        {IDC_USEHULLS, &m_useHulls}, {IDC_WATERVIS, &m_waterVis}, {IDC_HULLLABEL, &m_hullLabel},
        {IDC_HULLNUM, &m_hullNum}, {IDC_HULLSPIN, &m_hullSpin}, {IDC_SUBDIVLABEL, &m_subdivLabel},
        {IDC_SUBDIVIDE, &m_subdivide}, {IDC_SUBDIVSPIN, &m_subdivSpin}, {IDC_EXTRA, &m_extra},
        {IDC_DISTSLIDER, &m_distSlider}, {IDC_RANGESLIDER, &m_rangeSlider}, {IDC_NEAR, &m_near},
        {IDC_FAR, &m_far}, {IDC_DIM, &m_dim}, {IDC_BRIGHT, &m_bright}, {IDC_FAST, &m_fast},
        {IDC_VISVERBOSE, &m_visVerbose}, {IDC_GILMODE, &m_gilMode}, {IDC_LEVELLABEL, &m_levelLabel},
        {IDC_TESTLEVEL, &m_testLevel}, {IDC_LEVELSPIN, &m_levelSpin}, {IDC_OUTPUT, &m_output},
        {IDC_MAPNAME, &m_mapName}, {IDC_BROWSE, &m_browse}, {IDC_ELAPSED, &m_elapsed},
        {IDC_PROGRESS, &m_progress}, {IDC_START, &m_start}, {IDC_SETDEFAULTS, &m_setDefaults},
        {IDCANCEL, &m_close}, {IDC_BATCH, &m_batch}, {IDC_REMOVE, &m_remove},
        {IDC_LAUNCH, &m_launch}, {IDC_CLEAR, &m_clear}};
    for (const auto& [id, control] : controls)
        DDX_Control(dx, id, *control);
}

BOOL CCompileDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    CString about = Text(IDS_ABOUTBOX);
    if (HMENU menu = ::GetSystemMenu(m_hWnd, FALSE); menu && !about.IsEmpty()) {
        ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        ::AppendMenuA(menu, MF_STRING, IDM_ABOUTBOX, about);
    }
    SendMessage(WM_SETICON, ICON_BIG, (LPARAM)m_hIcon);
    SendMessage(WM_SETICON, ICON_SMALL, (LPARAM)m_hIcon);

    SetMapPath(InitialMapPath(m_settingsDir, m_args));
    m_loaded = LoadSettings(m_settingsDir);
    LoadBspSettings(m_loaded);
    LoadLightSettings(m_loaded);
    LoadVisSettings(m_loaded);
    LoadGeneralSettings(m_loaded);
    HideLaunchCheck();
    HideSubdivideControls();
    if (m_settingsMoved)
        AddOutputLine("The program's folder " + m_programDir + " cannot be written: the settings are "
            "kept in " + m_settingsDir + kSettingsFile + ".");
    SetTimer(kQuitWatchTimerId, 200, &CCompileDlg::QuitWatchTimerProc);
    return TRUE;
}

void CCompileDlg::SetMapPath(const std::string& path)
{
    m_mapName.SetWindowText(path.c_str());
    // The program's name first, so its window is told from the editor's and the workstation's.
    SetWindowText(("Kilnset - " + path).c_str());
}

std::string CCompileDlg::MapFieldText() const
{
    CString text;
    m_mapName.GetWindowText(text);
    return text.str();
}

// Settings.

void CCompileDlg::LoadBspSettings(const CompileSettings& s)
{
    m_bsp.SetCheck(s.bsp ? BST_CHECKED : BST_UNCHECKED);
    OnBspCheck();
    const BspOptions& b = s.bspOptions;
    m_noTjunc.SetCheck(b.noTjunc);
    m_noFill.SetCheck(b.noFill);
    m_noClip.SetCheck(b.noClip);
    m_onlyEnts.SetCheck(b.onlyEnts);
    m_bspVerbose.SetCheck(b.verbose);
    m_useHulls.SetCheck(b.useHulls);
    m_waterVis.SetCheck(b.waterVis);
    m_hullSpin.SetBuddy(&m_hullNum);
    m_hullSpin.SetRange(0, 5);
    m_hullSpin.SetPos((int)LeadingInt(b.hullNum.c_str()));
    ShowBspPage(SW_SHOW);
}

void CCompileDlg::LoadLightSettings(const CompileSettings& s)
{
    m_light.SetCheck(s.light ? BST_CHECKED : BST_UNCHECKED);
    OnLightCheck();
    m_extra.SetCheck(s.extra);
    m_distSlider.SetRange(0, 200);
    m_rangeSlider.SetRange(0, 200);
    m_distSlider.SetPos(s.distPos);
    m_distSlider.SetTicFreq(100);
    m_rangeSlider.SetPos(s.rangePos);
    m_rangeSlider.SetTicFreq(50);
    ShowLightPage(SW_HIDE);
}

void CCompileDlg::LoadVisSettings(const CompileSettings& s)
{
    m_vis.SetCheck(s.vis ? BST_CHECKED : BST_UNCHECKED);
    OnVisCheck();
    const VisOptions& v = s.visOptions;
    m_fast.SetCheck(v.fast);
    m_visVerbose.SetCheck(v.verbose);
    m_gilMode.SetCheck(v.gilMode);
    m_levelSpin.SetBuddy(&m_testLevel);
    m_levelSpin.SetRange(1, 4);
    m_levelSpin.SetPos((int)LeadingInt(v.testLevel.c_str()));
    ShowVisPage(SW_HIDE);
}

void CCompileDlg::LoadGeneralSettings(const CompileSettings& s)
{
    for (UINT id : {IDS_BSPTAB, IDS_LIGHTTAB, IDS_VISTAB})
        m_tab.InsertItem(m_tab.GetItemCount(), Text(id));
    m_progress.SetRange(0, 10);
    m_progress.SetStep(1);
    m_remove.SetCheck(s.remove);
    m_launch.SetCheck(BST_UNCHECKED);
    OnLaunchCheck();
}

CompileSettings CCompileDlg::SettingsFromControls() const
{
    CompileSettings s = m_loaded;
    s.bsp = Checked(m_bsp);
    s.light = Checked(m_light);
    s.vis = Checked(m_vis);
    s.remove = Checked(m_remove);
    s.launch = Checked(m_launch);
    s.createBatch = Checked(m_batch);
    BspOptions& b = s.bspOptions;
    b.noTjunc = Checked(m_noTjunc);
    b.noFill = Checked(m_noFill);
    b.noClip = Checked(m_noClip);
    b.onlyEnts = Checked(m_onlyEnts);
    b.verbose = Checked(m_bspVerbose);
    b.useHulls = Checked(m_useHulls);
    b.waterVis = Checked(m_waterVis);
    CString text;
    m_hullNum.GetWindowText(text);
    b.hullNum = text.str();
    s.extra = Checked(m_extra);
    s.distPos = m_distSlider.GetPos();
    s.rangePos = m_rangeSlider.GetPos();
    VisOptions& v = s.visOptions;
    v.fast = Checked(m_fast);
    v.verbose = Checked(m_visVerbose);
    v.gilMode = Checked(m_gilMode);
    m_testLevel.GetWindowText(text);
    v.testLevel = text.str();
    return s;
}

void CCompileDlg::SaveSettings()
{
    CompileSettings s = SettingsFromControls();
    // The spin positions are kept, whatever the fields hold.
    s.bspOptions.hullNum = std::to_string(m_hullSpin.GetPos32());
    s.visOptions.testLevel = std::to_string(m_levelSpin.GetPos32());
    if (kilnset::SaveSettings(m_settingsDir, s))
        return;
    // Nothing is lost silently: the settings go to the settings folder, and the box says so.
    DWORD err = GetLastError();
    std::string text = "The settings could not be saved in " + m_settingsDir + kSettingsFile;
    if (std::string why = SystemErrorText(err); !why.empty())
        text += ": " + why;
    std::string fallback = FallbackSettingsFolder();
    if (!fallback.empty() && fallback != m_settingsDir && kilnset::SaveSettings(fallback, s))
        text += "\nThey are saved in " + fallback + kSettingsFile + " instead.";
    CString title;
    GetWindowText(title);
    MessageBox(text.c_str(), title, MB_ICONEXCLAMATION | MB_OK);
}

void CCompileDlg::SetBspDefaults()
{
    for (CButton* b :
        {&m_noTjunc, &m_noFill, &m_noClip, &m_onlyEnts, &m_bspVerbose, &m_useHulls, &m_waterVis})
        b->SetCheck(BST_UNCHECKED);
    m_hullSpin.SetPos(0);
}

void CCompileDlg::SetLightDefaults()
{
    m_extra.SetCheck(BST_UNCHECKED);
    m_distSlider.SetPos(100);
    m_rangeSlider.SetPos(50);
}

void CCompileDlg::SetVisDefaults()
{
    m_fast.SetCheck(BST_UNCHECKED);
    m_visVerbose.SetCheck(BST_UNCHECKED);
    m_levelSpin.SetPos(2);
    m_gilMode.SetCheck(BST_CHECKED);
}

void CCompileDlg::SetGeneralDefaults()
{
    m_bsp.SetCheck(BST_CHECKED);
    OnBspCheck();
    m_light.SetCheck(BST_UNCHECKED);
    OnLightCheck();
    m_vis.SetCheck(BST_UNCHECKED);
    OnVisCheck();
    m_remove.SetCheck(BST_CHECKED);
    m_launch.SetCheck(BST_UNCHECKED);
    OnLaunchCheck();
}

void CCompileDlg::OnSetDefaults()
{
    SetBspDefaults();
    SetLightDefaults();
    SetVisDefaults();
    SetGeneralDefaults();
}

// Pages and their states.

void CCompileDlg::EnableBspPage(BOOL enable)
{
    for (CWnd* w : {(CWnd*)&m_noTjunc, (CWnd*)&m_noFill, (CWnd*)&m_noClip, (CWnd*)&m_onlyEnts,
             (CWnd*)&m_bspVerbose, (CWnd*)&m_useHulls, (CWnd*)&m_hullNum, (CWnd*)&m_hullLabel,
             (CWnd*)&m_hullSpin, (CWnd*)&m_waterVis})
        w->EnableWindow(enable);
}

void CCompileDlg::EnableLightPage(BOOL enable)
{
    for (CWnd* w : {(CWnd*)&m_extra, (CWnd*)&m_distSlider, (CWnd*)&m_rangeSlider, (CWnd*)&m_far,
             (CWnd*)&m_bright, (CWnd*)&m_dim, (CWnd*)&m_near})
        w->EnableWindow(enable);
}

void CCompileDlg::EnableVisPage(BOOL enable)
{
    for (CWnd* w : {(CWnd*)&m_fast, (CWnd*)&m_visVerbose, (CWnd*)&m_levelSpin, (CWnd*)&m_testLevel,
             (CWnd*)&m_levelLabel, (CWnd*)&m_gilMode})
        w->EnableWindow(enable);
}

void CCompileDlg::EnableGeneralControls(BOOL enable)
{
    for (CWnd* w : {(CWnd*)&m_browse, (CWnd*)&m_bsp, (CWnd*)&m_light, (CWnd*)&m_vis,
             (CWnd*)&m_launch, (CWnd*)&m_remove, (CWnd*)&m_close, (CWnd*)&m_clear,
             (CWnd*)&m_setDefaults, (CWnd*)&m_mapName})
        w->EnableWindow(enable);
}

void CCompileDlg::ShowBspPage(int show)
{
    for (CWnd* w : {(CWnd*)&m_noTjunc, (CWnd*)&m_noFill, (CWnd*)&m_noClip, (CWnd*)&m_onlyEnts,
             (CWnd*)&m_bspVerbose, (CWnd*)&m_useHulls, (CWnd*)&m_hullNum, (CWnd*)&m_hullLabel,
             (CWnd*)&m_hullSpin, (CWnd*)&m_waterVis})
        w->ShowWindow(show);
}

void CCompileDlg::ShowLightPage(int show)
{
    for (CWnd* w : {(CWnd*)&m_extra, (CWnd*)&m_distSlider, (CWnd*)&m_rangeSlider, (CWnd*)&m_far,
             (CWnd*)&m_bright, (CWnd*)&m_dim, (CWnd*)&m_near})
        w->ShowWindow(show);
}

void CCompileDlg::ShowVisPage(int show)
{
    for (CWnd* w : {(CWnd*)&m_fast, (CWnd*)&m_visVerbose, (CWnd*)&m_levelSpin, (CWnd*)&m_testLevel,
             (CWnd*)&m_levelLabel, (CWnd*)&m_gilMode})
        w->ShowWindow(show);
}

void CCompileDlg::UpdateStartButton()
{
    m_start.EnableWindow(Checked(m_bsp) || Checked(m_light) || Checked(m_vis));
}

void CCompileDlg::HideLaunchCheck() { m_launch.ShowWindow(SW_HIDE); }

void CCompileDlg::HideSubdivideControls()
{
    for (CWnd* w : {(CWnd*)&m_subdivLabel, (CWnd*)&m_subdivide, (CWnd*)&m_subdivSpin}) {
        w->ShowWindow(SW_HIDE);
        w->EnableWindow(FALSE);
    }
}

void CCompileDlg::OnBspCheck()
{
    bool on = Checked(m_bsp);
    EnableBspPage(on);
    if (on)
        m_start.EnableWindow(TRUE);
    else
        UpdateStartButton();
}

void CCompileDlg::OnLightCheck()
{
    bool on = Checked(m_light);
    EnableLightPage(on);
    if (on)
        m_start.EnableWindow(TRUE);
    else
        UpdateStartButton();
}

void CCompileDlg::OnVisCheck()
{
    bool on = Checked(m_vis);
    EnableVisPage(on);
    if (on)
        m_start.EnableWindow(TRUE);
    else
        UpdateStartButton();
}

void CCompileDlg::OnSelchangeTab(NMHDR*, LRESULT* result)
{
    int tab = m_tab.GetCurSel();
    ShowBspPage(tab == 0 ? SW_SHOW : SW_HIDE);
    ShowLightPage(tab == 1 ? SW_SHOW : SW_HIDE);
    ShowVisPage(tab == 2 ? SW_SHOW : SW_HIDE);
    if (result)
        *result = 0;
}

void CCompileDlg::OnBatchCheck()
{
    if (!m_compiling)
        m_start.SetWindowText(Text(Checked(m_batch) ? IDS_MAKEBATCH : IDS_START));
}

void CCompileDlg::OnLaunchCheck()
{
    m_close.SetWindowText(Text(Checked(m_launch) ? IDS_LAUNCH : IDS_CLOSE));
}

void CCompileDlg::OnClearOutput()
{
    m_output.ResetContent();
    m_maxLineWidth = 0;
    m_output.SetHorizontalExtent(0);
}

void CCompileDlg::OnBrowse()
{
    // The filter's bars become the zeros the open-file dialog reads.
    std::string filter = Text(IDS_MAPFILTER).str();
    std::replace(filter.begin(), filter.end(), '|', '\0');
    filter.push_back('\0');
    CString ext = Text(IDS_MAPEXT), title = Text(IDS_FINDMAP);
    char file[1024];
    std::snprintf(file, sizeof file, "%s", (const char*)Text(IDS_UNTITLED));
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_hWnd;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrTitle = title;
    ofn.lpstrDefExt = ext;
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    if (::GetOpenFileNameA(&ofn))
        SetMapPath(file);
}

// A run.

void CCompileDlg::OnStartCompiling()
{
    if (m_compiling)
        StopCompiling();
    else if (Checked(m_batch))
        WriteBatchFile();
    else
        StartCompiling();
}

UINT_PTR CCompileDlg::StartElapsedTimer()
{
    return SetTimer(kElapsedTimerId, 1000, &CCompileDlg::ElapsedTimerProc);
}

void CCompileDlg::StartCompiling()
{
    CompileSettings s = SettingsFromControls();
    if (!s.AnyStage())
        return;
    m_compiling = 1;
    m_start.SetWindowText(Text(IDS_STOP));
    EnableBspPage(FALSE);
    EnableLightPage(FALSE);
    EnableVisPage(FALSE);
    EnableGeneralControls(FALSE);
    m_progress.SetPos(0);
    m_elapsed.ShowWindow(SW_SHOW);
    m_progress.ShowWindow(SW_SHOW);
    m_timerId = StartElapsedTimer();
    m_mapPath = MapFieldText();
    // A run that cannot begin ends inside Start, through RunFinished.
    m_run->Start(s, m_mapPath, m_timerId == kElapsedTimerId);
}

void CCompileDlg::StopCompiling()
{
    if (m_compiling)
        m_run->Stop();
}

UINT CCompileDlg::CompileThreadProc(CCompileDlg* dialog, DWORD timeoutMs)
{
    if (dialog && dialog->m_compiling && dialog->m_run->Running())
        dialog->m_run->Poll(timeoutMs);
    return 0;
}

void CALLBACK CCompileDlg::ElapsedTimerProc(HWND hwnd, UINT, UINT_PTR, DWORD)
{
    auto* dlg = dynamic_cast<CCompileDlg*>(CWnd::FromHandlePermanent(hwnd));
    if (!dlg || !dlg->m_compiling)
        return;
    dlg->m_run->Tick();
    // Output keeps coming while another window's loop (a message box) runs.
    CompileThreadProc(dlg, 0);
}

void CALLBACK CCompileDlg::QuitWatchTimerProc(HWND hwnd, UINT, UINT_PTR, DWORD)
{
    auto* dlg = dynamic_cast<CCompileDlg*>(CWnd::FromHandlePermanent(hwnd));
    // A question box open on top finishes first; the next tick ends the dialog.
    if (!dlg || dlg->m_asking || !QuitRequested())
        return;
    dlg->KillTimer(kQuitWatchTimerId);
    dlg->StopSaveAndClose();
}

LRESULT CCompileDlg::OnKickIdle(WPARAM, LPARAM)
{
    if (!m_compiling || !m_run->Running())
        return FALSE;
    // Waits a little for the stage, then hands the loop back for input.
    CompileThreadProc(this, 20);
    return m_run->Running();
}

void CCompileDlg::RunFinished(bool failed)
{
    m_lastRunFailed = failed ? 1 : 0;
    if (!m_hWnd)
        return;
    m_close.EnableWindow(TRUE);
    m_elapsed.SetWindowText(Text(IDS_COMPILING));
    m_elapsed.ShowWindow(SW_HIDE);
    m_progress.ShowWindow(SW_HIDE);
    m_compiling = 0;
    m_start.SetWindowText(Text(Checked(m_batch) ? IDS_MAKEBATCH : IDS_START));
    if (m_timerId == kElapsedTimerId) {
        KillTimer(kElapsedTimerId);
    } else {
        CString title;
        GetWindowText(title);
        MessageBox(Text(IDS_BADTIMER), title, MB_ICONEXCLAMATION | MB_OK);
    }
    m_timerId = 0;
    ReenableControls();
}

void CCompileDlg::ReenableControls()
{
    EnableBspPage(Checked(m_bsp));
    EnableLightPage(Checked(m_light));
    EnableVisPage(Checked(m_vis));
    EnableGeneralControls(TRUE);
    UpdateStartButton();
}

void CCompileDlg::WriteBatchFile()
{
    kilnset::WriteBatchFile(m_settingsDir, MapFieldText(), SettingsFromControls(), *this);
}

// Output.

void CCompileDlg::AddOutputLine(const std::string& line)
{
    if (!m_output.m_hWnd)
        return;
    int index = m_output.AddString(line.c_str());
    if (index >= 0)
        m_output.SetCaretIndex(index, TRUE);
    // The horizontal scroll bar reaches the end of the longest line.
    if (HDC dc = ::GetDC(m_output.m_hWnd)) {
        HGDIOBJ old = ::SelectObject(dc, (HGDIOBJ)m_output.GetFont());
        SIZE size{};
        ::GetTextExtentPoint32A(dc, line.c_str(), (int)line.size(), &size);
        ::SelectObject(dc, old);
        ::ReleaseDC(m_output.m_hWnd, dc);
        if (size.cx + 8 > m_maxLineWidth) {
            m_maxLineWidth = size.cx + 8;
            m_output.SetHorizontalExtent(m_maxLineWidth);
        }
    }
}

void CCompileDlg::ShowElapsed(const std::string& text)
{
    if (m_elapsed.m_hWnd)
        m_elapsed.SetWindowText(text.c_str());
}

void CCompileDlg::SetProgress(int position)
{
    if (m_progress.m_hWnd)
        m_progress.SetPos(position);
}

void CCompileDlg::Alert(const std::string& text)
{
    if (!m_hWnd)
        return;
    CString title;
    GetWindowText(title);
    MessageBox(text.c_str(), title, MB_ICONEXCLAMATION | MB_OK);
}

// Closing.

bool CCompileDlg::ConfirmCloseDuringRun()
{
    CString title;
    GetWindowText(title);
    m_asking = true;
    bool yes = MessageBox("A compile is running. Stop it and close Kilnset?", title,
                   MB_YESNO | MB_ICONQUESTION)
        == IDYES;
    m_asking = false;
    return yes;
}

void CCompileDlg::OnCancel()
{
    // Close, Esc or the close box during a run asks first; Yes ends the run before anything is
    // saved.
    if (m_compiling && !ConfirmCloseDuringRun())
        return;
    StopSaveAndClose();
}

void CCompileDlg::StopSaveAndClose()
{
    StopCompiling();
    m_exitCode = ExitCode(Checked(m_launch), m_run->LastRunFailed(), m_run->LastRunStopped());
    SaveSettings();
    CDialog::OnCancel();
}

void CCompileDlg::OnClose()
{
    // The close box also works during a run (Close itself is disabled then).
    if (m_compiling)
        OnCancel();
    else
        Default();
}

// Application, About box and clipboard.

LRESULT CCompileDlg::OnSysCommandMessage(WPARAM wParam, LPARAM lParam)
{
    OnSysCommand((UINT)wParam, lParam);
    return 0;
}

void CCompileDlg::OnSysCommand(UINT id, LPARAM param)
{
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CCompilerAboutDlg about(this);
        about.DoModal();
    } else {
        Default();
    }
}

void CCompileDlg::OnPaint()
{
    if (!::IsIconic(m_hWnd)) {
        Default();
        return;
    }
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    SendMessage(WM_ERASEBKGND, (WPARAM)dc, 0);
    int cx = ::GetSystemMetrics(SM_CXICON), cy = ::GetSystemMetrics(SM_CYICON);
    RECT r;
    GetClientRect(&r);
    ::DrawIcon(dc, (r.right - r.left - cx + 1) / 2, (r.bottom - r.top - cy + 1) / 2, m_hIcon);
    ::EndPaint(m_hWnd, &ps);
}

HCURSOR CCompileDlg::OnQueryDragIcon() { return (HCURSOR)m_hIcon; }

LRESULT CCompileDlg::OnQueryDragIconMessage(WPARAM, LPARAM) { return (LRESULT)OnQueryDragIcon(); }

BOOL CCompileDlg::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_CHAR && msg->wParam == 3 && m_hWnd
        && (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd))) {
        CopySelectionToClipboard();
        return TRUE;
    }
    // The second click of a double click on Start would stop the run the first one started (or
    // start again what it stopped): a double click counts as one click.
    if (msg->message == WM_LBUTTONDBLCLK && m_start.m_hWnd && msg->hwnd == m_start.m_hWnd)
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

void CCompileDlg::CopySelectionToClipboard()
{
    int n = m_output.GetSelCount();
    if (n <= 0)
        return;
    std::unique_ptr<int[]> buffer(new (std::nothrow) int[(size_t)n + 1]);
    if (!buffer) {
        AddOutputLine("Failed to Allocate memory for data buffer.");
        return;
    }
    int got = m_output.GetSelItems(n, buffer.get());
    std::vector<int> indices(buffer.get(), buffer.get() + std::clamp(got, 0, n));
    // The lines in ascending index order, each with its line end.
    std::sort(indices.begin(), indices.end());
    std::string text;
    for (int i : indices) {
        CString line;
        m_output.GetText(i, line);
        text += line.str() + "\r\n";
    }
    PutTextOnClipboard(text);
}

BOOL CCompileDlg::PutTextOnClipboard(const std::string& text)
{
    auto* source = new (std::nothrow) CClipboardTextSource;
    if (!source)
        return FALSE;
    if (!source->SetText(text)) {
        delete source;
        AddOutputLine("*** Attempt to copy to clipboard failed. ***");
        return FALSE;
    }
    return TRUE;
}
