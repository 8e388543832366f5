/*
 * Shows directories as a tree-view control, each item carrying a treeiteminfo record whose pointer
 * sits in the item's lParam and whose owner is m_records. Creation inserts the fixed items, then
 * the directories listed in the settings profile; deeper levels are read from disk when an item is
 * first expanded. A selection change sets the flags that enable the menu commands and hands the
 * record to the file list. Directory paths are kept with a trailing separator, since the hidden
 * list is compared as whole strings. When the window is destroyed, the top-level paths and the
 * hidden list go back to the profile.
 */
#include "workstation/views/DirectoryTreeView.h"

#include "workstation/app/MainFrame.h"
#include "workstation/app/Messages.h"
#include "workstation/app/PathText.h"
#include "workstation/filedialogs/PakDlg.h"
#include "workstation/app/SettingsFile.h"
#include "workstation/formats/PakFile.h"
#include "workstation/views/FileListView.h"

#include <algorithm>
#include <cstring>

namespace {

// Set by OnCreateSteps and cleared by the destructor, which first checks that it still points at
// the view being destroyed, so an older view cannot clear a newer one's entry.
CDirectoryTreeView* g_treeView = nullptr;

// TVS_EDITLABELS would also let a click on a label start an edit; OnBeginlabeledit refuses those
// and lets through just the ones begun by OnRename.
constexpr UINT kTreeStyles = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS;

bool CanEnter(const std::string& path)
{
    // INVALID_FILE_ATTRIBUTES has all bits set, so it must be ruled out first, or a missing path
    // would pass the directory test. Access rights are not tried.
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The plain sub-directories of a directory: exactly the directory attribute, no dot entries.
template <class F>
bool EachSubdirectory(const std::string& path, F&& f)
{
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA((WithSeparator(path) + "*.*").c_str(), &d);
    // When no search can start, the answer tells whether the path exists at all; the callback has
    // not run.
    if (h == INVALID_HANDLE_VALUE)
        return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    do {
        // The comparison is for equality, not a bit test: a directory that is also hidden (0x10 |
        // 0x02 = 0x12) is left out. Here continue jumps to the FindNextFileA condition, so a
        // skipped entry still moves the search on.
        if (d.dwFileAttributes != FILE_ATTRIBUTE_DIRECTORY || !std::strcmp(d.cFileName, ".")
            || !std::strcmp(d.cFileName, ".."))
            continue;
        // The callback returns false to end the walk early; the break still passes through
        // FindClose.
        if (!f(std::string(d.cFileName)))
            break;
    } while (FindNextFileA(h, &d));
    FindClose(h);
    return true;
}

// Null when there is no profile path, so callers must test the result before reading or writing.
std::unique_ptr<SettingsProfile> OpenProfile()
{
    std::string path = WorkstationSettings::ProfilePath();
    if (path.empty())
        return nullptr;
    return std::make_unique<SettingsProfile>(path);
}

} // namespace

CDirectoryTreeView* GetDirectoryTreeView() { return g_treeView; }

IMPLEMENT_DYNCREATE(CDirectoryTreeView, CView)

BEGIN_MESSAGE_MAP(CDirectoryTreeView, CView)
ON_WM_DESTROY()
ON_NOTIFY_REFLECT(TVN_ITEMEXPANDING, OnItemexpanding)
ON_NOTIFY_REFLECT(TVN_ITEMEXPANDED, OnItemexpanded)
ON_NOTIFY_REFLECT(TVN_SELCHANGED, OnSelchanged)
ON_NOTIFY_REFLECT(TVN_BEGINLABELEDIT, OnBeginlabeledit)
ON_NOTIFY_REFLECT(TVN_ENDLABELEDIT, OnEndlabeledit)
ON_COMMAND(ID_PAK_OPEN, OnFileOpen)
ON_UPDATE_COMMAND_UI(ID_PAK_OPEN, OnUpdateFileOpen)
ON_COMMAND(ID_PAK_RENAME, OnRename)
ON_UPDATE_COMMAND_UI(ID_PAK_RENAME, OnUpdateRename)
ON_COMMAND(ID_PAK_DELETE, OnDelete)
ON_UPDATE_COMMAND_UI(ID_PAK_DELETE, OnUpdateDelete)
ON_COMMAND(ID_PAK_HIDE, OnFileHideRemove)
ON_UPDATE_COMMAND_UI(ID_PAK_HIDE, OnUpdateFileHideRemove)
ON_COMMAND(ID_PAK_CREATEPAK, OnCreatepak)
ON_UPDATE_COMMAND_UI(ID_PAK_CREATEPAK, OnUpdateCreatepak)
ON_COMMAND(ID_PAK_NEWDIRECTORY, OnNewDirectory)
ON_UPDATE_COMMAND_UI(ID_PAK_NEWDIRECTORY, OnUpdateNew)
ON_COMMAND(ID_PAK_NEWWAD, OnNewWad)
ON_UPDATE_COMMAND_UI(ID_PAK_NEWWAD, OnUpdateNew)
ON_COMMAND(ID_EDIT_CUT, OnEditCut)
ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateEditCut)
ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditCopy)
ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateEditPaste)
END_MESSAGE_MAP()

CDirectoryTreeView::~CDirectoryTreeView()
{
    if (g_treeView == this)
        g_treeView = nullptr;
}

