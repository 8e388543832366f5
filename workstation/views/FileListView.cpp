/*
 * Drives a report-mode list control from the tree's selection. ShowItem empties the list, sets the
 * flags that depend on the kind of listing, and hands a vector of records to Fill, which adds and
 * sorts them. The control keeps a raw pointer to each record in its item data while m_rows owns
 * it, so items must leave the control before their records are freed. Selection changes pass
 * through OnItemchanged, which works out the flags that the menu handlers read. Activation goes to
 * FileOpener, the tree or the option dialogs, and file operations go to FileListCommands.
 */
#include "workstation/views/FileListView.h"

#include "workstation/app/MainFrame.h"
#include "workstation/app/Messages.h"
#include "workstation/app/PathText.h"
#include "workstation/views/DirectoryTreeView.h"
#include "workstation/views/OptionsActions.h"

#include <algorithm>
#include <filesystem>

namespace {

CFileListView* g_listView = nullptr;

// The column number ties these three tables together and is also the sub-item number that CellOf
// switches on, so a change of column order has to be made in all of them.
const char* const kColumnKeys[4] = {"NameColumn", "SizeColumn", "TypeColumn", "DateColumn"};
const char* const kColumnHeadings[4] = {"Name", "Size", "Type", "Modified"};
const int kColumnDefaults[4] = {140, 60, 120, 110};
// LVS_SHOWSELALWAYS keeps the selection visible while the tree has the focus, and without
// LVS_EDITLABELS the LVM_EDITLABEL message sent by OnRename would open no edit.
const DWORD kListStyles = LVS_REPORT | LVS_SHOWSELALWAYS | LVS_EDITLABELS;

// Null when the parent frame is not a CMainFrame or there is none, so callers test the result.
CMainFrame* Frame(const CWnd* view) { return dynamic_cast<CMainFrame*>(view->GetParentFrame()); }

} // namespace

CFileListView* GetFileListView() { return g_listView; }

IMPLEMENT_DYNCREATE(CFileListView, CView)

BEGIN_MESSAGE_MAP(CFileListView, CView)
ON_WM_DESTROY()
ON_NOTIFY_REFLECT(LVN_GETDISPINFOA, OnGetdispinfo)
ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, OnColumnclickNotify)
ON_NOTIFY_REFLECT(LVN_ITEMCHANGED, OnItemchangedNotify)
ON_NOTIFY_REFLECT(LVN_ITEMACTIVATE, OnItemactivate)
ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
ON_NOTIFY_REFLECT(LVN_BEGINLABELEDITA, OnBeginlabeledit)
ON_NOTIFY_REFLECT(LVN_ENDLABELEDITA, OnEndlabeledit)
ON_COMMAND(ID_PAK_OPEN, OnFileOpen)
ON_UPDATE_COMMAND_UI(ID_PAK_OPEN, OnUpdateFileOpen)
ON_COMMAND(ID_PAK_HIDE, OnFileHideRemove)
ON_UPDATE_COMMAND_UI(ID_PAK_HIDE, OnUpdateFileHideRemove)
ON_COMMAND(ID_PAK_DELETE, OnDelete)
ON_UPDATE_COMMAND_UI(ID_PAK_DELETE, OnUpdateDelete)
ON_COMMAND(ID_PAK_RENAME, OnRename)
ON_UPDATE_COMMAND_UI(ID_PAK_RENAME, OnUpdateRename)
ON_COMMAND(ID_PAK_SELECTALL, OnSelectAll)
ON_COMMAND(ID_PAK_INVERTSELECTION, OnInvertSelection)
ON_COMMAND(ID_PAK_CREATEPAK, OnCreatepak)
ON_UPDATE_COMMAND_UI(ID_PAK_CREATEPAK, OnUpdateCreatepak)
ON_COMMAND(ID_PAK_NEWDIRECTORY, NewDirectory)
ON_UPDATE_COMMAND_UI(ID_PAK_NEWDIRECTORY, OnUpdateNew)
ON_COMMAND(ID_PAK_NEWWAD, NewWad)
ON_UPDATE_COMMAND_UI(ID_PAK_NEWWAD, OnUpdateNew)
ON_COMMAND(ID_EDIT_CUT, OnEditCut)
ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateCutCopy)
ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateCutCopy)
ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateEditPaste)
ON_COMMAND(ID_PAK_RUNCOMMAND, OnRun)
ON_UPDATE_COMMAND_UI(ID_PAK_RUNCOMMAND, OnUpdateRun)
ON_COMMAND(ID_PAK_ASSOCIATE, OnAssociate)
ON_UPDATE_COMMAND_UI(ID_PAK_ASSOCIATE, OnUpdateAssociate)
END_MESSAGE_MAP()

