/*
 * Runs the compile window: settings are loaded into its controls, read back from them to start a
 * run or write a batch file, and saved when the window closes. No thread is started here; the
 * CompileRun object is polled on the window's own thread from OnKickIdle and from a timer, and is
 * given the dialog to report to. `compiling_` ties it together: it turns Start into Stop, gates
 * the polling and decides whether closing asks first. StartCompiling locks the controls and
 * RunFinished unlocks them, so a run has to end through RunFinished.
 */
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

bool Checked(const CButton& b) { return b.GetCheck() == BST_CHECKED; }

} // namespace

// The two timers have no entry here because SetTimer gives each its own callback.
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
    : CDialog(IDD_COMPILE, parent), args_(std::move(args))
{
    // The program folder is settled first because the default settings folder is derived from it.
    programDir_ = programFolder.empty() ? ProgramFolder() : programFolder;
    settingsDir_ = settingsFolder.empty() ? SettingsFolder(programDir_) : settingsFolder;
    // True only when the folder was worked out here and differs from the program's; a folder
    // passed in by the caller does not count. OnInitDialog then tells the user where the settings
    // are.
    settingsMoved_ = settingsFolder.empty() && settingsDir_ != programDir_;
    icon_ = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCE(IDI_KILNSET));
    // Made last, since it needs both folders. It holds on to the dialog as the place to report to,
    // and the dialog owns it.
    run_ = std::make_unique<CompileRun>(programDir_, settingsDir_, *this);
}

CCompileDlg::~CCompileDlg()
{
    // Ends a stage process that is still going; the dialog's window is gone by now.
    if (run_ && run_->Running())
        run_->Stop();
}

CString CCompileDlg::Text(UINT id) const
{
    // Starts empty, so a missing string yields empty text. A string of more than 259 characters is
    // cut.
    char buffer[260] = "";
    ::LoadStringA(AfxGetResourceHandle(), id, buffer, sizeof buffer);
    return CString(buffer);
}

// Only ties members to their controls. No values move here: the Load methods fill the controls and
// SettingsFromControls reads them.
void CCompileDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    const std::pair<int, CWnd*> controls[] = {{IDC_BSP, &bsp_}, {IDC_LIGHT, &light_},
        {IDC_VIS, &vis_}, {IDC_TAB, &tab_}, {IDC_NOTJUNC, &noTjunc_}, {IDC_NOFILL, &noFill_},
        {IDC_NOCLIP, &noClip_}, {IDC_ONLYENTS, &onlyEnts_}, {IDC_BSPVERBOSE, &bspVerbose_},
        {IDC_USEHULLS, &useHulls_}, {IDC_WATERVIS, &waterVis_}, {IDC_HULLLABEL, &hullLabel_},
        {IDC_HULLNUM, &hullNum_}, {IDC_HULLSPIN, &hullSpin_}, {IDC_SUBDIVLABEL, &subdivLabel_},
        {IDC_SUBDIVIDE, &subdivide_}, {IDC_SUBDIVSPIN, &subdivSpin_}, {IDC_EXTRA, &extra_},
        {IDC_DISTSLIDER, &distSlider_}, {IDC_RANGESLIDER, &rangeSlider_}, {IDC_NEAR, &near_},
        {IDC_FAR, &far_}, {IDC_DIM, &dim_}, {IDC_BRIGHT, &bright_}, {IDC_FAST, &fast_},
        {IDC_VISVERBOSE, &visVerbose_}, {IDC_GILMODE, &gilMode_}, {IDC_LEVELLABEL, &levelLabel_},
        {IDC_TESTLEVEL, &testLevel_}, {IDC_LEVELSPIN, &levelSpin_}, {IDC_OUTPUT, &output_},
        {IDC_MAPNAME, &mapName_}, {IDC_BROWSE, &browse_}, {IDC_ELAPSED, &elapsed_},
        {IDC_PROGRESS, &progress_}, {IDC_START, &start_}, {IDC_SETDEFAULTS, &setDefaults_},
        {IDCANCEL, &close_}, {IDC_BATCH, &batch_}, {IDC_REMOVE, &remove_},
        {IDC_LAUNCH, &launch_}, {IDC_CLEAR, &clear_}};
    for (const auto& [id, control] : controls)
        DDX_Control(dx, id, *control);
}

