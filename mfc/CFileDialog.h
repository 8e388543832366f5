// The open and save dialogs as the class library offers them: DoModal over GetOpenFileName /
// GetSaveFileName, with the chosen names read back (several with OFN_ALLOWMULTISELECT).
#pragma once
#include "mfc/CWnd.h"
#include "mfc/Position.h"
#include "mfc/Position.h"
#include <win32/commdlg.h>

#include <string>

class CFileDialog : public CWnd {
public:
    // `filter` is "label|pattern|label|pattern||" (bars for the zeros of OPENFILENAME).
    explicit CFileDialog(BOOL openFileDialog, LPCSTR defaultExt = nullptr,
        LPCSTR fileName = nullptr, DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
        LPCSTR filter = nullptr, CWnd* parent = nullptr);

    // IDOK or IDCANCEL.
    virtual INT_PTR DoModal();
    // The full path chosen (the first one of several).
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }
    // Walks the chosen paths: NULL once there are none left.
    POSITION GetStartPosition() const;
    CString GetNextPathName(POSITION& pos) const;

    OPENFILENAMEA m_ofn{};

private:
    BOOL m_bOpenFileDialog;
    CWnd* m_pParent;
    std::string m_filter, m_defExt;
    char m_szFileName[MAX_PATH * 4] = {};
    char m_szFileTitle[MAX_PATH] = {};
};