CFileListView::~CFileListView()
{
    // The pointer is cleared only if it still names this view; a view created later has already
    // put its own address there.
    if (g_listView == this)
        g_listView = nullptr;
}

BOOL CFileListView::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect,
    CWnd* parent, UINT id, LPVOID context)
{
    (void)className;
    // The window class is the list view's own, whatever class name the caller passes.
    if (!CWnd::Create(
            WC_LISTVIEW, title, style | WS_BORDER | kListStyles, rect, parent, id, context))
        return FALSE;
    // Set before Startup runs, so code reached from there already finds the view through
    // GetFileListView.
    g_listView = this;
    for (int c = 0; c < 4; ++c) {
        // A stored width below 1 is replaced by the default: a saved 0 for SizeColumn gives 60,
        // while a saved 75 stays 75.
        int w = (int)AfxGetApp()->GetProfileInt("WinPosition", kColumnKeys[c], kColumnDefaults[c]);
        LVCOLUMNA col{};
        col.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH | LVCF_SUBITEM;
        col.fmt = c == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT;
        col.cx = w < 1 ? kColumnDefaults[c] : w;
        col.pszText = (LPSTR)kColumnHeadings[c];
        col.iSubItem = c;
        SendMessage(LVM_INSERTCOLUMNA, (WPARAM)c, (LPARAM)&col);
    }
    LoadImages();
    // LoadImages leaves no handle behind when it fails, and the list then works without icons.
    if (m_images.GetSafeHandle())
        SendMessage(LVM_SETIMAGELIST, LVSIL_SMALL, (LPARAM)m_images.m_hImageList);
    m_currentDirectory.clear();
    m_settings.Startup(*this);
    return TRUE;
}

void CFileListView::LoadImages()
{
    if (!m_images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 3, 0)) {
        ShowMessage("Couldn't create image list for list view.");
        return;
    }
    m_images.SetBkColor(CLR_NONE);
    // The order fixes the image numbers: 0 is the directory icon and 1 the item icon, as AddRow
    // expects.
    const UINT icons[2] = {IDI_LIST_DIRECTORY, IDI_LIST_ITEM};
    for (int i = 0; i < 2; ++i) {
        HICON icon = (HICON)::LoadImageA(
            AfxGetInstanceHandle(), MAKEINTRESOURCE(icons[i]), IMAGE_ICON, 16, 16, 0);
        std::string n = std::to_string(i + 1);
        if (!icon || m_images.Add(icon) < 0) {
            ShowMessage(icon ? "Couldn't insert icon " + n + " into listview image list."
                             : "Couldn't load icon " + n + " for listview image list.");
            // One missing icon drops the whole list, since a partial one would put the wrong
            // picture, or none, beside some rows.
            m_images.DeleteImageList();
            return;
        }
    }
}

void CFileListView::OnDestroy()
{
    // Shutdown comes while the window still exists, so a SaveColumns call made from it reads the
    // real widths; without a window GetColumnWidth would return the defaults.
    m_settings.Shutdown(*this);
    ClearList();
    CView::OnDestroy();
}

HWND CFileListView::Owner()
{
    CFrameWnd* frame = GetParentFrame();
    return frame ? frame->m_hWnd : nullptr;
}

void CFileListView::SaveColumns(SettingsProfile& profile)
{
    for (int c = 0; c < 4; ++c)
        profile.Write("WinPosition", kColumnKeys[c], std::to_string(GetColumnWidth(c)));
}

int CFileListView::GetColumnWidth(int column) const
{
    // Without a window a valid column reports its default width, and a column outside 0 to 3
    // reports 0.
    if (!m_hWnd || column < 0 || column > 3)
        return column >= 0 && column <= 3 ? kColumnDefaults[column] : 0;
    return (int)::SendMessageA(m_hWnd, LVM_GETCOLUMNWIDTH, (WPARAM)column, 0);
}

void CFileListView::SetColumnWidth(int column, int width)
{
    if (column < 0 || column > 3 || !m_hWnd)
        return;
    // Negative widths become 0, which also keeps out -1 and -2, the values the control takes as
    // requests to size the column itself.
    SendMessage(LVM_SETCOLUMNWIDTH, (WPARAM)column, MAKELPARAM(std::max(width, 0), 0));
}

void CFileListView::RunFirstTime()
{
    if (CDirectoryTreeView* tree = GetDirectoryTreeView())
        tree->RunFirstTime();
}

void CFileListView::ShowAbout()
{
    CAboutDlg about;
    about.DoModal();
}

// Listings.

