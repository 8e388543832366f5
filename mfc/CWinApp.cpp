/*
 * Runs an application from start to exit: AfxWinMain finds the one registered application object,
 * calls InitInstance, then Run, which alternates idle work with message dispatch until WM_QUIT and
 * ends in ExitInstance. Settings go to the registry once SetRegistryKey has set a key, otherwise
 * to an INI file, and the recent-file list is stored through those same profile functions. The
 * list is loaded by LoadStandardProfileSettings, edited in memory by opening files, shown by
 * rebuilding menu items, and written back on exit. Command-line words are sorted into flags and
 * file names before ProcessShellCommand acts on them.
 */
#include "mfc/CWinApp.h"
#include "mfc/afxres.h"

#include <unistd.h>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// The first application object constructed; the Afx functions below reach the application through
// it, and it is null before construction and after destruction.
CWinApp* theApp = nullptr;

std::string ProgramPath()
{
    char path[4096];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // A result equal to the buffer size means the path was cut, so it counts as failure and gives
    // an empty string.
    return n > 0 && n < sizeof path ? std::string(path, n) : std::string();
}

// File name without folder and last extension: "/opt/app.v2/tool.exe" gives "tool", "a.tar.gz"
// gives "a.tar". A name whose only dot is its first character, such as ".tool", is kept whole.
std::string Stem(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace

CWinApp::CWinApp(LPCSTR appName)
{
    std::string program = ProgramPath();
    m_exeName = Stem(program);
    m_appName = appName ? appName : m_exeName;
    m_profileName = DefaultProfilePath(program);
    // The public pointers borrow the buffers of the private strings, so changing one of those
    // strings means setting its pointer again, as SetRegistryKey does.
    m_pszExeName = m_exeName.c_str();
    m_pszAppName = m_appName.c_str();
    m_pszProfileName = m_profileName.c_str();
    m_hInstance = GetModuleHandleA(nullptr);
    // A second application object does not displace the first.
    if (!theApp)
        theApp = this;
}

CWinApp::~CWinApp()
{
    // Frees the list without writing it; saving happens in ExitInstance.
    delete m_pRecentFileList;
    if (theApp == this)
        theApp = nullptr;
}

// For "/opt/app/tool.exe" this gives "/opt/app/tool.INI" if "/opt/app" is writable, else
// "tool.INI" in the Windows directory. A path without a slash is taken as lying in the current
// folder.
std::string CWinApp::DefaultProfilePath(const std::string& programPath)
{
    std::string file = Stem(programPath) + ".INI";
    size_t slash = programPath.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : programPath.substr(0, slash);
    // A program directly under "/" leaves the folder empty and so goes to the Windows directory.
    if (!folder.empty() && access(folder.c_str(), W_OK) == 0)
        return folder + "/" + file;
    char windows[MAX_PATH];
    UINT n = GetWindowsDirectoryA(windows, sizeof windows);
    // With no usable Windows directory the bare file name is the last resort.
    if (n == 0 || n >= sizeof windows)
        return file;
    return std::string(windows) + "/" + file;
}

// A non-null m_pszRegistryKey is the switch that the profile functions test, so call this before
// reading settings that live in the registry. A null or empty key leaves the current store in
// place.
void CWinApp::SetRegistryKey(LPCSTR key)
{
    if (!key || !*key)
        return;
    m_registryKey = key;
    m_pszRegistryKey = m_registryKey.c_str();
}

// The caller owns the returned key and must close it. Reading opens an existing key only, so a
// lookup never creates an empty section; writing creates the path as needed. Null stands for
// failure.
HKEY CWinApp::SectionKey(LPCSTR section, bool create)
{
    std::string path = std::string("Software\\") + m_pszRegistryKey + "\\" + m_pszAppName + "\\"
        + (section ? section : "");
    HKEY key = nullptr;
    LONG r = create ? RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0,
                 KEY_ALL_ACCESS, nullptr, &key, nullptr)
                    : RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key);
    return r == ERROR_SUCCESS ? key : nullptr;
}

