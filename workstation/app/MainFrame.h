// Pakbench's main window: the tree and the list side by side in a static splitter, the toolbar
// and status bar, the window placement kept in WinPosition, and the clipboard of paths both
// views share. Also the application object, which makes the frame directly (no document).
#pragma once
#include "mfc/CDialog.h"
#include "mfc/CFrameWnd.h"
#include "mfc/CWinApp.h"
#include "workstation/app/Commands.h"
#include "workstation/app/FileClipboard.h"

#include <string>
#include <vector>

class CMainFrame : public CFrameWnd, public FileClipboardHost {
    DECLARE_DYNCREATE(CMainFrame)
public:
    // Builds the members and loads the frame from resource 128; Loaded() tells whether it came.
    CMainFrame();
    ~CMainFrame() override;
    bool Loaded() const { return m_loaded; }

    // The folder picker: the chosen directory without a trailing separator, or "".
    std::string ChooseDirectory(const std::string& initial);
    static std::string FormatName(const std::string& name);
    void OnUpdateViews() override;
    HWND OwnerWindow() override { return m_hWnd; }

    int SetCopy(std::vector<std::string> entries)
    {
        return m_clipboard.SetCopy(std::move(entries));
    }
    int SetCut(std::vector<std::string> entries) { return m_clipboard.SetCut(std::move(entries)); }
    int Paste(const std::string& destination) { return m_clipboard.Paste(destination); }
    int DeleteDirectory(const std::string& path) { return m_clipboard.DeleteDirectory(path); }
    int DeleteFile(const std::string& path) { return m_clipboard.DeleteFile(path); }
    bool ClipboardEmpty() const { return m_clipboard.IsEmpty(); }
    FileClipboard& Clipboard() { return m_clipboard; }

    CSplitterWnd m_wndSplitter;
    CStatusBar m_wndStatusBar;
    CToolBar m_wndToolBar;

protected:
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    void OnAddBaseDirectory();
    void OnAddProjectDirectory();
    void OnAddConfiguration();
    void OnUpdateViewsCommand() { OnUpdateViews(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // A frame whose loading failed is deleted by its maker, not by its window's end.
    void PostNcDestroy() override
    {
        if (m_loaded)
            delete this;
    }
    DECLARE_MESSAGE_MAP()

private:
    // The restored (normal) rectangle, followed while the frame is neither maximised nor
    // minimised; it is what WinPosition keeps.
    CRect m_normal;
    FileClipboard m_clipboard{this};
    bool m_loaded = false;
};

class CAboutDlg : public CDialog {
public:
    CAboutDlg() : CDialog(IDD_PAKBENCH_ABOUT) {}

protected:
    BOOL OnInitDialog() override;
};

class CPakbenchApp : public CWinApp {
public:
    // The settings file is Pakbench.INI beside the program, or in the settings folder's Windows
    // directory when the program's folder cannot be written.
    CPakbenchApp();
    BOOL InitInstance() override;
    void OnAppAbout();

protected:
    DECLARE_MESSAGE_MAP()

private:
    std::string m_profile;
};
