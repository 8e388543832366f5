// The folder browser and the task bar. A scripted answer comes first: its callback sees a hidden
// browser window that takes BFFM_SETSELECTION, so a program's "start in this folder" still works.
// Otherwise, where a person can answer, a dialog lists the subfolders of the real file system to
// walk through; elsewhere it cancels.
#include "win32/dialogs/dialogs_internal.h"
#include "win32/kernel_hooks.h"
#include "win32/shell.h"
#include "win32/testing_media.h"
#include "win32/user.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <vector>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>

// An item list in this program is a host path in a C++ string, so memory holding one needs its
// destructor run before it is freed.
struct KelborItemIdList {
    std::string path;
};

namespace {

// Shared by the scripted browser and the allocator. The lock guards the script queue, the
// selection and the set of lists, and it isn't recursive.
struct Browser {
    std::mutex lock;
    // One entry answers one call: nullopt cancels, an empty string confirms what the callback
    // selected, and other text is the folder itself.
    std::deque<std::optional<std::string>> script;
    std::string selection; // what the callback selected in the open browser
    std::set<void*> lists; // item lists handed out, which hold a string to release
};

Browser& B()
{
    // Allocated once and never deleted, so code that runs during static destruction can still use
    // it.
    static Browser* b = new Browser();
    return *b;
}

const char kBrowserClass[] = "KelborFolderBrowser";

// Window procedure of the hidden window in a scripted call. It only records the path as sent;
// SHBrowseForFolderA resolves it later.
LRESULT CALLBACK BrowserProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == BFFM_SETSELECTIONA) {
        // wParam TRUE: lParam is a path; otherwise an item list.
        std::string path;
        if (wParam && lParam)
            path = reinterpret_cast<const char*>(lParam);
        else if (lParam)
            path = reinterpret_cast<const KelborItemIdList*>(lParam)->path;
        // Takes the lock itself, so whoever invokes the program's callback must not be holding it,
        // or this would deadlock.
        std::lock_guard<std::mutex> g(B().lock);
        B().selection = path;
        return 0;
    }
    if (msg == BFFM_SETSTATUSTEXTA || msg == BFFM_ENABLEOK)
        return 0;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// One static object serves each caller, so the reference counts are constant and Release destroys
// nothing. Free goes through CoTaskMemFree because a program may release an item list this way,
// and its string must be destroyed too.
struct Malloc : IMalloc {
    // A size of 0 is raised to 1, so a null result means that memory ran out.
    void* Alloc(SIZE_T size) override { return malloc(size ? size : 1); }
    void* Realloc(void* p, SIZE_T size) override { return realloc(p, size ? size : 1); }
    void Free(void* p) override { CoTaskMemFree(p); }
    SIZE_T GetSize(void*) override { return (SIZE_T)-1; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
};

// The chosen folder as the caller receives it: an item list, and its name.
LPITEMIDLIST MakeList(LPBROWSEINFOA info, std::string native)
{
    // "/home/me/" becomes "/home/me", while "/" alone is kept by the size check.
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    if (info->pszDisplayName) {
        // The display name is the last component: "me" for "/home/me". For "/" nothing follows the
        // slash, so the whole path is used instead.
        size_t slash = native.find_last_of('/');
        std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
        if (name.empty())
            name = native;
        // The caller's buffer must hold MAX_PATH bytes; a longer name is cut to fit with its
        // terminator.
        lstrcpynA(info->pszDisplayName, name.c_str(), MAX_PATH);
    }
    // Raw malloc with placement new, because CoTaskMemFree ends in free() for lists and plain
    // blocks alike.
    void* memory = malloc(sizeof(KelborItemIdList));
    if (!memory)
        return nullptr;
    auto* list = new (memory) KelborItemIdList{native};
    std::lock_guard<std::mutex> g(B().lock);
    // Registering the address is what tells CoTaskMemFree to run the destructor. The caller owns
    // the list from here.
    B().lists.insert(memory);
    return list;
}

enum : int {
    kPrompt = 14146,
    kStatus = 14148,
    kPath = 14147,
    kFolders = 14145
};

// Lives on ShowBrowser's stack for as long as the modal dialog runs. The two paths differ once a
// subfolder is highlighted but not opened: folder "/home", selection "/home/me".
struct BrowseState {
    LPBROWSEINFOA info;
    std::string folder; // the folder listed
    std::string selection; // the folder OK answers
};

// stat follows symbolic links, so a link to a folder counts as a folder.
bool IsFolder(const std::string& p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Works on the text alone. From "/home/me", ".." gives "/home"; from "/home" it gives "/". Under
// the root, "usr" becomes "/usr" rather than "//usr".
std::string Child(const std::string& folder, const std::string& name)
{
    if (name == "..") {
        size_t slash = folder.find_last_of('/');
        return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
    }
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Null until WM_INITDIALOG has stored the pointer, which the dialog procedure checks for.
BrowseState* StateOf(HWND dlg) { return (BrowseState*)GetWindowLongA(dlg, DWL_USER); }

// Changes the answer and tells the program's callback, but only when the path really differs.
void Select(HWND dlg, BrowseState* st, const std::string& path)
{
    if (path == st->selection)
        return;
    // Stored before the callback runs: if the callback sends the same path back as a selection,
    // the nested call finds no change and the recursion ends.
    st->selection = path;
    if (st->info->lpfn) {
        // A temporary on the stack, not registered as a list. The callback may read it during the
        // call but must not keep or free it.
        KelborItemIdList item{path};
        st->info->lpfn(dlg, BFFM_SELCHANGED, (LPARAM)&item, st->info->lParam);
    }
}

// Shows a folder's subfolders and makes that folder the selection. One that can't be opened shows
// no subfolders, but ".." still leads out of it.
void List(HWND dlg, BrowseState* st, const std::string& folder)
{
    st->folder = folder;
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            // Names starting with a dot are left out, which covers ".", ".." and hidden folders;
            // ".." is added separately below.
            if (!name.empty() && name[0] != '.' && IsFolder(Child(folder, name)))
                names.push_back(name);
        }
        closedir(d);
    }
    // Sorted without regard to case. Names that differ only in case fall back to a byte
    // comparison, so their order doesn't depend on readdir.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        int c = strcasecmp(a.c_str(), b.c_str());
        return c ? c < 0 : a < b;
    });
    // The list box has no LBS_SORT style, so entries stay in the order added, with ".." on top.
    HWND list = GetDlgItem(dlg, kFolders);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    if (folder != "/")
        SendMessageA(list, LB_ADDSTRING, 0, (LPARAM) "..");
    for (auto& n : names)
        SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)n.c_str());
    SetDlgItemTextA(dlg, kPath, folder.c_str());
    // With nothing highlighted yet, OK answers the folder being listed.
    Select(dlg, st, folder);
}