CString CWinApp::GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue)
{
    if (m_pszRegistryKey) {
        HKEY key = SectionKey(section, false);
        CString value(defaultValue);
        DWORD type = 0, size = 0;
        // The first query fetches only type and size; a missing entry or one that is not REG_SZ
        // leaves the default in place.
        if (key && entry && RegQueryValueExA(key, entry, nullptr, &type, nullptr, &size) == 0
            && type == REG_SZ) {
            // The extra zero byte ends the text even if the stored data has no terminator.
            std::vector<char> buffer(size + 1, '\0');
            if (RegQueryValueExA(key, entry, nullptr, &type, (LPBYTE)buffer.data(), &size) == 0)
                value = buffer.data();
        }
        if (key)
            RegCloseKey(key);
        return value;
    }
    // Grown until the value fits: the read answers size - 1 when it was cut.
    for (DWORD size = 256; size <= (1u << 24); size *= 4) {
        std::vector<char> buffer(size, '\0');
        DWORD n = GetPrivateProfileStringA(section, entry, defaultValue ? defaultValue : "",
            buffer.data(), size, m_pszProfileName);
        // A result below size - 2 proves that nothing was cut. A 300-character value reads as 255
        // with size 256, which is not below 254, so the next pass uses 1024 and returns all 300.
        if (n < size - 2 || !section || !entry)
            return CString(buffer.data(), (int)n);
    }
    return CString();
}

// A missing registry entry, or one of a type other than REG_DWORD, gives the default. The unsigned
// result carries the bits of a negative default, so -1 comes back as 0xFFFFFFFF.
UINT CWinApp::GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue)
{
    if (m_pszRegistryKey) {
        HKEY key = SectionKey(section, false);
        UINT value = (UINT)defaultValue;
        DWORD type = 0, data = 0, size = sizeof data;
        if (key && RegQueryValueExA(key, entry, nullptr, &type, (LPBYTE)&data, &size) == 0
            && type == REG_DWORD)
            value = data;
        if (key)
            RegCloseKey(key);
        return value;
    }
    return GetPrivateProfileIntA(section, entry, defaultValue, m_pszProfileName);
}

namespace {

// Runs `change` on a section's key opened for writing (none when it could not be opened) and
// closes it: TRUE when the change was made.
template <class F>
BOOL ChangeSection(HKEY key, F change)
{
    if (!key)
        return FALSE;
    LONG r = change(key);
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

} // namespace

// A null value deletes the entry in either store; WriteList relies on this to clear unused slots.
// Registry text is stored with its terminator, hence the length plus one.
BOOL CWinApp::WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value)
{
    if (m_pszRegistryKey)
        return ChangeSection(SectionKey(section, true), [&](HKEY key) {
            return value ? RegSetValueExA(
                       key, entry, 0, REG_SZ, (const BYTE*)value, (DWORD)strlen(value) + 1)
                         : RegDeleteValueA(key, entry);
        });
    return WritePrivateProfileStringA(section, entry, value, m_pszProfileName);
}

BOOL CWinApp::WriteProfileInt(LPCSTR section, LPCSTR entry, int value)
{
    if (m_pszRegistryKey)
        return ChangeSection(SectionKey(section, true), [&](HKEY key) {
            DWORD data = (DWORD)value;
            return RegSetValueExA(key, entry, 0, REG_DWORD, (const BYTE*)&data, sizeof data);
        });
    // Sixteen bytes hold the longest int, "-2147483648", with its terminator. No registry key is
    // set on this path, so the call below writes to the INI file.
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    return WriteProfileString(section, entry, text);
}

CWinApp* AfxGetApp() { return theApp; }

LPCSTR AfxGetAppName() { return theApp ? theApp->m_pszAppName : ""; }

HINSTANCE AfxGetInstanceHandle() { return GetModuleHandleA(nullptr); }

HINSTANCE AfxGetResourceHandle() { return GetModuleHandleA(nullptr); }

// The caption falls back to the program's file name when there is no application object or its
// name is empty. The help id is accepted but not used.
int AfxMessageBox(LPCSTR text, UINT type, UINT)
{
    std::string caption = theApp ? theApp->m_pszAppName : "";
    if (caption.empty()) {
        std::string program = ProgramPath();
        caption = Stem(program);
    }
    return MessageBoxA(GetActiveWindow(), text ? text : "", caption.c_str(), type);
}

int AfxMessageBox(UINT promptId, UINT type, UINT helpId)
{
    char text[4096];
    // A string that cannot be loaded still shows the box, with empty text.
    if (LoadStringA(AfxGetResourceHandle(), promptId, text, sizeof text) <= 0)
        text[0] = 0;
    return AfxMessageBox(text, type, helpId == (UINT)-1 ? promptId : helpId);
}

