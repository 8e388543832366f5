// The compile dialog: the map, the three stages and their options on three tab pages, the output
// list, and Start (run, stop or batch file) and Close. The run itself is a CompileRun driven from
// the dialog's thread: idle time and the one-second timer call CompileThreadProc, which takes in
// the stage's output, so no control is ever touched from another thread.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "compile/OutputSink.h"
#include "compile/CompileRun.h"
#include "compile/CompileSettings.h"
#include "mfc/CCommonCtrls.h"
#include "mfc/CControls.h"
#include "mfc/CDialog.h"

#ifndef WM_QUERYDRAGICON
#define WM_QUERYDRAGICON 0x0037
#endif
#ifndef WM_SETICON
#define WM_SETICON 0x0080
#define ICON_SMALL 0
#define ICON_BIG 1
#endif

namespace kilnset {
inline constexpr UINT_PTR kElapsedTimerId = 777;
inline constexpr UINT_PTR kQuitWatchTimerId = 778;
}

class CCompileDlg : public CDialog, public kilnset::OutputSink {
public:
    // args are the program's arguments after its name (the editor passes a marker and the map).
    // programFolder holds the compiler libraries, settingsFolder gui.INI, ZLM.INI and the batch
    // file; both default to the program's own folder and end with a separator.
    explicit CCompileDlg(std::vector<std::string> args = {}, std::string programFolder = "",
        std::string settingsFolder = "", CWnd* parent = nullptr);
    ~CCompileDlg() override;

    int GetExitCode() const { return m_exitCode; }
    bool IsCompiling() const { return m_compiling != 0; }
    kilnset::CompileRun& Run() { return *m_run; }
    // The options as the controls show them.
    kilnset::CompileSettings SettingsFromControls() const;
    // The selected output lines, each with CR LF, to the clipboard; nothing when none is selected.
    void CopySelectionToClipboard();
    BOOL PutTextOnClipboard(const std::string& text);

    // Output of a run.
    void AddOutputLine(const std::string& line) override;
    void ShowElapsed(const std::string& text) override;
    void SetProgress(int position) override;
    void Alert(const std::string& text) override;
    void RunFinished(bool failed) override;

    BOOL PreTranslateMessage(MSG* msg) override;

    // The controls.
    CButton m_bsp, m_light, m_vis;
    CTabCtrl m_tab;
    CButton m_noTjunc, m_noFill, m_noClip, m_onlyEnts, m_bspVerbose, m_useHulls, m_waterVis;
    CStatic m_hullLabel, m_subdivLabel;
    CEdit m_hullNum, m_subdivide;
    CSpinButtonCtrl m_hullSpin, m_subdivSpin;
    CButton m_extra;
    CSliderCtrl m_distSlider, m_rangeSlider;
    CStatic m_near, m_far, m_dim, m_bright;
    CButton m_fast, m_visVerbose, m_gilMode;
    CStatic m_levelLabel;
    CEdit m_testLevel;
    CSpinButtonCtrl m_levelSpin;
    CListBox m_output;
    CEdit m_mapName;
    CButton m_browse;
    CStatic m_elapsed;
    CProgressCtrl m_progress;
    CButton m_start, m_setDefaults, m_close, m_batch, m_remove, m_launch, m_clear;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    // The timer of a run: answers the id the system gave (777), or 0 when it refused one.
    virtual UINT_PTR StartElapsedTimer();

    void OnBrowse();
    void OnSetDefaults();
    void OnStartCompiling();
    void OnBspCheck();
    void OnLightCheck();
    void OnVisCheck();
    void OnClearOutput();
    void OnLaunchCheck();
    void OnBatchCheck();
    void OnSelchangeTab(NMHDR* header, LRESULT* result);
    void OnSysCommand(UINT id, LPARAM param);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    LRESULT OnSysCommandMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnQueryDragIconMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnKickIdle(WPARAM wParam, LPARAM lParam);
    void OnClose();
    DECLARE_MESSAGE_MAP()

private:
    static void CALLBACK ElapsedTimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD time);
    // Ends the dialog as Close with Yes does once a quit signal has come.
    static void CALLBACK QuitWatchTimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD time);
    // The run's routine: takes in what the stage has written for at most timeoutMs and moves the
    // run from stage to stage. 0.
    static UINT CompileThreadProc(CCompileDlg* dialog, DWORD timeoutMs);
    // During a run: asks whether to stop it and close; true for Yes.
    bool ConfirmCloseDuringRun();
    // Ends a run, keeps its exit code and the settings, and closes the dialog.
    void StopSaveAndClose();

    void LoadBspSettings(const kilnset::CompileSettings& s);
    void LoadLightSettings(const kilnset::CompileSettings& s);
    void LoadVisSettings(const kilnset::CompileSettings& s);
    void LoadGeneralSettings(const kilnset::CompileSettings& s);
    void SaveSettings();
    void SetBspDefaults();
    void SetLightDefaults();
    void SetVisDefaults();
    void SetGeneralDefaults();
    void EnableBspPage(BOOL enable);
    void EnableLightPage(BOOL enable);
    void EnableVisPage(BOOL enable);
    void EnableGeneralControls(BOOL enable);
    void ShowBspPage(int show);
    void ShowLightPage(int show);
    void ShowVisPage(int show);
    void UpdateStartButton();
    void HideLaunchCheck();
    void HideSubdivideControls();
    void StartCompiling();
    void StopCompiling();
    void ReenableControls();
    void WriteBatchFile();
    void SetMapPath(const std::string& path);
    std::string MapFieldText() const;
    CString Text(UINT id) const;

    std::vector<std::string> m_args;
    std::string m_settingsDir;
    bool m_settingsMoved = false; // the program's folder cannot be written
    kilnset::CompileSettings m_loaded; // what gui.INI held, for the keys the dialog has no room for
    int m_maxLineWidth = 0;

public:
    // The fields the dialog keeps beside its controls.
    std::string m_programDir;
    int m_compiling = 0;
    UINT_PTR m_timerId = 0;
    std::string m_mapPath;
    HICON m_hIcon = nullptr;
    int m_exitCode = 0;
    bool m_asking = false;
    int m_lastRunFailed = 0;

private:
    // Declared last: a run still going when the dialog goes is stopped while the rest is alive.
    std::unique_ptr<kilnset::CompileRun> m_run;
};
