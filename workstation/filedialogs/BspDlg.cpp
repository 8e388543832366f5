#include "workstation/filedialogs/BspDlg.h"

#include "workstation/app/Messages.h"
#include "workstation/app/Pickers.h"
#include "workstation/app/SettingsDialogs.h"
#include "workstation/filedialogs/EditorSupport.h"
#include "workstation/filedialogs/MipDlg.h"
#include "workstation/formats/BspFile.h"
#include "workstation/formats/WadArchive.h"

#include <cctype>

namespace {

const FileFilters kEntFilter = {{"ENT *.ent", "*.ent"}, {"All Files *.*", "*.*"}};

std::string Lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower((unsigned char)c));
    return s;
}

std::string Trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return std::string();
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

std::string ListText(HWND list, int i)
{
    char text[64] = "";
    if (::SendMessageA(list, LB_GETTEXTLEN, (WPARAM)i, 0) < (LRESULT)sizeof text)
        ::SendMessageA(list, LB_GETTEXT, (WPARAM)i, (LPARAM)text);
    return text;
}

} // namespace

BEGIN_MESSAGE_MAP(CBspDlg, CPreviewDlg)
ON_LBN_SELCHANGE(1021, OnSelchangeMipList)
ON_BN_CLICKED(1004, OnExit)
ON_BN_CLICKED(1008, OnExtractMip)
ON_BN_CLICKED(1005, OnReplaceMip)
ON_BN_CLICKED(1017, OnRenameMip)
ON_BN_CLICKED(1003, OnEditMip)
ON_BN_CLICKED(1006, OnAddToWad)
ON_BN_CLICKED(1035, OnExtractEntities)
ON_BN_CLICKED(1036, OnReplaceEntities)
ON_BN_CLICKED(1037, OnEditEntities)
ON_MESSAGE(WM_EDITDONE, OnEditDone)
END_MESSAGE_MAP()

CBspDlg::CBspDlg(const EditorInputs& inputs, CWnd* parent)
    : CPreviewDlg(138, inputs, RECT{95, 25, 310, 155}, parent)
{}

void CBspDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, 1007, m_FileName);
    DDX_Text(dx, 1105, m_Count);
    DDX_Text(dx, 1063, m_Width);
    DDX_Text(dx, 1064, m_Height);
}

BOOL CBspDlg::OnInitDialog()
{
    CPreviewDlg::OnInitDialog();
    if (LoadMipList(true))
        OnSelchangeMipList();
    return TRUE;
}

BOOL CBspDlg::PreTranslateMessage(MSG* msg)
{
    if (IsEnterIn(*this, msg, {1021, 1007, 1105, 1063, 1064}))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

bool CBspDlg::LoadMipList(bool sayDamage)
{
    std::vector<std::string> names;
    FileMessage msg;
    if (!BspFile(m_FullPath).LoadMipList(names, &msg)) {
        Fail(msg);
        return false;
    }
    // The damage of a map that opens is said once, when it opens.
    if (sayDamage && !msg.text.empty())
        ShowFileMessage(msg);
    ::SendDlgItemMessageA(m_hWnd, 1021, LB_RESETCONTENT, 0, 0);
    for (const std::string& name : names)
        ::SendDlgItemMessageA(m_hWnd, 1021, LB_ADDSTRING, 0, (LPARAM)name.c_str());
    m_Count = int(names.size());
    UpdateData(FALSE);
    return true;
}

std::vector<std::string> CBspDlg::SelectedNames() const
{
    std::vector<std::string> names;
    HWND list = ::GetDlgItem(m_hWnd, 1021);
    int n = (int)::SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i)
        if (::SendMessageA(list, LB_GETSEL, (WPARAM)i, 0) > 0)
            names.push_back(ListText(list, i));
    return names;
}

std::string CBspDlg::TextureFileName(const std::string& name) const
{
    return (name.empty() || name[0] != '*' ? name : name.substr(1)) + ".mip";
}

void CBspDlg::OnSelchangeMipList()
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
                 .ReadPreview(ListText(list, caret), &width, &height, pixels, &msg)) {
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
        OnSelchangeMipList();
    else
        Fail(msg);
}

void CBspDlg::OnRenameMip()
{
    std::vector<std::string> selected = SelectedNames();
    if (selected.empty())
        return;
    CChangeNameDlg ask(this);
    ask.m_Name = selected[0].c_str();
    if (ask.DoModal() != IDOK)
        return;
    std::string name = Trim((const char*)ask.m_Name);
    if (name.empty()) {
        ShowMessage("No name entered.", "Rename");
        return;
    }
    HWND list = ::GetDlgItem(m_hWnd, 1021);
    int n = (int)::SendMessageA(list, LB_GETCOUNT, 0, 0);
    bool seenSelf = false;
    for (int i = 0; i < n; ++i) {
        if (!seenSelf && ::SendMessageA(list, LB_GETSEL, (WPARAM)i, 0) > 0) {
            seenSelf = true;
            continue;
        }
        if (Lower(ListText(list, i)) == Lower(name)) {
            ShowMessage("Already an entry with that name.", name);
            return;
        }
    }
    FileMessage msg;
    if (!BspFile(m_FullPath).RenameMip(selected[0], name, &msg)) {
        Fail(msg);
        return;
    }
    int old
        = (int)::SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)selected[0].c_str());
    if (old >= 0)
        ::SendMessageA(list, LB_DELETESTRING, (WPARAM)old, 0);
    int added = (int)::SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)name.c_str());
    ::SendMessageA(list, LB_SETSEL, FALSE, -1);
    ::SendMessageA(list, LB_SETSEL, TRUE, added);
    ::SendMessageA(list, LB_SETCARETINDEX, (WPARAM)added, 0);
    OnSelchangeMipList();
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
    EditorInputs inputs;
    inputs.path = temporary;
    inputs.name = fileName;
    inputs.tempDir = m_TempDir;
    inputs.gamma = m_Gamma;
    inputs.palette = m_Palette;
    CMipDlg mip(inputs, this);
    mip.DoModal();
    bool back = BspFile(m_FullPath).ReplaceMipData(selected[0], temporary, m_Palette, 32, &msg);
    DeleteFileA(temporary.c_str());
    if (!back) {
        Fail(msg);
        // A map that is gone has been reported once; the dialog is ending.
        if (msg.caption == m_FullPath)
            return;
    }
    OnSelchangeMipList();
}

void CBspDlg::OnAddToWad()
{
    // With nothing selected a new archive is still made, empty.
    std::vector<std::string> selected = SelectedNames();
    std::string path = PickEditorFile(
        {{"WAD *.wad", "*.wad"}, {"All Files *.*", "*.*"}}, "wad", std::string(), m_hWnd);
    if (path.empty())
        return;
    WaitCursor wait;
    FileMessage msg;
    BspFile map(m_FullPath);
    int ok = 0;
    bool created = GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES;
    if (created)
        ok = map.CreateWadWithMip(selected, path, &msg);
    else if (IsValidWad(path))
        ok = map.AppendMipToWad(selected, path, &msg);
    else {
        ShowMessage("Not a valid Wad Archive.");
        return;
    }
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