BOOL CCompileDlg::OnInitDialog()
{
    // In MFC the base class calls DoDataExchange here, so the control members can be used only
    // after this line.
    CDialog::OnInitDialog();

    CString about = Text(IDS_ABOUTBOX);
    if (HMENU menu = ::GetSystemMenu(m_hWnd, FALSE); menu && !about.IsEmpty()) {
        ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        ::AppendMenuA(menu, MF_STRING, IDM_ABOUTBOX, about);
    }
    SendMessage(WM_SETICON, ICON_BIG, (LPARAM)icon_);
    SendMessage(WM_SETICON, ICON_SMALL, (LPARAM)icon_);

    // The three page loaders leave the BSP page showing and the other two hidden, which matches
    // the first tab. Loading also sets the enabled state of each page and of Start.
    SetMapPath(InitialMapPath(settingsDir_, args_));
    loaded_ = LoadSettings(settingsDir_);
    LoadBspSettings(loaded_);
    LoadLightSettings(loaded_);
    LoadVisSettings(loaded_);
    LoadGeneralSettings(loaded_);
    HideLaunchCheck();
    HideSubdivideControls();
    if (settingsMoved_)
        AddOutputLine("The program's folder " + programDir_ + " cannot be written: the settings are "
            "kept in " + settingsDir_ + kSettingsFile + ".");
    // A request to quit is polled for, so it is noticed within about 200 ms, or once an open
    // question has been answered.
    SetTimer(kQuitWatchTimerId, 200, &CCompileDlg::QuitWatchTimerProc);
    return TRUE;
}

// Sets the field and the title together. Text typed into the field later does not reach the title;
// a run or a batch file picks it up through MapFieldText.
void CCompileDlg::SetMapPath(const std::string& path)
{
    mapName_.SetWindowText(path.c_str());
    // The program's name first, so its window is told from the editor's and the workstation's.
    SetWindowText(("Kilnset - " + path).c_str());
}

std::string CCompileDlg::MapFieldText() const
{
    CString text;
    mapName_.GetWindowText(text);
    return text.str();
}

// Settings.

void CCompileDlg::LoadBspSettings(const CompileSettings& s)
{
    bsp_.SetCheck(s.bsp ? BST_CHECKED : BST_UNCHECKED);
    // Setting a check box from code sends no click, so the handler is called by hand to bring the
    // page and Start into line. The other loaders and the defaults do the same.
    OnBspCheck();
    const BspOptions& b = s.bspOptions;
    noTjunc_.SetCheck(b.noTjunc);
    noFill_.SetCheck(b.noFill);
    noClip_.SetCheck(b.noClip);
    onlyEnts_.SetCheck(b.onlyEnts);
    bspVerbose_.SetCheck(b.verbose);
    useHulls_.SetCheck(b.useHulls);
    waterVis_.SetCheck(b.waterVis);
    hullSpin_.SetBuddy(&hullNum_);
    // The range goes before the position because the control limits a position to its current
    // range; a stored 9 ends up as 5.
    hullSpin_.SetRange(0, 5);
    hullSpin_.SetPos((int)LeadingInt(b.hullNum.c_str()));
    ShowBspPage(SW_SHOW);
}

void CCompileDlg::LoadLightSettings(const CompileSettings& s)
{
    light_.SetCheck(s.light ? BST_CHECKED : BST_UNCHECKED);
    OnLightCheck();
    extra_.SetCheck(s.extra);
    // Set before the positions: a slider starts with the range 0 to 100, so a stored 150 would be
    // cut to 100.
    distSlider_.SetRange(0, 200);
    rangeSlider_.SetRange(0, 200);
    distSlider_.SetPos(s.distPos);
    distSlider_.SetTicFreq(100);
    rangeSlider_.SetPos(s.rangePos);
    rangeSlider_.SetTicFreq(50);
    ShowLightPage(SW_HIDE);
}

