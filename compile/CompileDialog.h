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

    int GetExitCode() const { return exitCode_; }
    bool IsCompiling() const { return compiling_ != 0; }
    kilnset::CompileRun& Run() { return *run_; }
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
    HICON Icon() const { return icon_; }

private:
    // The controls.
    CButton bsp_, light_, vis_;
    CTabCtrl tab_;
    CButton noTjunc_, noFill_, noClip_, onlyEnts_, bspVerbose_, useHulls_, waterVis_;
    CStatic hullLabel_, subdivLabel_;
    CEdit hullNum_, subdivide_;
    CSpinButtonCtrl hullSpin_, subdivSpin_;
    CButton extra_;
    CSliderCtrl distSlider_, rangeSlider_;
    CStatic near_, far_, dim_, bright_;
    CButton fast_, visVerbose_, gilMode_;
    CStatic levelLabel_;
    CEdit testLevel_;
    CSpinButtonCtrl levelSpin_;
    CListBox output_;
    CEdit mapName_;
    CButton browse_;
    CStatic elapsed_;
    CProgressCtrl progress_;
    CButton start_, setDefaults_, close_, batch_, remove_, launch_, clear_;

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

    std::vector<std::string> args_;
    std::string settingsDir_;
    bool settingsMoved_ = false; // the program's folder cannot be written
    kilnset::CompileSettings loaded_; // what gui.INI held, for the keys the dialog has no room for
    int maxLineWidth_ = 0;

    // The fields the dialog keeps beside its controls.
    std::string programDir_;
    int compiling_ = 0;
    UINT_PTR timerId_ = 0;
    std::string mapPath_;
    HICON icon_ = nullptr;
    int exitCode_ = 0;
    bool asking_ = false;
    int lastRunFailed_ = 0;

    // Declared last: a run still going when the dialog goes is stopped while the rest is alive.
    std::unique_ptr<kilnset::CompileRun> run_;
};
