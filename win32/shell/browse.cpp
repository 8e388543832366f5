// The folder browser and the task bar. On the desktop the browser answers from the test script
// (the interactive dialog is not there yet); its callback sees a hidden browser window that
// takes BFFM_SETSELECTION, so a program's "start in this folder" still works.
#include "win32/kernel_hooks.h"
#include "win32/shell.h"
#include "win32/testing_media.h"
#include "win32/user.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>

struct KelborItemIdList {
    std::string path;
};

namespace {

struct Browser {
    std::mutex lock;
    std::deque<std::optional<std::string>> script;
    std::string selection; // what the callback selected in the open browser
    std::set<void*> lists; // item lists handed out, which hold a string to release
};

Browser& B()
{
    static Browser* b = new Browser();
    return *b;
}

const char kBrowserClass[] = "KelborFolderBrowser";

LRESULT CALLBACK BrowserProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == BFFM_SETSELECTIONA) {
        // wParam TRUE: lParam is a path; otherwise an item list.
        std::string path;
        if (wParam && lParam)
            path = reinterpret_cast<const char*>(lParam);
        else if (lParam)
            path = reinterpret_cast<const KelborItemIdList*>(lParam)->path;
        std::lock_guard<std::mutex> g(B().lock);
        B().selection = path;
        return 0;
    }
    if (msg == BFFM_SETSTATUSTEXTA || msg == BFFM_ENABLEOK)
        return 0;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

struct Malloc : IMalloc {
    void* Alloc(SIZE_T size) override { return malloc(size ? size : 1); }
    void* Realloc(void* p, SIZE_T size) override { return realloc(p, size ? size : 1); }
    void Free(void* p) override { CoTaskMemFree(p); }
    SIZE_T GetSize(void*) override { return (SIZE_T)-1; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
};

} // namespace

LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA info)
{
    if (!info)
        return nullptr;
    std::optional<std::string> answer;
    bool scripted = false;
    {
        std::lock_guard<std::mutex> g(B().lock);
        if (!B().script.empty()) {
            answer = B().script.front();
            B().script.pop_front();
            scripted = true;
        }
        B().selection.clear();
    }
    if (!scripted)
        return nullptr;
    WNDCLASSA wc{};
    if (!GetClassInfoA(nullptr, kBrowserClass, &wc)) {
        wc.lpfnWndProc = BrowserProc;
        wc.lpszClassName = kBrowserClass;
        RegisterClassA(&wc);
    }
    HWND browser = CreateWindowExA(0, kBrowserClass, info->lpszTitle ? info->lpszTitle : "",
        WS_POPUP, 0, 0, 0, 0, info->hwndOwner, nullptr, nullptr, nullptr);
    if (browser && info->lpfn)
        info->lpfn(browser, BFFM_INITIALIZED, 0, info->lParam);
    std::string selected;
    {
        std::lock_guard<std::mutex> g(B().lock);
        selected = B().selection;
    }
    if (browser)
        DestroyWindow(browser);
    if (!answer)
        return nullptr;
    // An empty scripted answer confirms what the program selected.
    std::string path = answer->empty() ? selected : *answer;
    if (path.empty())
        return nullptr;
    std::string native = kelbor::ResolvePath(path.c_str());
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    if (info->pszDisplayName) {
        size_t slash = native.find_last_of('/');
        std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
        if (name.empty())
            name = native;
        lstrcpynA(info->pszDisplayName, name.c_str(), MAX_PATH);
    }
    void* memory = malloc(sizeof(KelborItemIdList));
    if (!memory)
        return nullptr;
    auto* list = new (memory) KelborItemIdList{native};
    std::lock_guard<std::mutex> g(B().lock);
    B().lists.insert(memory);
    return list;
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path)
{
    if (!list || !path)
        return FALSE;
    if (list->path.size() >= MAX_PATH) {
        path[0] = 0;
        return FALSE;
    }
    lstrcpynA(path, list->path.c_str(), MAX_PATH);
    return TRUE;
}

void CoTaskMemFree(void* p)
{
    if (!p)
        return;
    {
        std::lock_guard<std::mutex> g(B().lock);
        if (B().lists.erase(p))
            static_cast<KelborItemIdList*>(p)->~KelborItemIdList();
    }
    free(p);
}

HRESULT SHGetMalloc(LPMALLOC* out)
{
    static Malloc m;
    if (!out)
        return E_FAIL;
    *out = &m;
    return S_OK;
}

void TestScriptFolder(const char* path)
{
    std::lock_guard<std::mutex> g(B().lock);
    if (path)
        B().script.emplace_back(std::string(path));
    else
        B().script.emplace_back(std::nullopt);
}

UINT_PTR SHAppBarMessage(DWORD message, PAPPBARDATA data)
{
    switch (message) {
    case ABM_GETSTATE:
        return 0; // no auto-hide task bar in the way
    case ABM_GETTASKBARPOS: {
        if (!data)
            return FALSE;
        RECT work{};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
        // A task bar is the strip the work area leaves, its edges 2 pixels outside the screen.
        if (work.bottom < h) {
            data->uEdge = ABE_BOTTOM;
            SetRect(&data->rc, -2, work.bottom, w + 2, h + 2);
        } else if (work.top > 0) {
            data->uEdge = ABE_TOP;
            SetRect(&data->rc, -2, -2, w + 2, work.top);
        } else if (work.left > 0) {
            data->uEdge = ABE_LEFT;
            SetRect(&data->rc, -2, -2, work.left, h + 2);
        } else if (work.right < w) {
            data->uEdge = ABE_RIGHT;
            SetRect(&data->rc, work.right, -2, w + 2, h + 2);
        } else {
            return FALSE; // the virtual desktop has no task bar
        }
        return TRUE;
    }
    case ABM_GETAUTOHIDEBAR:
        return 0;
    default:
        return FALSE;
    }
}

void TestClearFolderScripts(void)
{
    std::lock_guard<std::mutex> g(B().lock);
    B().script.clear();
}