CFileListView::Row* CFileListView::RowOf(int row) const
{
    // The record is found through the item's data, not through m_rows[row]: sorting moves items in
    // the control but leaves m_rows as it was. A row that does not exist gives null.
    LVITEMA it{};
    it.mask = LVIF_PARAM;
    it.iItem = row;
    if (!m_hWnd || !::SendMessageA(m_hWnd, LVM_GETITEMA, 0, (LPARAM)&it))
        return nullptr;
    return (Row*)it.lParam;
}

int CFileListView::GetItemCount() const
{
    return m_hWnd ? (int)::SendMessageA(m_hWnd, LVM_GETITEMCOUNT, 0, 0) : 0;
}

// The control holds the names; it asks for the other cells as it shows them, so a folder of
// many files is listed without formatting sizes and dates nobody looks at.
void CFileListView::AddRow(listiteminfo info)
{
    // Each record has its own heap block, so its address, which the control stores, stays good
    // when m_rows grows and moves its elements.
    auto row = std::make_unique<Row>(Row{std::move(info)});
    LVITEMA it{};
    it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    // New items go at the end, and callers run SortList afterwards to put them in their place.
    it.iItem = GetItemCount();
    it.pszText = (LPSTR)row->info.name.c_str();
    it.iImage = row->info.kind == kDirectoryItem ? 0 : 1;
    it.lParam = (LPARAM)row.get();
    int at = (int)SendMessage(LVM_INSERTITEMA, 0, (LPARAM)&it);
    // If the control refuses the item, the record is freed on return and m_rows never sees it.
    if (at < 0)
        return;
    LVITEMA cell{};
    // This marks sub-items 1 to 3 as supplied on request; OnGetdispinfo answers when the control
    // draws them.
    cell.pszText = LPSTR_TEXTCALLBACKA;
    for (cell.iSubItem = 1; cell.iSubItem < 4; ++cell.iSubItem)
        SendMessage(LVM_SETITEMTEXTA, (WPARAM)at, (LPARAM)&cell);
    m_rows.push_back(std::move(row));
}

void CFileListView::ClearList()
{
    // The items go first because they point at the records freed on the next step.
    if (m_hWnd)
        SendMessage(LVM_DELETEALLITEMS);
    m_rows.clear();
}

void CFileListView::Fill(std::vector<listiteminfo> items)
{
    m_rows.reserve(m_rows.size() + items.size());
    // This only lets the control allocate once for the expected number of items; it adds none
    // itself.
    SendMessage(LVM_SETITEMCOUNT, (WPARAM)(m_rows.size() + items.size()));
    for (listiteminfo& i : items)
        AddRow(std::move(i));
    // One sort after the whole batch, instead of one for each row added.
    SortList();
    Invalidate();
}

void CFileListView::ShowItem(const treeiteminfo* item)
{
    // Everything from the previous listing is reset before the item is looked at, so a null item
    // or an unlisted type ends with an empty list, no current directory and the commands turned
    // off.
    ClearList();
    m_currentDirectory.clear();
    // With no items left this switches off the flags that depend on the selection; the flags below
    // depend on the kind of listing and are raised again by the cases.
    OnItemchanged();
    m_hideMode = 0;
    m_deleteState = m_clipboardState = m_newItem = false;
    if (!item)
        return;
    switch (item->type) {
    case kConfigurationsFolder:
        m_hideMode = 2;
        Fill(ConfigItems(m_settings.m_Configs));
        break;
    case kProjectsFolder:
        m_hideMode = 2;
        m_deleteState = true;
        ViewProjects();
        break;
    case kTreeDirectory:
        m_hideMode = 1;
        m_deleteState = m_clipboardState = m_newItem = true;
        ViewFiles(item->path);
        break;
    case kOptionsEntry:
        ::SetCurrentDirectoryA(m_settings.m_DefaultPath.c_str());
        Fill(OptionItems());
        break;
    default:
        break;
    }
}

void CFileListView::ViewProjects()
{
    CDirectoryTreeView* tree = GetDirectoryTreeView();
    if (!tree) {
        ShowWarning("Couldn't get DirectoryTreeView!", "CFileView::ViewProjects");
        return;
    }
    std::vector<listiteminfo> items;
    HTREEITEM projects = tree->GetProjectsItem();
    // Starts at the first child and follows the siblings until the tree returns null. A child
    // without a record is still listed, with an empty path.
    for (HTREEITEM c = tree->Next(projects, TVGN_CHILD); c; c = tree->Next(c, TVGN_NEXT)) {
        treeiteminfo* r = tree->Record(c);
        listiteminfo i;
        i.kind = kDirectoryItem;
        i.name = tree->Label(c);
        i.type_name = "Directory";
        i.path = r ? r->path : std::string();
        items.push_back(std::move(i));
    }
    Fill(std::move(items));
}