void CCompileDlg::LoadVisSettings(const CompileSettings& s)
{
    vis_.SetCheck(s.vis ? BST_CHECKED : BST_UNCHECKED);
    OnVisCheck();
    const VisOptions& v = s.visOptions;
    fast_.SetCheck(v.fast);
    visVerbose_.SetCheck(v.verbose);
    gilMode_.SetCheck(v.gilMode);
    levelSpin_.SetBuddy(&testLevel_);
    levelSpin_.SetRange(1, 4);
    levelSpin_.SetPos((int)LeadingInt(v.testLevel.c_str()));
    ShowVisPage(SW_HIDE);
}

void CCompileDlg::LoadGeneralSettings(const CompileSettings& s)
{
    // The insertion order fixes the indices 0, 1 and 2 that OnSelchangeTab maps to the pages.
    for (UINT id : {IDS_BSPTAB, IDS_LIGHTTAB, IDS_VISTAB})
        tab_.InsertItem(tab_.GetItemCount(), Text(id));
    progress_.SetRange(0, 10);
    progress_.SetStep(1);
    remove_.SetCheck(s.remove);
    // Starts cleared whatever the loaded settings say, and the label of Close is then set to
    // match.
    launch_.SetCheck(BST_UNCHECKED);
    OnLaunchCheck();
}

CompileSettings CCompileDlg::SettingsFromControls() const
{
    // Starting from the loaded settings keeps the values of fields that have no control here.
    CompileSettings s = loaded_;
    s.bsp = Checked(bsp_);
    s.light = Checked(light_);
    s.vis = Checked(vis_);
    s.remove = Checked(remove_);
    s.launch = Checked(launch_);
    s.createBatch = Checked(batch_);
    BspOptions& b = s.bspOptions;
    b.noTjunc = Checked(noTjunc_);
    b.noFill = Checked(noFill_);
    b.noClip = Checked(noClip_);
    b.onlyEnts = Checked(onlyEnts_);
    b.verbose = Checked(bspVerbose_);
    b.useHulls = Checked(useHulls_);
    b.waterVis = Checked(waterVis_);
    CString text;
    // The text as typed goes to the run or the batch file. SaveSettings replaces it with the spin
    // position, which lies within the range.
    hullNum_.GetWindowText(text);
    b.hullNum = text.str();
    s.extra = Checked(extra_);
    s.distPos = distSlider_.GetPos();
    s.rangePos = rangeSlider_.GetPos();
    VisOptions& v = s.visOptions;
    v.fast = Checked(fast_);
    v.verbose = Checked(visVerbose_);
    v.gilMode = Checked(gilMode_);
    testLevel_.GetWindowText(text);
    v.testLevel = text.str();
    return s;
}

void CCompileDlg::SaveSettings()
{
    CompileSettings s = SettingsFromControls();
    // The spin positions are kept, whatever the fields hold.
    s.bspOptions.hullNum = std::to_string(hullSpin_.GetPos32());
    s.visOptions.testLevel = std::to_string(levelSpin_.GetPos32());
    // The qualifier is needed: inside this class a plain SaveSettings names this method, which
    // would hide the free function.
    if (kilnset::SaveSettings(settingsDir_, s))
        return;
    // Nothing is lost silently: the settings go to the settings folder, and the box says so.
    DWORD err = GetLastError();
    // The error code is read before this text is built, because later calls may overwrite it.
    std::string text = "The settings could not be saved in " + settingsDir_ + kSettingsFile;
    if (std::string why = SystemErrorText(err); !why.empty())
        text += ": " + why;
    std::string fallback = FallbackSettingsFolder();
    // Tried only when it is a different folder from the one that just failed. The added line
    // appears only if this second save worked; otherwise the box reports the failure alone.
    if (!fallback.empty() && fallback != settingsDir_ && kilnset::SaveSettings(fallback, s))
        text += "\nThey are saved in " + fallback + kSettingsFile + " instead.";
    CString title;
    GetWindowText(title);
    MessageBox(text.c_str(), title, MB_ICONEXCLAMATION | MB_OK);
}

