/*
 * Shows one lump in the preview pane, saves it as PCX, or hands it to a paint program and takes
 * the result back. LoadLump fills both the size fields and the pane, and it runs at start and
 * again after an edit. Converting and editing write the pixels the pane holds, not the file, so a
 * successful load has to come first. The temporary path chosen when an edit begins is kept in the
 * dialog, because the end of the edit arrives as a separate call.
 */
#include "workstation/filedialogs/LumpDlg.h"

#include "workstation/app/Messages.h"
#include "workstation/app/Pickers.h"
#include "workstation/filedialogs/EditorSupport.h"
#include "workstation/formats/LumpFile.h"
#include "workstation/formats/Pcx.h"

BEGIN_MESSAGE_MAP(CLumpDlg, CPreviewDlg)
ON_BN_CLICKED(1054, OnConvert)
ON_BN_CLICKED(1003, OnEdit)
END_MESSAGE_MAP()

CLumpDlg::CLumpDlg(const EditorInputs& inputs, CWnd* parent)
    : CPreviewDlg(139, inputs, RECT{5, 20, 220, 145}, parent)
{}

void CLumpDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, 1053, m_FileName);
    DDX_Text(dx, 1063, m_Width);
    DDX_Text(dx, 1064, m_Height);
}

BOOL CLumpDlg::OnInitDialog()
{
    CPreviewDlg::OnInitDialog();
    LoadLump();
    return TRUE;
}

BOOL CLumpDlg::PreTranslateMessage(MSG* msg)
{
    if (IsEnterIn(*this, msg, {1053, 1063, 1064}))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

bool CLumpDlg::LoadLump()
{
    WaitCursor wait;
    m_Preview.BeginLoad();
    Bytes pixels;
    int width = 0, height = 0;
    // The leading :: reaches the free function, since the plain name would find this method. On
    // failure the pane stays empty, as BeginLoad has already cleared it.
    if (!::LoadLump(m_FullPath, &width, &height, pixels)) {
        ShowMessage("Couldn't open the lump file!", m_FullPath);
        EndDialog(IDOK);
        return false;
    }
    m_Width = UINT(width);
    m_Height = UINT(height);
    UpdateData(FALSE);
    m_Preview.Show(std::move(pixels), width, height);
    return true;
}

void CLumpDlg::OnConvert()
{
    FileFilters filter = {{"PCX *.pcx", "*.pcx"}, {"All Files *.*", "*.*"}};
    std::string path
        = PickSaveFile(filter, "pcx", NameBeforeDot((const char*)m_FileName) + ".pcx", m_hWnd);
    if (path.empty())
        return;
    WaitCursor wait;
    FileMessage msg;
    if (SavePcxFile(path, m_Preview.Pixels().data(), int(m_Width), int(m_Height), m_Palette, &msg,
            "Couldn't create the new pcx!"))
        EditorCheckForFile(path);
    else
        ShowFileMessage(msg);
}

void CLumpDlg::OnEdit()
{
    m_TempFile = m_TempDir.empty() ? std::string()
                                   : m_TempDir + NameBeforeDot((const char*)m_FileName) + ".pcx";
    EditorProgram program = EditorProgramFor("pcx");
    // The callback writes the PCX the program is to open, and returns false after its message when
    // that fails. It reads m_TempFile through this, so the path is set before Begin.
    m_Runner.Begin(m_hWnd, program.application, program.commandTemplate, m_TempFile, [this] {
        WaitCursor wait;
        FileMessage msg;
        if (SavePcxFile(m_TempFile, m_Preview.Pixels().data(), int(m_Width), int(m_Height),
                m_Palette, &msg, "Couldn't create the new pcx!"))
            return true;
        ShowFileMessage(msg);
        return false;
    });
}

LRESULT CLumpDlg::OnEditDone(WPARAM, LPARAM)
{
    return m_Runner.Finish([this] {
        WaitCursor wait;
        FileMessage msg;
        // A picture the program left missing or damaged leaves the lump as it was.
        if (!ReplaceLumpFromPcx(m_FullPath, m_TempFile, m_Palette, &msg))
            ShowFileMessage(msg);
        // Read back whether or not the replacement worked, so the pane and the size fields show
        // what the file holds now.
        LoadLump();
    });
}

int ShowLumpEditor(const EditorInputs& inputs)
{
    CLumpDlg dlg(inputs, CWnd::FromHandle(::GetActiveWindow()));
    return (int)dlg.DoModal();
}
