// Views that are a tree or a list control themselves: the view's window is the control, and
// GetTreeCtrl / GetListCtrl hand it out as the control's wrapper.
#pragma once
#include "mfc/CFrameWnd.h"
#include "mfc/CTreeListCtrl.h"

class CTreeView : public CCtrlView {
    DECLARE_DYNCREATE(CTreeView)
public:
    CTreeView() : CCtrlView(WC_TREEVIEW, 0) {}
    CTreeCtrl& GetTreeCtrl() const { return *AfxTypedFromHandle<CTreeCtrl>(m_hWnd); }
};

class CListView : public CCtrlView {
    DECLARE_DYNCREATE(CListView)
public:
    CListView() : CCtrlView(WC_LISTVIEW, 0) {}
    CListCtrl& GetListCtrl() const { return *AfxTypedFromHandle<CListCtrl>(m_hWnd); }
};
