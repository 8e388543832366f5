// The open and save dialogs. A scripted answer comes first; otherwise, where a person can answer,
// a dialog of standard controls walks the real file system; elsewhere the dialog cancels.
#include "win32/dialogs/dialogs_internal.h"
#include "win32/kernel_hooks.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <map>
#include <mutex>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Answers a request for a file name from the test script's queue or by running a modal dialog over
// the real file system. FileDialog checks the caller's structure and picks the way; ShowFileDialog
// works out the starting folder, types and name, and runs FileDialogProc with a state object on
// its own stack. Clicks and keys lead to Fill, Navigate, FilesChosen and Accept, which share that
// state, and Accept leaves the chosen paths in it. Once the dialog has closed, the folder is
// remembered and WriteResult copies the paths into the caller's buffer. An explorer-style hook or
// template lives in a child dialog, which hears of events through Tell and asks its questions
// through Query.
enum : int {
    kPathLabel = 1091,
    kPath = 1088,
    kNameLabel = 1090,
    kName = 1152,
    kFiles = 1120,
    kFoldersLabel = 1089,
    kFolders = 1121,
    kTypeLabel = 1089 + 100,
    kType = 1136
};

// stat follows symbolic links, so a link to a folder counts as a folder. A path that cannot be
// examined answers false.
bool IsDir(const std::string& p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

// The test for a trailing slash keeps the root from doubling it: "/" and "a" give "/a", while "/d"
// and "a" give "/d/a".
std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// Expects a path without a trailing slash: "/a/b" gives "/a", and "/a" gives "/". The root is its
// own parent.
std::string ParentOf(const std::string& folder)
{
    size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return folder.substr(0, slash);
}

// Makes a typed or given path native and absolute, without "." and ".." parts.
std::string Absolute(const std::string& base, const std::string& typed)
{
    std::string p = typed;
    std::replace(p.begin(), p.end(), '\\', '/');
    if (p.size() >= 2 && isalpha((unsigned char)p[0]) && p[1] == ':')
        p = kelbor::ResolvePath(p.c_str());
    // Whatever is still not absolute is taken from the base folder. An empty text gives the base
    // itself.
    if (p.empty() || p[0] != '/')
        p = Join(base, p);
    // Folding makes the ".." row of the folder list work: from "/a/b" the join gives "/a/b/..",
    // which folds to "/a".
    std::string out = kelbor::FoldDotComponents(p);
    // Names typed in another case still find the file, as they would on the original system.
    if (!Exists(out)) {
        std::string found = kelbor::ResolvePath(out.c_str());
        if (Exists(found))
            return found;
    }
    // The path comes back even when nothing is there, since a save may name a new file. Callers
    // that need an existing file or folder test for it themselves.
    return out;
}

bool Wild(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Compares a whole name with one pattern, ignoring case. "?" takes exactly one character, and "*"
// takes any run of them, including none.
bool Match(const char* p, const char* s)
{
    for (; *p; p++, s++) {
        if (*p == '*') {
            // A run of stars means the same as one star; skipping the extra ones avoids a needless
            // level of recursion for each.
            while (p[1] == '*')
                p++;
            // Tries the rest of the pattern against each tail of the name. For "*.txt" and
            // "a.TXT", the tail "a.TXT" fails at its first character and the tail ".TXT" matches.
            // The empty tail is tried too, before giving up, so "a*" matches "a".
            for (const char* t = s;; t++) {
                if (Match(p + 1, t))
                    return true;
                if (!*t)
                    return false;
            }
        }
        if (!*s)
            return false;
        if (*p != '?' && tolower((unsigned char)*p) != tolower((unsigned char)*s))
            return false;
    }
    // The pattern is used up, so the name must be as well: "a" does not match "ab".
    return !*s;
}

// True when `test` holds for one of the ";"-separated patterns, blanks around each trimmed.
template <class Test>
bool AnyPattern(const std::string& patterns, Test test)
{
    size_t i = 0;
    // The "<=" gives an empty list, or the end after a last ";", one round with an empty pattern.
    // The loop still ends, because i becomes size + 1 after the last piece.
    while (i <= patterns.size()) {
        size_t j = patterns.find(';', i);
        if (j == std::string::npos)
            j = patterns.size();
        std::string p = patterns.substr(i, j - i);
        while (!p.empty() && p.front() == ' ')
            p.erase(0, 1);
        while (!p.empty() && p.back() == ' ')
            p.pop_back();
        if (test(p))
            return true;
        i = j + 1;
    }
    return false;
}

// "*.*" takes names without a dot too.
bool MatchAny(const std::string& patterns, const std::string& name)
{
    return AnyPattern(patterns, [&](const std::string& p) {
        return p == "*.*" || p == "*" || (!p.empty() && Match(p.c_str(), name.c_str()));
    });
}

// On this system programs carry no extension: a filter for Windows programs (*.exe, *.com,
// *.bat) also shows files that may be executed.
bool ProgramPattern(const std::string& patterns)
{
    // The whole pattern is compared, ignoring case, so "*.EXE" counts among others in a list, but
    // "setup.exe" does not.
    return AnyPattern(patterns, [](const std::string& p) {
        for (const char* kind : {"*.exe", "*.com", "*.bat"})
            if (strcasecmp(p.c_str(), kind) == 0)
                return true;
        return false;
    });
}

bool IsProgram(const std::string& path)
{
    struct stat st;
    // Any of the three execute bits is enough, whoever it belongs to. The regular-file test
    // matters because folders carry these bits too, where they mean the right to search.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111);
}

// HOME is taken when it is an absolute path, else the password database is asked. The answer must
// be an existing folder, or the root is used, so callers get an absolute path in every case.
std::string UserHome()
{
    const char* home = getenv("HOME");
    if (!home || home[0] != '/') {
        passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    return home && home[0] == '/' && IsDir(home) ? std::string(home) : std::string("/");
}

// The folder the last dialog of its kind ended in, kept in the registry store so that the next
// run starts there too (in memory only when the store cannot be written). A kind is the program
// and the type of file asked for: one program's boxes, or another program's, never send a box for
// another type into their folder. Dialogs whose caller names no folder start there, else in the
// home folder, never in the working folder (which is wherever the program happened to be started).
const char kDialogsKey[] = "Software\\Kelbor\\Common Dialogs";
// Guards the map below, which holds folders the registry would not take. The map is allocated once
// and not freed, so it outlives the destruction of static objects at exit.
std::mutex lastLock;
std::map<std::string, std::string>& Unstored()
{
    static auto* s = new std::map<std::string, std::string>();
    return *s;
}

// "Last Folder (program, ext)": the default extension, else the first type's first pattern's.
std::string LastFolderValue(const OPENFILENAMEA* ofn)
{
    char exe[4096] = "";
    std::string program;
    if (GetModuleFileNameA(nullptr, exe, sizeof exe) > 0) {
        program = exe;
        // Without a separator, find_last_of gives npos, and npos + 1 wraps to 0, which keeps the
        // whole name.
        program = program.substr(program.find_last_of("/\\") + 1);
    }
    std::string ext = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
    if (ext.empty() && ofn->lpstrFilter && *ofn->lpstrFilter) {
        // Steps over the first label and its zero to the first pattern. With a filter label
        // "Text", the pattern "*.TXT;*.LOG" and no default extension, a program called "notes"
        // gets the value "Last Folder (notes, txt)".
        const char* pattern = ofn->lpstrFilter + strlen(ofn->lpstrFilter) + 1;
        const char* dot = strchr(pattern, '.');
        if (dot)
            ext.assign(dot + 1, strcspn(dot + 1, ";"));
    }
    for (char& c : ext)
        c = (char)tolower((unsigned char)c);
    return "Last Folder (" + program + ", " + ext + ")";
}

// Looks in the registry first and in memory second. A remembered folder that no longer exists is
// passed over, and an empty answer tells the caller to choose another start.
std::string LastFolder(const std::string& value)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kDialogsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        char buf[4096];
        // One byte of the buffer is held back, because a registry string need not be stored with
        // its terminator and one is written after the data below.
        DWORD size = sizeof buf - 1, type = 0;
        LONG r = RegQueryValueExA(key, value.c_str(), nullptr, &type, (BYTE*)buf, &size);
        RegCloseKey(key);
        if (r == ERROR_SUCCESS && type == REG_SZ) {
            buf[std::min<DWORD>(size, sizeof buf - 1)] = 0;
            std::string folder = buf;
            if (!folder.empty() && folder[0] == '/' && IsDir(folder))
                return folder;
        }
    }
    std::lock_guard<std::mutex> g(lastLock);
    auto it = Unstored().find(value);
    return it != Unstored().end() && IsDir(it->second) ? it->second : std::string();
}

// Takes absolute paths alone; anything else is dropped without a word. The registry is tried
// first, and memory serves when the key cannot be opened or the value cannot be set.
void RememberFolder(const std::string& value, const std::string& folder)
{
    if (folder.empty() || folder[0] != '/')
        return;
    HKEY key;
    bool stored = RegCreateKeyExA(HKEY_CURRENT_USER, kDialogsKey, 0, nullptr, 0, KEY_WRITE,
                      nullptr, &key, nullptr)
        == ERROR_SUCCESS;
    if (stored) {
        stored = RegSetValueExA(key, value.c_str(), 0, REG_SZ, (const BYTE*)folder.c_str(),
                     (DWORD)folder.size() + 1)
            == ERROR_SUCCESS;
        RegCloseKey(key);
    }
    std::lock_guard<std::mutex> g(lastLock);
    // Once the registry has the folder, the copy in memory is out of date and must not come back
    // later, so it is removed.
    if (stored)
        Unstored().erase(value);
    else
        Unstored()[value] = folder;
}

// Sorts without regard to case and settles ties by the bytes. Names such as "A" and "a", which can
// both exist in one folder here, thus keep a fixed order.
bool NameLess(const std::string& a, const std::string& b)
{
    int c = strcasecmp(a.c_str(), b.c_str());
    return c ? c < 0 : a < b;
}

// One dialog's working state. It lives on the stack of ShowFileDialog for as long as the modal
// call runs, and the window holds a plain pointer to it. The ofn member is the caller's own
// structure, which hooks see and Accept writes to.
struct FileDialogState {
    LPOPENFILENAMEA ofn;
    bool save;
    bool multi;
    std::string folder;
    std::string pattern; // the typed wildcard, replacing the type's while set
    std::vector<std::pair<std::string, std::string>> filters;
    std::vector<std::string> result; // folder then names, once accepted
    std::string proposed; // the name the field starts with
    std::string defExt;
    bool explorer = false; // the caller's template or hook lives in a child dialog
    HWND child = nullptr;
};

// Null until WM_INITDIALOG has stored the pointer. FileDialogProc therefore has to cope with
// messages that come earlier.
FileDialogState* FileStateOf(HWND dlg) { return (FileDialogState*)GetWindowLongA(dlg, DWL_USER); }

std::string ItemText(HWND dlg, int id)
{
    char buf[1024];
    GetDlgItemTextA(dlg, id, buf, sizeof buf);
    return buf;
}

std::string ListText(HWND list, int i)
{
    LRESULT n = SendMessageA(list, LB_GETTEXTLEN, i, 0);
    if (n < 0)
        return {};
    // LB_GETTEXTLEN does not count the terminator, so the buffer is one longer, and the string is
    // then cut back at the zero. An invalid row answers a negative length and gives an empty text.
    std::string s((size_t)n + 1, '\0');
    SendMessageA(list, LB_GETTEXT, i, (LPARAM)s.data());
    s.resize(strlen(s.c_str()));
    return s;
}

// The name field, its text selected so that typing replaces it.
void SelectName(HWND dlg)
{
    HWND edit = GetDlgItem(dlg, kName);
    SetFocus(edit);
    SendMessageA(edit, EM_SETSEL, 0, -1);
}

// Rebuilds both lists and the folder line from the state. A typed pattern goes before the selected
// type's, and with neither everything is shown. A folder that cannot be read leaves the lists
// empty except for "..".
void Fill(HWND dlg, FileDialogState* st)
{
    std::vector<std::string> files, folders;
    std::string patterns = st->pattern;
    if (patterns.empty()) {
        int type = (int)SendDlgItemMessageA(dlg, kType, CB_GETCURSEL, 0, 0);
        if (type >= 0 && type < (int)st->filters.size())
            patterns = st->filters[type].second;
        else
            patterns = "*.*";
    }
    bool programs = ProgramPattern(patterns);
    if (DIR* d = opendir(st->folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            // The leading dot covers "." and ".." as well as hidden files. The way up is added
            // separately below.
            if (name.empty() || name[0] == '.')
                continue;
            // Folders are listed whatever the pattern says; otherwise a filter such as "*.txt"
            // would hide the way to other files.
            if (IsDir(Join(st->folder, name)))
                folders.push_back(name);
            else if (MatchAny(patterns, name) || (programs && IsProgram(Join(st->folder, name))))
                files.push_back(name);
        }
        closedir(d);
    }
    // The list boxes are created without LBS_SORT and show rows in the order they are added, so
    // the sorting happens here. That also keeps ".." at the top of the folders.
    std::sort(files.begin(), files.end(), NameLess);
    std::sort(folders.begin(), folders.end(), NameLess);
    HWND fl = GetDlgItem(dlg, kFiles), dl = GetDlgItem(dlg, kFolders);
    SendMessageA(fl, LB_RESETCONTENT, 0, 0);
    SendMessageA(dl, LB_RESETCONTENT, 0, 0);
    for (auto& f : files)
        SendMessageA(fl, LB_ADDSTRING, 0, (LPARAM)f.c_str());
    if (st->folder != "/")
        SendMessageA(dl, LB_ADDSTRING, 0, (LPARAM) "..");
    for (auto& f : folders)
        SendMessageA(dl, LB_ADDSTRING, 0, (LPARAM)f.c_str());
    SetDlgItemTextA(dlg, kPath, st->folder.c_str());
}

// Tells the explorer-style child dialog's hook; answers what it answered (a refusal, for
// CDN_FILEOK).
LRESULT Tell(HWND dlg, FileDialogState* st, UINT code)
{
    // With no child, or one already destroyed, the answer is 0, which Accept reads as no
    // objection.
    if (!st->child || !IsWindow(st->child))
        return 0;
    OFNOTIFYA note{{dlg, 0, code}, st->ofn, nullptr};
    return SendMessageA(st->child, WM_NOTIFY, 0, (LPARAM)&note);
}

// The folder is set before the lists are filled, and the hook is told last, so whatever it asks in
// return is answered with the new folder. The folder is not tested here.
void Navigate(HWND dlg, FileDialogState* st, const std::string& folder)
{
    st->folder = folder;
    Fill(dlg, st);
    Tell(dlg, st, CDN_FOLDERCHANGE);
}

// Names typed in the name field: quoted names when several may be chosen, else the whole text.
std::vector<std::string> TypedNames(const std::string& text, bool multi)
{
    std::vector<std::string> names;
    if (multi && text.find('"') != std::string::npos) {
        size_t i = 0;
        // For "a.txt" "b.txt" with their quotes, the first pair is at 0 and 6 and the second at 8
        // and 14. A missing last quote lets the name run to the end of the text, and an empty pair
        // is skipped.
        while ((i = text.find('"', i)) != std::string::npos) {
            size_t j = text.find('"', i + 1);
            if (j == std::string::npos)
                j = text.size();
            if (j > i + 1)
                names.push_back(text.substr(i + 1, j - i - 1));
            i = j + 1;
            if (i >= text.size())
                break;
        }
        return names;
    }
    // Without quotes the whole text is one name, blanks inside included, so my file.txt needs no
    // quoting. A text of blanks alone gives no name.
    std::string t = text;
    while (!t.empty() && t.front() == ' ')
        t.erase(0, 1);
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    if (!t.empty())
        names.push_back(t);
    return names;
}

// Reads the state through the window for the title, so it may be called only after WM_INITDIALOG
// has stored it.
void Complain(HWND dlg, const std::string& path, const char* what)
{
    std::string text = path + "\n" + what;
    MessageBoxA(
        dlg, text.c_str(), FileStateOf(dlg)->save ? "Save As" : "Open", MB_OK | MB_ICONEXCLAMATION);
}

// OK: navigates, filters or accepts what the name field holds. Answers true to close.
bool Accept(HWND dlg, FileDialogState* st)
{
    HWND folders = GetDlgItem(dlg, kFolders);
    // Enter pressed in the folder list opens the selected folder, whatever the name field holds.
    // With no row selected, the name field counts as usual.
    if (GetFocus() == folders) {
        int sel = (int)SendMessageA(folders, LB_GETCURSEL, 0, 0);
        if (sel >= 0) {
            Navigate(dlg, st, Absolute(st->folder, ListText(folders, sel)));
            return false;
        }
    }
    std::vector<std::string> names = TypedNames(ItemText(dlg, kName), st->multi);
    if (names.empty())
        return false;
    if (names.size() == 1) {
        std::string typed = names[0];
        std::replace(typed.begin(), typed.end(), '\\', '/');
        if (Wild(typed)) {
            size_t slash = typed.find_last_of('/');
            if (slash != std::string::npos) {
                std::string where = Absolute(st->folder, typed.substr(0, slash + 1));
                if (!IsDir(where)) {
                    Complain(dlg, typed,
                        "Path does not exist.\nPlease verify the correct path "
                        "was given.");
                    return false;
                }
                st->folder = where;
                typed = typed.substr(slash + 1);
            }
            st->pattern = typed;
            SetDlgItemTextA(dlg, kName, typed.c_str());
            Fill(dlg, st);
            // The hook hears of a folder change only when the text named a folder; a bare pattern
            // just filters the present one.
            if (slash != std::string::npos)
                Tell(dlg, st, CDN_FOLDERCHANGE);
            SelectName(dlg);
            return false;
        }
        std::string full = Absolute(st->folder, typed);
        // A typed folder is opened, not returned. The name is cleared first, or the next OK would
        // look for the same name inside the new folder.
        if (IsDir(full)) {
            SetDlgItemTextA(dlg, kName, "");
            Navigate(dlg, st, full);
            return false;
        }
    }
    std::vector<std::string> paths;
    for (auto& name : names) {
        std::string full = Absolute(st->folder, name);
        size_t slash = full.find_last_of('/');
        std::string base = full.substr(slash + 1);
        // With the default extension "txt", "report" becomes "report.txt". A name that has a dot,
        // or that exists as typed, is left alone.
        if (!st->defExt.empty() && base.find('.') == std::string::npos && !Exists(full))
            full += "." + st->defExt;
        paths.push_back(full);
    }
    DWORD flags = st->ofn->Flags;
    // Each path must pass all its checks before anything is stored. The first one that fails keeps
    // the dialog open.
    for (auto& full : paths) {
        std::string parent = ParentOf(full);
        // Requiring the file implies requiring its folder, so either flag triggers this test.
        if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !IsDir(parent)) {
            Complain(dlg, full, "Path does not exist.\nPlease verify the correct path was given.");
            return false;
        }
        // This stands before the must-exist test, and a yes skips the rest of the checks: a file
        // the user agreed to create is not refused for being absent.
        if ((flags & OFN_CREATEPROMPT) && !Exists(full)) {
            std::string text = full + "\nThis file does not exist.\nDo you want to create it?";
            if (MessageBoxA(
                    dlg, text.c_str(), st->save ? "Save As" : "Open", MB_YESNO | MB_ICONEXCLAMATION)
                != IDYES) {
                SelectName(dlg);
                return false;
            }
            continue;
        }
        if ((flags & OFN_FILEMUSTEXIST) && !Exists(full)) {
            Complain(dlg, full, "File not found.\nPlease verify the correct file name was given.");
            return false;
        }
        if (st->save && (flags & OFN_OVERWRITEPROMPT) && Exists(full)) {
            std::string text = full + " already exists.\nDo you want to replace it?";
            if (MessageBoxA(dlg, text.c_str(), "Save As", MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
                SelectName(dlg);
                return false;
            }
        }
    }
    // The hook has the last word, and may keep the dialog open.
    if (Tell(dlg, st, CDN_FILEOK)) {
        SelectName(dlg);
        return false;
    }
    st->result.clear();
    if (paths.size() == 1) {
        st->result.push_back(paths[0]);
    } else {
        // Several names come back as one folder and bare names; each must lie in that folder.
        st->result.push_back(st->folder);
        for (auto& full : paths) {
            // A name typed with a folder of its own, such as "sub/a.txt", cannot be expressed as a
            // bare name, so it is refused and the partial result thrown away.
            if (ParentOf(full) != st->folder) {
                Complain(dlg, full,
                    "Path does not exist.\nPlease verify the correct path "
                    "was given.");
                st->result.clear();
                return false;
            }
            st->result.push_back(full.substr(full.find_last_of('/') + 1));
        }
    }
    int type = (int)SendDlgItemMessageA(dlg, kType, CB_GETCURSEL, 0, 0);
    // The structure counts types from 1 and the combo box from 0, so row 0 is reported as 1.
    // Without types the caller's value stays.
    if (type >= 0 && !st->filters.empty())
        st->ofn->nFilterIndex = (DWORD)type + 1;
    return true;
}

// Copies the list's selection into the name field, which is what Accept reads. Several names are
// quoted and parted by blanks, the form TypedNames takes apart; a single one is left bare. With
// nothing selected the field keeps its text.
void FilesChosen(HWND dlg, FileDialogState* st)
{
    HWND fl = GetDlgItem(dlg, kFiles);
    std::string text;
    if (st->multi) {
        int n = (int)SendMessageA(fl, LB_GETSELCOUNT, 0, 0);
        std::vector<int> items(n > 0 ? n : 0);
        if (n > 0)
            SendMessageA(fl, LB_GETSELITEMS, n, (LPARAM)items.data());
        if (n == 1)
            text = ListText(fl, items[0]);
        else
            for (int i : items)
                text += (text.empty() ? "\"" : " \"") + ListText(fl, i) + "\"";
    } else {
        int sel = (int)SendMessageA(fl, LB_GETCURSEL, 0, 0);
        if (sel >= 0)
            text = ListText(fl, sel);
    }
    if (!text.empty()) {
        // Choosing a file drops the typed wildcard, so the next Fill goes by the selected type
        // again. The rows on show are not changed now.
        st->pattern.clear();
        SetDlgItemTextA(dlg, kName, text.c_str());
    }
    // Sent after the name field is set, so a hook that answers with CDM_GETSPEC reads the new
    // name.
    Tell(dlg, st, CDN_SELCHANGE);
}

// The explorer-style child dialog runs the caller's hook as its dialog procedure (the hook's
// type differs from a dialog procedure's, so a procedure of ours calls it).
std::mutex hookLock;
std::map<HWND, LPOFNHOOKPROC>& Hooks()
{
    static auto* m = new std::map<HWND, LPOFNHOOKPROC>();
    return *m;
}
// Carries the hook from MakeChild to the child's first message. That message arrives while the
// window is still being created, before MakeChild knows its handle. Being per thread, it cannot be
// mixed up with a dialog opened on another thread.
thread_local LPOFNHOOKPROC pendingHook = nullptr;

// Ties the hook to the window at the first message and finds it by handle afterwards. The lock is
// released before the hook runs, because the hook may send messages that come back here, and this
// mutex cannot be taken twice by one thread.
INT_PTR CALLBACK ChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    LPOFNHOOKPROC hook;
    {
        std::lock_guard<std::mutex> g(hookLock);
        auto it = Hooks().find(hwnd);
        if (it == Hooks().end())
            it = Hooks().emplace(hwnd, pendingHook).first;
        hook = it->second;
        // The pointer was copied first, so the hook still receives WM_DESTROY although its entry
        // is removed here.
        if (msg == WM_DESTROY)
            Hooks().erase(it);
    }
    if (!hook)
        return msg == WM_INITDIALOG;
    return (INT_PTR)hook(hwnd, msg, wParam, lParam);
}

