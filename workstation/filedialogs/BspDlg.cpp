#include "workstation/filedialogs/BspDlg.h"

#include "workstation/app/Messages.h"
#include "workstation/app/Pickers.h"
#include "workstation/filedialogs/EditorSupport.h"
#include "workstation/formats/BspFile.h"

namespace {

const FileFilters kEntFilter = {{"ENT *.ent", "*.ent"}, {"All Files *.*", "*.*"}};

} // namespace

BEGIN_MESSAGE_MAP(CBspDlg, CEntryListDlg)
ON_LBN_SELCHANGE(1021, OnListChange)
ON_BN_CLICKED(1008, OnExtractMip)
ON_BN_CLICKED(1005, OnReplaceMip)
ON_BN_CLICKED(1017, OnRenameMip)
ON_BN_CLICKED(1003, OnEditMip)
ON_BN_CLICKED(1006, OnAddToWad)
ON_BN_CLICKED(1035, OnExtractEntities)
ON_BN_CLICKED(1036, OnReplaceEntities)
ON_BN_CLICKED(1037, OnEditEntities)
END_MESSAGE_MAP()

CBspDlg::CBspDlg(const EditorInputs& inputs, CWnd* parent)
    : CEntryListDlg(138, 1021, inputs, RECT{95, 25, 310, 155}, parent)
{}

void CBspDlg::DoDataExchange(CDataExchange* dx)
{
    CEntryListDlg::DoDataExchange(dx);
    DDX_Text(dx, 1105, m_Count);
}

bool CBspDlg::LoadList(bool sayDamage)
{
    std::vector<std::string> names;
    FileMessage msg;
    if (!ShowLoaded(BspFile(m_FullPath).LoadMipList(names, &msg), msg, sayDamage, names))
        return false;
    m_Count = int(names.size());
    UpdateData(FALSE);
    return true;
}

std::string CBspDlg::TextureFileName(const std::string& name) const
{
    return (name.empty() || name[0] != '*' ? name : name.substr(1)) + ".mip";
}

void CBspDlg::OnListChange()
{
    bool one = SelectedNames().size() == 1;
    for (int id : {1005, 1008, 1017, 1003})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), one);
    m_Preview.BeginLoad();
    HWND list = ::GetDlgItem(m_hWnd, 1021);
    int caret = (int)::SendMessageA(list, LB_GETCARETINDEX, 0, 0);
    Bytes pixels;
    int width = 0, height = 0;
    if (caret >= 0 && caret < m_Count) {
        FileMessage msg;
        if (!BspFile(m_FullPath)
                 .ReadPreview(ListText(caret), &width, &height, pixels, &msg)) {
            Fail(msg);
            return;
        }
    }
    m_Width = width;
    m_Height = height;
    UpdateData(FALSE);
    m_Preview.Show(std::move(pixels), width, height);
    if (!m_Preview.HasPicture())
        m_Preview.DrawPreview();
}

void CBspDlg::OnExtractMip()
{
    std::vector<std::string> selected = SelectedNames();
    if (selected.empty())
        return;
    std::string path = PickSaveFile({{"MIP *.mip", "*.mip"}, {"All Files *.*", "*.*"}}, "mip",
        TextureFileName(selected[0]), m_hWnd);
    if (path.empty())
        return;
    FileMessage msg;
    if (BspFile(m_FullPath).SaveMip(selected[0], path, &msg))
        EditorCheckForFile(path);
    else
        Fail(msg);
}

void CBspDlg::OnReplaceMip()
{
    std::vector<std::string> selected = SelectedNames();
    if (selected.empty())
        return;
    std::string path = PickEditorFile(
        {{"Valid Types", "*.mip;*.pcx"}, {"MIP *.mip", "*.mip"}, {"All Files *.*", "*.*"}}, "mip",
        TextureFileName(selected[0]), m_hWnd);
    if (path.empty())
        return;
    FileMessage msg;
    if (BspFile(m_FullPath).ReplaceMipData(selected[0], path, m_Palette, 32, &msg))
        OnListChange();
    else
        Fail(msg);
}

