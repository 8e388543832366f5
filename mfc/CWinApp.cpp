#include "mfc/CWinApp.h"

#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

CWinApp* theApp = nullptr;

std::string ProgramPath()
{
    char path[4096];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    return n > 0 && n < sizeof path ? std::string(path, n) : std::string();
}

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
    m_pszExeName = m_exeName.c_str();
    m_pszAppName = m_appName.c_str();
    m_pszProfileName = m_profileName.c_str();
    m_hInstance = GetModuleHandleA(nullptr);
    if (!theApp)
        theApp = this;
}

CWinApp::~CWinApp()
{
    if (theApp == this)
        theApp = nullptr;
}

std::string CWinApp::DefaultProfilePath(const std::string& programPath)
{
    std::string file = Stem(programPath) + ".INI";
    size_t slash = programPath.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : programPath.substr(0, slash);
    if (!folder.empty() && access(folder.c_str(), W_OK) == 0)
        return folder + "/" + file;
    char windows[MAX_PATH];
    UINT n = GetWindowsDirectoryA(windows, sizeof windows);
    if (n == 0 || n >= sizeof windows)
        return file;
    return std::string(windows) + "/" + file;
}

void CWinApp::SetRegistryKey(LPCSTR key)
{
    if (!key || !*key)
        return;
    m_registryKey = key;
    m_pszRegistryKey = m_registryKey.c_str();
}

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
        if (key && entry && RegQueryValueExA(key, entry, nullptr, &type, nullptr, &size) == 0
            && type == REG_SZ) {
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
        if (n < size - 2 || !section || !entry)
            return CString(buffer.data(), (int)n);
    }
    return CString();
}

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

BOOL CWinApp::WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value)
{
    if (m_pszRegistryKey) {
        HKEY key = SectionKey(section, true);
        if (!key)
            return FALSE;
        LONG r = value
            ? RegSetValueExA(key, entry, 0, REG_SZ, (const BYTE*)value, (DWORD)strlen(value) + 1)
            : RegDeleteValueA(key, entry);
        RegCloseKey(key);
        return r == ERROR_SUCCESS;
    }
    return WritePrivateProfileStringA(section, entry, value, m_pszProfileName);
}

BOOL CWinApp::WriteProfileInt(LPCSTR section, LPCSTR entry, int value)
{
    if (m_pszRegistryKey) {
        HKEY key = SectionKey(section, true);
        if (!key)
            return FALSE;
        DWORD data = (DWORD)value;
        LONG r = RegSetValueExA(key, entry, 0, REG_DWORD, (const BYTE*)&data, sizeof data);
        RegCloseKey(key);
        return r == ERROR_SUCCESS;
    }
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    return WriteProfileString(section, entry, text);
}

CWinApp* AfxGetApp() { return theApp; }

LPCSTR AfxGetAppName() { return theApp ? theApp->m_pszAppName : ""; }

HINSTANCE AfxGetInstanceHandle() { return GetModuleHandleA(nullptr); }

HINSTANCE AfxGetResourceHandle() { return GetModuleHandleA(nullptr); }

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
    if (LoadStringA(AfxGetResourceHandle(), promptId, text, sizeof text) <= 0)
        text[0] = 0;
    return AfxMessageBox(text, type, helpId == (UINT)-1 ? promptId : helpId);
}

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
    if (!GetMessageA(&m_msgCur, nullptr, 0, 0))
        return FALSE;
    if (!PreTranslateMessage(&m_msgCur)) {
        TranslateMessage(&m_msgCur);
        DispatchMessageA(&m_msgCur);
    }
    return TRUE;
}

BOOL CWinApp::OnIdle(LONG count)
{
    if (count == 0)
        CWnd::DeleteTempMap();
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
    if (!app)
        return -1;
    if (instance)
        app->m_hInstance = instance;
    app->m_lpCmdLine = commandLine;
    app->m_nCmdShow = show;
    if (!app->InitInstance()) {
        if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd)
            app->m_pMainWnd->DestroyWindow();
        return app->ExitInstance();
    }
    return app->Run();
}