void CCompileDlg::SetBspDefaults()
{
    for (CButton* b :
        {&noTjunc_, &noFill_, &noClip_, &onlyEnts_, &bspVerbose_, &useHulls_, &waterVis_})
        b->SetCheck(BST_UNCHECKED);
    hullSpin_.SetPos(0);
}

void CCompileDlg::SetLightDefaults()
{
    extra_.SetCheck(BST_UNCHECKED);
    distSlider_.SetPos(100);
    rangeSlider_.SetPos(50);
}

void CCompileDlg::SetVisDefaults()
{
    fast_.SetCheck(BST_UNCHECKED);
    visVerbose_.SetCheck(BST_UNCHECKED);
    levelSpin_.SetPos(2);
    gilMode_.SetCheck(BST_CHECKED);
}

// BSP is ticked first, so Start stays enabled while the handlers for the other two, now cleared,
// look for a remaining stage. The batch box is left as it is.
void CCompileDlg::SetGeneralDefaults()
{
    bsp_.SetCheck(BST_CHECKED);
    OnBspCheck();
    light_.SetCheck(BST_UNCHECKED);
    OnLightCheck();
    vis_.SetCheck(BST_UNCHECKED);
    OnVisCheck();
    remove_.SetCheck(BST_CHECKED);
    launch_.SetCheck(BST_UNCHECKED);
    OnLaunchCheck();
}

// Changes the controls only; the settings file is written when the dialog closes.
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
    for (CWnd* w : {(CWnd*)&noTjunc_, (CWnd*)&noFill_, (CWnd*)&noClip_, (CWnd*)&onlyEnts_,
             (CWnd*)&bspVerbose_, (CWnd*)&useHulls_, (CWnd*)&hullNum_, (CWnd*)&hullLabel_,
             (CWnd*)&hullSpin_, (CWnd*)&waterVis_})
        w->EnableWindow(enable);
}

void CCompileDlg::EnableLightPage(BOOL enable)
{
    for (CWnd* w : {(CWnd*)&extra_, (CWnd*)&distSlider_, (CWnd*)&rangeSlider_, (CWnd*)&far_,
             (CWnd*)&bright_, (CWnd*)&dim_, (CWnd*)&near_})
        w->EnableWindow(enable);
}

void CCompileDlg::EnableVisPage(BOOL enable)
{
    for (CWnd* w : {(CWnd*)&fast_, (CWnd*)&visVerbose_, (CWnd*)&levelSpin_, (CWnd*)&testLevel_,
             (CWnd*)&levelLabel_, (CWnd*)&gilMode_})
        w->EnableWindow(enable);
}

// Start is left out because it serves as Stop during a run. The batch box is left out too, so it
// can be clicked in mid-run, which OnBatchCheck allows for.
void CCompileDlg::EnableGeneralControls(BOOL enable)
{
    for (CWnd* w : {(CWnd*)&browse_, (CWnd*)&bsp_, (CWnd*)&light_, (CWnd*)&vis_,
             (CWnd*)&launch_, (CWnd*)&remove_, (CWnd*)&close_, (CWnd*)&clear_,
             (CWnd*)&setDefaults_, (CWnd*)&mapName_})
        w->EnableWindow(enable);
}

void CCompileDlg::ShowBspPage(int show)
{
    for (CWnd* w : {(CWnd*)&noTjunc_, (CWnd*)&noFill_, (CWnd*)&noClip_, (CWnd*)&onlyEnts_,
             (CWnd*)&bspVerbose_, (CWnd*)&useHulls_, (CWnd*)&hullNum_, (CWnd*)&hullLabel_,
             (CWnd*)&hullSpin_, (CWnd*)&waterVis_})
        w->ShowWindow(show);
}