// The class name passed in is ignored and the window is made directly as a tree-view control. The
// filling steps send messages to that window, so they run only once it exists.
BOOL CDirectoryTreeView::Create(
    LPCSTR, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent, UINT id, LPVOID context)
{
    if (!CWnd::Create(
            WC_TREEVIEW, title, style | WS_BORDER | kTreeStyles, rect, parent, id, context))
        return FALSE;
    OnCreateSteps();
    return TRUE;
}

LRESULT CDirectoryTreeView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // These two go straight to the control's own window procedure. CView would answer WM_PAINT
    // through OnDraw, and the tree would not draw itself.
    if (message == WM_PAINT || message == WM_ERASEBKGND)
        return DefWindowProc(message, wParam, lParam);
    return CView::WindowProc(message, wParam, lParam);
}

int CDirectoryTreeView::OnCreateSteps()
{
    g_treeView = this;
    SendMessage(TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT);
    m_hRoot = Insert(TVI_ROOT, TVI_LAST, "Pakbench", kTreeRoot, "", 6, 6, true);
    m_hOptions = Insert(m_hRoot, TVI_LAST, "Options", kOptionsEntry, "", 7, 7, false);
    LoadImages();
    m_hConfigs
        = Insert(m_hRoot, TVI_LAST, "Configurations", kConfigurationsFolder, "", 4, 5, false);
    m_hProjects = Insert(m_hRoot, TVI_LAST, "Projects", kProjectsFolder, "", 2, 3, true);
    std::unique_ptr<SettingsProfile> profile = OpenProfile();
    // With ThingData empty, the saved lists are not read: only the fixed items are there and the
    // root alone is expanded.
    std::string version = profile ? profile->Read("Misc", "ThingData") : std::string();
    if (!version.empty()) {
        // The hidden list must be loaded before any directory is inserted, because InsertDirectory
        // consults it to decide on the expand button. Loaded later, a directory whose only
        // children are hidden would get a button with nothing behind it.
        LoadDirectoryExceptions();
        LoadDirectories("BaseDirs", m_hRoot, "Invalid Base Directory.");
        LoadDirectories("ProjectsDir", m_hProjects, "Invalid Project Directory.");
        Expand(m_hRoot, TVE_EXPAND);
        Expand(m_hProjects, TVE_EXPAND);
    } else {
        Expand(m_hRoot, TVE_EXPAND);
    }
    SortRoot();
    return 0;
}

void CDirectoryTreeView::LoadImages()
{
    // The order is the image index that Insert receives: a directory uses 0 and, when selected, 1,
    // which are icons 131 and 132. Reordering the array changes the pictures throughout the tree.
    static const UINT icons[8] = {131, 132, 143, 142, 146, 145, 128, 147};
    if (!m_images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 3, 0)) {
        ShowMessage("Couldn't create image list for tree view.");
        return;
    }
    m_images.SetBkColor(CLR_NONE);
    for (int i = 0; i < 8; ++i) {
        HICON icon = (HICON)::LoadImageA(
            AfxGetInstanceHandle(), MAKEINTRESOURCE(icons[i]), IMAGE_ICON, 16, 16, 0);
        if (!icon) {
            ShowMessage("Couldn't load icon " + std::to_string(i + 1) + " for tree image list.");
            // A failure drops the whole list and returns before TVM_SETIMAGELIST, so the control
            // never gets a partly filled one and simply shows no images.
            m_images.DeleteImageList();
            return;
        }
        if (m_images.Add(icon) < 0) {
            ShowMessage("Couldn't insert icon " + std::to_string(i + 1) + " into tree image list.");
            m_images.DeleteImageList();
            return;
        }
    }
    // The control only refers to the list; m_images remains its owner and has to live as long as
    // the tree uses it.
    SendMessage(TVM_SETIMAGELIST, TVSIL_NORMAL, (LPARAM)m_images.GetSafeHandle());
}

HTREEITEM CDirectoryTreeView::Insert(HTREEITEM parent, HTREEITEM after, const std::string& label,
    unsigned type, const std::string& path, int image, int selImage, bool button)
{
    // The record is handed to m_records only after the control has accepted the item; on failure
    // the unique_ptr frees it. Growth of m_records moves the pointers and not the records, so the
    // address in lParam stays good. DeleteItem leaves the record in m_records, so a treeiteminfo
    // pointer outlives its item.
    auto record = std::make_unique<treeiteminfo>();
    record->type = type;
    record->path = path;
    TVINSERTSTRUCTA is{};
    is.hParent = parent;
    is.hInsertAfter = after;
    is.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
    // The cast only satisfies the structure's type; the control copies the text on insertion and
    // does not write to it.
    is.item.pszText = const_cast<char*>(label.c_str());
    is.item.iImage = image;
    is.item.iSelectedImage = selImage;
    is.item.cChildren = button ? 1 : 0;
    is.item.lParam = (LPARAM)record.get();
    HTREEITEM item = (HTREEITEM)SendMessage(TVM_INSERTITEM, 0, (LPARAM)&is);
    if (item)
        m_records.push_back(std::move(record));
    return item;
}

HTREEITEM CDirectoryTreeView::InsertDirectory(
    HTREEITEM parent, HTREEITEM after, const std::string& path, const std::string& label)
{
    // The button is decided by looking at the disk for a visible sub-directory, so each insertion
    // costs a directory search, but no child items are made yet.
    return Insert(parent, after, label, kTreeDirectory, path, 0, 1, HasSubdirectories(path));
}

