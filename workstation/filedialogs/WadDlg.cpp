/*
 * Lists the entries of a wad file, previews the focused one, and imports, exports, converts,
 * deletes and cleans. Handlers open a WadArchive on m_FullPath for the operation at hand, so the
 * file on disk is the state they share. After an import, delete or clean the list is loaded again
 * and an entry selected, and then OnListChange works out the buttons and the picture from that
 * selection. Editing exports an entry to m_TempFile and puts it back under m_EditedName.
 */
#include "workstation/filedialogs/WadDlg.h"

#include "formats/Mip.h"
#include "workstation/app/Messages.h"
#include "workstation/app/PathText.h"
#include "workstation/app/Pickers.h"
#include "workstation/filedialogs/EditorSupport.h"
#include "workstation/formats/WadArchive.h"

#include <cstdio>

namespace {

const FileFilters kValidTypes = {{"Valid Types", "*.mip;*.lmp;*.pcx"}, {"MIP *.mip", "*.mip"},
    {"LMP *.lmp", "*.lmp"}, {"PCX *.pcx", "*.pcx"}, {"All Files *.*", "*.*"}};

// The folder is cut off before the dot is looked for, so a dot in a folder's name does no harm:
// "old.d/wall" gives "wall". Only the last extension goes: "a.b.lmp" gives "a.b".
std::string BaseName(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

BEGIN_MESSAGE_MAP(CWadDlg, CEntryListDlg)
ON_BN_CLICKED(1009, OnImport)
ON_BN_CLICKED(1019, OnDelete)
ON_BN_CLICKED(1061, OnClean)
ON_BN_CLICKED(1037, OnAddTo)
ON_BN_CLICKED(1098, OnMakeLump)
ON_BN_CLICKED(1074, OnMakeMip)
ON_BN_CLICKED(1100, OnMakeConchars)
END_MESSAGE_MAP()

void CWadDlg::DoDataExchange(CDataExchange* dx)
{
    CEntryListDlg::DoDataExchange(dx);
    DDX_Text(dx, 1016, m_Kind);
    DDX_Text(dx, 1078, m_Wasted);
}

void CWadDlg::Fail(const FileMessage& msg)
{
    ShowFileMessage(msg);
    // Narrower than the base class: the dialog ends only when its own wad cannot be opened or has
    // a damaged directory, and other failures naming the same file leave it open. The texts are
    // compared literally, so they must stay the same as the messages the archive gives. rfind at
    // position 0 tests for a beginning, so the third message may go on after these words.
    if ((msg.text == "Couldn't open the wad file!" || msg.text == "Couldn't open this wad file!"
            || msg.text.rfind("The wad file is damaged: its directory", 0) == 0)
        && msg.caption == m_FullPath)
        EndDialog(IDOK);
}

bool CWadDlg::LoadList(bool sayDamage)
{
    ::SendDlgItemMessageA(m_hWnd, 1006, LB_RESETCONTENT, 0, 0);
    std::vector<std::string> names;
    FileMessage msg;
    WadArchive wad(m_FullPath);
    if (!ShowLoaded(wad.LoadDirectory(names, &msg), msg, sayDamage, names))
        return false;
    // Asked of the same WadArchive object that has just loaded the directory.
    m_Wasted = long(wad.GetWastedSpace());
    ::EnableWindow(::GetDlgItem(m_hWnd, 1061), m_Wasted != 0);
    UpdateData(FALSE);
    return true;
}

std::string CWadDlg::FocusedName() const
{
    HWND list = ::GetDlgItem(m_hWnd, 1006);
    int i = (int)::SendMessageA(list, LB_GETCARETINDEX, 0, 0);
    // LB_GETTEXT takes no buffer size, so the length is checked first. The count leaves out the
    // closing null: 63 characters just fit in text, 64 would run past it.
    if (i < 0 || ::SendMessageA(list, LB_GETTEXTLEN, (WPARAM)i, 0) >= 64)
        return std::string();
    // Starts empty, so a failing LB_GETTEXT gives an empty name.
    char text[64] = "";
    ::SendMessageA(list, LB_GETTEXT, (WPARAM)i, (LPARAM)text);
    return text;
}

// Clears the whole selection, then selects the name and moves the caret to it, because
// FocusedName, and so the preview, follows the caret. A name that is not found leaves nothing
// selected. LB_SETSEL sends the dialog no selection notice, so callers run OnListChange
// themselves.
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

void CWadDlg::OnListChange()
{
    // The conversion buttons go off first, so every early return below leaves them off.
    for (int id : {1098, 1074, 1100})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
    m_Preview.BeginLoad();
    std::vector<std::string> selected = SelectedNames();
    if (m_Count == 0 || selected.empty()) {
        for (int id : {1008, 1017, 1005, 1019, 1037})
            ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
        m_Kind = "";
        m_Width = m_Height = 0;
        UpdateData(FALSE);
        m_Preview.DrawPreview();
        return;
    }
    // Delete and Add To work on several entries at once; the other three buttons need exactly one.
    bool one = selected.size() == 1;
    for (int id : {1019, 1037})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), TRUE);
    for (int id : {1008, 1017, 1005})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), one);
    WadEntryInfo info;
    FileMessage msg;
    // With several entries selected, the one shown is the one with the caret.
    if (!WadArchive(m_FullPath).Recognize(FocusedName(), info, &msg)) {
        m_Preview.DrawPreview();
        Fail(msg);
        return;
    }
    m_Kind = info.kind.c_str();
    m_Width = info.width;
    m_Height = info.height;
    bool lump = false, mip = false, conchars = false;
    // Conversions depend on kind and size. A graphical lump of 128 by 128 can become a mip or
    // console characters; one of 64 by 48 only a mip, as both sides are multiples of 16; one of
    // 100 by 48 neither.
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