// The caller's template (or an empty one for a hook alone) as a child dialog below the
// standard controls; the dialog grows to hold it.
bool MakeChild(HWND dlg, FileDialogState* st)
{
    LPOPENFILENAMEA ofn = st->ofn;
    // Must be set before the child is created, since creation already sends messages to ChildProc.
    pendingHook = (ofn->Flags & OFN_ENABLEHOOK) ? ofn->lpfnHook : nullptr;
    HWND child;
    if (ofn->Flags & OFN_ENABLETEMPLATEHANDLE) {
        // With this flag hInstance holds the template's memory handle, not a module. Only a
        // successful GlobalLock is undone after the child has been created.
        const void* bytes = GlobalLock((HGLOBAL)ofn->hInstance);
        bool locked = bytes != nullptr;
        if (!locked) // a resource's handle is its bytes
            bytes = LockResource((HGLOBAL)ofn->hInstance);
        child = CreateDialogIndirectParamA(
            nullptr, (LPCDLGTEMPLATE)bytes, dlg, ChildProc, (LPARAM)ofn);
        if (locked)
            GlobalUnlock((HGLOBAL)ofn->hInstance);
    } else if (ofn->Flags & OFN_ENABLETEMPLATE) {
        child
            = CreateDialogParamA(ofn->hInstance, ofn->lpTemplateName, dlg, ChildProc, (LPARAM)ofn);
    } else {
        // A hook without a template still needs a window to receive its messages. This one has no
        // size, so the dialog gains no height from it.
        dialogs::Template empty(WS_CHILD | DS_CONTROL, 0, 0, "");
        child = CreateDialogIndirectParamA(nullptr, empty.Get(), dlg, ChildProc, (LPARAM)ofn);
    }
    pendingHook = nullptr;
    if (!child)
        return false;
    st->child = child;
    RECT cr, kr;
    GetClientRect(dlg, &cr);
    GetWindowRect(child, &kr);
    SetWindowPos(child, nullptr, 0, cr.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The client area grows downwards by the child's height and is as wide as the wider of the
    // two: 400 by 250 with a child of 300 by 80 gives 400 by 330. AdjustWindowRectEx then adds the
    // frame and caption, since SetWindowPos takes the outer size.
    RECT want{0, 0, std::max(cr.right, kr.right - kr.left), cr.bottom + kr.bottom - kr.top};
    AdjustWindowRectEx(&want, (DWORD)GetWindowLongA(dlg, GWL_STYLE), FALSE,
        (DWORD)GetWindowLongA(dlg, GWL_EXSTYLE));
    int w = want.right - want.left, h = want.bottom - want.top;
    SetWindowPos(dlg, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
        (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(child, SW_SHOWNA);
    return true;
}

// CDM_*: what the hook asks of the dialog. Texts answer their size with the zero, copied as
// far as the buffer goes.
LRESULT Query(HWND dlg, FileDialogState* st, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto give = [&](const std::string& s) {
        if (lParam && wParam > 0) {
            // With room for 4 bytes, "a.txt" is copied as "a.t" and a zero, and the answer is 6,
            // the size the whole text needs.
            size_t n = std::min(s.size(), (size_t)wParam - 1);
            memcpy((char*)lParam, s.data(), n);
            ((char*)lParam)[n] = 0;
        }
        return (LRESULT)(s.size() + 1);
    };
    switch (msg) {
    case CDM_GETSPEC:
        return give(ItemText(dlg, kName));
    case CDM_GETFILEPATH: {
        auto names = TypedNames(ItemText(dlg, kName), false);
        // With an empty name field the folder itself is the answer.
        return give(names.empty() ? st->folder : Absolute(st->folder, names[0]));
    }
    case CDM_GETFOLDERPATH:
        return give(st->folder);
    case CDM_SETCONTROLTEXT:
        SetDlgItemTextA(dlg, (int)wParam, lParam ? (const char*)lParam : "");
        return 0;
    case CDM_HIDECONTROL:
        ShowWindow(GetDlgItem(dlg, (int)wParam), SW_HIDE);
        return 0;
    case CDM_SETDEFEXT:
        st->defExt = lParam ? (const char*)lParam : "";
        return 0;
    }
    return -1;
}

// Messages that come before WM_INITDIALOG find no state and are left to the default handling.
// During WM_INITDIALOG the order counts: the state is stored first, then the type and pattern are
// set, because Fill reads both, and hooks are called once the lists are filled.
INT_PTR CALLBACK FileDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    FileDialogState* st = FileStateOf(dlg);
    if (msg == WM_INITDIALOG) {
        st = (FileDialogState*)lParam;
        SetWindowLongA(dlg, DWL_USER, (LONG_PTR)st);
        HWND type = GetDlgItem(dlg, kType);
        for (auto& f : st->filters)
            SendMessageA(type, CB_ADDSTRING, 0, (LPARAM)f.first.c_str());
        if (!st->filters.empty()) {
            DWORD index = st->ofn->nFilterIndex;
            // The caller counts types from 1; 0 or a number past the end selects the first type.
            if (index < 1 || index > st->filters.size())
                index = 1;
            SendMessageA(type, CB_SETCURSEL, index - 1, 0);
        }
        std::string name = st->proposed;
        // A proposed name such as "*.txt" acts like a typed wildcard: it stays in the name field
        // and filters the first listing.
        if (Wild(name)) {
            std::replace(name.begin(), name.end(), '\\', '/');
            st->pattern = name.substr(name.find_last_of('/') + 1);
        }
        SetDlgItemTextA(dlg, kName, name.c_str());
        Fill(dlg, st);
        if (st->explorer) {
            if (!MakeChild(dlg, st)) {
                dialogs::SetError(CDERR_INITIALIZATION);
                // The -1 makes ShowFileDialog report failure instead of a cancel.
                EndDialog(dlg, -1);
                return FALSE;
            }
            Tell(dlg, st, CDN_FOLDERCHANGE);
            Tell(dlg, st, CDN_INITDONE);
        } else if ((st->ofn->Flags & OFN_ENABLEHOOK) && st->ofn->lpfnHook) {
            // An old-style hook gets the caller's structure as lParam, not the internal state that
            // this message brought.
            st->ofn->lpfnHook(dlg, WM_INITDIALOG, 0, (LPARAM)st->ofn);
        }
        // The hook may already have destroyed the dialog.
        if (IsWindow(dlg))
            SelectName(dlg);
        return FALSE; // the focus is set
    }
    if (!st)
        return FALSE;
    if (st->explorer && msg >= CDM_FIRST && msg <= CDM_SETDEFEXT) {
        // A dialog procedure's return value only says whether the message was handled; the
        // sender's answer has to travel through DWL_MSGRESULT.
        SetWindowLongA(dlg, DWL_MSGRESULT, Query(dlg, st, msg, wParam, lParam));
        return TRUE;
    }
    // An old-style hook sees messages before the dialog does, and a nonzero answer keeps them from
    // it. WM_INITDIALOG does not get here, having been passed on above.
    if (!st->explorer && (st->ofn->Flags & OFN_ENABLEHOOK) && st->ofn->lpfnHook
        && st->ofn->lpfnHook(dlg, msg, wParam, lParam))
        return TRUE;
    if (msg != WM_COMMAND)
        return FALSE;
    int id = LOWORD(wParam), code = HIWORD(wParam);
    switch (id) {
    case IDOK:
        if (Accept(dlg, st))
            EndDialog(dlg, IDOK);
        return TRUE;
    case IDCANCEL:
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    case kFiles:
        if (code == LBN_SELCHANGE)
            FilesChosen(dlg, st);
        else if (code == LBN_DBLCLK) {
            // A double click copies the name first and then acts as OK, so all of the checks in
            // Accept apply to it too.
            FilesChosen(dlg, st);
            if (Accept(dlg, st))
                EndDialog(dlg, IDOK);
        }
        return TRUE;
    case kFolders:
        if (code == LBN_DBLCLK) {
            HWND dl = GetDlgItem(dlg, kFolders);
            int sel = (int)SendMessageA(dl, LB_GETCURSEL, 0, 0);
            if (sel >= 0)
                Navigate(dlg, st, Absolute(st->folder, ListText(dl, sel)));
        }
        return TRUE;
    case kType:
        if (code == CBN_SELCHANGE) {
            // A new type replaces a typed wildcard. Its pattern also goes into the name field, so
            // an OK straight afterwards filters again and does not open a file.
            st->pattern.clear();
            int sel = (int)SendDlgItemMessageA(dlg, kType, CB_GETCURSEL, 0, 0);
            if (sel >= 0 && sel < (int)st->filters.size())
                SetDlgItemTextA(dlg, kName, st->filters[sel].second.c_str());
            Fill(dlg, st);
            Tell(dlg, st, CDN_TYPECHANGE);
        }
        return TRUE;
    }
    return FALSE;
}

// Writes the chosen names into the caller's buffer in the Win32 layout: one full path, or the
// folder and the bare names, each ended by a zero, the list by a second zero.
BOOL WriteResult(LPOPENFILENAMEA ofn, const std::vector<std::string>& result)
{
    std::string out;
    for (auto& part : result) {
        out += part;
        out += '\0';
    }
    // The folder "/d" with "a" and "b" takes 8 bytes: 3 for the folder, 2 for each name, and the
    // closing zero.
    if (result.size() > 1)
        out += '\0';
    if (!ofn->lpstrFile || out.size() > ofn->nMaxFile) {
        if (ofn->lpstrFile && ofn->nMaxFile >= 2) {
            // The needed size goes into the first two bytes of the buffer, held at 65535 when it
            // is larger than a WORD can express.
            WORD need = (WORD)std::min<size_t>(out.size(), 0xFFFF);
            memcpy(ofn->lpstrFile, &need, 2);
        }
        dialogs::SetError(FNERR_BUFFERTOOSMALL);
        return FALSE;
    }
    memcpy(ofn->lpstrFile, out.data(), out.size());
    if (result.size() == 1 && out.size() < ofn->nMaxFile)
        ofn->lpstrFile[out.size()] = 0; // a reader of lists stops at the second zero
    if (result.size() > 1) {
        // The offset points just past the folder's zero, at the first bare name: 3 for the folder
        // "/d".
        ofn->nFileOffset = (WORD)(result[0].size() + 1);
        ofn->nFileExtension = 0;
        if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0)
            ofn->lpstrFileTitle[0] = 0;
        return TRUE;
    }
    const std::string& path = result[0];
    size_t name = path.find_last_of('/') + 1;
    size_t dot = path.find_last_of('.');
    ofn->nFileOffset = (WORD)name;
    // For "/d/a.txt" the name starts at 3 and the extension at 5. A dot in a folder's name does
    // not count: "/d.x/a" gives 6, the end of the path. A name that ends in a dot gives 0.
    if (dot == std::string::npos || dot < name)
        ofn->nFileExtension = (WORD)path.size();
    else
        ofn->nFileExtension = (WORD)(dot + 1 == path.size() ? 0 : dot + 1);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0)
        snprintf(ofn->lpstrFileTitle, ofn->nMaxFileTitle, "%s", path.c_str() + name);
    return TRUE;
}