void CFileListView::ViewFiles(const std::string& path)
{
    // A copy is needed: the argument can refer to a string inside the tree item's record, and the
    // failure branch below deletes the selected tree item.
    std::string dir = path.empty() ? m_currentDirectory : path;
    CDirectoryTreeView* tree = GetDirectoryTreeView();
    std::vector<listiteminfo> items;
    // The process's current directory is changed first, and the listing is attempted only if that
    // worked. Without a tree the directory exceptions are taken as empty.
    if (!::SetCurrentDirectoryA(dir.c_str())
        || !ListDirectory(
            dir, m_settings, tree ? tree->m_DirExceptions : std::vector<std::string>(), &items)) {
        // The folder's own error says why (gone, not a folder, no permission).
        std::error_code error;
        // The error_code form reports failure without throwing. If this probe succeeds although
        // the listing failed, the message goes out without a reason.
        std::filesystem::directory_iterator probe(dir, error);
        ShowMessage(error ? "Couldn't open directory!\n" + error.message() + "."
                          : std::string("Couldn't open directory!"),
            dir);
        if (tree) {
            HTREEITEM sel = tree->GetSelectedItem();
            // The parent is fetched before the deletion, because the handle of the deleted item
            // cannot be used to ask for it afterwards. An item with no parent is left in the tree.
            HTREEITEM parent = tree->Next(sel, TVGN_PARENT);
            if (sel && parent) {
                tree->SendMessage(TVM_DELETEITEM, 0, (LPARAM)sel);
                tree->ConfirmHasChildren(parent);
                tree->SelectItem(parent);
            }
        }
        return;
    }
    // Set only once the listing has succeeded. The paste and new-item handlers do nothing while
    // this is empty.
    m_currentDirectory = WithSeparator(dir);
    Fill(std::move(items));
}

void CFileListView::UpdateView()
{
    CDirectoryTreeView* tree = GetDirectoryTreeView();
    if (!tree) {
        ShowWarning("Couldn't get DirectoryTreeView!", "CFileView::UpdateView");
        return;
    }
    treeiteminfo* r = tree->Record(tree->GetSelectedItem());
    if (!r) {
        ShowWarning("Couldn't get treeiteminfo!", "CFileView::UpdateView");
        return;
    }
    // A refresh is a full listing from scratch, so the selection is lost.
    ShowItem(r);
}

void CFileListView::OnConfigurationAdded()
{
    CDirectoryTreeView* tree = GetDirectoryTreeView();
    // Other listings show no configurations and are left alone, which keeps their selection.
    if (tree && tree->GetSelectedItem() == tree->GetConfigurationsItem())
        UpdateView();
}

int CALLBACK CFileListView::CompareRows(LPARAM a, LPARAM b, LPARAM key)
{
    // LVM_SORTITEMS passes the two items' data, not their positions, so both values are record
    // pointers; key is the sort type that SortList sends along.
    return CompareItems(((const Row*)a)->info, ((const Row*)b)->info, (int)key);
}

void CFileListView::SortList()
{
    if (m_hWnd)
        SendMessage(LVM_SORTITEMS, (WPARAM)m_settings.m_SortType, (LPARAM)CompareRows);
}

void CFileListView::OnColumnclickNotify(NMHDR* n, LRESULT* result)
{
    OnColumnclick(((NMLISTVIEW*)n)->iSubItem);
    *result = 0;
}

void CFileListView::OnGetdispinfo(NMHDR* n, LRESULT* result)
{
    auto* di = (NMLVDISPINFOA*)n;
    *result = 0;
    if (!(di->item.mask & LVIF_TEXT) || !di->item.pszText || di->item.cchTextMax < 1)
        return;
    // The control fills in lParam with the item's data when it asks, so no lookup by row is
    // needed.
    const Row* r = (const Row*)di->item.lParam;
    m_cell = r ? CellOf(*r, di->item.iSubItem) : std::string();
    // One place is kept for the terminator, which copy does not write: with cchTextMax 10, a text
    // of 12 characters is cut to 9 and the zero goes to index 9.
    size_t n2 = std::min(m_cell.size(), (size_t)di->item.cchTextMax - 1);
    m_cell.copy(di->item.pszText, n2);
    di->item.pszText[n2] = 0;
}

void CFileListView::OnColumnclick(int column)
{
    if (column < 0 || column > 3)
        return;
    int key = column;
    // A click on the type column sorts by extension instead when that setting is on. The view
    // keeps no direction, so a second click on the same column repeats the same sort.
    if (key == kSortType && m_settings.m_SortTypeByExtension)
        key = kSortExtension;
    m_settings.m_SortType = key;
    SortList();
}

