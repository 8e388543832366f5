#include "workstation/views/FileListView.h"

#include "workstation/app/MainFrame.h"
#include "workstation/app/Messages.h"
#include "workstation/app/PathText.h"
#include "workstation/views/DirectoryTreeView.h"
#include "workstation/views/OptionsActions.h"

#include <algorithm>

namespace {

CFileListView* g_listView = nullptr;

const char* const kColumnKeys[4] = {"NameColumn", "SizeColumn", "TypeColumn", "DateColumn"};
const char* const kColumnHeadings[4] = {"Name", "Size", "Type", "Modified"};
const int kColumnDefaults[4] = {140, 60, 120, 110};

CMainFrame* Frame(const CWnd* view) { return dynamic_cast<CMainFrame*>(view->GetParentFrame()); }

} // namespace

CFileListView* GetFileListView() { return g_listView; }

IMPLEMENT_DYNCREATE(CFileListView, CView)

BEGIN_MESSAGE_MAP(CFileListView, CView)
ON_WM_DESTROY()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_KEYDOWN()
ON_COMMAND(ID_PAK_OPEN, OnFileOpen)
ON_UPDATE_COMMAND_UI(ID_PAK_OPEN, OnUpdateFileOpen)
ON_COMMAND(ID_PAK_HIDE, OnFileHide)
ON_UPDATE_COMMAND_UI(ID_PAK_HIDE, OnUpdateFileHide)
ON_COMMAND(ID_PAK_DELETE, OnDelete)
ON_UPDATE_COMMAND_UI(ID_PAK_DELETE, OnUpdateDelete)
ON_COMMAND(ID_PAK_RENAME, OnRename)
ON_UPDATE_COMMAND_UI(ID_PAK_RENAME, OnUpdateRename)
ON_COMMAND(ID_PAK_SELECTALL, OnSelectAll)
ON_COMMAND(ID_PAK_INVERTSELECTION, OnInvertSelection)
ON_UPDATE_COMMAND_UI(ID_PAK_SELECTALL, OnUpdateSelection)
ON_UPDATE_COMMAND_UI(ID_PAK_INVERTSELECTION, OnUpdateSelection)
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
    if (g_listView == this)
        g_listView = nullptr;
}

BOOL CFileListView::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect,
    CWnd* parent, UINT id, LPVOID context)
{
    if (!CWnd::Create(className, title, style | WS_BORDER, rect, parent, id, context))
        return FALSE;
    g_listView = this;
    for (int c = 0; c < 4; ++c) {
        int w = (int)AfxGetApp()->GetProfileInt("WinPosition", kColumnKeys[c], kColumnDefaults[c]);
        m_columns[c] = w < 1 ? kColumnDefaults[c] : w;
    }
    LoadImages();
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
    const UINT icons[2] = {IDI_LIST_DIRECTORY, IDI_LIST_ITEM};
    for (int i = 0; i < 2; ++i) {
        HICON icon = (HICON)::LoadImageA(
            AfxGetInstanceHandle(), MAKEINTRESOURCE(icons[i]), IMAGE_ICON, 16, 16, 0);
        std::string n = std::to_string(i + 1);
        if (!icon || m_images.Add(icon) < 0) {
            ShowMessage(icon ? "Couldn't insert icon " + n + " into listview image list."
                             : "Couldn't load icon " + n + " for listview image list.");
            m_images.DeleteImageList();
            return;
        }
    }
}

void CFileListView::OnDestroy()
{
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
        profile.Write("WinPosition", kColumnKeys[c], std::to_string(m_columns[c]));
}

void CFileListView::SetColumnWidth(int column, int width)
{
    if (column < 0 || column > 3)
        return;
    m_columns[column] = std::max(width, 0);
    Invalidate();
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

void CFileListView::ClearList()
{
    m_rows.clear();
    m_focus = m_anchor = -1;
    m_top = 0;
    if (m_hWnd)
        Invalidate();
}

void CFileListView::Fill(std::vector<listiteminfo> items)
{
    for (listiteminfo& i : items)
        m_rows.push_back(Row{std::move(i), false, true});
    SortList();
}

void CFileListView::ShowItem(const treeiteminfo* item)
{
    ClearList();
    m_currentDirectory.clear();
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
    std::string dir = path.empty() ? m_currentDirectory : path;
    CDirectoryTreeView* tree = GetDirectoryTreeView();
    std::vector<listiteminfo> items;
    if (!::SetCurrentDirectoryA(dir.c_str())
        || !ListDirectory(
            dir, m_settings, tree ? tree->m_DirExceptions : std::vector<std::string>(), &items)) {
        ShowMessage("Couldn't open directory!");
        if (tree) {
            HTREEITEM sel = tree->GetSelectedItem();
            HTREEITEM parent = tree->Next(sel, TVGN_PARENT);
            if (sel && parent) {
                tree->SendMessage(TVM_DELETEITEM, 0, (LPARAM)sel);
                tree->ConfirmHasChildren(parent);
                tree->SelectItem(parent);
            }
        }
        return;
    }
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
    ShowItem(r);
}

void CFileListView::OnConfigurationAdded()
{
    CDirectoryTreeView* tree = GetDirectoryTreeView();
    if (tree && tree->GetSelectedItem() == tree->GetConfigurationsItem())
        UpdateView();
}

void CFileListView::SortList()
{
    int key = m_settings.m_SortType;
    std::stable_sort(m_rows.begin(), m_rows.end(),
        [key](const Row& a, const Row& b) { return CompareItems(a.info, b.info, key) < 0; });
    m_focus = m_anchor = -1;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].selected && m_focus < 0)
            m_focus = m_anchor = (int)i;
    if (m_hWnd)
        Invalidate();
}