// Refuses templates it cannot use before any window appears, then settles the starting folder. The
// remembered folder or the home folder comes first, an existing initial folder replaces it, and an
// existing folder in the proposed name replaces both.
BOOL ShowFileDialog(LPOPENFILENAMEA ofn, bool save)
{
    FileDialogState st;
    st.ofn = ofn;
    st.save = save;
    st.defExt = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
    DWORD custom = ofn->Flags & (OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE);
    // Decides who gets the hook: a child dialog for the explorer style, else the dialog itself
    // through FileDialogProc.
    st.explorer = (ofn->Flags & OFN_EXPLORER) && custom;
    if ((ofn->Flags & (OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE)) && !st.explorer) {
        // An old-style template replaces the whole dialog; only the explorer layout is built.
        dialogs::SetError(CDERR_INITIALIZATION);
        return FALSE;
    }
    if ((ofn->Flags & OFN_ENABLETEMPLATEHANDLE) && !ofn->hInstance) {
        dialogs::SetError(CDERR_NOTEMPLATE);
        return FALSE;
    }
    if ((ofn->Flags & (OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE)) == OFN_ENABLETEMPLATE) {
        if (!ofn->lpTemplateName) {
            dialogs::SetError(CDERR_NOTEMPLATE);
            return FALSE;
        }
        // Looking for the resource now gives the caller a precise error code; a failure inside
        // MakeChild reports only a general one. A template handle takes precedence over a name, so
        // this is skipped when both flags are set.
        if (!FindResourceA(ofn->hInstance, ofn->lpTemplateName, RT_DIALOG)) {
            dialogs::SetError(CDERR_FINDRESFAILURE);
            return FALSE;
        }
    }
    st.multi = !save && (ofn->Flags & OFN_ALLOWMULTISELECT);
    // The filter is a run of label and pattern pairs closed by an empty string. "Text" and "*.txt"
    // make one entry. When a label has no pattern after it, p already stands on the closing zero
    // and must not step past it.
    for (const char* p = ofn->lpstrFilter; p && *p;) {
        std::string label = p;
        p += label.size() + 1;
        std::string pattern = p;
        p += pattern.size() + (*p ? 1 : 0);
        st.filters.emplace_back(label, pattern);
    }
    // A relative folder the caller gives is taken from the working folder, as it meant.
    char cwd[4096];
    std::string here = GetCurrentDirectoryA(sizeof cwd, cwd) ? kelbor::ResolvePath(cwd) : "/";
    if (here.empty() || here[0] != '/')
        here = Absolute("/", here);
    // Worked out once, so the folder is saved under the same value it was read from, even if a
    // hook changes the structure in between.
    const std::string lastValue = LastFolderValue(ofn);
    st.folder = LastFolder(lastValue);
    if (st.folder.empty())
        st.folder = UserHome();
    if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir) {
        std::string start = Absolute(here, ofn->lpstrInitialDir);
        if (IsDir(start))
            st.folder = start;
    }
    // A proposed name with a folder in it opens that folder.
    if (ofn->lpstrFile && ofn->nMaxFile > 0)
        st.proposed.assign(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
    std::string proposed = st.proposed;
    std::replace(proposed.begin(), proposed.end(), '\\', '/');
    size_t slash = proposed.find_last_of('/');
    if (slash != std::string::npos) {
        // A relative folder in the name is taken from the starting folder chosen so far. If it
        // does not exist, the proposed name stays whole in the field.
        std::string where = Absolute(st.folder, proposed.substr(0, slash + 1));
        if (IsDir(where)) {
            st.folder = where;
            st.proposed = proposed.substr(slash + 1);
        }
    }
    const char* title = ofn->lpstrTitle ? ofn->lpstrTitle : save ? "Save As" : "Open";
    DWORD listStyle = LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP
        | (st.multi ? LBS_EXTENDEDSEL : 0);
    dialogs::Template t(
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 276, 156, title);
    // The order of the items is the tab order, and each label stands right before its control,
    // because a label's "&" key moves the focus to the control that follows it.
    t.Item(dialogs::kStatic, "Folder:", kPathLabel, SS_LEFT, 6, 6, 30, 8)
        .Item(dialogs::kStatic, "", kPath, SS_LEFT | SS_NOPREFIX, 38, 6, 232, 8)
        .Item(dialogs::kStatic, "File &name:", kNameLabel, SS_LEFT, 6, 20, 120, 8)
        .Item(dialogs::kEdit, "", kName, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 6, 30, 130, 12)
        .Item(dialogs::kListBox, "", kFiles, listStyle, 6, 46, 130, 72)
        .Item(dialogs::kStatic, "&Folders:", kFoldersLabel, SS_LEFT, 144, 20, 74, 8)
        .Item(dialogs::kListBox, "", kFolders,
            LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 144, 30, 74,
            88)
        .Item(dialogs::kStatic, "Files of &type:", kTypeLabel, SS_LEFT, 6, 124, 130, 8)
        .Item(dialogs::kComboBox, "", kType, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 6, 134,
            130, 80)
        .Item(
            dialogs::kButton, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 226, 30, 44, 14)
        .Item(dialogs::kButton, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 226, 48, 44, 14);
    // With a template handle, hInstance is not a module and must not be passed as one.
    HINSTANCE instance = (ofn->Flags & OFN_ENABLETEMPLATEHANDLE) ? nullptr : ofn->hInstance;
    INT_PTR r
        = DialogBoxIndirectParamA(instance, t.Get(), ofn->hwndOwner, FileDialogProc, (LPARAM)&st);
    if (r == -1) {
        dialogs::SetError(CDERR_INITIALIZATION);
        return FALSE;
    }
    if (r != IDOK || st.result.empty())
        return FALSE;
    // Done before the result is written, so the folder is remembered even when the caller's buffer
    // proves too small. For several names the first entry is the folder itself.
    RememberFolder(lastValue, st.result.size() > 1 ? st.result[0] : ParentOf(st.result[0]));
    return WriteResult(ofn, st.result);
}

