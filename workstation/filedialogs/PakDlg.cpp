#include "workstation/filedialogs/PakDlg.h"

#include "formats/Pak.h"
#include "workstation/app/Messages.h"
#include "workstation/filedialogs/EditorSupport.h"

namespace {

// Extraction tells the list about what it made, as the other editors do.
class ListSink : public PakExtractSink {
public:
    void CheckForDirectory(const std::string& path) override { EditorCheckForDirectory(path); }
    void CheckForFile(const std::string& path) override { EditorCheckForFile(path); }
};

} // namespace

int CALLBACK CompareItemKind(LPARAM first, LPARAM second, LPARAM)
{
    long a = long(first), b = long(second);
    return a == b ? 0 : (a > b ? 1 : -1);
}

BEGIN_MESSAGE_MAP(CPakDlg, CDialog)
ON_BN_CLICKED(1004, OnExit)
ON_BN_CLICKED(1095, OnUnpack)
ON_BN_CLICKED(1089, OnExtract)
ON_NOTIFY(TVN_SELCHANGED, 1093, OnSelchangedTree)
END_MESSAGE_MAP()

CPakDlg::CPakDlg(const EditorInputs& inputs, CWnd* parent)
    : CDialog(150, parent), m_PakPath(inputs.path), m_FileName(inputs.name.c_str())
{}

void CPakDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, 1093, m_Tree);
    DDX_Text(dx, 1053, m_FileName);
}

BOOL CPakDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_Sort.lpfnCompare = CompareItemKind;
    m_Sort.lParam = 0;
    ::EnableWindow(::GetDlgItem(m_hWnd, 1089), FALSE);
    LoadDirectory();
    return TRUE;
}

void CPakDlg::LoadDirectory()
{
    WaitCursor wait;
    PakDirectory dir;
    if (dir.Load(m_PakPath) != kPakOk) {
        ShowMessage("Couldn't open the file!", m_PakPath);
        return;
    }
    for (const PakDirEntry& e : dir.Entries())
        InsertPath(e.name);
}

void CPakDlg::SortUnder(HTREEITEM parent)
{
    m_Sort.hParent = parent;
    m_Tree.SortChildrenCB(&m_Sort);
}

void CPakDlg::InsertPath(std::string name)
{
    HTREEITEM parent = TVI_ROOT;
    for (size_t slash; (slash = name.find('/')) != std::string::npos;) {
        std::string part = name.substr(0, slash);
        name = name.substr(slash + 1);
        HTREEITEM found = nullptr;
        for (HTREEITEM c = m_Tree.GetChildItem(parent == TVI_ROOT ? nullptr : parent); c;
             c = m_Tree.GetNextSiblingItem(c))
            if ((const char*)m_Tree.GetItemText(c) == part) {
                found = c;
                break;
            }
        if (!found) {
            found = m_Tree.InsertItem(part.c_str(), parent, TVI_SORT);
            m_Tree.SetItemData(found, 0);
            SortUnder(parent);
        }
        parent = found;
    }
    HTREEITEM file = m_Tree.InsertItem(name.c_str(), parent, TVI_SORT);
    m_Tree.SetItemData(file, 1);
    SortUnder(parent);
}

std::string CPakDlg::DestinationFolder() const
{
    std::string listed = EditorListedDirectory();
    if (!listed.empty())
        return listed;
    size_t slash = m_PakPath.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : m_PakPath.substr(0, slash + 1);
}

void CPakDlg::OnSelchangedTree(NMHDR*, LRESULT* result)
{
    ::EnableWindow(::GetDlgItem(m_hWnd, 1089), TRUE);
    *result = 0;
}

void CPakDlg::OnExtract()
{
    HTREEITEM item = m_Tree.GetSelectedItem();
    if (!item)
        return;
    std::string path = (const char*)m_Tree.GetItemText(item);
    for (HTREEITEM up = m_Tree.GetParentItem(item); up; up = m_Tree.GetParentItem(up))
        path = std::string((const char*)m_Tree.GetItemText(up)) + "/" + path;
    WaitCursor wait;
    ListSink sink;
    FileMessage msg;
    PakExtractStats stats;
    int result = m_Tree.GetChildItem(item)
        ? PakExtractFolder(m_PakPath, path + "/", DestinationFolder(), &sink, &msg, &stats)
        : PakExtractFile(m_PakPath, path, DestinationFolder(), &sink, &msg, &stats);
    Finish(result, msg, stats);
}

void CPakDlg::OnUnpack()
{
    WaitCursor wait;
    ListSink sink;
    FileMessage msg;
    PakExtractStats stats;
    Finish(PakUnpack(m_PakPath, DestinationFolder(), &sink, &msg, &stats), msg, stats);
}

void CPakDlg::Finish(int result, const FileMessage& msg, const PakExtractStats& stats)
{
    if (!result) {
        ShowFileMessage(msg);
        EndDialog(IDOK);
        return;
    }
    // Entries passed over are told, never taken for a whole extraction.
    int skipped = stats.unsafeNames + stats.badEntries + stats.writeFailures + stats.clashes;
    if (skipped)
        ShowMessage(skipped == 1 ? std::string("1 entry could not be extracted.")
                                 : std::to_string(skipped) + " entries could not be extracted.",
            m_PakPath);
}

int ShowPakEditor(const EditorInputs& inputs)
{
    CPakDlg dlg(inputs, CWnd::FromHandle(::GetActiveWindow()));
    return (int)dlg.DoModal();
}