void CWadDlg::OnExtractEntry()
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
    // The mode found for the entry decides which file type is offered first: 0 a lump, 2 a mip,
    // anything else a PCX with LMP as second choice.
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
    ListWritten(wad.ExportEntry(selected[0], path, choice.mode, m_Palette, &msg), path, msg);
}

void CWadDlg::OnImport()
{
    std::string path = PickOpenFile(kValidTypes, m_hWnd);
    if (path.empty())
        return;
    std::string name = BaseName(path);
    // A mip carries its own name, which is offered instead of the file's: brick.mip with "wall3"
    // in its header is proposed as wall3. The dot is checked first, so ExtensionOf is asked only
    // about a path that has one.
    if (path.rfind('.') != std::string::npos && ExtensionOf(path) == "mip") {
        uint8_t header[kMipHeaderSize];
        // The full header must have been read, or Parse would work on bytes that were never
        // filled.
        if (!IsValidMip(path)
            || ReadFileHead(path, header, sizeof header) != int64_t(sizeof header)) {
            ShowMessage("Not a valid mip file!");
            return;
        }
        name = MipTexHeader::Parse(header).name;
    }
    if (!AskName(name))
        return;
    if (NameTaken(name, false)) {
        ShowMessage("Already an entry with that name!");
        return;
    }
    FileMessage msg;
    if (!WadArchive(m_FullPath).Import(path, name, m_Palette, &msg)) {
        ShowFileMessage(msg);
        return;
    }
    if (LoadDirectory()) {
        // Selects the new entry by the name it is expected to have in the list: at most 16
        // characters, and CONCHARS in capitals however it was typed.
        SelectName(LowerText(name) == "conchars" ? "CONCHARS" : name.substr(0, 16));
        OnListChange();
    }
}

std::string CWadDlg::PickReplacement(const std::string& entry)
{
    return PickEditorFile(kValidTypes, std::string(), entry, m_hWnd);
}

bool CWadDlg::ReplaceEntry(const std::string& entry, const std::string& path, FileMessage* msg)
{
    return WadArchive(m_FullPath).ReplaceEntryData(entry, path, m_Palette, 32, msg);
}

bool CWadDlg::RenameEntry(const std::string& old, const std::string& name, FileMessage* msg)
{
    return WadArchive(m_FullPath).Rename(old, name, msg);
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
    // The old positions no longer hold after a delete, so the first entry is selected. In an
    // emptied wad that selects nothing, and OnListChange clears the fields.
    if (LoadDirectory()) {
        ::SendDlgItemMessageA(m_hWnd, 1006, LB_SETSEL, TRUE, 0);
        OnListChange();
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
        OnListChange();
    }
    // The text was made before the reload but is shown after it, so the list behind the message is
    // already the new one. It appears even if the reload failed, since the cleaning itself was
    // done.
    ShowMessage(text, "Clean Wad");
}

void CWadDlg::OnAddTo()
{
    const std::vector<std::string> selected = SelectedNames();
    if (selected.empty())
        return;
    // A newly made wad gets a copy of the selected entries, an existing one has them merged in.
    // The lambda holds selected by reference, so it must run before this method returns.
    AddToWad(true, [&](bool made, const std::string& path, FileMessage* msg) {
        WadArchive wad(m_FullPath);
        return made ? wad.CopySelectedToNewWad(selected, path, msg)
                    : wad.MergeSelectedIntoWad(selected, path, msg);
    });
}

void CWadDlg::Convert(int target)
{
    std::vector<std::string> selected = SelectedNames();
    if (selected.size() != 1)
        return;
    WaitCursor wait;
    FileMessage msg;
    // A conversion leaves the entry's name in the list, so no reload is made; only kind, size,
    // buttons and picture are worked out again.
    if (WadArchive(m_FullPath).ConvertEntry(selected[0], target, m_Palette, 32, &msg))
        OnListChange();
    else
        Fail(msg);
}

void CWadDlg::OnEditEntry()
{
    std::vector<std::string> selected = SelectedNames();
    // Several selected entries are allowed here, and the first of them is the one edited.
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
    // Kept in a member because the selection may change while the outside program runs, and the
    // result must go back to this entry.
    m_EditedName = selected[0];
    // A mip is edited within this call and put back straight away; the other kinds go through the
    // runner and return by OnEditDone.
    if (choice.mode == 2) {
        if (!wad.ExportEntry(selected[0], m_TempFile, choice.mode, m_Palette, &msg)) {
            ShowFileMessage(msg);
            return;
        }
        EditMipFile(m_TempFile, choice.fileName);
        // The temporary file is deleted only after the entry has taken its contents, so a failed
        // replacement leaves the edited work on disk.
        if (ReplaceEntry(m_EditedName, m_TempFile, &msg)) {
            DeleteFileA(m_TempFile.c_str());
            OnListChange();
        } else {
            Fail(msg);
        }
        return;
    }
    std::string key = choice.extension == "pcx" ? "pcx" : "lmp";
    // The entry is written only once the program is known, so a refused edit leaves no file.
    EditorProgram program = EditorProgramFor(key);
    // Copied by value into the lambda, so the lambda does not depend on the local choice.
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
        // Uses the name and file that OnEditEntry stored. The preview is refreshed even when the
        // replacement failed.
        if (!ReplaceEntry(m_EditedName, m_TempFile, &msg))
            ShowFileMessage(msg);
        OnListChange();
    });
}

int ShowWadEditor(const EditorInputs& inputs)
{
    CWadDlg dlg(inputs, CWnd::FromHandle(::GetActiveWindow()));
    return (int)dlg.DoModal();
}