void CCompileDlg::ShowLightPage(int show)
{
    for (CWnd* w : {(CWnd*)&extra_, (CWnd*)&distSlider_, (CWnd*)&rangeSlider_, (CWnd*)&far_,
             (CWnd*)&bright_, (CWnd*)&dim_, (CWnd*)&near_})
        w->ShowWindow(show);
}

void CCompileDlg::ShowVisPage(int show)
{
    for (CWnd* w : {(CWnd*)&fast_, (CWnd*)&visVerbose_, (CWnd*)&levelSpin_, (CWnd*)&testLevel_,
             (CWnd*)&levelLabel_, (CWnd*)&gilMode_})
        w->ShowWindow(show);
}

void CCompileDlg::UpdateStartButton()
{
    start_.EnableWindow(Checked(bsp_) || Checked(light_) || Checked(vis_));
}

// Hidden but still read: the label of Close and the exit code both depend on its state.
void CCompileDlg::HideLaunchCheck() { launch_.ShowWindow(SW_HIDE); }

// These controls are in none of the page lists, so neither a tab change nor a stage box brings
// them back.
void CCompileDlg::HideSubdivideControls()
{
    for (CWnd* w : {(CWnd*)&subdivLabel_, (CWnd*)&subdivide_, (CWnd*)&subdivSpin_}) {
        w->ShowWindow(SW_HIDE);
        w->EnableWindow(FALSE);
    }
}

// Ticking one stage is enough to enable Start. Clearing it has to look at the others: with BSP off
// and light on, Start stays enabled.
void CCompileDlg::OnBspCheck()
{
    bool on = Checked(bsp_);
    EnableBspPage(on);
    if (on)
        start_.EnableWindow(TRUE);
    else
        UpdateStartButton();
}

void CCompileDlg::OnLightCheck()
{
    bool on = Checked(light_);
    EnableLightPage(on);
    if (on)
        start_.EnableWindow(TRUE);
    else
        UpdateStartButton();
}

void CCompileDlg::OnVisCheck()
{
    bool on = Checked(vis_);
    EnableVisPage(on);
    if (on)
        start_.EnableWindow(TRUE);
    else
        UpdateStartButton();
}

// The pages share one area, so at most one is shown. With no tab selected the index is -1 and all
// three are hidden.
void CCompileDlg::OnSelchangeTab(NMHDR*, LRESULT* result)
{
    int tab = tab_.GetCurSel();
    ShowBspPage(tab == 0 ? SW_SHOW : SW_HIDE);
    ShowLightPage(tab == 1 ? SW_SHOW : SW_HIDE);
    ShowVisPage(tab == 2 ? SW_SHOW : SW_HIDE);
    if (result)
        *result = 0;
}

void CCompileDlg::OnBatchCheck()
{
    // During a run the button reads Stop and must keep that label; RunFinished picks the right one
    // from this box afterwards.
    if (!compiling_)
        start_.SetWindowText(Text(Checked(batch_) ? IDS_MAKEBATCH : IDS_START));
}

void CCompileDlg::OnLaunchCheck()
{
    close_.SetWindowText(Text(Checked(launch_) ? IDS_LAUNCH : IDS_CLOSE));
}

void CCompileDlg::OnClearOutput()
{
    output_.ResetContent();
    // Has to be reset with the list. AddOutputLine only ever raises it, so an old wide line would
    // otherwise keep new lines from setting the scroll width.
    maxLineWidth_ = 0;
    output_.SetHorizontalExtent(0);
}

void CCompileDlg::OnBrowse()
{
    // The filter's bars become the zeros the open-file dialog reads.
    std::string filter = Text(IDS_MAPFILTER).str();
    std::replace(filter.begin(), filter.end(), '|', '\0');
    // c_str() adds one more zero after this one, giving the double zero that ends the filter list.
    filter.push_back('\0');
    CString ext = Text(IDS_MAPEXT), title = Text(IDS_FINDMAP);
    // Carries the suggested name in and the chosen path out. If the user cancels, the map path
    // stays as it was.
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
    // Tested before the batch box, so the button still stops a run when that box was ticked
    // meanwhile.
    if (compiling_)
        StopCompiling();
    else if (Checked(batch_))
        WriteBatchFile();
    else
        StartCompiling();
}