void CBspDlg::OnRenameMip()
{
    std::vector<std::string> selected = SelectedNames();
    if (selected.empty())
        return;
    std::string name;
    if (!AskRename(selected[0], name))
        return;
    FileMessage msg;
    if (!BspFile(m_FullPath).RenameMip(selected[0], name, &msg)) {
        Fail(msg);
        return;
    }
    const int added = RenameInList(selected[0], name);
    HWND list = ::GetDlgItem(m_hWnd, 1021);
    ::SendMessageA(list, LB_SETSEL, FALSE, -1);
    ::SendMessageA(list, LB_SETSEL, TRUE, added);
    ::SendMessageA(list, LB_SETCARETINDEX, (WPARAM)added, 0);
    OnListChange();
}

void CBspDlg::OnEditMip()
{
    std::vector<std::string> selected = SelectedNames();
    if (selected.empty() || m_TempDir.empty())
        return;
    std::string fileName = TextureFileName(selected[0]);
    // A texture name is a file name in the temporary folder, never a path.
    if (fileName.find_first_of("\\/:") != std::string::npos)
        return;
    std::string temporary = m_TempDir + fileName;
    FileMessage msg;
    if (!BspFile(m_FullPath).SaveMip(selected[0], temporary, &msg)) {
        Fail(msg);
        return;
    }
    EditMipFile(temporary, fileName);
    bool back = BspFile(m_FullPath).ReplaceMipData(selected[0], temporary, m_Palette, 32, &msg);
    DeleteFileA(temporary.c_str());
    if (!back) {
        Fail(msg);
        // A map that is gone has been reported once; the dialog is ending.
        if (msg.caption == m_FullPath)
            return;
    }
    OnListChange();
}

void CBspDlg::OnAddToWad()
{
    // With nothing selected a new archive is still made, empty.
    std::vector<std::string> selected = SelectedNames();
    std::string path;
    const WadTarget target = ChooseWad(path);
    if (target == WadTarget::None)
        return;
    WaitCursor wait;
    FileMessage msg;
    BspFile map(m_FullPath);
    const bool created = target == WadTarget::New;
    const int ok = created ? map.CreateWadWithMip(selected, path, &msg)
                           : map.AppendMipToWad(selected, path, &msg);
    if (!ok)
        Fail(msg);
    else if (created)
        EditorCheckForFile(path);
}

void CBspDlg::OnExtractEntities()
{
    std::string path
        = PickSaveFile(kEntFilter, "ent", NameBeforeDot((const char*)m_FileName) + ".ent", m_hWnd);
    if (path.empty())
        return;
    WaitCursor wait;
    FileMessage msg;
    if (BspFile(m_FullPath).SaveEntities(path, &msg))
        EditorCheckForFile(path);
    else
        Fail(msg);
}

void CBspDlg::OnReplaceEntities()
{
    std::string path = PickEditorFile(
        kEntFilter, "ent", NameBeforeDot((const char*)m_FileName) + ".ent", m_hWnd);
    if (path.empty())
        return;
    WaitCursor wait;
    FileMessage msg;
    if (!BspFile(m_FullPath).ReplaceEntityLump(path, &msg))
        Fail(msg);
}

void CBspDlg::OnEditEntities()
{
    m_TempFile = m_TempDir.empty() ? std::string()
                                   : m_TempDir + NameBeforeDot((const char*)m_FileName) + ".ent";
    EditorProgram program = EditorProgramFor("ent");
    m_Runner.Begin(m_hWnd, program.application, program.commandTemplate, m_TempFile, [this] {
        WaitCursor wait;
        FileMessage msg;
        if (BspFile(m_FullPath).SaveEntities(m_TempFile, &msg))
            return true;
        Fail(msg);
        return false;
    });
}

LRESULT CBspDlg::OnEditDone(WPARAM, LPARAM)
{
    return m_Runner.Finish([this] {
        FileMessage msg;
        if (!BspFile(m_FullPath).ReplaceEntityLump(m_TempFile, &msg))
            ShowFileMessage(msg);
    });
}

int ShowBspEditor(const EditorInputs& inputs)
{
    CBspDlg dlg(inputs, CWnd::FromHandle(::GetActiveWindow()));
    return (int)dlg.DoModal();
}
