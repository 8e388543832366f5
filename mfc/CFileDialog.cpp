/*
 * Runs the common open or save dialog on an OPENFILENAMEA that the constructor fills and DoModal
 * passes on. The dialog writes its answer into the buffer at m_ofn.lpstrFile, and the path getters
 * read it back from there. GetPathName takes the first entry of the GetStartPosition walk, and the
 * name, extension and title are cut from that.
 */
#include "mfc/CFileDialog.h"
#include "mfc/CWinApp.h"

#include <algorithm>
#include <cstring>

CFileDialog::CFileDialog(BOOL openFileDialog, LPCSTR defaultExt, LPCSTR fileName, DWORD flags,
    LPCSTR filter, CWnd* parent)
    : m_bOpenFileDialog(openFileDialog), m_pParent(parent)
{
    if (filter) {
        m_filter = filter;
        // "Maps|*.map||" becomes "Maps", "*.map" and an empty string, each ended by a zero. The
        // extra zero pushed below, with the one c_str supplies, closes the list even when the
        // caller left off the final bars.
        for (char& c : m_filter)
            if (c == '|')
                c = '\0';
        m_filter.push_back('\0');
    }
    if (defaultExt)
        m_defExt = defaultExt;
    if (fileName)
        snprintf(m_szFileName, sizeof m_szFileName, "%s", fileName);
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.hInstance = AfxGetInstanceHandle();
    m_ofn.lpstrFilter = filter ? m_filter.c_str() : nullptr;
    m_ofn.nFilterIndex = 1;
    // These pointers lead into the object's own members, so m_ofn is valid only while this object
    // lives.
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = sizeof m_szFileName;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
    m_ofn.lpstrDefExt = defaultExt ? m_defExt.c_str() : nullptr;
    m_ofn.Flags = flags | OFN_EXPLORER;
}

INT_PTR CFileDialog::DoModal()
{
    if (!m_ofn.hwndOwner) {
        CWnd* owner = m_pParent;
        if (!owner && AfxGetApp())
            owner = AfxGetApp()->m_pMainWnd;
        m_ofn.hwndOwner = owner ? owner->m_hWnd : ::GetActiveWindow();
    }
    BOOL ok = m_bOpenFileDialog ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn);
    return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const
{
    POSITION pos = GetStartPosition();
    return pos ? GetNextPathName(pos) : CString();
}

CString CFileDialog::GetFileName() const
{
    CString path = GetPathName();
    // Both separators count, because GetNextPathName joins with '/' while the dialog's own paths
    // may hold '\\'.
    int slash = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
    return slash < 0 ? path : path.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Left(dot);
}

POSITION CFileDialog::GetStartPosition() const
{
    if (!m_ofn.lpstrFile || m_ofn.nMaxFile == 0 || !m_ofn.lpstrFile[0])
        return nullptr;
    return (POSITION)m_ofn.lpstrFile;
}

// The buffer holds one full path, or (several chosen) the folder and then the bare names, each
// ended by a zero and the list by a second zero. A position is the next name's start.
CString CFileDialog::GetNextPathName(POSITION& pos) const
{
    const char* buffer = m_ofn.lpstrFile;
    const char* end = buffer + m_ofn.nMaxFile;
    const char* at = (const char*)pos;
    if (!at || at < buffer || at >= end) {
        pos = nullptr;
        return CString();
    }
    size_t folderLength = strnlen(buffer, (size_t)(end - buffer));
    const char* second = buffer + folderLength + 1;
    // One chosen file leaves a second zero right after the path, so a multi-select dialog can
    // still hold a single full path.
    bool multiple = (m_ofn.Flags & OFN_ALLOWMULTISELECT) && second < end && *second;
    if (!multiple) {
        pos = nullptr;
        return CString(buffer, (int)folderLength);
    }
    // With "C:\maps", "a.map", "b.map" in the buffer, the first call skips the folder, returns
    // "C:\maps/a.map" and leaves pos at "b.map"; the next call returns that one and sets pos to
    // null.
    if (at == buffer)
        at = second;
    size_t n = strnlen(at, (size_t)(end - at));
    CString name(at, (int)n);
    const char* next = at + n + 1;
    pos = next < end && *next ? (POSITION)next : nullptr;
    // A name that is a full path already stands on its own.
    if (n > 0 && (at[0] == '/' || at[0] == '\\'))
        return name;
    std::string folder(buffer, folderLength);
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    return CString(folder + (const char*)name);
}
