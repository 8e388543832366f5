#include "workstation/filedialogs/WadDlg.h"

#include "formats/Mip.h"
#include "workstation/app/Messages.h"
#include "workstation/app/Pickers.h"
#include "workstation/app/SettingsDialogs.h"
#include "workstation/filedialogs/EditorSupport.h"
#include "workstation/filedialogs/MipDlg.h"
#include "workstation/formats/WadArchive.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

const FileFilters kValidTypes = {{"Valid Types", "*.mip;*.lmp;*.pcx"}, {"MIP *.mip", "*.mip"},
    {"LMP *.lmp", "*.lmp"}, {"PCX *.pcx", "*.pcx"}, {"All Files *.*", "*.*"}};

std::string LowerWadName(std::string s)
{
    for (char& c : s)
        c = char(std::tolower((unsigned char)c));
    return s;
}

std::string TrimWadName(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return std::string();
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

std::string ExtensionOf(const std::string& path)
{
    size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : LowerWadName(path.substr(dot + 1));
}

std::string BaseName(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

BEGIN_MESSAGE_MAP(CWadDlg, CPreviewDlg)
ON_LBN_SELCHANGE(1006, OnSelchangeEntryList)
ON_BN_CLICKED(1008, OnExport)
ON_BN_CLICKED(1009, OnImport)
ON_BN_CLICKED(1005, OnReplace)
ON_BN_CLICKED(1017, OnRename)
ON_BN_CLICKED(1019, OnDelete)
ON_BN_CLICKED(1061, OnClean)
ON_BN_CLICKED(1003, OnEdit)
ON_BN_CLICKED(1037, OnAddTo)
ON_BN_CLICKED(1098, OnMakeLump)
ON_BN_CLICKED(1074, OnMakeMip)
ON_BN_CLICKED(1100, OnMakeConchars)
ON_BN_CLICKED(1004, OnExit)
ON_MESSAGE(WM_EDITDONE, OnEditDone)
END_MESSAGE_MAP()

CWadDlg::CWadDlg(const EditorInputs& inputs, CWnd* parent)
    : CPreviewDlg(145, inputs, RECT{105, 25, 320, 150}, parent)
{}

void CWadDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, 1007, m_FileName);
    DDX_Text(dx, 1016, m_Kind);
    DDX_Text(dx, 1020, m_Entries);
    DDX_Text(dx, 1063, m_Width);
    DDX_Text(dx, 1064, m_Height);
    DDX_Text(dx, 1078, m_Wasted);
}

BOOL CWadDlg::OnInitDialog()
{
    CPreviewDlg::OnInitDialog();
    if (LoadDirectory(true)) {
        ::SendDlgItemMessageA(m_hWnd, 1006, LB_SETSEL, TRUE, 0);
        OnSelchangeEntryList();
    }
    return TRUE;
}

BOOL CWadDlg::PreTranslateMessage(MSG* msg)
{
    if (IsEnterIn(*this, msg, {1006, 1007, 1016, 1020, 1063, 1064, 1078}))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

void CWadDlg::Fail(const FileMessage& msg)
{
    ShowFileMessage(msg);
    if ((msg.text == "Couldn't open the wad file!" || msg.text == "Couldn't open this wad file!"
            || msg.text.rfind("The wad file is damaged: its directory", 0) == 0)
        && msg.caption == m_FullPath)
        EndDialog(IDOK);
}

bool CWadDlg::LoadDirectory(bool sayDamage)
{
    ::SendDlgItemMessageA(m_hWnd, 1006, LB_RESETCONTENT, 0, 0);
    std::vector<std::string> names;
    FileMessage msg;
    WadArchive wad(m_FullPath);
    if (!wad.LoadDirectory(names, &msg)) {
        Fail(msg);
        return false;
    }
    // The damage of an archive that opens is said once, when it opens.
    if (sayDamage && !msg.text.empty())
        ShowFileMessage(msg);
    m_Entries = int(names.size());
    for (const std::string& name : names)
        ::SendDlgItemMessageA(m_hWnd, 1006, LB_ADDSTRING, 0, (LPARAM)name.c_str());
    m_Wasted = long(wad.GetWastedSpace());
    ::EnableWindow(::GetDlgItem(m_hWnd, 1061), m_Wasted != 0);
    UpdateData(FALSE);
    return true;
}

std::vector<std::string> CWadDlg::SelectedNames() const
{
    std::vector<std::string> names;
    HWND list = ::GetDlgItem(m_hWnd, 1006);
    int n = (int)::SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i)
        if (::SendMessageA(list, LB_GETSEL, (WPARAM)i, 0) > 0) {
            char text[64] = "";
            if (::SendMessageA(list, LB_GETTEXTLEN, (WPARAM)i, 0) < (LRESULT)sizeof text)
                ::SendMessageA(list, LB_GETTEXT, (WPARAM)i, (LPARAM)text);
            names.push_back(text);
        }
    return names;
}