BOOL FileDialog(LPOPENFILENAMEA ofn, bool save)
{
    // Clears the code left by an earlier call, so that a plain cancel can be told from a failure.
    dialogs::SetError(0);
    if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEA)) {
        dialogs::SetError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    auto& s = user::Script();
    std::unique_lock<std::mutex> g(s.lock);
    if (s.files.empty()) {
        // The script's lock must not be held while the dialog waits for the user, or other threads
        // that need the script would wait as well.
        g.unlock();
        // Nobody scripted an answer: a person chooses where one can; elsewhere it cancels.
        return dialogs::Interactive() ? ShowFileDialog(ofn, save) : FALSE;
    }
    auto [ok, path] = s.files.front();
    // Each scripted answer serves one call. An entry that is not ok stands for a cancel.
    s.files.pop_front();
    if (!ok)
        return FALSE;
    // The 2 covers the path's own zero and the second one: "/a/b" needs a buffer of 6 bytes.
    if (!ofn->lpstrFile || path.size() + 2 > ofn->nMaxFile) {
        if (ofn->lpstrFile && ofn->nMaxFile >= 2) {
            // Win32 leaves the needed size in the first two bytes.
            WORD need = (WORD)(path.size() + 1);
            memcpy(ofn->lpstrFile, &need, 2);
        }
        dialogs::SetError(FNERR_BUFFERTOOSMALL);
        return FALSE;
    }
    memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    ofn->lpstrFile[path.size() + 1] = 0; // a multi-select list ends with two zeros
    // A scripted path may use either kind of slash. Without one, the name starts at 0.
    size_t slash = path.find_last_of("/\\");
    size_t name = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.find('.', name);
    ofn->nFileOffset = (WORD)name;
    ofn->nFileExtension = (WORD)(dot == std::string::npos ? path.size() : dot + 1);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        snprintf(ofn->lpstrFileTitle, ofn->nMaxFileTitle, "%s", path.c_str() + name);
    }
    return TRUE;
}

} // namespace

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return FileDialog(ofn, false); }
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return FileDialog(ofn, true); }