void CFileListView::OnColumnclick(int column)
{
    if (column < 0 || column > 3)
        return;
    int key = column;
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
    for (const Row& r : m_rows)
        if (r.info.kind == kFileItem && LowerText(r.info.name) == name)
            return;
    listiteminfo info;
    if (!FileRecord(path, m_settings, &info))
        return;
    m_rows.push_back(Row{std::move(info), false, false});
    SortList();
}

void CFileListView::CheckForDirectory(const std::string& path)
{
    std::string dir = WithoutSeparator(path);
    if (!LiesIn(dir, m_currentDirectory))
        return;
    std::string name = LastComponent(dir);
    for (const Row& r : m_rows)
        if (r.info.kind == kDirectoryItem && LowerText(r.info.name) == LowerText(name))
            return;
    listiteminfo info;
    info.kind = kDirectoryItem;
    info.name = FormatName(name);
    info.type_name = "Directory";
    info.path = dir + kPathSeparator;
    m_rows.push_back(Row{std::move(info), false, true});
    SortList();
}

std::string CFileListView::CellText(int row, int column) const
{
    if (row < 0 || row >= (int)m_rows.size())
        return std::string();
    const Row& r = m_rows[(size_t)row];
    switch (column) {
    case 0:
        return r.info.name;
    case 1:
        return r.info.kind == kFileItem ? SizeText(r.info.size) : std::string();
    case 2:
        return r.info.type_name;
    case 3:
        return r.info.kind == kFileItem && r.dated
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
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].selected)
            rows.push_back((int)i);
    return rows;
}

void CFileListView::SetSelection(const std::vector<int>& rows)
{
    for (Row& r : m_rows)
        r.selected = false;
    for (int i : rows)
        if (i >= 0 && i < (int)m_rows.size())
            m_rows[(size_t)i].selected = true;
    m_focus = m_anchor = rows.empty() ? -1 : rows.front();
    OnItemchanged();
    Invalidate();
}

std::vector<const listiteminfo*> CFileListView::SelectedRecords() const
{
    std::vector<const listiteminfo*> records;
    for (const Row& r : m_rows)
        if (r.selected)
            records.push_back(&r.info);
    return records;
}

void CFileListView::OnItemchanged()
{
    std::vector<int> sel = GetSelectedItems();
    m_openState = m_runState = m_oneFile = m_packState = false;
    m_renameState = 0;
    if (sel.size() != 1)
        return;
    const listiteminfo& i = m_rows[(size_t)sel[0]].info;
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
    m_rows.erase(
        std::remove_if(m_rows.begin(), m_rows.end(), [](const Row& r) { return r.selected; }),
        m_rows.end());
    m_focus = m_anchor = -1;
    OnItemchanged();
    Invalidate();
}

// Activation.

