// The compile front end as a program: the application object that runs the compile dialog and
// ends with its exit code, the About box, and the clipboard's text source.
#pragma once
#include <string>
#include <vector>

#include "mfc/CDialog.h"
#include "mfc/COleDataSource.h"
#include "mfc/CWinApp.h"

class CCompilerApp : public CWinApp {
public:
    // args are the program's arguments after its name.
    explicit CCompilerApp(std::vector<std::string> args = {});

    // Runs the whole program: OLE, the dialog, its exit code; FALSE, so that no loop follows.
    BOOL InitInstance() override;
    int ExitInstance() override { return m_exitCode; }

    int m_exitCode = 0;
    std::vector<std::string> m_args;
    // Where the libraries and the settings are; empty for the program's own folder.
    std::string m_programFolder, m_settingsFolder;
};

class CCompilerAboutDlg : public CDialog {
public:
    explicit CCompilerAboutDlg(CWnd* parent = nullptr);
};

// Text for the clipboard in CF_TEXT, in one global memory block.
class CClipboardTextSource : public COleDataSource {
public:
    // Replaces the text and puts the source on the clipboard, which owns it from then on.
    BOOL SetText(const std::string& text);

private:
    HGLOBAL m_hGlobal = nullptr; // held by the data source's cache, freed with it
};
