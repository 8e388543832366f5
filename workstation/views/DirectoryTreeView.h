// The left pane: the root "Pakbench" with the configurations folder, the projects folder and its
// project directories, the base directories and the options item. Directories load their
// sub-directories from the disk when first expanded; hidden directories are left out. The view
// keeps the hidden-directory list and the BaseDirs, ProjectsDir and DirExceptions sections.
#pragma once
#include "mfc/CFrameWnd.h"
#include "mfc/CImageList.h"
#include "workstation/app/Commands.h"

#include <win32/commctrl.h>

#include <memory>
#include <string>
#include <vector>

enum TreeItemType : unsigned {
    kConfigurationsFolder = 0,
    kProjectsFolder = 1,
    kTreeDirectory = 2,
    kOptionsEntry = 3,
    kTreeRoot = 4,
};

struct treeiteminfo {
    unsigned type = kTreeDirectory;
    std::string path; // directories: full path ending in a separator
};

class CDirectoryTreeView : public CView {
    DECLARE_DYNCREATE(CDirectoryTreeView)
public:
    CDirectoryTreeView() = default;
    ~CDirectoryTreeView() override;

    // The view's window is the tree control itself; its creation steps run once it exists.
    BOOL Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent,
        UINT id, LPVOID context = nullptr) override;
    using CView::Create;
    void OnDraw(CDC*) override {}
    BOOL PreTranslateMessage(MSG* msg) override;

    // Services of the list view, on the current selection.
    void SelectChild(const std::string& name);
    HTREEITEM AddDirectory(const std::string& name);
    void HideDirectory(const std::string& name, int mode);
    void DeleteChildren(const std::string& oldName, const std::string& newName);
    void RemoveDirectory(const std::string& name);
    void ConfirmHasChildren(HTREEITEM item);
    void RunFirstTime();
    void AddBaseDirectory();
    void AddProjectDirectory();
    void UpdateView();
    bool HasSubdirectories(const std::string& path) const;
    bool IsHiddenDirectory(const std::string& path) const;

    // The tree control's items.
    treeiteminfo* Record(HTREEITEM item) const;
    HTREEITEM GetSelectedItem() const { return Next(nullptr, TVGN_CARET); }
    HTREEITEM GetRootItem() const { return m_hRoot; }
    HTREEITEM GetProjectsItem() const { return m_hProjects; }
    HTREEITEM GetConfigurationsItem() const { return m_hConfigs; }
    HTREEITEM Next(HTREEITEM item, UINT code) const;
    std::string Label(HTREEITEM item) const;
    HTREEITEM FindChild(HTREEITEM parent, const std::string& label) const;
    BOOL SelectItem(HTREEITEM item);
    BOOL Expand(HTREEITEM item, UINT code);
    bool IsExpanded(HTREEITEM item) const;

    std::vector<std::string> m_DirExceptions; // lower case, ending in a separator

    int m_copy = 0, m_paste = 0, m_cut = 0, m_new = 0, m_pack = 0, m_rename = 0, m_open = 0,
        m_delete = 0, m_hideRemove = 0;

protected:
    // The tree control paints itself; the view's own painting would cover it.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDestroy();
    void OnItemexpanding(NMHDR* n, LRESULT* result);
    void OnItemexpanded(NMHDR* n, LRESULT* result);
    void OnSelchanged(NMHDR* n, LRESULT* result);
    void OnBeginlabeledit(NMHDR* n, LRESULT* result);
    void OnEndlabeledit(NMHDR* n, LRESULT* result);
    void OnFileOpen();
    void OnUpdateFileOpen(CCmdUI* ui);
    void OnRename();
    void OnUpdateRename(CCmdUI* ui);
    void OnDelete();
    void OnUpdateDelete(CCmdUI* ui);
    void OnFileHideRemove();
    void OnUpdateFileHideRemove(CCmdUI* ui);
    void OnCreatepak();
    void OnUpdateCreatepak(CCmdUI* ui);
    void OnNewDirectory();
    void OnNewWad();
    void OnUpdateNew(CCmdUI* ui);
    void OnEditCut();
    void OnUpdateEditCut(CCmdUI* ui);
    void OnEditCopy();
    void OnUpdateEditCopy(CCmdUI* ui);
    void OnEditPaste();
    void OnUpdateEditPaste(CCmdUI* ui);
    DECLARE_MESSAGE_MAP()

private:
    int OnCreateSteps();
    HTREEITEM Insert(HTREEITEM parent, HTREEITEM after, const std::string& label, unsigned type,
        const std::string& path, int image, int selImage, bool button);
    HTREEITEM InsertDirectory(
        HTREEITEM parent, HTREEITEM after, const std::string& path, const std::string& label);
    void SetButton(HTREEITEM item, bool button);
    void DeleteItem(HTREEITEM item);
    void LoadImages();
    void LoadDirectoryExceptions();
    void LoadDirectories(const char* section, HTREEITEM parent, const char* invalid);
    void SaveList(const char* section, const std::vector<std::string>& values);
    std::vector<std::string> ChildPaths(HTREEITEM parent) const;
    void ExpandItem(HTREEITEM item);
    void GetChildDirectories(HTREEITEM item, const std::string& path);
    void ResetChildren(HTREEITEM item);
    void ValidateItem(HTREEITEM item);
    void SortRoot();
    void UpdateOpenState();
    bool IsSubDirectory(HTREEITEM item) const;
    static int CALLBACK SortTree(LPARAM a, LPARAM b, LPARAM);

    CImageList m_images;
    HTREEITEM m_hRoot = nullptr, m_hConfigs = nullptr, m_hProjects = nullptr, m_hOptions = nullptr;
    std::vector<std::unique_ptr<treeiteminfo>> m_records;
};

CDirectoryTreeView* GetDirectoryTreeView();