// PM_NOREMOVE leaves the message in the queue for PumpMessage to take. The idle count restarts at
// 0 after each message; idling stops when a message arrives or OnIdle answers FALSE, and
// PumpMessage then blocks instead of spinning.
int CWinApp::Run()
{
    for (;;) {
        LONG idle = 0;
        MSG peek;
        while (!PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE) && OnIdle(idle++)) {}
        if (!PumpMessage())
            break;
    }
    return ExitInstance();
}

BOOL CWinApp::PumpMessage()
{
    // The message is read into m_msgCur because ExitInstance later takes the exit code from the
    // WM_QUIT left there.
    if (!GetMessageA(&m_msgCur, nullptr, 0, 0))
        return FALSE;
    // A message consumed by PreTranslateMessage must not be dispatched as well.
    if (!PreTranslateMessage(&m_msgCur)) {
        TranslateMessage(&m_msgCur);
        DispatchMessageA(&m_msgCur);
    }
    return TRUE;
}

BOOL CWinApp::OnIdle(LONG count)
{
    if (count == 0) {
        // The bars of the main window (and its children) catch up with their commands' state.
        if (m_pMainWnd && ::IsWindow(m_pMainWnd->m_hWnd)) {
            m_pMainWnd->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
            // Checked again because handling the first message may have destroyed the main window.
            if (m_pMainWnd && ::IsWindow(m_pMainWnd->m_hWnd))
                m_pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE);
        }
        // Temporary window wrappers are dropped here, between messages, so a temporary CWnd
        // pointer must not be kept beyond the handling of one message.
        CWnd::DeleteTempMap();
    }
    // One idle call is enough for the base class; an override that wants more returns TRUE and is
    // called with 1, 2 and so on.
    return FALSE;
}

BOOL CWinApp::PreTranslateMessage(MSG* msg)
{
    HWND top = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
    return CWnd::WalkPreTranslateTree(top, msg);
}

int AfxWinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show)
{
    CWinApp* app = AfxGetApp();
    // The application object must exist before this runs, typically as a global; without one the
    // exit code is -1.
    if (!app)
        return -1;
    if (instance)
        app->m_hInstance = instance;
    app->m_lpCmdLine = commandLine;
    app->m_nCmdShow = show;
    // On failure the message loop is never entered. A main window already created is destroyed
    // first, and ExitInstance still runs, so a loaded recent-file list is saved.
    if (!app->InitInstance()) {
        if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd)
            app->m_pMainWnd->DestroyWindow();
        return app->ExitInstance();
    }
    return app->Run();
}

CWnd* AfxGetMainWnd() { return theApp ? theApp->m_pMainWnd : nullptr; }

// The update handler is tied to the first recent-file id alone, since it rebuilds the whole group;
// the command range covers all 16 possible entries.
BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_APP_EXIT, OnAppExit)
ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, OnUpdateRecentFileMenu)
ON_COMMAND_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnOpenRecentFile)
END_MESSAGE_MAP()

int CWinApp::ExitInstance()
{
    SaveStdProfileSettings();
    // Without a WM_QUIT, as when InitInstance fails before any message was pumped, the code is 0.
    return m_msgCur.message == WM_QUIT ? (int)m_msgCur.wParam : 0;
}

void CWinApp::OnAppExit()
{
    // WM_CLOSE lets the main window run its own closing logic, which may decline, instead of
    // ending the loop directly.
    if (m_pMainWnd && ::IsWindow(m_pMainWnd->m_hWnd))
        m_pMainWnd->SendMessage(WM_CLOSE);
}

// Command line.

