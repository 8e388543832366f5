/*
 * Steps through the pictures of one file and changes them through the calls given at construction.
 * m_Current and m_Count hold the position; Add and Delete alter them only once the file call has
 * succeeded, and LoadPicture, supplied by the derived dialog, then shows the result. An outside
 * edit comes in two halves joined by m_TempFile: OnEdit exports the picture there and OnEditDone
 * imports it again.
 */
#include "workstation/filedialogs/PictureSeriesDlg.h"

#include "workstation/app/Messages.h"
#include "workstation/app/Pickers.h"
#include "workstation/filedialogs/EditorSupport.h"

namespace {

const FileFilters kPcxFilter = {{"PCX *.pcx", "*.pcx"}, {"All Files *.*", "*.*"}};

} // namespace

// Add has no entry here: a derived dialog maps its own button to OnAdd, as CSpriteDlg does with
// 1021.
BEGIN_MESSAGE_MAP(CPictureSeriesDlg, CPreviewDlg)
ON_BN_CLICKED(1039, OnNext)
ON_BN_CLICKED(1038, OnPrevious)
ON_BN_CLICKED(1008, OnExport)
ON_BN_CLICKED(1005, OnReplace)
ON_BN_CLICKED(1019, OnDelete)
ON_BN_CLICKED(1003, OnEdit)
END_MESSAGE_MAP()

CPictureSeriesDlg::CPictureSeriesDlg(UINT templateId, const EditorInputs& inputs, const RECT& pane,
    FileCalls calls, const char* deleteCaption, CWnd* parent)
    : CPreviewDlg(templateId, inputs, pane, parent), m_Calls(std::move(calls)),
      m_DeleteCaption(deleteCaption)
{}

std::string CPictureSeriesDlg::PictureName(int n) const
{
    return NameBeforeDot((const char*)m_FileName) + "_" + std::to_string(n) + ".pcx";
}

std::string CPictureSeriesDlg::PickPicture(int n)
{
    return PickEditorFile(kPcxFilter, "pcx", PictureName(n), m_hWnd);
}

void CPictureSeriesDlg::OnNext()
{
    // LeavePicture may write the shown picture's values, so it runs while m_Current still names
    // that picture, and not at all when there is no next one.
    if (m_Current >= m_Count || !LeavePicture())
        return;
    ++m_Current;
    LoadPicture();
}

void CPictureSeriesDlg::OnPrevious()
{
    if (m_Current <= 1 || !LeavePicture())
        return;
    --m_Current;
    LoadPicture();
}

void CPictureSeriesDlg::OnExport()
{
    if (m_Current == 0)
        return;
    std::string path = PickSaveFile(kPcxFilter, "pcx", PictureName(m_Current), m_hWnd);
    if (path.empty())
        return;
    WaitCursor wait;
    FileMessage msg;
    // ListWritten takes msg by reference, so it sees what exportTo put there whatever order the
    // arguments are evaluated in.
    ListWritten(m_Calls.exportTo(m_FullPath, m_Current, path, m_Palette, &msg) != 0, path, msg);
}

void CPictureSeriesDlg::OnReplace()
{
    if (m_Current == 0)
        return;
    std::string path = PickPicture(m_Current);
    if (path.empty())
        return;
    WaitCursor wait;
    FileMessage msg;
    if (m_Calls.replaceFrom(m_FullPath, m_Current, path, m_Palette, &msg)) {
        LoadPicture();
        return;
    }
    Fail(msg);
    // A file that failed itself has ended the dialog.
    if (m_ReloadsFailedReplace && msg.caption != m_FullPath)
        LoadPicture();
}

void CPictureSeriesDlg::OnAdd()
{
    std::string path = PickPicture(m_Current + 1);
    if (path.empty())
        return;
    WaitCursor wait;
    FileMessage msg;
    if (!m_Calls.addFrom(m_FullPath, m_Current, path, m_Palette, &msg)) {
        Fail(msg);
        return;
    }
    ++m_Count;
    // Adding at 2 of 5 makes the count 6 and shows picture 3, or picture 6 with m_AddShowsLast. In
    // an empty file both numbers go from 0 to 1.
    m_Current = m_AddShowsLast ? m_Count : m_Current + 1;
    LoadPicture();
}

void CPictureSeriesDlg::OnDelete()
{
    if (m_Current == 0
        || ShowMessage("Sure you want to do this?", m_DeleteCaption, MB_OKCANCEL) != IDOK)
        return;
    FileMessage msg;
    if (!m_Calls.remove(m_FullPath, m_Current, &msg)) {
        Fail(msg);
        return;
    }
    --m_Count;
    // Deleting picture 3 of 4 shows 1 of 3; deleting the only one leaves 0 of 0.
    m_Current = m_Count > 0 ? 1 : 0;
    LoadPicture();
}

void CPictureSeriesDlg::OnEdit()
{
    if (m_Current == 0)
        return;
    // Without a temporary folder the path stays empty, since a bare file name would mean the
    // current folder.
    m_TempFile = m_TempDir.empty() ? std::string() : m_TempDir + PictureName(m_Current);
    EditorProgram program = EditorProgramFor("pcx");
    m_Runner.Begin(m_hWnd, program.application, program.commandTemplate, m_TempFile, [this] {
        WaitCursor wait;
        FileMessage msg;
        if (m_Calls.exportTo(m_FullPath, m_Current, m_TempFile, m_Palette, &msg))
            return true;
        ShowFileMessage(msg);
        return false;
    });
}

LRESULT CPictureSeriesDlg::OnEditDone(WPARAM, LPARAM)
{
    return m_Runner.Finish([this] {
        FileMessage msg;
        // A failed import is only reported, not passed to Fail, so it does not end the dialog by
        // itself; the picture is loaded again either way.
        if (!m_Calls.replaceFrom(m_FullPath, m_Current, m_TempFile, m_Palette, &msg))
            ShowFileMessage(msg);
        LoadPicture();
    });
}