// Null for a null item or one the control does not know, so callers test the result before using
// the path or type.
treeiteminfo* CDirectoryTreeView::Record(HTREEITEM item) const
{
    if (!item)
        return nullptr;
    TVITEMA it{};
    it.mask = TVIF_PARAM | TVIF_HANDLE;
    it.hItem = item;
    if (!::SendMessageA(m_hWnd, TVM_GETITEM, 0, (LPARAM)&it))
        return nullptr;
    return (treeiteminfo*)it.lParam;
}

HTREEITEM CDirectoryTreeView::Next(HTREEITEM item, UINT code) const
{
    return (HTREEITEM)::SendMessageA(m_hWnd, TVM_GETNEXTITEM, code, (LPARAM)item);
}

std::string CDirectoryTreeView::Label(HTREEITEM item) const
{
    // Starts empty, so a failed query gives an empty string. A label longer than 1023 characters
    // comes back cut.
    char text[1024] = "";
    TVITEMA it{};
    it.mask = TVIF_TEXT | TVIF_HANDLE;
    it.hItem = item;
    it.pszText = text;
    it.cchTextMax = sizeof text;
    ::SendMessageA(m_hWnd, TVM_GETITEM, 0, (LPARAM)&it);
    return text;
}

// Compares with the label as shown, letter for letter, and not with the record's path; the first
// match wins.
HTREEITEM CDirectoryTreeView::FindChild(HTREEITEM parent, const std::string& label) const
{
    for (HTREEITEM c = Next(parent, TVGN_CHILD); c; c = Next(c, TVGN_NEXT))
        if (Label(c) == label)
            return c;
    return nullptr;
}

BOOL CDirectoryTreeView::SelectItem(HTREEITEM item)
{
    return (BOOL)SendMessage(TVM_SELECTITEM, TVGN_CARET, (LPARAM)item);
}

BOOL CDirectoryTreeView::Expand(HTREEITEM item, UINT code)
{
    return (BOOL)SendMessage(TVM_EXPAND, code, (LPARAM)item);
}

bool CDirectoryTreeView::IsExpanded(HTREEITEM item) const
{
    // The returned state can hold bits beyond the one asked for, hence the second mask.
    return (::SendMessageA(m_hWnd, TVM_GETITEMSTATE, (WPARAM)item, TVIS_EXPANDED) & TVIS_EXPANDED)
        != 0;
}

// The button is independent of the items present: a directory can show one before its children are
// loaded, and that is what lets ExpandItem load them on demand.
void CDirectoryTreeView::SetButton(HTREEITEM item, bool button)
{
    TVITEMA it{};
    it.mask = TVIF_CHILDREN | TVIF_HANDLE;
    it.hItem = item;
    it.cChildren = button ? 1 : 0;
    SendMessage(TVM_SETITEM, 0, (LPARAM)&it);
}

void CDirectoryTreeView::DeleteItem(HTREEITEM item)
{
    SendMessage(TVM_DELETEITEM, 0, (LPARAM)item);
}

bool CDirectoryTreeView::IsHiddenDirectory(const std::string& path) const
{
    // Entries are lower case and end in a separator, so the caller's path must end in one too or
    // it will not match. The match is on the whole path: a hidden directory's own descendants are
    // not recognised by it.
    std::string lower = LowerText(path);
    return std::find(m_DirExceptions.begin(), m_DirExceptions.end(), lower)
        != m_DirExceptions.end();
}

bool CDirectoryTreeView::HasSubdirectories(const std::string& path) const
{
    bool found = false;
    std::string lower = LowerText(WithSeparator(path));
    EachSubdirectory(path, [&](const std::string& name) {
        if (!IsHiddenDirectory(lower + LowerText(name) + kPathSeparator))
            found = true;
        // One visible child settles the question, so the walk stops there instead of listing the
        // whole directory.
        return !found;
    });
    return found;
}

// True for a directory below the top level. Those directly under the root or under Projects are
// the configured entries and give false, as do the fixed items.
bool CDirectoryTreeView::IsSubDirectory(HTREEITEM item) const
{
    treeiteminfo* r = Record(item);
    if (!r || r->type != kTreeDirectory)
        return false;
    HTREEITEM parent = Next(item, TVGN_PARENT);
    return parent != m_hRoot && parent != m_hProjects;
}

// Profile sections.

void CDirectoryTreeView::LoadDirectoryExceptions()
{
    std::unique_ptr<SettingsProfile> profile = OpenProfile();
    if (!profile)
        return;
    // Keys count up from "0" and the first empty value ends the list, so with keys 0, 1 and 3
    // filled, 3 is never read. SaveList keeps the numbering free of gaps.
    for (int i = 0;; ++i) {
        std::string value = profile->Read("DirExceptions", std::to_string(i).c_str());
        if (value.empty())
            break;
        m_DirExceptions.push_back(LowerText(value));
    }
}