void CFileListView::ActivateSelection()
{
    std::vector<int> sel = GetSelectedItems();
    if (sel.size() != 1)
        return;
    listiteminfo item = m_rows[(size_t)sel[0]].info;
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
        ShowMessage("The file types cannot be edited in this version yet.");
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

void CFileListView::OnFileHide()
{
    if (m_hideMode == 0)
        return;
    Commands().OnFileHide(SelectedRecords(), m_currentDirectory);
    RemoveSelected();
}

void CFileListView::OnUpdateFileHide(CCmdUI* ui)
{
    ui->SetText(m_hideMode == 2 ? "&Remove" : "&Hide");
    ui->Enable(m_hideMode == 1 && !GetSelectedItems().empty());
}

void CFileListView::OnDelete()
{
    if (!m_deleteState || GetSelectedItems().empty())
        return;
    Commands().OnDelete(SelectedRecords());
    RemoveSelected();
}

void CFileListView::OnUpdateDelete(CCmdUI* ui)
{
    ui->Enable(m_deleteState && !GetSelectedItems().empty());
}

void CFileListView::OnRename()
{
    std::vector<int> sel = GetSelectedItems();
    if (m_renameState != 1 || sel.size() != 1 || m_edit)
        return;
    m_editRow = sel[0];
    EnsureVisible(m_editRow);
    CRect cell = HeaderRect(0);
    CRect row = RowRect(m_editRow);
    const std::string& name = m_rows[(size_t)m_editRow].info.name;
    m_edit = ::CreateWindowExA(0, "EDIT", name.c_str(),
        WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, cell.left + 18, row.top,
        cell.Width() - 18, row.Height(), m_hWnd, nullptr, AfxGetInstanceHandle(), nullptr);
    if (!m_edit)
        return;
    ::SendMessageA(m_edit, WM_SETFONT, (WPARAM)::GetStockObject(DEFAULT_GUI_FONT), FALSE);
    ::SendMessageA(m_edit, EM_SETSEL, 0, -1);
    m_renameState = 2;
    ::SetFocus(m_edit);
}

void CFileListView::EndLabelEdit(bool keep)
{
    if (!m_edit)
        return;
    HWND edit = m_edit;
    m_edit = nullptr;
    char text[MAX_PATH] = "";
    ::GetWindowTextA(edit, text, sizeof text);
    ::DestroyWindow(edit);
    int row = m_editRow;
    m_editRow = -1;
    m_renameState = 1;
    if (keep && row >= 0 && row < (int)m_rows.size()
        && Commands().OnEndlabeledit(m_rows[(size_t)row].info, text))
        SortList();
    OnItemchanged();
    SetFocus();
    Invalidate();
}

void CFileListView::OnUpdateRename(CCmdUI* ui) { ui->Enable(m_renameState == 1); }

void CFileListView::OnSelectAll()
{
    for (Row& r : m_rows)
        r.selected = true;
    OnItemchanged();
    Invalidate();
}

void CFileListView::OnInvertSelection()
{
    for (Row& r : m_rows)
        r.selected = !r.selected;
    OnItemchanged();
    Invalidate();
}

void CFileListView::OnUpdateSelection(CCmdUI* ui) { ui->Enable(!m_rows.empty()); }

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
    ui->Enable(m_clipboardState && !GetSelectedItems().empty());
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

// Input.

BOOL CFileListView::PreTranslateMessage(MSG* msg)
{
    if (m_edit && msg->hwnd == m_edit && msg->message == WM_KEYDOWN
        && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
        EndLabelEdit(msg->wParam == VK_RETURN);
        return TRUE;
    }
    if (msg->message == WM_KEYDOWN && msg->hwnd == m_hWnd && m_renameState != 2) {
        if (msg->wParam == VK_RETURN) {
            ActivateSelection();
            return TRUE;
        }
        if (msg->wParam == VK_DELETE) {
            OnDelete();
            return TRUE;
        }
    }
    return CView::PreTranslateMessage(msg);
}

CRect CFileListView::HeaderRect(int column) const
{
    int x = 0;
    for (int c = 0; c < column; ++c)
        x += m_columns[c];
    return CRect(x, 0, x + m_columns[column], kListHeaderHeight);
}

CRect CFileListView::RowRect(int row) const
{
    int y = kListHeaderHeight + (row - m_top) * kListRowHeight;
    CRect client;
    GetClientRect(&client);
    return CRect(0, y,
        std::max<int>(client.right, m_columns[0] + m_columns[1] + m_columns[2] + m_columns[3]),
        y + kListRowHeight);
}

int CFileListView::HeaderAt(CPoint point) const
{
    if (point.y < 0 || point.y >= kListHeaderHeight)
        return -1;
    for (int c = 0; c < 4; ++c)
        if (HeaderRect(c).PtInRect(point))
            return c;
    return -1;
}

int CFileListView::RowAt(CPoint point) const
{
    if (point.y < kListHeaderHeight)
        return -1;
    int row = m_top + (point.y - kListHeaderHeight) / kListRowHeight;
    return row < (int)m_rows.size() ? row : -1;
}

void CFileListView::EnsureVisible(int row)
{
    CRect client;
    GetClientRect(&client);
    int shown = std::max(1, (client.Height() - kListHeaderHeight) / kListRowHeight);
    if (row < m_top)
        m_top = row;
    else if (row >= m_top + shown)
        m_top = row - shown + 1;
}

void CFileListView::OnLButtonDown(UINT flags, CPoint point)
{
    SetFocus();
    int column = HeaderAt(point);
    if (column >= 0) {
        OnColumnclick(column);
        return;
    }
    int row = RowAt(point);
    if (row < 0) {
        if (!(flags & MK_CONTROL))
            SetSelection({});
        return;
    }
    if (flags & MK_CONTROL) {
        m_rows[(size_t)row].selected = !m_rows[(size_t)row].selected;
        m_anchor = row;
    } else if ((flags & MK_SHIFT) && m_anchor >= 0) {
        for (size_t i = 0; i < m_rows.size(); ++i)
            m_rows[i].selected
                = (int)i >= std::min(m_anchor, row) && (int)i <= std::max(m_anchor, row);
    } else {
        for (Row& r : m_rows)
            r.selected = false;
        m_rows[(size_t)row].selected = true;
        m_anchor = row;
    }
    m_focus = row;
    OnItemchanged();
    Invalidate();
}

void CFileListView::OnLButtonDblClk(UINT flags, CPoint point)
{
    if (HeaderAt(point) >= 0)
        return;
    (void)flags;
    if (RowAt(point) >= 0)
        ActivateSelection();
}

void CFileListView::OnKeyDown(UINT key, UINT, UINT)
{
    if (m_rows.empty())
        return;
    int row = m_focus;
    switch (key) {
    case VK_UP:
        row = std::max(0, row - 1);
        break;
    case VK_DOWN:
        row = std::min((int)m_rows.size() - 1, row + 1);
        break;
    case VK_HOME:
        row = 0;
        break;
    case VK_END:
        row = (int)m_rows.size() - 1;
        break;
    default:
        return;
    }
    for (Row& r : m_rows)
        r.selected = false;
    m_rows[(size_t)row].selected = true;
    m_focus = m_anchor = row;
    EnsureVisible(row);
    OnItemchanged();
    Invalidate();
}

LRESULT CFileListView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MOUSEWHEEL) {
        int clicks = (short)HIWORD(wParam) / WHEEL_DELTA;
        m_top = std::clamp(m_top - clicks * 3, 0, std::max(0, (int)m_rows.size() - 1));
        Invalidate();
        return 0;
    }
    if (message == WM_GETDLGCODE)
        return DLGC_WANTARROWS;
    // The name edit ends when it loses the focus, keeping its text.
    if (message == WM_COMMAND && m_edit && (HWND)lParam == m_edit
        && HIWORD(wParam) == EN_KILLFOCUS) {
        EndLabelEdit(true);
        return 0;
    }
    return CView::WindowProc(message, wParam, lParam);
}