void CFileListView::CheckForFile(const std::string& path)
{
    if (!LiesIn(path, m_currentDirectory))
        return;
    std::string name = LowerText(LastComponent(path));
    listiteminfo info;
    // The lookup happens once, before the search, because both outcomes need it: a matching row is
    // refreshed from the record, and a new row is built from it.
    bool found = FileRecord(path, m_settings, &info);
    for (const auto& r : m_rows)
        if (r->info.kind == kFileItem && LowerText(r->info.name) == name) {
            // A file written again: its line shows the new size and time.
            if (!found)
                return;
            // The record is changed in place, so the item's pointer stays valid. The control asks
            // for the cells again only when it repaints, hence the Invalidate.
            r->info.size = info.size;
            r->info.modified = info.modified;
            if (m_hWnd)
                Invalidate(FALSE);
            // The size or date may be the sort key, so the row can belong elsewhere now.
            SortList();
            return;
        }
    if (!found)
        return;
    AddRow(std::move(info));
    SortList();
}

void CFileListView::CheckForDirectory(const std::string& path)
{
    std::string dir = WithoutSeparator(path);
    if (!LiesIn(dir, m_currentDirectory))
        return;
    std::string name = LastComponent(dir);
    // Names are compared without regard to case and only against directories, so a file of the
    // same name does not stop the directory from being added.
    for (const auto& r : m_rows)
        if (r->info.kind == kDirectoryItem && LowerText(r->info.name) == LowerText(name))
            return;
    listiteminfo info;
    info.kind = kDirectoryItem;
    info.name = FormatName(name);
    info.type_name = "Directory";
    info.path = dir + kPathSeparator;
    AddRow(std::move(info));
    SortList();
}

std::string CFileListView::CellText(int row, int column) const
{
    const Row* r = RowOf(row);
    return r ? CellOf(*r, column) : std::string();
}

std::string CFileListView::CellOf(const Row& r, int column) const
{
    switch (column) {
    case 0:
        return r.info.name;
    case 1:
        // Sizes, like dates below, are shown for files only; other kinds get an empty cell.
        return r.info.kind == kFileItem ? SizeText(r.info.size) : std::string();
    case 2:
        return r.info.type_name;
    case 3:
        return r.info.kind == kFileItem
            ? FormatDate(r.info.modified, m_settings.m_DateUK)
            : std::string();
    default:
        return std::string();
    }
}

// Selection.

std::vector<int> CFileListView::GetSelectedItems() const
{
    std::vector<int> rows;
    if (!m_hWnd)
        return rows;
    // The search begins before the first row and each step continues after the last hit: with rows
    // 1 and 4 selected, i runs -1, 1, 4, -1 and the result is {1, 4}.
    for (int i = -1;
         (i = (int)::SendMessageA(m_hWnd, LVM_GETNEXTITEM, (WPARAM)i, LVNI_SELECTED)) >= 0;)
        rows.push_back(i);
    return rows;
}

void CFileListView::SetSelection(const std::vector<int>& rows)
{
    LVITEMA it{};
    it.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    // Index -1 addresses every item, and a zero state under this mask clears both selection and
    // focus before the new rows are set.
    SendMessage(LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&it);
    for (int i : rows) {
        // Only the first row in the given list takes the focus, as one item at a time can have it.
        it.state = i == rows.front() ? LVIS_SELECTED | LVIS_FOCUSED : LVIS_SELECTED;
        SendMessage(LVM_SETITEMSTATE, (WPARAM)i, (LPARAM)&it);
    }
    OnItemchanged();
}

// The pointers lead into records owned by m_rows and last only until those rows are removed or the
// list is refilled; adding rows does not disturb them.
std::vector<const listiteminfo*> CFileListView::SelectedRecords() const
{
    std::vector<const listiteminfo*> records;
    for (int i : GetSelectedItems())
        if (const Row* r = RowOf(i))
            records.push_back(&r->info);
    return records;
}

void CFileListView::OnItemchangedNotify(NMHDR* n, LRESULT* result)
{
    *result = 0;
    // Changes of text or image are reported here too, and they do not affect the command states.
    if (((NMLISTVIEW*)n)->uChanged & LVIF_STATE)
        OnItemchanged();
}

// Asks the control only for the first selected item, so that selecting every item of a large
// folder stays linear.
void CFileListView::OnItemchanged()
{
    // All flags drop first, so zero or several selected items leave them off. Hide, delete and
    // clipboard flags belong to the listing and are not touched.
    m_openState = m_runState = m_oneFile = m_packState = false;
    // Rename states: 0 means not possible, 1 means one directory or file is selected, 2 means its
    // label is being edited.
    m_renameState = 0;
    if (!m_hWnd || SendMessage(LVM_GETSELECTEDCOUNT) != 1)
        return;
    const Row* r = RowOf((int)SendMessage(LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED));
    if (!r)
        return;
    const listiteminfo& i = r->info;
    // Any single item can be opened, configurations and options included; the branches below add
    // what only directories or files allow.
    m_openState = true;
    if (i.kind == kDirectoryItem) {
        m_renameState = 1;
        m_packState = true;
    } else if (i.kind == kFileItem) {
        m_renameState = 1;
        m_runState = m_oneFile = true;
    }
}