std::string CWadDlg::FocusedName() const
{
    HWND list = ::GetDlgItem(m_hWnd, 1006);
    int i = (int)::SendMessageA(list, LB_GETCARETINDEX, 0, 0);
    if (i < 0 || ::SendMessageA(list, LB_GETTEXTLEN, (WPARAM)i, 0) >= 64)
        return std::string();
    char text[64] = "";
    ::SendMessageA(list, LB_GETTEXT, (WPARAM)i, (LPARAM)text);
    return text;
}

void CWadDlg::SelectName(const std::string& name)
{
    HWND list = ::GetDlgItem(m_hWnd, 1006);
    ::SendMessageA(list, LB_SETSEL, FALSE, -1);
    int i = (int)::SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name.c_str());
    if (i >= 0) {
        ::SendMessageA(list, LB_SETSEL, TRUE, i);
        ::SendMessageA(list, LB_SETCARETINDEX, (WPARAM)i, 0);
    }
}

void CWadDlg::OnSelchangeEntryList()
{
    for (int id : {1098, 1074, 1100})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
    m_Preview.BeginLoad();
    std::vector<std::string> selected = SelectedNames();
    if (m_Entries == 0 || selected.empty()) {
        for (int id : {1008, 1017, 1005, 1019, 1037})
            ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
        m_Kind = "";
        m_Width = m_Height = 0;
        UpdateData(FALSE);
        m_Preview.DrawPreview();
        return;
    }
    bool one = selected.size() == 1;
    for (int id : {1019, 1037})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), TRUE);
    for (int id : {1008, 1017, 1005})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), one);
    WadEntryInfo info;
    FileMessage msg;
    if (!WadArchive(m_FullPath).Recognize(FocusedName(), info, &msg)) {
        m_Preview.DrawPreview();
        Fail(msg);
        return;
    }
    m_Kind = info.kind.c_str();
    m_Width = info.width;
    m_Height = info.height;
    bool lump = false, mip = false, conchars = false;
    if (info.kind == "Graphical Lump") {
        mip = info.width % 16 == 0 && info.height % 16 == 0;
        conchars = info.width == 128 && info.height == 128;
    } else if (info.kind == "MIP Texture") {
        lump = true;
        conchars = info.width == 128 && info.height == 128;
    } else if (info.kind == "Console Characters") {
        lump = mip = true;
    }
    ::EnableWindow(::GetDlgItem(m_hWnd, 1098), one && lump);
    ::EnableWindow(::GetDlgItem(m_hWnd, 1074), one && mip);
    ::EnableWindow(::GetDlgItem(m_hWnd, 1100), one && conchars);
    UpdateData(FALSE);
    m_Preview.Show(std::move(info.pixels), info.width, info.height);
}

void CWadDlg::OnExport()
{
    std::vector<std::string> selected = SelectedNames();
    if (selected.size() != 1)
        return;
    WadExportChoice choice;
    FileMessage msg;
    WadArchive wad(m_FullPath);
    if (!wad.ExportChoice(selected[0], choice, &msg)) {
        Fail(msg);
        return;
    }
    FileFilters filter;
    if (choice.mode == 0)
        filter = {{"LMP *.lmp", "*.lmp"}, {"All Files *.*", "*.*"}};
    else if (choice.mode == 2)
        filter = {{"MIP *.mip", "*.mip"}, {"All Files *.*", "*.*"}};
    else
        filter = {{"PCX *.pcx", "*.pcx"}, {"LMP *.lmp", "*.lmp"}, {"All Files *.*", "*.*"}};
    std::string path = PickSaveFile(filter, choice.extension, choice.fileName, m_hWnd);
    if (path.empty())
        return;
    if (wad.ExportEntry(selected[0], path, choice.mode, m_Palette, &msg))
        EditorCheckForFile(path);
    else
        Fail(msg);
}