void CDirectoryTreeView::LoadDirectories(const char* section, HTREEITEM parent, const char* invalid)
{
    std::unique_ptr<SettingsProfile> profile = OpenProfile();
    if (!profile)
        return;
    for (int i = 0;; ++i) {
        std::string value = profile->Read(section, std::to_string(i).c_str());
        if (value.empty())
            break;
        // A directory that has gone is reported and skipped. As OnDestroy saves only what is in
        // the tree, it also drops out of the settings at the next close.
        if (!CanEnter(value)) {
            ShowMessage(invalid, value);
            continue;
        }
        std::string label = FormatName(LastComponent(value));
        // Under the root the items are appended as they come, because SortRoot orders them
        // afterwards together with the fixed items; TVI_SORT would mix them by label alone.
        if (parent == m_hRoot)
            InsertDirectory(parent, TVI_LAST, value, label);
        else
            InsertDirectory(parent, TVI_SORT, value, label);
    }
}

std::vector<std::string> CDirectoryTreeView::ChildPaths(HTREEITEM parent) const
{
    std::vector<std::string> paths;
    for (HTREEITEM c = Next(parent, TVGN_CHILD); c; c = Next(c, TVGN_NEXT)) {
        treeiteminfo* r = Record(c);
        // Under the root this leaves out the fixed items, whose type is not kTreeDirectory.
        if (r && r->type == kTreeDirectory)
            paths.push_back(r->path);
    }
    return paths;
}

void CDirectoryTreeView::SaveList(const char* section, const std::vector<std::string>& values)
{
    std::unique_ptr<SettingsProfile> profile = OpenProfile();
    if (!profile || !profile->Begin())
        return;
    // With three values stored before and one now, key 0 is written, keys 1 and 2 are blanked, and
    // the loop stops at key 3. Without the blanking, the loaders would read the removed entries
    // back in.
    size_t i = 0;
    for (; i < values.size(); ++i)
        profile->Write(section, std::to_string(i).c_str(), values[i]);
    // Blank the stale keys after the list, up to the first empty one.
    for (;; ++i) {
        std::string key = std::to_string(i);
        if (profile->Read(section, key.c_str()).empty())
            break;
        profile->Write(section, key.c_str(), "");
    }
    if (!profile->Commit())
        ShowMessage("The settings file could not be written.", profile->Path());
}

void CDirectoryTreeView::OnDestroy()
{
    // The paths are read from the items, so this has to come before the base handler, which passes
    // WM_DESTROY on to the control and so ends the items.
    SaveList("BaseDirs", ChildPaths(m_hRoot));
    SaveList("ProjectsDir", ChildPaths(m_hProjects));
    SaveList("DirExceptions", m_DirExceptions);
    CView::OnDestroy();
}

// Order and expansion.