// Full path of the highlighted entry, or an empty string when there is none or its name doesn't
// fit.
std::string Chosen(HWND dlg, BrowseState* st)
{
    HWND list = GetDlgItem(dlg, kFolders);
    int sel = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (sel < 0)
        return {};
    char name[MAX_PATH] = "";
    // LB_GETTEXT takes no buffer size, so the length has to be checked before the copy.
    if (SendMessageA(list, LB_GETTEXTLEN, sel, 0) >= MAX_PATH)
        return {};
    SendMessageA(list, LB_GETTEXT, sel, (LPARAM)name);
    return Child(st->folder, name);
}

INT_PTR CALLBACK BrowseDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    BrowseState* st = StateOf(dlg);
    if (msg == WM_INITDIALOG) {
        st = (BrowseState*)lParam;
        SetWindowLongA(dlg, DWL_USER, (LONG_PTR)st);
        st->selection = st->folder; // the callback hears of changes only after it starts
        List(dlg, st, st->folder);
        // Called once the list is filled and the state stored, so a callback that sends
        // BFFM_SETSELECTION at this point takes effect at once.
        if (st->info->lpfn)
            st->info->lpfn(dlg, BFFM_INITIALIZED, 0, st->info->lParam);
        SetFocus(GetDlgItem(dlg, kFolders));
        // FALSE because the focus was just set by hand; TRUE would let the dialog manager move it.
        return FALSE;
    }
    if (!st)
        return FALSE;
    switch (msg) {
    case BFFM_SETSELECTIONA: {
        std::string path;
        if (wParam && lParam)
            path = reinterpret_cast<const char*>(lParam);
        else if (lParam)
            path = reinterpret_cast<const KelborItemIdList*>(lParam)->path;
        // The program may send a Windows-style path, so it is resolved to a host path first.
        // Anything that doesn't end up as an existing absolute folder leaves the list as it was.
        std::string native = kelbor::ResolvePath(path.c_str());
        while (native.size() > 1 && native.back() == '/')
            native.pop_back();
        if (!native.empty() && native[0] == '/' && IsFolder(native))
            List(dlg, st, native);
        return TRUE;
    }
    case BFFM_SETSTATUSTEXTA:
        SetDlgItemTextA(dlg, kStatus, lParam ? (const char*)lParam : "");
        return TRUE;
    case BFFM_ENABLEOK:
        EnableWindow(GetDlgItem(dlg, IDOK), lParam != 0);
        return TRUE;
    case WM_COMMAND: {
        int id = LOWORD(wParam), code = HIWORD(wParam);
        HWND list = GetDlgItem(dlg, kFolders);
        // A single click changes only the answer. With "/home" listed and "me" highlighted, OK
        // returns "/home/me" while the list stays on "/home".
        if (id == kFolders && code == LBN_SELCHANGE) {
            std::string path = Chosen(dlg, st);
            if (!path.empty())
                Select(dlg, st, path);
            return TRUE;
        }
        // A double click, or Enter in the list, opens the folder.
        if ((id == kFolders && code == LBN_DBLCLK) || (id == IDOK && GetFocus() == list)) {
            // With nothing highlighted, Enter falls through to the OK case below and closes the
            // dialog with the current selection.
            std::string path = Chosen(dlg, st);
            if (!path.empty()) {
                List(dlg, st, path);
                return TRUE;
            }
        }
        if (id == IDOK || id == IDCANCEL) {
            EndDialog(dlg, id);
            return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

// Starts in the root item's folder if it exists, else in the current directory, else in "/". The
// root only sets the starting point; ".." can still go above it.
LPITEMIDLIST ShowBrowser(LPBROWSEINFOA info)
{
    BrowseState st;
    st.info = info;
    char cwd[4096];
    st.folder = GetCurrentDirectoryA(sizeof cwd, cwd) ? kelbor::ResolvePath(cwd) : "/";
    if (info->pidlRoot && IsFolder(info->pidlRoot->path))
        st.folder = info->pidlRoot->path;
    if (st.folder.empty() || st.folder[0] != '/' || !IsFolder(st.folder))
        st.folder = "/";
    dialogs::Template t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 212, 170,
        "Browse for Folder");
    t.Item(dialogs::kStatic, info->lpszTitle ? info->lpszTitle : "", kPrompt, SS_LEFT | SS_NOPREFIX,
         6, 6, 200, 16)
        .Item(dialogs::kStatic, "", kStatus, SS_LEFT | SS_NOPREFIX, 6, 22, 200, 8)
        .Item(dialogs::kStatic, "", kPath, SS_LEFT | SS_NOPREFIX, 6, 32, 200, 8)
        .Item(dialogs::kListBox, "", kFolders,
            LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 6, 42, 200,
            104)
        .Item(dialogs::kButton, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 110, 152, 44,
            14)
        .Item(dialogs::kButton, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 162, 152, 44, 14);
    INT_PTR r
        = DialogBoxIndirectParamA(nullptr, t.Get(), info->hwndOwner, BrowseDialogProc, (LPARAM)&st);
    // Anything but IDOK counts as cancelled, including a dialog that could not be created.
    if (r != IDOK || st.selection.empty())
        return nullptr;
    return MakeList(info, st.selection);
}

} // namespace

LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA info)
{
    if (!info)
        return nullptr;
    std::optional<std::string> answer;
    bool scripted = false;
    {
        // Each call uses up one scripted answer. The old selection is cleared with it, so a path
        // left by an earlier call can't be confirmed by this one.
        std::lock_guard<std::mutex> g(B().lock);
        if (!B().script.empty()) {
            answer = B().script.front();
            B().script.pop_front();
            scripted = true;
        }
        B().selection.clear();
    }
    if (!scripted)
        return dialogs::Interactive() ? ShowBrowser(info) : nullptr;
    WNDCLASSA wc{};
    // The class is registered by the first scripted call and found again by later ones.
    if (!GetClassInfoA(nullptr, kBrowserClass, &wc)) {
        wc.lpfnWndProc = BrowserProc;
        wc.lpszClassName = kBrowserClass;
        RegisterClassA(&wc);
    }
    HWND browser = CreateWindowExA(0, kBrowserClass, info->lpszTitle ? info->lpszTitle : "",
        WS_POPUP, 0, 0, 0, 0, info->hwndOwner, nullptr, nullptr, nullptr);
    // Runs without the lock, since the callback's BFFM_SETSELECTION reaches BrowserProc, which
    // takes it.
    if (browser && info->lpfn)
        info->lpfn(browser, BFFM_INITIALIZED, 0, info->lParam);
    std::string selected;
    {
        std::lock_guard<std::mutex> g(B().lock);
        selected = B().selection;
    }
    if (browser)
        DestroyWindow(browser);
    // Checked only after the callback has run and the window is gone, so a scripted cancel still
    // exercises the program's callback.
    if (!answer)
        return nullptr;
    // An empty scripted answer confirms what the program selected.
    std::string path = answer->empty() ? selected : *answer;
    // An empty answer when the callback selected nothing ends up here and counts as a cancel.
    if (path.empty())
        return nullptr;
    return MakeList(info, kelbor::ResolvePath(path.c_str()));
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path)
{
    if (!list || !path)
        return FALSE;
    // 259 characters still fit with the terminator. From 260 on, the call fails with an empty
    // string instead of returning a shortened path, which could name another folder.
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
        // Only addresses registered by MakeList get the destructor; other blocks go straight to
        // free. The address leaves the set before the memory is freed, because afterwards malloc
        // could hand it to a new list on another thread.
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

// Queues answers in order, first in, first out. Null queues a cancel, which is not the same as "".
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
            // On a 1920x1080 screen whose work area ends at 1040, the bar is (-2, 1040) to (1922,
            // 1082). The first edge that matches wins, bottom before top, left and right.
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