bool CWadDlg::AskName(std::string& name)
{
    CChangeNameDlg ask(this);
    ask.m_Name = name.c_str();
    if (ask.DoModal() != IDOK)
        return false;
    name = TrimWadName((const char*)ask.m_Name);
    if (name.empty()) {
        ShowMessage("No name entered.", "Rename");
        return false;
    }
    return true;
}

void CWadDlg::OnImport()
{
    std::string path = PickOpenFile(kValidTypes, m_hWnd);
    if (path.empty())
        return;
    std::string name = BaseName(path);
    if (ExtensionOf(path) == "mip") {
        uint8_t header[kMipHeaderSize];
        if (!IsValidMip(path)
            || ReadFileHead(path, header, sizeof header) != int64_t(sizeof header)) {
            ShowMessage("Not a valid mip file!");
            return;
        }
        name = MipTexHeader::Parse(header).name;
    }
    if (!AskName(name))
        return;
    HWND list = ::GetDlgItem(m_hWnd, 1006);
    int n = (int)::SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
        char text[64] = "";
        if (::SendMessageA(list, LB_GETTEXTLEN, (WPARAM)i, 0) < (LRESULT)sizeof text)
            ::SendMessageA(list, LB_GETTEXT, (WPARAM)i, (LPARAM)text);
        if (LowerWadName(text) == LowerWadName(name)) {
            ShowMessage("Already an entry with that name!");
            return;
        }
    }
    FileMessage msg;
    if (!WadArchive(m_FullPath).Import(path, name, m_Palette, &msg)) {
        ShowFileMessage(msg);
        return;
    }
    if (LoadDirectory()) {
        SelectName(LowerWadName(name) == "conchars" ? "CONCHARS" : name.substr(0, 16));
        OnSelchangeEntryList();
    }
}

void CWadDlg::OnReplace()
{
    std::vector<std::string> selected = SelectedNames();
    if (selected.size() != 1)
        return;
    std::string path = PickEditorFile(kValidTypes, std::string(), selected[0], m_hWnd);
    if (path.empty())
        return;
    FileMessage msg;
    if (WadArchive(m_FullPath).ReplaceEntryData(selected[0], path, m_Palette, 32, &msg))
        OnSelchangeEntryList();
    else
        Fail(msg);
}

void CWadDlg::OnRename()
{
    std::vector<std::string> selected = SelectedNames();
    if (selected.size() != 1)
        return;
    std::string name = selected[0];
    if (!AskName(name))
        return;
    HWND list = ::GetDlgItem(m_hWnd, 1006);
    int n = (int)::SendMessageA(list, LB_GETCOUNT, 0, 0);
    bool seenSelf = false;
    for (int i = 0; i < n; ++i) {
        char text[64] = "";
        if (::SendMessageA(list, LB_GETTEXTLEN, (WPARAM)i, 0) < (LRESULT)sizeof text)
            ::SendMessageA(list, LB_GETTEXT, (WPARAM)i, (LPARAM)text);
        if (!seenSelf && ::SendMessageA(list, LB_GETSEL, (WPARAM)i, 0) > 0) {
            seenSelf = true;
            continue;
        }
        if (LowerWadName(text) == LowerWadName(name)) {
            ShowMessage("Already an entry with that name.", name);
            return;
        }
    }
    FileMessage msg;
    if (!WadArchive(m_FullPath).Rename(selected[0], name, &msg)) {
        Fail(msg);
        return;
    }
    int old
        = (int)::SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)selected[0].c_str());
    if (old >= 0)
        ::SendMessageA(list, LB_DELETESTRING, (WPARAM)old, 0);
    ::SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)name.c_str());
    SelectName(name);
    OnSelchangeEntryList();
}

void CWadDlg::OnDelete()
{
    std::vector<std::string> selected = SelectedNames();
    if (selected.empty()
        || ShowMessage("Sure you want to do this?", "Delete Entry", MB_OKCANCEL) != IDOK)
        return;
    WaitCursor wait;
    FileMessage msg;
    if (!WadArchive(m_FullPath).Delete(selected, &msg)) {
        ShowFileMessage(msg);
        return;
    }
    if (LoadDirectory()) {
        ::SendDlgItemMessageA(m_hWnd, 1006, LB_SETSEL, TRUE, 0);
        OnSelchangeEntryList();
    }
}

