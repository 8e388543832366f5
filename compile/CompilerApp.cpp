/*
 * Starts OLE, runs the compile dialog modally as the main window and keeps its exit code for
 * ExitInstance. The clipboard source below hands a string over as CF_TEXT.
 */
#include "compile/CompilerApp.h"

#include <cstring>

#include "compile/CompileDialog.h"
#include "compile/resources/resource.h"

CCompilerApp::CCompilerApp(std::vector<std::string> args)
    : CWinApp("Kilnset"), m_args(std::move(args))
{}

BOOL CCompilerApp::InitInstance()
{
    m_exitCode = 0;
    if (!AfxOleInit()) {
        AfxMessageBox(IDS_OLEFAILED);
        return FALSE;
    }
    AfxEnableControlContainer();
    CCompileDlg dlg(m_args, m_programFolder, m_settingsFolder);
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_exitCode = dlg.GetExitCode();
    // The dialog lives on this stack frame, so the pointer must not outlive it.
    m_pMainWnd = nullptr;
    return FALSE;
}

CCompilerAboutDlg::CCompilerAboutDlg(CWnd* parent) : CDialog(IDD_ABOUTBOX, parent) {}

BOOL CClipboardTextSource::SetText(const std::string& text)
{
    Empty();
    m_hGlobal = nullptr;
    HGLOBAL block = ::GlobalAlloc(GMEM_FIXED, text.size() + 1);
    if (!block)
        return FALSE;
    void* p = ::GlobalLock(block);
    if (!p) {
        ::GlobalFree(block);
        return FALSE;
    }
    // The extra byte copies the terminator, which marks where CF_TEXT ends.
    std::memcpy(p, text.c_str(), text.size() + 1);
    ::GlobalUnlock(block);
    CacheGlobalData(CF_TEXT, block);
    m_hGlobal = block;
    SetClipboard();
    return TRUE;
}