UINT_PTR CCompileDlg::StartElapsedTimer()
{
    // The returned id is the success test: StartCompiling and RunFinished compare it with
    // kElapsedTimerId.
    return SetTimer(kElapsedTimerId, 1000, &CCompileDlg::ElapsedTimerProc);
}

void CCompileDlg::StartCompiling()
{
    CompileSettings s = SettingsFromControls();
    // With no stage ticked nothing has been changed yet, so there is nothing to undo.
    if (!s.AnyStage())
        return;
    // Everything from here to the map path is set before Start, because a run that fails at once
    // calls RunFinished inside it. Set afterwards, these lines would lock a dialog whose run is
    // already over.
    compiling_ = 1;
    start_.SetWindowText(Text(IDS_STOP));
    EnableBspPage(FALSE);
    EnableLightPage(FALSE);
    EnableVisPage(FALSE);
    EnableGeneralControls(FALSE);
    progress_.SetPos(0);
    elapsed_.ShowWindow(SW_SHOW);
    progress_.ShowWindow(SW_SHOW);
    // RunFinished reads this id to decide whether there is a timer to kill, so it too must be
    // stored before Start.
    timerId_ = StartElapsedTimer();
    mapPath_ = MapFieldText();
    // A run that cannot begin ends inside Start, through RunFinished.
    run_->Start(s, mapPath_, timerId_ == kElapsedTimerId);
}

void CCompileDlg::StopCompiling()
{
    if (compiling_)
        run_->Stop();
}

// Not a thread in spite of its name: it runs on the window's thread, called by OnKickIdle with a
// 20 ms wait and by the timer with none. It does nothing unless a run is going.
UINT CCompileDlg::CompileThreadProc(CCompileDlg* dialog, DWORD timeoutMs)
{
    if (dialog && dialog->compiling_ && dialog->run_->Running())
        dialog->run_->Poll(timeoutMs);
    return 0;
}

void CALLBACK CCompileDlg::ElapsedTimerProc(HWND hwnd, UINT, UINT_PTR, DWORD)
{
    // The callback gets only a window handle; one that no longer belongs to a dialog gives null
    // and the tick is ignored.
    auto* dlg = dynamic_cast<CCompileDlg*>(CWnd::FromHandlePermanent(hwnd));
    if (!dlg || !dlg->compiling_)
        return;
    // CompileThreadProc tests the run's state again after this, so a run that ended in between is
    // not polled.
    dlg->run_->Tick();
    // Output keeps coming while another window's loop (a message box) runs.
    CompileThreadProc(dlg, 0);
}

void CALLBACK CCompileDlg::QuitWatchTimerProc(HWND hwnd, UINT, UINT_PTR, DWORD)
{
    auto* dlg = dynamic_cast<CCompileDlg*>(CWnd::FromHandlePermanent(hwnd));
    // A question box open on top finishes first; the next tick ends the dialog.
    if (!dlg || dlg->asking_ || !QuitRequested())
        return;
    // Killed before closing starts: SaveSettings may open a message box, whose loop would deliver
    // another tick and begin closing a second time. This path skips the question OnCancel asks.
    dlg->KillTimer(kQuitWatchTimerId);
    dlg->StopSaveAndClose();
}

// MFC's modal loop sends this when no input is waiting. A nonzero result asks for another call, so
// a running stage is polled again and again; FALSE lets the loop sleep until the next message.
LRESULT CCompileDlg::OnKickIdle(WPARAM, LPARAM)
{
    if (!compiling_ || !run_->Running())
        return FALSE;
    // Waits a little for the stage, then hands the loop back for input.
    CompileThreadProc(this, 20);
    // Asked afresh, because the poll may have seen the last stage end.
    return run_->Running();
}