void CWadDlg::OnClean()
{
    int64_t saved = 0;
    int duplicates = 0;
    FileMessage msg;
    if (!WadArchive(m_FullPath).Clean(&saved, &duplicates, &msg)) {
        ShowFileMessage(msg);
        return;
    }
    char text[160];
    if (duplicates == 0)
        snprintf(text, sizeof text, "Cleaned %lld bytes of wasted space.", (long long)saved);
    else if (duplicates == 1)
        snprintf(text, sizeof text,
            "Cleaned %lld bytes of wasted space. One duplicate entry was removed.",
            (long long)saved);
    else
        snprintf(text, sizeof text,
            "Cleaned %lld bytes of wasted space. %d duplicate entries were removed.",
            (long long)saved, duplicates);
    if (LoadDirectory()) {
        ::SendDlgItemMessageA(m_hWnd, 1006, LB_SETSEL, TRUE, 0);
        OnSelchangeEntryList();
    }
    ShowMessage(text, "Clean Wad");
}

void CWadDlg::OnAddTo()
{
    std::vector<std::string> selected = SelectedNames();
    if (selected.empty())
        return;
    std::string path = PickEditorFile(
        {{"WAD *.wad", "*.wad"}, {"All Files *.*", "*.*"}}, "wad", std::string(), m_hWnd);
    if (path.empty())
        return;
    WaitCursor wait;
    FileMessage msg;
    WadArchive wad(m_FullPath);
    int ok = 0;
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        ok = wad.CopySelectedToNewWad(selected, path, &msg);
    else if (IsValidWad(path))
        ok = wad.MergeSelectedIntoWad(selected, path, &msg);
    else {
        ShowMessage("Not a valid Wad Archive.");
        return;
    }
    if (ok)
        EditorCheckForFile(path);
    else
        Fail(msg);
}

void CWadDlg::Convert(int target)
{
    std::vector<std::string> selected = SelectedNames();
    if (selected.size() != 1)
        return;
    WaitCursor wait;
    FileMessage msg;
    if (WadArchive(m_FullPath).ConvertEntry(selected[0], target, m_Palette, 32, &msg))
        OnSelchangeEntryList();
    else
        Fail(msg);
}

void CWadDlg::OnEdit()
{
    std::vector<std::string> selected = SelectedNames();
    if (selected.empty())
        return;
    WadArchive wad(m_FullPath);
    WadExportChoice choice;
    FileMessage msg;
    if (!wad.ExportChoice(selected[0], choice, &msg)) {
        Fail(msg);
        return;
    }
    // The entry's name becomes a file name in the temporary folder: never a path.
    if (choice.fileName.find_first_of("\\/:") != std::string::npos || m_TempDir.empty())
        return;
    m_TempFile = m_TempDir + choice.fileName;
    m_EditedName = selected[0];
    if (choice.mode == 2) {
        if (!wad.ExportEntry(selected[0], m_TempFile, choice.mode, m_Palette, &msg)) {
            ShowFileMessage(msg);
            return;
        }
        EditorInputs inputs;
        inputs.path = m_TempFile;
        inputs.name = choice.fileName;
        inputs.tempDir = m_TempDir;
        inputs.gamma = m_Gamma;
        inputs.palette = m_Palette;
        CMipDlg mip(inputs, this);
        mip.DoModal();
        if (wad.ReplaceEntryData(m_EditedName, m_TempFile, m_Palette, 32, &msg)) {
            DeleteFileA(m_TempFile.c_str());
            OnSelchangeEntryList();
        } else {
            Fail(msg);
        }
        return;
    }
    std::string key = choice.extension == "pcx" ? "pcx" : "lmp";
    // The entry is written only once the program is known, so a refused edit leaves no file.
    EditorProgram program = EditorProgramFor(key);
    int mode = choice.mode;
    m_Runner.Begin(m_hWnd, program.application, program.commandTemplate, m_TempFile, [this, mode] {
        FileMessage message;
        if (WadArchive(m_FullPath).ExportEntry(m_EditedName, m_TempFile, mode, m_Palette, &message))
            return true;
        ShowFileMessage(message);
        return false;
    });
}

LRESULT CWadDlg::OnEditDone(WPARAM, LPARAM)
{
    return m_Runner.Finish([this] {
        FileMessage msg;
        if (!WadArchive(m_FullPath).ReplaceEntryData(m_EditedName, m_TempFile, m_Palette, 32, &msg))
            ShowFileMessage(msg);
        OnSelchangeEntryList();
    });
}

int ShowWadEditor(const EditorInputs& inputs)
{
    CWadDlg dlg(inputs, CWnd::FromHandle(::GetActiveWindow()));
    return (int)dlg.DoModal();
}