int CALLBACK CDirectoryTreeView::SortTree(LPARAM a, LPARAM b, LPARAM)
{
    auto* r1 = (treeiteminfo*)a;
    auto* r2 = (treeiteminfo*)b;
    if (!r1) {
        ::MessageBoxA(nullptr, "Couldn't get treeinfo1!", "CDirectoryTreeView::SortTree",
            MB_OK | MB_ICONWARNING);
        return 0;
    }
    if (!r2) {
        ::MessageBoxA(nullptr, "Couldn't get treeinfo2!", "CDirectoryTreeView::SortTree",
            MB_OK | MB_ICONWARNING);
        return 0;
    }
    // The numeric order of the type codes decides where the fixed items stand relative to the
    // directories. Equal fixed types count as equal, while directories go by their last path
    // component without regard to case: "hipnotic" comes before "ID1".
    if (r1->type != r2->type)
        return r1->type < r2->type ? -1 : 1;
    if (r1->type != kTreeDirectory)
        return 0;
    int c = LowerText(LastComponent(r1->path)).compare(LowerText(LastComponent(r2->path)));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void CDirectoryTreeView::SortRoot()
{
    // Orders the direct children of the root only; deeper levels keep the label order given by
    // TVI_SORT.
    TVSORTCB sort{m_hRoot, &CDirectoryTreeView::SortTree, 0};
    SendMessage(TVM_SORTCHILDRENCB, 0, (LPARAM)&sort);
}

void CDirectoryTreeView::OnItemexpanding(NMHDR* n, LRESULT* result)
{
    auto* tv = (NMTREEVIEWA*)n;
    *result = 0;
    if (tv->action & TVE_EXPAND)
        ExpandItem(tv->itemNew.hItem);
}

void CDirectoryTreeView::ExpandItem(HTREEITEM item)
{
    // The control sets this flag at the first expansion, so later ones do not read the disk again.
    // ResetChildren clears it to force a fresh load.
    UINT state = (UINT)SendMessage(TVM_GETITEMSTATE, (WPARAM)item, TVIS_EXPANDEDONCE);
    if (state & TVIS_EXPANDEDONCE)
        return;
    treeiteminfo* r = Record(item);
    if (!r) {
        ShowWarning("Couldn't get treeiteminfo!", "CDirectoryTreeView::ExpandItem");
        return;
    }
    // Fixed items have no directory to read, and a directory that already holds children is left
    // as it is.
    if (r->type == kTreeDirectory && !Next(item, TVGN_CHILD))
        GetChildDirectories(item, r->path);
}

void CDirectoryTreeView::GetChildDirectories(HTREEITEM item, const std::string& path)
{
    // The directory may have vanished since its item was inserted; the item is then removed rather
    // than left empty.
    if (!CanEnter(path)) {
        ShowMessage("Couldn't open directory.", path);
        DeleteItem(item);
        return;
    }
    // Names are gathered first so that this search is closed before InsertDirectory starts one of
    // its own for each child.
    std::vector<std::string> names;
    EachSubdirectory(path, [&](const std::string& name) {
        names.push_back(name);
        return true;
    });
    for (const std::string& name : names) {
        // The path keeps the letters of the disk, which Linux tells apart; only the hidden
        // list is compared without regard to case.
        std::string child = WithSeparator(path) + name + kPathSeparator;
        if (IsHiddenDirectory(child))
            continue;
        InsertDirectory(item, TVI_SORT, child, FormatName(name));
    }
}

void CDirectoryTreeView::OnItemexpanded(NMHDR* n, LRESULT* result)
{
    auto* tv = (NMTREEVIEWA*)n;
    *result = 0;
    // The Open/Close command speaks for the selected item, so other items expanding do not affect
    // it.
    if (tv->itemNew.hItem == GetSelectedItem())
        UpdateOpenState();
}

void CDirectoryTreeView::UpdateOpenState()
{
    HTREEITEM sel = GetSelectedItem();
    TVITEMA it{};
    it.mask = TVIF_CHILDREN | TVIF_HANDLE;
    it.hItem = sel;
    // m_open is 0 when there is nothing to open, 1 when the item is closed and 2 when it is
    // expanded; OnUpdateFileOpen turns these into the menu text and state.
    if (!sel || !SendMessage(TVM_GETITEM, 0, (LPARAM)&it) || it.cChildren == 0)
        m_open = 0;
    else
        m_open = IsExpanded(sel) ? 2 : 1;
}

void CDirectoryTreeView::OnSelchanged(NMHDR* n, LRESULT* result)
{
    auto* tv = (NMTREEVIEWA*)n;
    *result = 0;
    HTREEITEM item = tv->itemNew.hItem;
    treeiteminfo* r = Record(item);
    if (!r) {
        ShowWarning("Couldn't get treeiteminfo!", "CDirectoryTreeView::OnSelchanged");
        return;
    }
    // A flag of 1 enables its command and 0 disables it. m_rename also takes 2 while a label is
    // being edited, and m_hideRemove is 1 for Hide and 2 for Remove.
    if (IsSubDirectory(item)) {
        m_copy = m_paste = m_cut = m_new = m_pack = m_rename = m_delete = 1;
        m_hideRemove = 1;
    } else if (r->type == kTreeDirectory) {
        // Top-level directories can be copied, renamed and packed but not cut or deleted; they can
        // only be taken out of the tree, hence Remove.
        m_copy = m_paste = m_new = m_pack = m_rename = 1;
        m_cut = m_delete = 0;
        m_hideRemove = 2;
    } else {
        m_copy = m_paste = m_cut = m_new = m_pack = m_rename = m_delete = m_hideRemove = 0;
    }
    UpdateOpenState();
    if (CFileListView* list = GetFileListView())
        list->ShowItem(r);
}

// Services.

void CDirectoryTreeView::SelectChild(const std::string& name)
{
    HTREEITEM sel = GetSelectedItem();
    if (!sel)
        return;
    // Marks the item as having children before expanding it, since the control does not expand an
    // item without any and the first-time load would not run.
    SetButton(sel, true);
    Expand(sel, TVE_EXPAND);
    HTREEITEM child = FindChild(sel, name);
    // The directory may have been made after the children were loaded, so it is added now and can
    // then be selected.
    if (!child)
        child = AddDirectory(name);
    if (child)
        SelectItem(child);
}

HTREEITEM CDirectoryTreeView::AddDirectory(const std::string& name)
{
    HTREEITEM sel = GetSelectedItem();
    treeiteminfo* r = Record(sel);
    if (!r) {
        ShowWarning("Couldn't get treeiteminfo!", "CDirectoryTreeView::AddDirectory");
        return nullptr;
    }
    SetButton(sel, true);
    // The new path ends in a separator, which IsHiddenDirectory and the other path comparisons
    // depend on.
    std::string path = WithSeparator(r->path) + name + kPathSeparator;
    return InsertDirectory(sel, TVI_SORT, path, FormatName(name));
}

void CDirectoryTreeView::HideDirectory(const std::string& name, int mode)
{
    std::string path;
    // Mode 1 hides the selected directory itself and ignores the name; any other mode hides the
    // selected directory's child of that name.
    if (mode == 1) {
        HTREEITEM sel = GetSelectedItem();
        treeiteminfo* r = Record(sel);
        if (!r) {
            ShowWarning("Couldn't get treeiteminfo!", "CDirectoryTreeView::HideDirectory");
            return;
        }
        // The path is copied before the deletion, as Record cannot find it once the item is gone.
        path = r->path;
        DeleteItem(sel);
    } else {
        HTREEITEM sel = GetSelectedItem();
        if (!sel)
            return;
        Expand(sel, TVE_EXPAND);
        HTREEITEM child = FindChild(sel, name);
        // A child not in the tree is inserted just to obtain its record and path, then deleted
        // again below.
        if (!child)
            child = AddDirectory(name);
        treeiteminfo* r = Record(child);
        if (!r) {
            ShowWarning("Couldn't get treeiteminfo!", "CDirectoryTreeView::HideDirectory");
            return;
        }
        path = r->path;
        DeleteItem(child);
        if (!Next(sel, TVGN_CHILD))
            SetButton(sel, false);
    }
    // Stored lower case with its trailing separator, the form IsHiddenDirectory looks for.
    // OnDestroy writes it to the profile.
    m_DirExceptions.push_back(LowerText(path));
}

// Returns an item to its unloaded state so that the next expansion reads the disk again. The
// caller must already have put the new path in the record, because the button is worked out from
// it.
void CDirectoryTreeView::ResetChildren(HTREEITEM item)
{
    Expand(item, TVE_COLLAPSE | TVE_COLLAPSERESET);
    // Asks for the first child anew each time, since a deleted item cannot be used to reach the
    // next.
    while (HTREEITEM c = Next(item, TVGN_CHILD))
        DeleteItem(c);
    TVITEMA it{};
    it.mask = TVIF_STATE | TVIF_HANDLE;
    it.hItem = item;
    it.state = 0;
    it.stateMask = TVIS_EXPANDEDONCE;
    SendMessage(TVM_SETITEM, 0, (LPARAM)&it);
    treeiteminfo* r = Record(item);
    if (r)
        SetButton(item, HasSubdirectories(r->path));
}

// Carries the renaming of a child of the selected directory into the tree: path, label and loaded
// descendants. Nothing on disk is touched here.
void CDirectoryTreeView::DeleteChildren(const std::string& oldName, const std::string& newName)
{
    HTREEITEM sel = GetSelectedItem();
    if (!sel)
        return;
    SetButton(sel, true);
    Expand(sel, TVE_EXPAND);
    HTREEITEM child = FindChild(sel, oldName);
    if (!child) {
        // Listed but not in the tree yet (loaded before it was made): take it in first.
        treeiteminfo* r = Record(sel);
        if (!r)
            return;
        child = InsertDirectory(
            sel, TVI_SORT, WithSeparator(r->path) + newName + kPathSeparator, newName);
        return;
    }
    treeiteminfo* r = Record(child);
    if (!r) {
        ShowWarning("Couldn't get treeiteminfo!", "CDirectoryTreeView::DeleteChildren");
        return;
    }
    // "quake/id1/old/" renamed to "new" becomes "quake/id1/new/". The descendants' records still
    // hold the old path, so ResetChildren discards them, and it needs this path set first.
    r->path = ParentPart(WithoutSeparator(r->path)) + newName + kPathSeparator;
    ResetChildren(child);
    TVITEMA it{};
    it.mask = TVIF_TEXT | TVIF_HANDLE;
    it.hItem = child;
    it.pszText = const_cast<char*>(newName.c_str());
    SendMessage(TVM_SETITEM, 0, (LPARAM)&it);
}

void CDirectoryTreeView::RemoveDirectory(const std::string& name)
{
    HTREEITEM sel = GetSelectedItem();
    if (HTREEITEM child = FindChild(sel, name))
        DeleteItem(child);
    // The button follows what is on disk, so the directory must be gone from there before this
    // call or the button stays.
    ConfirmHasChildren(sel);
}

void CDirectoryTreeView::ConfirmHasChildren(HTREEITEM item)
{
    treeiteminfo* r = Record(item);
    if (r && r->type == kTreeDirectory)
        SetButton(item, HasSubdirectories(r->path));
}

void CDirectoryTreeView::RunFirstTime()
{
    CFileListView* list = GetFileListView();
    if (!list) {
        ShowWarning("Couldn't get FileListView!", "CDirectoryTreeView::RunFirstTime");
        return;
    }
    // Quake's data folder, or Hexen II's when the game has that one instead.
    const std::string game = WithSeparator(list->m_settings.m_DefaultPath);
    const DWORD id1 = GetFileAttributesA((game + "id1").c_str());
    const DWORD data1 = GetFileAttributesA((game + "data1").c_str());
    const bool hexen2 = (id1 == INVALID_FILE_ATTRIBUTES || !(id1 & FILE_ATTRIBUTE_DIRECTORY))
        && data1 != INVALID_FILE_ATTRIBUTES && (data1 & FILE_ATTRIBUTE_DIRECTORY);
    // With both folders present, or neither, id1 is taken. The result is not checked, so the item
    // can name a directory that does not exist yet.
    std::string path = game + (hexen2 ? "data1" : "id1") + kPathSeparator;
    InsertDirectory(m_hProjects, TVI_SORT, path, FormatName(LastComponent(path)));
}

void CDirectoryTreeView::AddBaseDirectory()
{
    auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame());
    if (!frame) {
        ShowWarning("Couldn't get pFrame!", "CDirectoryTreeView::AddBaseDirectory");
        return;
    }
    std::string dir = frame->ChooseDirectory("");
    // An empty answer means that no directory was chosen, and the tree stays as it is.
    if (dir.empty())
        return;
    dir = WithSeparator(dir);
    InsertDirectory(m_hRoot, TVI_LAST, dir, FormatName(LastComponent(dir)));
    SortRoot();
}

