/*
 * Runs the commands that dialogs over a file's named entries have in common. OnInitDialog has the
 * derived dialog load its names, which ShowLoaded puts in the list box; from then on the list box
 * itself is the record of names and selection that the commands read. Replace and Rename need
 * exactly one selected entry, ask the user, let the derived dialog change the file, and only then
 * bring the display up to date through OnListChange. A failed file operation ends in Fail with the
 * operation's message.
 */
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
    // Text of blanks alone gives an empty string, which AskName relies on to refuse it. Past this
    // test a last non-blank is sure to exist: " ab " has its first at 1 and its last at 2, so 2
    // characters are kept.
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return std::string();
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

} // namespace

BEGIN_MESSAGE_MAP(CEntryListDlg, CPreviewDlg)
ON_BN_CLICKED(1008, OnExtractEntry)
ON_BN_CLICKED(1005, OnReplaceEntry)
ON_BN_CLICKED(1017, OnRenameEntry)
ON_BN_CLICKED(1003, OnEditEntry)
END_MESSAGE_MAP()

CEntryListDlg::CEntryListDlg(
    const EntryListLayout& layout, const EditorInputs& inputs, CWnd* parent)
    : CPreviewDlg(layout.templateId, inputs, layout.pane, parent), m_ListId(layout.listId),
      m_CountId(layout.countId)
{}

void CEntryListDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, 1007, m_FileName);
    DDX_Text(dx, 1063, m_Width);
    DDX_Text(dx, 1064, m_Height);
    DDX_Text(dx, m_CountId, m_Count);
}

BOOL CEntryListDlg::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    if (id != UINT(m_ListId) || code != LBN_SELCHANGE)
        return CPreviewDlg::OnCmdMsg(id, code, extra, handlerInfo);
    // With handlerInfo the framework only asks who would handle the command, so the target is
    // named and nothing is run.
    if (handlerInfo)
        handlerInfo->pTarget = this;
    else
        OnListChange();
    return TRUE;
}

BOOL CEntryListDlg::PreTranslateMessage(MSG* msg)
{
    if (IsEnterIn(*this, msg, {m_ListId, 1007, m_CountId, 1063, 1064}) || EnterInOwnField(msg))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

BOOL CEntryListDlg::OnInitDialog()
{
    CPreviewDlg::OnInitDialog();
    if (LoadList(true)) {
        // LB_SETSEL sends no LBN_SELCHANGE, so OnListChange is called by hand below, also when
        // nothing was selected. In an empty list the message fails and changes nothing.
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
    // A file can load and still carry a message about damage; that does not stop the list from
    // being filled.
    if (sayDamage && !msg.text.empty())
        ShowFileMessage(msg);
    ::SendDlgItemMessageA(m_hWnd, m_ListId, LB_RESETCONTENT, 0, 0);
    for (const std::string& name : names)
        ::SendDlgItemMessageA(m_hWnd, m_ListId, LB_ADDSTRING, 0, (LPARAM)name.c_str());
    // Sets the member only; the field shows it at the next data exchange.
    m_Count = int(names.size());
    return true;
}

std::string CEntryListDlg::ListText(int index) const
{
    HWND list = ::GetDlgItem(m_hWnd, m_ListId);
    char text[64] = "";
    // The length leaves out the terminating zero, so 63 characters still fit the buffer and 64 do
    // not; a longer text comes back empty rather than cut.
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
    // From here on the caller's name is overwritten, even when the answer is then refused as
    // blank; a cancelled question leaves it as it was.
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
    // Starts out true when no row is to be skipped. Otherwise the first selected row is passed
    // over once, so "Brick" can become "BRICK", while a "brick" in another row still counts as
    // taken, selected or not.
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

void CEntryListDlg::OnReplaceEntry()
{
    std::vector<std::string> selected = SelectedNames();
    if (selected.size() != 1)
        return;
    std::string path = PickReplacement(selected[0]);
    if (path.empty())
        return;
    // The names stay the same, so the list is not filled again; OnListChange alone brings up the
    // new data.
    FileMessage msg;
    if (ReplaceEntry(selected[0], path, &msg))
        OnListChange();
    else
        Fail(msg);
}

void CEntryListDlg::OnRenameEntry()
{
    std::vector<std::string> selected = SelectedNames();
    if (selected.size() != 1)
        return;
    std::string name;
    if (!AskRename(selected[0], name))
        return;
    FileMessage msg;
    // The file is changed before the list, so a refused rename leaves the list showing the name
    // the file still has.
    if (!RenameEntry(selected[0], name, &msg)) {
        Fail(msg);
        return;
    }
    HWND list = ::GetDlgItem(m_hWnd, m_ListId);
    int row
        = (int)::SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)selected[0].c_str());
    if (row >= 0)
        ::SendMessageA(list, LB_DELETESTRING, (WPARAM)row, 0);
    // A sorting list box may put the name in another row than the old one, so the row it answers
    // is used. The selection is then cleared (-1 means every row) before the renamed entry is
    // selected and given the caret.
    row = (int)::SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)name.c_str());
    ::SendMessageA(list, LB_SETSEL, FALSE, -1);
    ::SendMessageA(list, LB_SETSEL, TRUE, row);
    ::SendMessageA(list, LB_SETCARETINDEX, (WPARAM)row, 0);
    OnListChange();
}

void CEntryListDlg::EditMipFile(const std::string& path, const std::string& fileName)
{
    // The texture dialog gets this dialog's gamma and palette, so the picture keeps its colours
    // there. DoModal returns once it is closed, so the caller can read the file again straight
    // after this call.
    EditorInputs inputs;
    inputs.path = path;
    inputs.name = fileName;
    inputs.tempDir = m_TempDir;
    inputs.gamma = m_Gamma;
    inputs.palette = m_Palette;
    CMipDlg mip(inputs, this);
    mip.DoModal();
}

void CEntryListDlg::AddToWad(bool listExisting,
    const std::function<int(bool made, const std::string& path, FileMessage* msg)>& copy)
{
    const std::string path = PickEditorFile(
        {{"WAD *.wad", "*.wad"}, {"All Files *.*", "*.*"}}, "wad", std::string(), m_hWnd);
    if (path.empty())
        return;
    // Settled before copying, because afterwards the file exists in both cases. Only an existing
    // file is checked for being an archive; a new path has nothing to check yet.
    const bool made = GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES;
    if (!made && !IsValidWad(path)) {
        ShowMessage("Not a valid Wad Archive.");
        return;
    }
    WaitCursor wait;
    FileMessage msg;
    // A result of 0 from copy means failure, with the reason in msg.
    if (!copy(made, path, &msg))
        Fail(msg);
    else if (made || listExisting)
        EditorCheckForFile(path);
}