// Drawing.

void CFileListView::OnDraw(CDC* cdc)
{
    HDC dc = cdc->GetSafeHdc();
    CRect client;
    GetClientRect(&client);
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ oldFont = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    for (int c = 0; c < 4; ++c) {
        CRect h = HeaderRect(c);
        ::FillRect(dc, &h, ::GetSysColorBrush(COLOR_BTNFACE));
        ::DrawEdge(dc, &h, EDGE_RAISED, BF_RECT);
        CRect t(h.left + 6, h.top, h.right - 6, h.bottom);
        ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
        ::DrawTextA(dc, kColumnHeadings[c], -1, &t,
            DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | (c == 1 ? DT_RIGHT : DT_LEFT));
    }
    CRect rest(HeaderRect(3).right, 0, client.right, kListHeaderHeight);
    if (rest.left < rest.right) {
        ::FillRect(dc, &rest, ::GetSysColorBrush(COLOR_BTNFACE));
        ::DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT);
    }
    for (int row = m_top; row < (int)m_rows.size(); ++row) {
        CRect r = RowRect(row);
        if (r.top >= client.bottom)
            break;
        const Row& item = m_rows[(size_t)row];
        int image = item.info.kind == kDirectoryItem ? 0 : 1;
        if (m_images.GetSafeHandle())
            ImageList_Draw(m_images, image, dc, r.left + 2, r.top, ILD_TRANSPARENT);
        for (int c = 0; c < 4; ++c) {
            CRect h = HeaderRect(c);
            CRect cell(h.left + (c == 0 ? 20 : 6), r.top, h.right - 6, r.bottom);
            std::string text = CellText(row, c);
            if (c == 0 && item.selected) {
                SIZE size{};
                ::GetTextExtentPoint32A(dc, text.c_str(), (int)text.size(), &size);
                CRect mark(cell.left - 2, r.top + 1,
                    std::min<int>(cell.left + size.cx + 2, h.right), r.bottom - 1);
                ::FillRect(dc, &mark, ::GetSysColorBrush(COLOR_HIGHLIGHT));
                ::SetTextColor(dc, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
            } else {
                ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
            }
            ::DrawTextA(dc, text.c_str(), (int)text.size(), &cell,
                DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX
                    | (c == 1 ? DT_RIGHT : DT_LEFT));
        }
    }
    ::SelectObject(dc, oldFont);
}