void CDirectoryTreeView::AddProjectDirectory()
{
    auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame());
    if (!frame) {
        ShowWarning("Couldn't get pFrame!", "CDirectoryTreeView::AddProjectDirectory");
        return;
    }
    std::string dir = frame->ChooseDirectory("");
    if (dir.empty())
        return;
    dir = WithSeparator(dir);
    InsertDirectory(m_hProjects, TVI_SORT, dir, FormatName(LastComponent(dir)));
    // Adding a child does not change the selection, so OnSelchanged does not run; a file list that
    // is showing Projects must be refreshed by hand.
    if (GetSelectedItem() == m_hProjects)
        if (CFileListView* list = GetFileListView())
            list->ShowItem(Record(m_hProjects));
}

void CDirectoryTreeView::UpdateView()
{
    // Items are collected before any is checked, because ValidateItem may delete one and a walk
    // from a deleted sibling would break.
    std::vector<HTREEITEM> tops;
    for (HTREEITEM c = Next(m_hProjects, TVGN_CHILD); c; c = Next(c, TVGN_NEXT))
        tops.push_back(c);
    for (HTREEITEM c = Next(m_hRoot, TVGN_CHILD); c; c = Next(c, TVGN_NEXT)) {
        treeiteminfo* r = Record(c);
        if (r && r->type == kTreeDirectory)
            tops.push_back(c);
    }
    for (HTREEITEM item : tops)
        ValidateItem(item);
}

