#include "workstation/filedialogs/EntryListDlg.h"

#include "workstation/app/Messages.h"
#include "workstation/app/PathText.h"
#include "workstation/app/SettingsDialogs.h"
#include "workstation/filedialogs/EditorSupport.h"
#include "workstation/filedialogs/MipDlg.h"
#include "workstation/formats/WadArchive.h"
#include "workstation/views/FileOpener.h"

namespace {

std::string TrimmedName(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return std::string();
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

} // namespace

BEGIN_MESSAGE_MAP(CEntryListDlg, CPreviewDlg)
ON_BN_CLICKED(1004, OnExit)
ON_MESSAGE(WM_EDITDONE, OnEditDone)
END_MESSAGE_MAP()

CEntryListDlg::CEntryListDlg(
    UINT templateId, int listId, const EditorInputs& inputs, const RECT& pane, CWnd* parent)
    : CPreviewDlg(templateId, inputs, pane, parent), m_ListId(listId)
{}

void CEntryListDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, 1007, m_FileName);
    DDX_Text(dx, 1063, m_Width);
    DDX_Text(dx, 1064, m_Height);
}

BOOL CEntryListDlg::PreTranslateMessage(MSG* msg)
{
    if (IsEnterIn(*this, msg, {m_ListId, 1007, 1063, 1064}) || EnterInOwnField(msg))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

BOOL CEntryListDlg::OnInitDialog()
{
    CPreviewDlg::OnInitDialog();
    if (LoadList(true)) {
        if (SelectsFirstOnOpen())
            ::SendDlgItemMessageA(m_hWnd, m_ListId, LB_SETSEL, TRUE, 0);
        OnListChange();
    }
    return TRUE;
}

bool CEntryListDlg::ShowLoaded(
    bool loaded, const FileMessage& msg, bool sayDamage, const std::vector<std::string>& names)
{
    if (!loaded) {
        Fail(msg);
        return false;
    }
    if (sayDamage && !msg.text.empty())
        ShowFileMessage(msg);
    ::SendDlgItemMessageA(m_hWnd, m_ListId, LB_RESETCONTENT, 0, 0);
    for (const std::string& name : names)
        ::SendDlgItemMessageA(m_hWnd, m_ListId, LB_ADDSTRING, 0, (LPARAM)name.c_str());
    return true;
}

std::string CEntryListDlg::ListText(int index) const
{
    HWND list = ::GetDlgItem(m_hWnd, m_ListId);
    char text[64] = "";
    if (::SendMessageA(list, LB_GETTEXTLEN, (WPARAM)index, 0) < (LRESULT)sizeof text)
        ::SendMessageA(list, LB_GETTEXT, (WPARAM)index, (LPARAM)text);
    return text;
}

std::vector<std::string> CEntryListDlg::SelectedNames() const
{
    std::vector<std::string> names;
    HWND list = ::GetDlgItem(m_hWnd, m_ListId);
    int n = (int)::SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i)
        if (::SendMessageA(list, LB_GETSEL, (WPARAM)i, 0) > 0)
            names.push_back(ListText(i));
    return names;
}

bool CEntryListDlg::AskName(std::string& name)
{
    CChangeNameDlg ask(this);
    ask.m_Name = name.c_str();
    if (ask.DoModal() != IDOK)
        return false;
    name = TrimmedName((const char*)ask.m_Name);
    if (name.empty()) {
        ShowMessage("No name entered.", "Rename");
        return false;
    }
    return true;
}

bool CEntryListDlg::NameTaken(const std::string& name, bool skipSelected) const
{
    HWND list = ::GetDlgItem(m_hWnd, m_ListId);
    int n = (int)::SendMessageA(list, LB_GETCOUNT, 0, 0);
    bool seenSelf = !skipSelected;
    for (int i = 0; i < n; ++i) {
        if (!seenSelf && ::SendMessageA(list, LB_GETSEL, (WPARAM)i, 0) > 0) {
            seenSelf = true;
            continue;
        }
        if (LowerText(ListText(i)) == LowerText(name))
            return true;
    }
    return false;
}

bool CEntryListDlg::AskRename(const std::string& old, std::string& name)
{
    name = old;
    if (!AskName(name))
        return false;
    if (NameTaken(name, true)) {
        ShowMessage("Already an entry with that name.", name);
        return false;
    }
    return true;
}

int CEntryListDlg::RenameInList(const std::string& old, const std::string& name)
{
    HWND list = ::GetDlgItem(m_hWnd, m_ListId);
    int row = (int)::SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)old.c_str());
    if (row >= 0)
        ::SendMessageA(list, LB_DELETESTRING, (WPARAM)row, 0);
    return (int)::SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)name.c_str());
}

void CEntryListDlg::EditMipFile(const std::string& path, const std::string& fileName)
{
    EditorInputs inputs;
    inputs.path = path;
    inputs.name = fileName;
    inputs.tempDir = m_TempDir;
    inputs.gamma = m_Gamma;
    inputs.palette = m_Palette;
    CMipDlg mip(inputs, this);
    mip.DoModal();
}

CEntryListDlg::WadTarget CEntryListDlg::ChooseWad(std::string& path)
{
    path = PickEditorFile(
        {{"WAD *.wad", "*.wad"}, {"All Files *.*", "*.*"}}, "wad", std::string(), m_hWnd);
    if (path.empty())
        return WadTarget::None;
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return WadTarget::New;
    if (IsValidWad(path))
        return WadTarget::Existing;
    ShowMessage("Not a valid Wad Archive.");
    return WadTarget::None;
}