void CCompileDlg::RunFinished(bool failed)
{
    // Recorded even without a window. The destructor can stop a run after the window is gone, and
    // then there are no controls to reset.
    lastRunFailed_ = failed ? 1 : 0;
    if (!m_hWnd)
        return;
    close_.EnableWindow(TRUE);
    // Puts the starting text back while the field is being hidden, so the next run does not open
    // with the last one's time.
    elapsed_.SetWindowText(Text(IDS_COMPILING));
    elapsed_.ShowWindow(SW_HIDE);
    progress_.ShowWindow(SW_HIDE);
    compiling_ = 0;
    start_.SetWindowText(Text(Checked(batch_) ? IDS_MAKEBATCH : IDS_START));
    // A different id means the timer could not be set when the run started. There is nothing to
    // kill then, and the user is told at this point, after the run.
    if (timerId_ == kElapsedTimerId) {
        KillTimer(kElapsedTimerId);
    } else {
        CString title;
        GetWindowText(title);
        MessageBox(Text(IDS_BADTIMER), title, MB_ICONEXCLAMATION | MB_OK);
    }
    timerId_ = 0;
    ReenableControls();
}

void CCompileDlg::ReenableControls()
{
    // Each page follows its own stage box, so a page whose stage is off stays grey after a run;
    // the general controls all come back.
    EnableBspPage(Checked(bsp_));
    EnableLightPage(Checked(light_));
    EnableVisPage(Checked(vis_));
    EnableGeneralControls(TRUE);
    UpdateStartButton();
}

void CCompileDlg::WriteBatchFile()
{
    // Takes the controls as they are now, including unsaved changes and a map path typed by hand.
    kilnset::WriteBatchFile(settingsDir_, MapFieldText(), SettingsFromControls(), *this);
}

// Output.

void CCompileDlg::AddOutputLine(const std::string& line)
{
    if (!output_.m_hWnd)
        return;
    // A negative index means the list could not take the line. Otherwise the caret moves to it,
    // which scrolls it into view.
    int index = output_.AddString(line.c_str());
    if (index >= 0)
        output_.SetCaretIndex(index, TRUE);
    // The horizontal scroll bar reaches the end of the longest line.
    if (HDC dc = ::GetDC(output_.m_hWnd)) {
        // A fresh device context has the system font, so the list's own font is selected for
        // measuring, and the old one is put back before the context is released.
        HGDIOBJ old = ::SelectObject(dc, (HGDIOBJ)output_.GetFont());
        SIZE size{};
        ::GetTextExtentPoint32A(dc, line.c_str(), (int)line.size(), &size);
        ::SelectObject(dc, old);
        ::ReleaseDC(output_.m_hWnd, dc);
        // The width only grows: a 600 pixel line sets 608, and a 300 pixel line after it changes
        // nothing.
        if (size.cx + 8 > maxLineWidth_) {
            maxLineWidth_ = size.cx + 8;
            output_.SetHorizontalExtent(maxLineWidth_);
        }
    }
}

void CCompileDlg::ShowElapsed(const std::string& text)
{
    if (elapsed_.m_hWnd)
        elapsed_.SetWindowText(text.c_str());
}

void CCompileDlg::SetProgress(int position)
{
    if (progress_.m_hWnd)
        progress_.SetPos(position);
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
    // The box runs its own message loop, in which the quit watch keeps ticking. This flag makes it
    // wait, so the dialog is not closed from under the question.
    asking_ = true;
    bool yes = MessageBox("A compile is running. Stop it and close Kilnset?", title,
                   MB_YESNO | MB_ICONQUESTION)
        == IDYES;
    asking_ = false;
    return yes;
}

void CCompileDlg::OnCancel()
{
    // Close, Esc or the close box during a run asks first; Yes ends the run before anything is
    // saved.
    if (compiling_ && !ConfirmCloseDuringRun())
        return;
    // The run may have ended while the question was open, since the timer keeps polling it;
    // StopCompiling then does nothing.
    StopSaveAndClose();
}