// Brings an item and its loaded descendants in line with the disk: vanished directories go first,
// then new ones are added. Its record supplies the path to check.
void CDirectoryTreeView::ValidateItem(HTREEITEM item)
{
    treeiteminfo* r = Record(item);
    if (!r)
        return;
    if (!CanEnter(r->path)) {
        DeleteItem(item);
        return;
    }
    for (HTREEITEM c = Next(item, TVGN_CHILD); c;) {
        // The sibling is fetched before the recursive call, which may delete the current child.
        HTREEITEM next = Next(c, TVGN_NEXT);
        ValidateItem(c);
        c = next;
    }
    if (r->type != kTreeDirectory)
        return;
    // Folders made on disk since: an item whose children are loaded gets the new ones, any
    // other its button, so they show when it is opened.
    UINT once = (UINT)SendMessage(TVM_GETITEMSTATE, (WPARAM)item, TVIS_EXPANDEDONCE);
    // An item that was never expanded and has no children stays unloaded; only its button is
    // refreshed, so the whole disk is not read.
    if (!Next(item, TVGN_CHILD) && !(once & TVIS_EXPANDEDONCE)) {
        ConfirmHasChildren(item);
        return;
    }
    // Taken after the recursion, so it lists only children that still exist. Paths are compared
    // with their case, unlike the hidden list.
    std::vector<std::string> known;
    for (HTREEITEM c = Next(item, TVGN_CHILD); c; c = Next(c, TVGN_NEXT))
        if (treeiteminfo* child = Record(c))
            known.push_back(child->path);
    std::vector<std::string> names;
    EachSubdirectory(r->path, [&](const std::string& name) {
        names.push_back(name);
        return true;
    });
    for (const std::string& name : names) {
        std::string child = WithSeparator(r->path) + name + kPathSeparator;
        if (IsHiddenDirectory(child) || std::find(known.begin(), known.end(), child) != known.end())
            continue;
        InsertDirectory(item, TVI_SORT, child, FormatName(name));
    }
    // The children are loaded at this point, so the button can follow the items themselves instead
    // of another disk search.
    SetButton(item, Next(item, TVGN_CHILD) != nullptr);
}

// Commands.

BOOL CDirectoryTreeView::PreTranslateMessage(MSG* msg)
{
    // While a label is being edited (m_rename is 2), Enter and Delete belong to the edit box and
    // pass through.
    if (msg->message == WM_KEYDOWN && m_rename != 2) {
        if (msg->wParam == VK_RETURN) {
            OnFileOpen();
            return TRUE;
        }
        if (msg->wParam == VK_DELETE) {
            if (m_delete == 1)
                OnDelete();
            // Delete is swallowed even when the selection does not allow it, so it never reaches
            // the control.
            return TRUE;
        }
    }
    return CView::PreTranslateMessage(msg);
}

void CDirectoryTreeView::OnFileOpen()
{
    HTREEITEM sel = GetSelectedItem();
    if (!sel)
        return;
    Expand(sel, TVE_TOGGLE);
    // Once an item has been expanded, the control sends no notifications for TVM_EXPAND, so
    // OnItemexpanded cannot be relied on to update the state.
    UpdateOpenState();
}

void CDirectoryTreeView::OnUpdateFileOpen(CCmdUI* ui)
{
    ui->SetText(m_open == 2 ? "&Close" : "&Open");
    ui->Enable(m_open == 1 || m_open == 2);
}

void CDirectoryTreeView::OnRename()
{
    HTREEITEM sel = GetSelectedItem();
    if (!sel || m_rename != 1)
        return;
    // Must be set before the message: the control asks OnBeginlabeledit while TVM_EDITLABEL is
    // still running, and anything but 2 is refused there.
    m_rename = 2;
    SendMessage(TVM_EDITLABEL, 0, (LPARAM)sel);
}

void CDirectoryTreeView::OnUpdateRename(CCmdUI* ui) { ui->Enable(m_rename == 1); }

// A nonzero result cancels the edit.
void CDirectoryTreeView::OnBeginlabeledit(NMHDR*, LRESULT* result)
{
    *result = m_rename == 2 ? 0 : 1;
}