void CCommandLineInfo::ParseParam(LPCSTR param, BOOL flag, BOOL)
{
    if (!param)
        return;
    // Flags compare without regard to case, and unknown ones are ignored. A subclass with flags of
    // its own handles them in an override and passes the rest on.
    if (flag) {
        if (strcasecmp(param, "p") == 0)
            m_nShellCommand = FilePrint;
        else if (strcasecmp(param, "pt") == 0)
            m_nShellCommand = FilePrintTo;
        else if (strcasecmp(param, "dde") == 0)
            m_nShellCommand = FileDDE;
        else if (strcasecmp(param, "Unregister") == 0 || strcasecmp(param, "Unregserver") == 0)
            m_nShellCommand = AppUnregister;
        else if (strcasecmp(param, "Embedding") == 0)
            m_bRunEmbedded = TRUE, m_bShowSplash = FALSE;
        else if (strcasecmp(param, "Automation") == 0)
            m_bRunAutomated = TRUE, m_bShowSplash = FALSE;
        return;
    }
    if (m_strFileName.IsEmpty()) {
        m_strFileName = param;
        // Only the default command turns into FileOpen, so "-p a.txt" stays FilePrint with a.txt
        // as its file.
        if (m_nShellCommand == FileNew)
            m_nShellCommand = FileOpen;
    } else if (m_nShellCommand == FilePrintTo && m_strPrinterName.IsEmpty()) {
        m_strPrinterName = param;
    }
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info)
{
    // Words split at blanks; double quotes keep blanks inside a word and are dropped.
    std::vector<std::string> words;
    const char* p = m_lpCmdLine ? m_lpCmdLine : "";
    while (*p) {
        while (*p == ' ' || *p == '\t')
            p++;
        if (!*p)
            break;
        std::string word;
        bool quoted = false;
        // A quote toggles the state wherever it stands, so a"b c"d becomes the single word ab cd.
        for (; *p && (quoted || (*p != ' ' && *p != '\t')); p++) {
            if (*p == '"')
                quoted = !quoted;
            else
                word += *p;
        }
        words.push_back(word);
    }
    // Paths here start with '/': that starts a flag only for the flags the library knows.
    static const char* const slashFlags[]
        = {"p", "pt", "dde", "Unregister", "Unregserver", "Embedding", "Automation"};
    for (size_t i = 0; i < words.size(); i++) {
        const std::string& w = words[i];
        // "-x" is a flag whatever its name, "/pt" is one by the table, "/home/a.txt" is a file
        // name, and a lone "-" is an ordinary word.
        bool flag = w.size() > 1 && w[0] == '-';
        if (w.size() > 1 && w[0] == '/')
            for (const char* known : slashFlags)
                flag = flag || strcasecmp(w.c_str() + 1, known) == 0;
        info.ParseParam(flag ? w.c_str() + 1 : w.c_str(), flag, i + 1 == words.size());
    }
}

CDocument* CWinApp::OpenDocumentFile(LPCSTR) { return nullptr; }

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info)
{
    switch (info.m_nShellCommand) {
    // A file enters the recent list only after it has opened. The base OpenDocumentFile always
    // answers null, so a program must override it for FileOpen to succeed.
    case CCommandLineInfo::FileOpen:
        if (!OpenDocumentFile(info.m_strFileName))
            return FALSE;
        if (m_pRecentFileList)
            AddToRecentFileList(info.m_strFileName);
        return TRUE;
    case CCommandLineInfo::AppUnregister:
        return FALSE;
    // For the remaining commands, printing among them, nothing is done here.
    default:
        return TRUE;
    }
}

// Recent files.

CRecentFileList::CRecentFileList(UINT start, LPCSTR section, LPCSTR entryFormat, int size)
    : m_nStart(start), m_section(section ? section : ""),
      m_format(entryFormat ? entryFormat : "File%d"), m_nSize(std::clamp(size, 0, 16))
{}

CString CRecentFileList::operator[](int index) const
{
    return index >= 0 && index < (int)m_files.size() ? CString(m_files[(size_t)index]) : CString();
}

// Moves a known path to the front or inserts a new one, dropping the oldest beyond the limit. With
// a limit of 4, adding C to A B C D gives C A B D; adding E then gives E C A B. Paths differing
// only in case count as the same, and the newest spelling is kept.
void CRecentFileList::Add(LPCSTR path)
{
    if (!path || !*path || m_nSize <= 0)
        return;
    // Copied first, because path may point into an entry that the erase below destroys.
    std::string p = path;
    for (size_t i = 0; i < m_files.size(); i++)
        if (strcasecmp(m_files[i].c_str(), path) == 0) {
            m_files.erase(m_files.begin() + (long)i);
            break;
        }
    m_files.insert(m_files.begin(), p);
    if ((int)m_files.size() > m_nSize)
        m_files.resize((size_t)m_nSize);
}

void CRecentFileList::Remove(int index)
{
    if (index >= 0 && index < (int)m_files.size())
        m_files.erase(m_files.begin() + index);
}

namespace {

// The profile entry of slot i (from 1), named by the list's format ("File%d").
std::string SlotEntry(const std::string& format, int i)
{
    char entry[64];
    snprintf(entry, sizeof entry, format.c_str(), i);
    return entry;
}

} // namespace