void CFileListView::RemoveSelected()
{
    std::vector<int> sel = GetSelectedItems();
    std::vector<const Row*> gone;
    // Works from the bottom up because deleting a row shifts those below it: with rows 1 and 4
    // selected, removing 1 first would make the old row 4 into row 3.
    for (auto i = sel.rbegin(); i != sel.rend(); ++i) {
        // The record has to be looked up before the deletion, since afterwards the position
        // belongs to another item.
        gone.push_back(RowOf(*i));
        SendMessage(LVM_DELETEITEM, (WPARAM)*i);
    }
    // Records are freed last, when no item points at them any more.
    m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(),
                     [&](const std::unique_ptr<Row>& r) {
                         return std::find(gone.begin(), gone.end(), r.get()) != gone.end();
                     }),
        m_rows.end());
    OnItemchanged();
}

// Activation.

void CFileListView::ActivateSelection()
{
    std::vector<int> sel = GetSelectedItems();
    if (sel.size() != 1)
        return;
    const Row* r = RowOf(sel[0]);
    if (!r)
        return;
    // A copy, because the action can change the tree's selection and so refill this list, which
    // frees the record while its name is still in use.
    listiteminfo item = r->info;
    switch (item.kind) {
    case kConfigurationItem:
        m_opener.RunConfiguration(item);
        break;
    case kOptionItem:
        ActivateOption(item.number);
        break;
    case kDirectoryItem:
        ActivateDirectory(item);
        break;
    case kFileItem:
        m_opener.ActivateFile(item);
        break;
    default:
        break;
    }
}

void CFileListView::ActivateOption(int number)
{
    // The tree is required for every option, though only 0, 1 and 3 use it.
    CDirectoryTreeView* tree = GetDirectoryTreeView();
    if (!tree) {
        ShowWarning("Couldn't get pointer to DirectoryTreeView!", "CFileView::ActivateOption");
        return;
    }
    CWnd* owner = GetParentFrame();
    switch (number) {
    case 0:
        tree->AddBaseDirectory();
        break;
    case 1:
        tree->AddProjectDirectory();
        break;
    case 2:
        m_opener.AddConfiguration();
        break;
    case 3:
        EditDirectoryFilters(tree->m_DirExceptions, owner);
        break;
    case 4:
        EditFileFilters(m_settings, owner);
        break;
    case 5:
        ChangeDefaults(m_settings, *this, owner);
        break;
    case 6:
        EditFileTypes(m_settings, owner);
        break;
    case 7:
        EditConfigurations(m_settings, m_opener, owner);
        break;
    default:
        break;
    }
}

void CFileListView::ActivateDirectory(const listiteminfo& item)
{
    CDirectoryTreeView* tree = GetDirectoryTreeView();
    if (!tree) {
        ShowWarning("Couldn't get pointer to DirectoryTreeView!", "CFileView::ActivateDirectory");
        return;
    }
    tree->SelectChild(item.name);
}

// Commands.

FileListCommands& CFileListView::Commands()
{
    if (!m_commands) {
        // Used when the view does not sit in a CMainFrame. It is static so that it outlives the
        // commands object given a reference to it. The choice is made on the first call and kept
        // from then on.
        static FileClipboard spare;
        CMainFrame* frame = Frame(this);
        m_commands = std::make_unique<FileListCommands>(
            m_settings, frame ? frame->Clipboard() : spare, *this);
    }
    return *m_commands;
}

void CFileListView::HideDirectory(const std::string& name)
{
    if (CDirectoryTreeView* tree = GetDirectoryTreeView())
        tree->HideDirectory(name, 0);
}

void CFileListView::RemoveDirectory(const std::string& name)
{
    if (CDirectoryTreeView* tree = GetDirectoryTreeView())
        tree->RemoveDirectory(name);
}

void CFileListView::DeleteChildren(const std::string& oldName, const std::string& newName)
{
    if (CDirectoryTreeView* tree = GetDirectoryTreeView())
        tree->DeleteChildren(oldName, newName);
}

void CFileListView::OnUpdateFileOpen(CCmdUI* ui)
{
    ui->SetText("&Open");
    ui->Enable(m_openState);
}

void CFileListView::OnFileHideRemove()
{
    if (m_hideMode == 0)
        ShowMessage("You cannot do that, man!", {}, MB_OK | MB_ICONWARNING);
    else if (m_hideMode == 1)
        OnFileHide();
}

