// The right pane: a report of four columns (Name, Size, Type, Modified) showing what the tree's
// selection holds: the configurations, the projects, the options, or a directory's
// sub-directories and its files of a known type. It sorts on each column, opens the activated
// item, runs the file list's commands, and holds the workstation's settings while the program
// runs. The view draws its rows itself and keeps one record per row.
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
    void OnDraw(CDC* dc) override;
    BOOL PreTranslateMessage(MSG* msg) override;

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

    int GetItemCount() const { return (int)m_rows.size(); }
    const listiteminfo& Item(int row) const { return m_rows[(size_t)row].info; }
    // The text of a cell as the list shows it.
    std::string CellText(int row, int column) const;
    int GetColumnWidth(int column) const { return m_columns[column]; }
    void SetColumnWidth(int column, int width);
    const std::string& CurrentDirectory() const { return m_currentDirectory; }
    // Where a row and a column heading lie in the view's client area.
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
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnFileOpen() { ActivateSelection(); }
    void OnUpdateFileOpen(CCmdUI* ui);
    void OnFileHide();
    void OnUpdateFileHide(CCmdUI* ui);
    void OnDelete();
    void OnUpdateDelete(CCmdUI* ui);
    // Rename: an edit over the selected item's name; Enter or leaving it keeps the text,
    // Escape cancels.
    void OnRename();
    void EndLabelEdit(bool keep);
    void OnUpdateRename(CCmdUI* ui);
    void OnSelectAll();
    void OnInvertSelection();
    void OnUpdateSelection(CCmdUI* ui);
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
    DECLARE_MESSAGE_MAP()

private:
    struct Row {
        listiteminfo info;
        bool selected = false;
        bool dated = true; // the Modified text shows (a file added after a write waits)
    };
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
    int RowAt(CPoint point) const;
    int HeaderAt(CPoint point) const;
    void EnsureVisible(int row);
    FileListCommands& Commands();

    std::vector<Row> m_rows;
    int m_columns[4] = {140, 60, 120, 110};
    int m_focus = -1;
    int m_anchor = -1;
    int m_top = 0; // the first row shown
    std::string m_currentDirectory;
    FileOpener m_opener{m_settings, *this};
    std::unique_ptr<FileListCommands> m_commands;
    CImageList m_images;
    HWND m_edit = nullptr;
    int m_editRow = -1;
};

// The one list view (null before it is made and after it is gone). Its settings are the
// workstation's settings while the program runs.
CFileListView* GetFileListView();
using CFileView = CFileListView;

constexpr int kListHeaderHeight = 18;
constexpr int kListRowHeight = 17;
