// The right pane: a report of four columns (Name, Size, Type, Modified) showing what the tree's
// selection holds: the configurations, the projects, the options, or a directory's
// sub-directories and its files of a known type. It sorts on each column, opens the activated
// item, runs the file list's commands, and holds the workstation's settings while the program
// runs. The view's window is the list control itself (report mode); each item's data points at
// the view's record of it, and the control asks the view for the cell texts.
#pragma once
#include "mfc/CFrameWnd.h"
#include "mfc/CImageList.h"
#include "workstation/app/Commands.h"
#include "workstation/views/FileListCommands.h"
#include "workstation/views/FileListing.h"
#include "workstation/views/FileOpener.h"
#include "workstation/views/WorkstationSettings.h"

#include <memory>
#include <string>
#include <vector>

struct treeiteminfo;

class CFileListView : public CView,
                      public SettingsHost,
                      public FileOpenerHost,
                      public FileListHost {
    DECLARE_DYNCREATE(CFileListView)
public:
    CFileListView() = default;
    ~CFileListView() override;

    BOOL Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent,
        UINT id, LPVOID context = nullptr) override;
    using CView::Create;
    void OnDraw(CDC*) override {}

    // Fills the list for a tree item; the root (or no item) lists nothing.
    void ShowItem(const treeiteminfo* item);
    // Lists the tree's selected item again.
    void UpdateView();
    void CheckForFile(const std::string& path) override;
    void CheckForDirectory(const std::string& path);
    void NewDirectory();
    void NewWad();
    void AddConfiguration() { m_opener.AddConfiguration(); }
    void ActivateSelection();
    void SortList();
    // Sorting as a click on a column does.
    void OnColumnclick(int column);
    // The positions of the selected rows in list order.
    std::vector<int> GetSelectedItems() const;
    void SetSelection(const std::vector<int>& rows);

    int GetItemCount() const;
    const listiteminfo& Item(int row) const { return RowOf(row)->info; }
    // The text of a cell as the list shows it.
    std::string CellText(int row, int column) const;
    int GetColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    const std::string& CurrentDirectory() const { return m_currentDirectory; }
    // Where a row and a column heading (of the header control) lie in the view's client area.
    CRect RowRect(int row) const;
    CRect HeaderRect(int column) const;

    WorkstationSettings m_settings;

    // SettingsHost
    void RunFirstTime() override;
    void ShowAbout() override;
    void SaveColumns(SettingsProfile& profile) override;
    // FileOpenerHost
    HWND Owner() override;
    void OnConfigurationAdded() override;
    // FileListHost
    void HideDirectory(const std::string& name) override;
    void RemoveDirectory(const std::string& name) override;
    void DeleteChildren(const std::string& oldName, const std::string& newName) override;

    // Command states.
    bool m_oneFile = false, m_clipboardState = false, m_newItem = false, m_packState = false,
         m_runState = false, m_openState = false, m_deleteState = false;
    int m_renameState = 0;
    int m_hideMode = 0;

protected:
    void OnDestroy();
    void OnGetdispinfo(NMHDR* n, LRESULT* result);
    void OnColumnclickNotify(NMHDR* n, LRESULT* result);
    void OnItemchangedNotify(NMHDR* n, LRESULT* result);
    void OnItemactivate(NMHDR* n, LRESULT* result);
    // One file clicked: a sound plays.
    void OnClick(NMHDR* n, LRESULT* result);
    void OnBeginlabeledit(NMHDR* n, LRESULT* result);
    void OnEndlabeledit(NMHDR* n, LRESULT* result);
    void OnFileOpen() { ActivateSelection(); }
    void OnUpdateFileOpen(CCmdUI* ui);
    // Hide/Remove by the listing's hide mode: 0 refuses with a message, 1 hides the selected
    // items (OnFileHide), 2 leaves removing to the tree.
    void OnFileHideRemove();
    void OnUpdateFileHideRemove(CCmdUI* ui);
    void OnFileHide();
    // Deletes the selected directories and files (configurations and options are only taken out
    // of the list) and takes them out of the list. The Delete key runs it in every listing.
    void OnDelete();
    void OnUpdateDelete(CCmdUI* ui);
    // Rename: the control's label edit over the selected item's name, opened only here (a
    // click on a selected label opens none); Enter or leaving it keeps the text, Escape cancels.
    void OnRename();
    void OnUpdateRename(CCmdUI* ui);
    void OnSelectAll();
    void OnInvertSelection();
    void OnCreatepak();
    void OnUpdateCreatepak(CCmdUI* ui);
    void OnUpdateNew(CCmdUI* ui);
    void OnEditCut();
    void OnEditCopy();
    void OnUpdateCutCopy(CCmdUI* ui);
    void OnEditPaste();
    void OnUpdateEditPaste(CCmdUI* ui);
    void OnRun();
    void OnUpdateRun(CCmdUI* ui);
    void OnAssociate();
    void OnUpdateAssociate(CCmdUI* ui);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The key filter, while no label is edited: Delete runs OnDelete and F2 the Rename command.
    BOOL PreTranslateMessage(MSG* msg) override;
    DECLARE_MESSAGE_MAP()

private:
    struct Row {
        listiteminfo info;
    };
    Row* RowOf(int row) const;
    std::string CellOf(const Row& row, int column) const;
    static int CALLBACK CompareRows(LPARAM a, LPARAM b, LPARAM key);
    void AddRow(listiteminfo info);
    void ClearList();
    void Fill(std::vector<listiteminfo> items);
    void ViewFiles(const std::string& path);
    void ViewProjects();
    void ActivateOption(int number);
    void ActivateDirectory(const listiteminfo& item);
    void OnItemchanged();
    void LoadImages();
    std::vector<const listiteminfo*> SelectedRecords() const;
    void RemoveSelected();
    FileListCommands& Commands();

    // The records the items point at, in no particular order.
    std::vector<std::unique_ptr<Row>> m_rows;
    std::string m_cell; // the text last handed to the control
    std::string m_currentDirectory;
    FileOpener m_opener{m_settings, *this};
    std::unique_ptr<FileListCommands> m_commands;
    CImageList m_images;
};

// The one list view (null before it is made and after it is gone). Its settings are the
// workstation's settings while the program runs.
CFileListView* GetFileListView();
using CFileView = CFileListView;