// Slots are numbered from 1. Empty ones are skipped, so File1 and File3 alone become entries 0 and
// 1, and the next WriteList stores them as File1 and File2.
void CRecentFileList::ReadList()
{
    m_files.clear();
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    for (int i = 1; i <= m_nSize; i++) {
        CString value
            = app->GetProfileString(m_section.c_str(), SlotEntry(m_format, i).c_str(), "");
        if (!value.IsEmpty())
            m_files.push_back((const char*)value);
    }
}

void CRecentFileList::WriteList()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    for (int i = 1; i <= m_nSize; i++) {
        std::string entry = SlotEntry(m_format, i);
        // Entries past the list are removed, so a shorter list leaves no stale names behind.
        app->WriteProfileString(m_section.c_str(), entry.c_str(),
            i <= (int)m_files.size() ? m_files[(size_t)i - 1].c_str() : nullptr);
    }
}

// Position and menu come from the item being updated. Each run removes the old group and inserts
// the current list at the same place, so repeated updates do not pile up items.
void CRecentFileList::UpdateMenu(CCmdUI* ui)
{
    HMENU menu = ui->m_hMenu;
    if (!menu)
        return;
    // Take out this item and the list's items after it, then put the list in.
    int at = (int)ui->m_nIndex;
    for (;;) {
        // The position stays fixed because deleting an item moves the next one into it. The first
        // id outside the 16 reserved ones, or the end of the menu, stops the loop.
        UINT id = ::GetMenuItemID(menu, at);
        if (id < m_nStart || id >= m_nStart + 16 || at >= ::GetMenuItemCount(menu))
            break;
        ::DeleteMenu(menu, (UINT)at, MF_BYPOSITION);
    }
    // The grayed placeholder carries the first id, so the next update still finds the group's
    // place once files have been added.
    if (m_files.empty()) {
        ::InsertMenuA(
            menu, (UINT)at, MF_BYPOSITION | MF_STRING | MF_GRAYED, m_nStart, "Recent File");
        return;
    }
    for (size_t i = 0; i < m_files.size(); i++) {
        // The number is the mnemonic: entry 0 with path /a&b is labelled "&1 /a&&b". Its id is
        // m_nStart plus the index, which OnOpenRecentFile turns back into that index.
        std::string label = "&" + std::to_string(i + 1) + " ";
        for (char c : m_files[i]) {
            label += c;
            if (c == '&')
                label += '&'; // shown as it stands, not as a mnemonic
        }
        ::InsertMenuA(menu, (UINT)(at + (int)i), MF_BYPOSITION | MF_STRING, m_nStart + (UINT)i,
            label.c_str());
    }
}

// Reads at once from the current store, so any SetRegistryKey call must come first. A list loaded
// earlier is discarded unsaved, and 0 leaves the program without one.
void CWinApp::LoadStandardProfileSettings(UINT maxFiles)
{
    delete m_pRecentFileList;
    m_pRecentFileList = nullptr;
    if (maxFiles == 0)
        return;
    // Capped while still unsigned, so a huge count cannot turn negative in the cast; 16 matches
    // the reserved menu ids.
    m_pRecentFileList = new CRecentFileList(
        ID_FILE_MRU_FILE1, "Recent File List", "File%d", (int)std::min<UINT>(maxFiles, 16));
    m_pRecentFileList->ReadList();
}

void CWinApp::SaveStdProfileSettings()
{
    if (m_pRecentFileList)
        m_pRecentFileList->WriteList();
}

void CWinApp::AddToRecentFileList(LPCSTR path)
{
    if (m_pRecentFileList)
        m_pRecentFileList->Add(path);
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* ui)
{
    if (!m_pRecentFileList) {
        ui->Enable(FALSE);
        return;
    }
    m_pRecentFileList->UpdateMenu(ui);
}

void CWinApp::OnOpenRecentFile(UINT id)
{
    if (!m_pRecentFileList)
        return;
    int index = (int)(id - ID_FILE_MRU_FILE1);
    // An own copy, since Add and Remove change the list. It is empty when the id lies past the
    // last entry, as with an id for a slot not in use.
    CString path = (*m_pRecentFileList)[index];
    if (path.IsEmpty())
        return;
    // A file that no longer opens leaves the list.
    if (!OpenDocumentFile(path))
        m_pRecentFileList->Remove(index);
    else
        m_pRecentFileList->Add(path);
}