void CDirectoryTreeView::OnEndlabeledit(NMHDR* n, LRESULT* result)
{
    auto* di = (NMTVDISPINFOA*)n;
    *result = FALSE;
    HTREEITEM item = di->item.hItem;
    // The text is null when the edit was cancelled; the path then stays as it is and only the
    // state below is restored.
    if (di->item.pszText) {
        treeiteminfo* r = Record(item);
        std::string text = di->item.pszText;
        if (r) {
            std::string oldPath = WithoutSeparator(r->path);
            // For "quake/id1/maps/" and the text "old" this gives "quake/id1/old". The current
            // directory is then set to the parent, since Windows will not rename a directory that
            // is a process's current one.
            std::string newPath = ParentPart(oldPath) + text;
            ::SetCurrentDirectoryA(ParentPart(oldPath).c_str());
            // A name that leaves the directory, or one already taken, is refused.
            bool ok = NameFitsPath(text)
                && GetFileAttributesA(newPath.c_str()) == INVALID_FILE_ATTRIBUTES
                && ::MoveFileA(oldPath.c_str(), newPath.c_str());
            if (!ok) {
                ShowMessage("failed to change directory name");
            } else {
                *result = TRUE;
                // The result TRUE makes the control keep the typed label. The path is updated
                // before ResetChildren, which reads it; loaded children go because their records
                // hold the old path.
                r->path = newPath + kPathSeparator;
                if (Next(item, TVGN_CHILD))
                    ResetChildren(item);
            }
        }
    }
    // Runs after success, failure and cancel alike; left at 2, Rename would stay disabled and
    // Enter and Delete would stay blocked.
    m_rename = 1;
    SelectItem(item);
    UpdateOpenState();
}

void CDirectoryTreeView::OnDelete()
{
    HTREEITEM sel = GetSelectedItem();
    treeiteminfo* r = Record(sel);
    if (!r || m_delete != 1)
        return;
    auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame());
    if (!frame) {
        ShowWarning("Couldn't get pFrame!", "CDirectoryTreeView::OnDelete");
        return;
    }
    // The parent is looked up while the item still exists. Its button is checked last, because
    // that check looks at the disk and must see the directory gone.
    HTREEITEM parent = Next(sel, TVGN_PARENT);
    frame->DeleteDirectory(r->path);
    DeleteItem(sel);
    ConfirmHasChildren(parent);
}

void CDirectoryTreeView::OnUpdateDelete(CCmdUI* ui) { ui->Enable(m_delete == 1); }

void CDirectoryTreeView::OnFileHideRemove()
{
    HTREEITEM sel = GetSelectedItem();
    // A sub-directory goes on the hidden list, or it would return at the next load. A top-level
    // directory only loses its item: the files stay, and OnDestroy no longer finds it to save.
    if (IsSubDirectory(sel))
        HideDirectory("", 1);
    else if (treeiteminfo* r = Record(sel); r && r->type == kTreeDirectory)
        DeleteItem(sel);
    else
        ShowMessage("You cannot do that.", "Bummer.");
}

void CDirectoryTreeView::OnUpdateFileHideRemove(CCmdUI* ui)
{
    ui->SetText(m_hideRemove == 1 ? "&Hide" : (m_hideRemove == 2 ? "&Remove" : "Hide/Remove"));
    ui->Enable(m_hideRemove != 0);
}

void CDirectoryTreeView::OnCreatepak()
{
    treeiteminfo* r = Record(GetSelectedItem());
    CFileListView* list = GetFileListView();
    if (!r || !list)
        return;
    std::string pack
        = CreatePakWithProgress(r->path, list->m_settings.m_PakLower, "Failed to create pak!");
    // An empty name means no pak was made, so the file list has nothing to look for.
    if (!pack.empty())
        list->CheckForFile(pack);
}

void CDirectoryTreeView::OnUpdateCreatepak(CCmdUI* ui) { ui->Enable(m_pack == 1); }

void CDirectoryTreeView::OnNewDirectory()
{
    if (CFileListView* list = GetFileListView())
        list->NewDirectory();
}

void CDirectoryTreeView::OnNewWad()
{
    if (CFileListView* list = GetFileListView())
        list->NewWad();
}

void CDirectoryTreeView::OnUpdateNew(CCmdUI* ui) { ui->Enable(m_new == 1); }

void CDirectoryTreeView::OnEditCut()
{
    treeiteminfo* r = Record(GetSelectedItem());
    auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame());
    if (r && frame && m_cut == 1)
        frame->SetCut({r->path});
}

void CDirectoryTreeView::OnUpdateEditCut(CCmdUI* ui) { ui->Enable(m_cut == 1); }

void CDirectoryTreeView::OnEditCopy()
{
    treeiteminfo* r = Record(GetSelectedItem());
    auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame());
    if (r && frame && m_copy == 1)
        frame->SetCopy({r->path});
}

void CDirectoryTreeView::OnUpdateEditCopy(CCmdUI* ui) { ui->Enable(m_copy == 1); }

void CDirectoryTreeView::OnEditPaste()
{
    treeiteminfo* r = Record(GetSelectedItem());
    auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame());
    // The selected directory is the destination; what is pasted comes from the paths the frame was
    // given by SetCut or SetCopy.
    if (r && frame && m_paste == 1)
        frame->Paste(r->path);
}

void CDirectoryTreeView::OnUpdateEditPaste(CCmdUI* ui)
{
    auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame());
    // Besides a selection that accepts files, the frame must be holding something to paste.
    ui->Enable(m_paste == 1 && frame && !frame->ClipboardEmpty());
}