void CFileListView::OnFileHide()
{
    if (GetSelectedItems().empty())
        return;
    // The command gets pointers to the selected records, so the rows may be removed only after it
    // returns. OnDelete keeps the same order.
    Commands().OnFileHide(SelectedRecords(), m_currentDirectory);
    RemoveSelected();
}

void CFileListView::OnUpdateFileHideRemove(CCmdUI* ui)
{
    ui->SetText("&Hide");
    ui->Enable(m_hideMode == 1);
}

void CFileListView::OnDelete()
{
    if (GetSelectedItems().empty())
        return;
    Commands().OnDelete(SelectedRecords());
    RemoveSelected();
}

void CFileListView::OnUpdateDelete(CCmdUI* ui)
{
    ui->Enable(m_deleteState);
}

void CFileListView::OnRename()
{
    std::vector<int> sel = GetSelectedItems();
    if (m_renameState != 1 || sel.size() != 1)
        return;
    // The control starts a label edit only while it has the focus.
    SetFocus();
    // Must be 2 before the message is sent: the control asks OnBeginlabeledit for permission
    // during the call, and any other value is refused. If no edit opens, the state returns to 1.
    m_renameState = 2;
    if (!SendMessage(LVM_EDITLABELA, (WPARAM)sel[0]))
        m_renameState = 1;
}

// The label edit opens only from the Rename command (F2 runs it too): the control's own second
// click on a selected label is refused.
void CFileListView::OnBeginlabeledit(NMHDR*, LRESULT* result)
{
    *result = m_renameState == 2 ? FALSE : TRUE;
}

void CFileListView::OnEndlabeledit(NMHDR* n, LRESULT* result)
{
    auto* di = (NMLVDISPINFOA*)n;
    // The new name is set here, before the sort moves the item, so the control is told no.
    *result = FALSE;
    // The edit is over however it ended, so the Delete and F2 keys and item activation work again.
    m_renameState = 1;
    Row* r = (Row*)di->item.lParam;
    // The text is null when the edit was cancelled, and then the name stays as it was.
    if (di->item.pszText && r && Commands().OnEndlabeledit(r->info, di->item.pszText)) {
        LVFINDINFOA find{};
        find.flags = LVFI_PARAM;
        find.lParam = (LPARAM)r;
        // The item is found by its record pointer, starting from the top of the list, instead of
        // by a remembered position.
        int at = (int)SendMessage(LVM_FINDITEMA, (WPARAM)-1, (LPARAM)&find);
        LVITEMA label{};
        // The label comes from the record, not from the typed text, so the list shows the name the
        // command stored.
        label.pszText = (LPSTR)r->info.name.c_str();
        if (at >= 0)
            SendMessage(LVM_SETITEMTEXTA, (WPARAM)at, (LPARAM)&label);
        SortList();
    }
    OnItemchanged();
}

void CFileListView::OnUpdateRename(CCmdUI* ui) { ui->Enable(m_renameState == 1); }

void CFileListView::OnSelectAll()
{
    LVITEMA it{};
    it.state = it.stateMask = LVIS_SELECTED;
    SendMessage(LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&it);
    OnItemchanged();
}

void CFileListView::OnInvertSelection()
{
    int count = GetItemCount();
    LVITEMA it{};
    it.stateMask = LVIS_SELECTED;
    for (int i = 0; i < count; ++i) {
        // A selected row gets 0 and an unselected one LVIS_SELECTED. The mask covers selection
        // only, so the focus stays where it was.
        it.state = SendMessage(LVM_GETITEMSTATE, (WPARAM)i, LVIS_SELECTED) ? 0 : LVIS_SELECTED;
        SendMessage(LVM_SETITEMSTATE, (WPARAM)i, (LPARAM)&it);
    }
    OnItemchanged();
}

void CFileListView::OnCreatepak()
{
    std::vector<const listiteminfo*> sel = SelectedRecords();
    if (m_packState && sel.size() == 1)
        Commands().OnCreatepak(sel[0]);
}

void CFileListView::OnUpdateCreatepak(CCmdUI* ui) { ui->Enable(m_packState); }

void CFileListView::NewDirectory()
{
    listiteminfo made;
    if (m_currentDirectory.empty() || !Commands().NewDirectory(m_currentDirectory, &made))
        return;
    CheckForDirectory(WithoutSeparator(made.path));
    // The parent in the tree may have had no children until now.
    if (CDirectoryTreeView* tree = GetDirectoryTreeView())
        tree->ConfirmHasChildren(tree->GetSelectedItem());
}

void CFileListView::NewWad()
{
    if (!m_currentDirectory.empty())
        Commands().NewWad(m_currentDirectory);
}

void CFileListView::OnUpdateNew(CCmdUI* ui) { ui->Enable(m_newItem); }

