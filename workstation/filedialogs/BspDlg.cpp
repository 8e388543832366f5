/*
 * Shows a map's textures in a list with a preview, and moves textures and the entity text between
 * the map and other files. Each operation makes a new BspFile from m_FullPath, so the dialog keeps
 * no parsed map that could fall behind the file. Failures come back in a FileMessage that the
 * handler shows. Editing a texture is finished within one call, whereas editing entities is split:
 * OnEditEntities starts the program through m_Runner and OnEditDone takes the result back.
 */
#include "workstation/filedialogs/BspDlg.h"

#include "workstation/app/Messages.h"
#include "workstation/app/Pickers.h"
#include "workstation/filedialogs/EditorSupport.h"
#include "workstation/formats/BspFile.h"

namespace {

const FileFilters kEntFilter = {{"ENT *.ent", "*.ent"}, {"All Files *.*", "*.*"}};

} // namespace

// Messages without an entry here go on to the map of CEntryListDlg.
BEGIN_MESSAGE_MAP(CBspDlg, CEntryListDlg)
ON_BN_CLICKED(1006, OnAddToWad)
ON_BN_CLICKED(1035, OnExtractEntities)
ON_BN_CLICKED(1036, OnReplaceEntities)
ON_BN_CLICKED(1037, OnEditEntities)
END_MESSAGE_MAP()

bool CBspDlg::LoadList(bool sayDamage)
{
    std::vector<std::string> names;
    FileMessage msg;
    // After a failed load the controls are not refreshed from the members.
    if (!ShowLoaded(BspFile(m_FullPath).LoadMipList(names, &msg), msg, sayDamage, names))
        return false;
    UpdateData(FALSE);
    return true;
}

std::string CBspDlg::TextureFileName(const std::string& name) const
{
    // Windows allows no asterisk in a file name, so a leading one is dropped: *water1 gives
    // water1.mip, the same as water1 would. An empty name gives .mip.
    return (name.empty() || name[0] != '*' ? name : name.substr(1)) + ".mip";
}

void CBspDlg::OnListChange()
{
    // These controls work on a single texture, so no selection or several disables them.
    bool one = SelectedNames().size() == 1;
    for (int id : {1005, 1008, 1017, 1003})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), one);
    m_Preview.BeginLoad();
    HWND list = ::GetDlgItem(m_hWnd, 1021);
    // The preview follows the caret, not the selection, so with several rows selected it shows the
    // one last moved to. In an empty list the range check fails, and Show gets no pixels and a
    // size of 0 by 0.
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

void CBspDlg::OnExtractEntry()
{
    std::vector<std::string> selected = SelectedNames();
    if (selected.empty())
        return;
    // Only the first selected texture is written.
    std::string path = PickSaveFile({{"MIP *.mip", "*.mip"}, {"All Files *.*", "*.*"}}, "mip",
        TextureFileName(selected[0]), m_hWnd);
    if (path.empty())
        return;
    FileMessage msg;
    ListWritten(BspFile(m_FullPath).SaveMip(selected[0], path, &msg), path, msg);
}

std::string CBspDlg::PickReplacement(const std::string& entry)
{
    // Offers the same name that OnExtractEntry proposes, so a texture extracted earlier is easy to
    // find again.
    return PickEditorFile(
        {{"Valid Types", "*.mip;*.pcx"}, {"MIP *.mip", "*.mip"}, {"All Files *.*", "*.*"}}, "mip",
        TextureFileName(entry), m_hWnd);
}

bool CBspDlg::ReplaceEntry(const std::string& entry, const std::string& path, FileMessage* msg)
{
    return BspFile(m_FullPath).ReplaceMipData(entry, path, m_Palette, 32, msg);
}

bool CBspDlg::RenameEntry(const std::string& old, const std::string& name, FileMessage* msg)
{
    return BspFile(m_FullPath).RenameMip(old, name, msg);
}

void CBspDlg::OnEditEntry()
{
    std::vector<std::string> selected = SelectedNames();
    if (selected.empty() || m_TempDir.empty())
        return;
    std::string fileName = TextureFileName(selected[0]);
    // A texture name is a file name in the temporary folder, never a path.
    if (fileName.find_first_of("\\/:") != std::string::npos)
        return;
    // Joined without a separator, so m_TempDir has to end in one.
    std::string temporary = m_TempDir + fileName;
    FileMessage msg;
    if (!BspFile(m_FullPath).SaveMip(selected[0], temporary, &msg)) {
        Fail(msg);
        return;
    }
    // The file is read back and deleted right after this call, so it must not return before the
    // editing is over.
    EditMipFile(temporary, fileName);
    bool back = ReplaceEntry(selected[0], temporary, &msg);
    // Deleted before the result is looked at, so no temporary file stays behind whether or not the
    // replacement worked.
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
    const std::vector<std::string> selected = SelectedNames();
    // The callback creates an archive when `made` is true and appends to the one at `path`
    // otherwise. It captures the selection by reference, so it must run before this method
    // returns.
    AddToWad(false, [&](bool made, const std::string& path, FileMessage* msg) {
        BspFile map(m_FullPath);
        return made ? map.CreateWadWithMip(selected, path, msg)
                    : map.AppendMipToWad(selected, path, msg);
    });
}

void CBspDlg::OnExtractEntities()
{
    std::string path
        = PickSaveFile(kEntFilter, "ent", NameBeforeDot((const char*)m_FileName) + ".ent", m_hWnd);
    if (path.empty())
        return;
    // Created after the picker has closed, so the wait cursor covers just the file work, until the
    // method returns.
    WaitCursor wait;
    FileMessage msg;
    ListWritten(BspFile(m_FullPath).SaveEntities(path, &msg), path, msg);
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
    // Kept in a member because OnEditDone needs the path long after this method has returned.
    m_TempFile = m_TempDir.empty() ? std::string()
                                   : m_TempDir + NameBeforeDot((const char*)m_FileName) + ".ent";
    EditorProgram program = EditorProgramFor("ent");
    // The callback writes the entities to the temporary file for the program to open, and answers
    // false, after showing the message, when that fails.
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
    // Puts the edited text from m_TempFile into the map, so it relies on OnEditEntities having set
    // that path.
    return m_Runner.Finish([this] {
        FileMessage msg;
        if (!BspFile(m_FullPath).ReplaceEntityLump(m_TempFile, &msg))
            ShowFileMessage(msg);
    });
}

int ShowBspEditor(const EditorInputs& inputs)
{
    // The active window becomes the parent, so it is disabled while the editor runs.
    CBspDlg dlg(inputs, CWnd::FromHandle(::GetActiveWindow()));
    return (int)dlg.DoModal();
}