// The order matters. Stopping comes first so that the last run's results are settled before the
// exit code is formed from them, and saving reads the controls, so it precedes the end of the
// dialog.
void CCompileDlg::StopSaveAndClose()
{
    StopCompiling();
    exitCode_ = ExitCode(
        Checked(launch_), run_->LastRunFailed(), run_->LastRunStopped(), run_->LastRunCopyFailed());
    SaveSettings();
    CDialog::OnCancel();
}

// Default() leads to a click on Cancel, but Windows only beeps when that button is disabled, as it
// is during a run. OnCancel is therefore called directly in that case.
void CCompileDlg::OnClose()
{
    // The close box also works during a run (Close itself is disabled then).
    if (compiling_)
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
    // Windows uses the low four bits of a system command for itself, so they are masked off before
    // comparing; 0xF012, for example, is the move command 0xF010.
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CCompilerAboutDlg about(this);
        about.DoModal();
    } else {
        // Passes on the message being handled with its original parameters, which keeps move, size
        // and close working.
        Default();
    }
}

void CCompileDlg::OnPaint()
{
    if (!::IsIconic(m_hWnd)) {
        Default();
        return;
    }
    // Only the minimized window is painted here, with the icon centred. The added 1 rounds up: a
    // 37 pixel area and a 32 pixel icon give an offset of 3.
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    SendMessage(WM_ERASEBKGND, (WPARAM)dc, 0);
    int cx = ::GetSystemMetrics(SM_CXICON), cy = ::GetSystemMetrics(SM_CYICON);
    RECT r;
    GetClientRect(&r);
    ::DrawIcon(dc, (r.right - r.left - cx + 1) / 2, (r.bottom - r.top - cy + 1) / 2, icon_);
    ::EndPaint(m_hWnd, &ps);
}

HCURSOR CCompileDlg::OnQueryDragIcon() { return (HCURSOR)icon_; }

LRESULT CCompileDlg::OnQueryDragIconMessage(WPARAM, LPARAM) { return (LRESULT)OnQueryDragIcon(); }

BOOL CCompileDlg::PreTranslateMessage(MSG* msg)
{
    // 3 is the character Ctrl+C produces. It is caught here, before dispatch, because the focus is
    // usually on a child control and the dialog itself would not receive the key.
    if (msg->message == WM_CHAR && msg->wParam == 3 && m_hWnd
        && (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd))) {
        CopySelectionToClipboard();
        return TRUE;
    }
    // The second click of a double click on Start would stop the run the first one started (or
    // start again what it stopped): a double click counts as one click.
    if (msg->message == WM_LBUTTONDBLCLK && start_.m_hWnd && msg->hwnd == start_.m_hWnd)
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

void CCompileDlg::CopySelectionToClipboard()
{
    int n = output_.GetSelCount();
    // Covers both an empty selection and the negative value a list box returns on error.
    if (n <= 0)
        return;
    std::unique_ptr<int[]> buffer(new (std::nothrow) int[(size_t)n + 1]);
    if (!buffer) {
        AddOutputLine("Failed to Allocate memory for data buffer.");
        return;
    }
    int got = output_.GetSelItems(n, buffer.get());
    // GetSelItems returns a negative number on failure; the clamp turns it into 0, so no unfilled
    // part of the buffer is read.
    std::vector<int> indices(buffer.get(), buffer.get() + std::clamp(got, 0, n));
    // The lines in ascending index order, each with its line end.
    std::sort(indices.begin(), indices.end());
    std::string text;
    for (int i : indices) {
        CString line;
        output_.GetText(i, line);
        // The last line gets its line end too, so text pasted after it starts on a new line.
        text += line.str() + "\r\n";
    }
    PutTextOnClipboard(text);
}

// The source is deleted here only when SetText fails. After a success it is left alive and this
// method keeps no pointer to it.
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
