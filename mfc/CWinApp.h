// The class library's application object: its names, its profile (settings) functions, the
// message box that takes the application's name as caption, and the message loop.
#pragma once
#include "mfc/CString.h"
#include "mfc/CWnd.h"
#include <win32/windows.h>

#include <string>
#include <vector>

class CDocument;

// What the command line asks for: a file to open (the first word that is not a flag) or
// nothing new. Flags start with '-'; with '/' only the library's own flags (a path starts so).
class CCommandLineInfo {
public:
    enum {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDDE,
        AppUnregister,
        FileNothing = -1
    };
    virtual ~CCommandLineInfo() = default;
    // One word of the command line: `flag` when it began with '-' or '/' (given without it).
    virtual void ParseParam(LPCSTR param, BOOL flag, BOOL last);

    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    int m_nShellCommand = FileNew;
    CString m_strFileName;
    CString m_strPrinterName;
};

// The most recently used files, newest first, as the File menu shows them.
class CRecentFileList {
public:
    CRecentFileList(UINT start, LPCSTR section, LPCSTR entryFormat, int size);
    int GetSize() const { return m_nSize; }
    int GetCount() const { return (int)m_files.size(); }
    CString operator[](int index) const;
    void Add(LPCSTR path);
    void Remove(int index);
    // Replaces the first recent-file item of the menu (and those after it) with the list.
    void UpdateMenu(CCmdUI* ui);
    void ReadList();
    void WriteList();

private:
    UINT m_nStart;
    std::string m_section, m_format;
    int m_nSize;
    std::vector<std::string> m_files;
};

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCSTR appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance() { return TRUE; }
    // Answers the program's exit code: the code of the WM_QUIT that ended Run.
    // Saves the recent-file list.
    virtual int ExitInstance();
    // The message loop: idle work while the queue is empty, then one message at a time through
    // PreTranslateMessage, until WM_QUIT; answers ExitInstance().
    virtual int Run();
    // Takes and dispatches one message (waiting for it); FALSE on WM_QUIT.
    virtual BOOL PumpMessage();
    // count counts the idle calls since the last message; TRUE asks for more idle time.
    virtual BOOL OnIdle(LONG count);
    // Offers the message to the windows from its own up to the main window.
    virtual BOOL PreTranslateMessage(MSG* msg);

    // Reads the command line (m_lpCmdLine) word by word into `info`.
    void ParseCommandLine(CCommandLineInfo& info);
    // Does what the command line asked; FALSE when a file to open could not be opened.
    BOOL ProcessShellCommand(CCommandLineInfo& info);
    // Reads the recent-file list (`maxFiles` entries, 0 for none) from the settings.
    void LoadStandardProfileSettings(UINT maxFiles = 4);
    void SaveStdProfileSettings();
    virtual void AddToRecentFileList(LPCSTR path);
    // Opens a document; this library has no documents, so the base answers NULL.
    virtual CDocument* OpenDocumentFile(LPCSTR path);
    CRecentFileList* m_pRecentFileList = nullptr;

    CWnd* m_pMainWnd = nullptr;
    LPSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    MSG m_msgCur{};

    // The settings file: "<program>.INI" beside the program, or in the Windows directory of
    // the settings folder when the program's folder cannot be written. A program may point
    // m_pszProfileName elsewhere; SetRegistryKey moves the settings into the registry store
    // under HKEY_CURRENT_USER\Software\<key>\<application>\<section>.
    CString GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue = nullptr);
    UINT GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue);
    BOOL WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value);
    BOOL WriteProfileInt(LPCSTR section, LPCSTR entry, int value);
    void SetRegistryKey(LPCSTR key);

    // Icons and cursors of the program's resources, and the standard ones (IDI_*, IDC_*).
    HICON LoadIcon(UINT id) const { return LoadIcon(MAKEINTRESOURCE(id)); }
    HICON LoadIcon(LPCSTR name) const { return ::LoadIconA(m_hInstance, name); }
    HICON LoadStandardIcon(LPCSTR name) const { return ::LoadIconA(nullptr, name); }
    HCURSOR LoadCursor(UINT id) const { return LoadCursor(MAKEINTRESOURCE(id)); }
    HCURSOR LoadCursor(LPCSTR name) const { return ::LoadCursorA(m_hInstance, name); }
    HCURSOR LoadStandardCursor(LPCSTR name) const { return ::LoadCursorA(nullptr, name); }

    // The default settings file of a program file (what the constructor chooses).
    static std::string DefaultProfilePath(const std::string& programPath);

    LPCSTR m_pszAppName = nullptr;
    LPCSTR m_pszExeName = nullptr;
    LPCSTR m_pszProfileName = nullptr;
    LPCSTR m_pszRegistryKey = nullptr;
    HINSTANCE m_hInstance = nullptr;

protected:
    void OnAppExit();
    void OnUpdateRecentFileMenu(CCmdUI* ui);
    void OnOpenRecentFile(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    HKEY SectionKey(LPCSTR section, bool create);
    std::string m_appName, m_exeName, m_profileName, m_registryKey;
};

CWinApp* AfxGetApp();
// The application's main window (NULL when there is none).
CWnd* AfxGetMainWnd();
LPCSTR AfxGetAppName();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
// A message box owned by the active window with the application's name as its caption.
int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);
// The text is the string resource `promptId`.
int AfxMessageBox(UINT promptId, UINT type = MB_OK, UINT helpId = (UINT)-1);
// Starts the application object: InitInstance, then Run (or ExitInstance when it fails).
int AfxWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