void CFileListView::OnEditCut()
{
    // The flag is set only for a directory listing, so projects, configurations and options cannot
    // be cut or copied.
    if (m_clipboardState && !GetSelectedItems().empty())
        Commands().OnEditCut(SelectedRecords());
}

void CFileListView::OnEditCopy()
{
    if (m_clipboardState && !GetSelectedItems().empty())
        Commands().OnEditCopy(SelectedRecords());
}

void CFileListView::OnUpdateCutCopy(CCmdUI* ui)
{
    ui->Enable(m_clipboardState);
}

void CFileListView::OnEditPaste()
{
    if (m_clipboardState && !m_currentDirectory.empty())
        Commands().OnEditPaste(m_currentDirectory);
}

void CFileListView::OnUpdateEditPaste(CCmdUI* ui)
{
    CMainFrame* frame = Frame(this);
    ui->Enable(m_clipboardState && frame && !frame->ClipboardEmpty());
}

void CFileListView::OnRun()
{
    std::vector<const listiteminfo*> sel = SelectedRecords();
    if (m_runState && sel.size() == 1)
        m_opener.OnRun(sel[0]);
}

void CFileListView::OnUpdateRun(CCmdUI* ui) { ui->Enable(m_runState); }

void CFileListView::OnAssociate()
{
    std::vector<const listiteminfo*> sel = SelectedRecords();
    if (m_oneFile && sel.size() == 1)
        m_opener.OnAssociate(sel[0]);
}

void CFileListView::OnUpdateAssociate(CCmdUI* ui) { ui->Enable(m_oneFile); }

// Input: the control selects, scrolls and edits; the view acts on what it reports.

void CFileListView::OnItemactivate(NMHDR*, LRESULT* result)
{
    *result = 0;
    // While a label is being edited, an activation does not open the item.
    if (m_renameState != 2)
        ActivateSelection();
}

void CFileListView::OnClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    // The selection decides, not the place of the click; with several rows selected nothing plays.
    std::vector<int> rows = GetSelectedItems();
    if (rows.size() != 1)
        return;
    const Row* row = RowOf(rows[0]);
    if (!row) {
        ShowWarning("Couldn't get listiteminfo!", "CFileView::OnClick");
        return;
    }
    // A sound plays on its own; a click elsewhere does not stop it.
    if (row->info.kind == kFileItem)
        Commands().PlayWave(row->info);
}

BOOL CFileListView::PreTranslateMessage(MSG* msg)
{
    // Shift+Delete and Ctrl+Delete stay the frame's accelerators.
    if (msg->message == WM_KEYDOWN && m_renameState != 2 && ::GetKeyState(VK_SHIFT) >= 0
        && ::GetKeyState(VK_CONTROL) >= 0) {
        // TRUE ends the handling of the key here, so it is neither translated nor dispatched.
        // While a label is edited this point is not reached, and Delete works on the text in the
        // edit box.
        if (msg->wParam == VK_DELETE) {
            OnDelete();
            return TRUE;
        }
        if (msg->wParam == VK_F2) {
            OnRename();
            return TRUE;
        }
    }
    return CView::PreTranslateMessage(msg);
}

CRect CFileListView::HeaderRect(int column) const
{
    // The header reports the rectangle in its own coordinates; its two corners are then mapped to
    // the view's. A missing header or column gives an empty rectangle.
    RECT r{};
    HWND header = (HWND)::SendMessageA(m_hWnd, LVM_GETHEADER, 0, 0);
    if (!header || !::SendMessageA(header, HDM_GETITEMRECT, (WPARAM)column, (LPARAM)&r))
        return CRect();
    ::MapWindowPoints(header, m_hWnd, (POINT*)&r, 2);
    return CRect(r);
}

CRect CFileListView::RowRect(int row) const
{
    RECT r{};
    // The message reads the wanted part of the item from left before overwriting the rectangle;
    // here that is the whole row.
    r.left = LVIR_BOUNDS;
    if (!::SendMessageA(m_hWnd, LVM_GETITEMRECT, (WPARAM)row, (LPARAM)&r))
        return CRect();
    return CRect(r);
}

// Left to CView, painting would end in OnDraw, which is empty here, and the list would stay blank.
LRESULT CFileListView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The control paints itself and hears its header directly.
    if (message == WM_PAINT || message == WM_ERASEBKGND)
        return DefWindowProc(message, wParam, lParam);
    // The header is a child of the control and reports to it, so its notifications go straight to
    // the control's own procedure.
    if (message == WM_NOTIFY && lParam
        && ((NMHDR*)lParam)->hwndFrom == (HWND)::SendMessageA(m_hWnd, LVM_GETHEADER, 0, 0))
        return DefWindowProc(message, wParam, lParam);
    return CView::WindowProc(message, wParam, lParam);
}
