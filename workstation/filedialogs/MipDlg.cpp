/*
 * Edits one mip texture file, showing one of its four levels at a time. The level box decides what
 * is read, exported and replaced, and OnSelchangeLevel is the one place that loads a level into
 * the fields and the preview. Imports and rebuilds go straight to the file, while a changed name
 * waits in m_Name until a rebuild or the exit writes it. Exports take their pixels from the
 * preview, so they depend on the last load having succeeded.
 */
#include "workstation/filedialogs/MipDlg.h"

#include "formats/FileIO.h"
#include "formats/Mip.h"
#include "workstation/app/Messages.h"
#include "workstation/app/Pickers.h"
#include "workstation/filedialogs/EditorSupport.h"
#include "workstation/formats/LumpFile.h"

#include <cstring>

namespace {

const FileFilters kPcxFilter = {{"PCX *.pcx", "*.pcx"}, {"All Files *.*", "*.*"}};
// Indexed by Level(); the number is the divisor of the size, so level 2 (1/4) gets "_4".
const char* const kLevelSuffix[4] = {"_1", "_2", "_4", "_8"};

} // namespace

BEGIN_MESSAGE_MAP(CMipDlg, CPreviewDlg)
ON_BN_CLICKED(1003, OnEdit)
ON_BN_CLICKED(1008, OnExport)
ON_BN_CLICKED(1005, OnReplace)
ON_CBN_SELCHANGE(1071, OnSelchangeLevel)
ON_BN_CLICKED(1034, OnRebuild)
ON_EN_CHANGE(1075, OnChangeName)
END_MESSAGE_MAP()

CMipDlg::CMipDlg(const EditorInputs& inputs, CWnd* parent)
    : CPreviewDlg(140, inputs, RECT{5, 25, 220, 150}, parent)
{}

void CMipDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, 1053, m_FileName);
    DDX_Text(dx, 1063, m_Width);
    DDX_Text(dx, 1064, m_Height);
    DDX_Text(dx, 1075, m_Name);
    DDV_MaxChars(dx, m_Name, 16);
}

BOOL CMipDlg::OnInitDialog()
{
    // CDialog's version is called directly, and the preview is set up further down, once the
    // header has proved readable.
    CDialog::OnInitDialog();
    uint8_t header[kMipHeaderSize];
    // A file shorter than the header counts as unreadable too, so Parse gets a full header.
    if (ReadFileHead(m_FullPath, header, sizeof header) != int64_t(sizeof header)) {
        ShowMessage("Couldn't open the mip texture!", m_FullPath);
        EndDialog(IDOK);
        return TRUE;
    }
    m_Name = MipTexHeader::Parse(header).name.c_str();
    ::SendDlgItemMessageA(m_hWnd, 1075, EM_LIMITTEXT, 16, 0);
    // The order matters: the index of a string is the level number Level() returns.
    for (const char* level : {"1/1", "1/2", "1/4", "1/8"})
        ::SendDlgItemMessageA(m_hWnd, 1071, CB_ADDSTRING, 0, (LPARAM)level);
    m_Preview.SetUp(m_hWnd);
    ::SendDlgItemMessageA(m_hWnd, 1071, CB_SETCURSEL, 0, 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the first level has to be loaded by hand.
    OnSelchangeLevel();
    return TRUE;
}

BOOL CMipDlg::PreTranslateMessage(MSG* msg)
{
    if (IsEnterIn(*this, msg, {1075, 1071, 1053, 1064, 1063}))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

int CMipDlg::Level() const
{
    int level = (int)::SendDlgItemMessageA(m_hWnd, 1071, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 when nothing is selected; that, like an index past 3, falls back to
    // the full-size level.
    return level >= 0 && level < 4 ? level : 0;
}

std::string CMipDlg::DefaultLevelName() const
{
    return NameBeforeDot((const char*)m_FileName) + kLevelSuffix[Level()] + ".pcx";
}

void CMipDlg::OnSelchangeLevel()
{
    WaitCursor wait;
    m_Preview.BeginLoad();
    int level = Level();
    Bytes pixels;
    int width = 0, height = 0;
    FileMessage msg;
    if (!ReadMipLevel(m_FullPath, level, &width, &height, pixels, &msg)) {
        ShowMessage("Couldn't open the mip file!", m_FullPath);
        EndDialog(IDOK);
        return;
    }
    ::EnableWindow(::GetDlgItem(m_hWnd, 1034), level == 0);
    m_Width = width;
    m_Height = height;
    // This writes m_Name back into its field as well. OnChangeName has stored the text at each
    // change, so a name being typed survives a change of level.
    UpdateData(FALSE);
    m_Preview.Show(std::move(pixels), width, height);
}

void CMipDlg::OnExport()
{
    std::string path = PickSaveFile(kPcxFilter, "pcx", DefaultLevelName(), m_hWnd);
    if (path.empty())
        return;
    FileMessage msg;
    if (ExportMipLevel(m_Preview.Pixels().data(), m_Preview.Width(), m_Preview.Height(), m_Palette,
            path, &msg))
        EditorCheckForFile(path);
    else
        ShowFileMessage(msg);
}

void CMipDlg::OnReplace()
{
    std::string path = PickEditorFile(kPcxFilter, "pcx", DefaultLevelName(), m_hWnd);
    if (path.empty())
        return;
    FileMessage msg;
    // Reloading shows the level as the file now holds it; after a failed import the old picture
    // stays.
    if (ImportMipLevel(m_FullPath, Level(), path, m_Palette, &msg))
        OnSelchangeLevel();
    else
        ShowFileMessage(msg);
}

void CMipDlg::OnRebuild()
{
    // The smaller levels are made from the full-size picture, so only level 0 will do as the
    // source.
    if (Level() != 0 || !m_Preview.HasPicture())
        return;
    WaitCursor wait;
    UpdateData(TRUE);
    // Works on a copy, so the preview keeps its own pixels whatever is done to these.
    Bytes pixels = m_Preview.Pixels();
    Bytes record = MakeMipTexture(pixels.data(), uint32_t(m_Preview.Width()),
        uint32_t(m_Preview.Height()), m_Palette, std::string((const char*)m_Name));
    // An empty record means the texture could not be built, and the test comes first so that the
    // file is not replaced with nothing.
    if (record.empty() || WriteFileReplacing(m_FullPath, record) != kFileOk) {
        ShowMessage("Couldn't recreate the mip file!", m_FullPath);
        EndDialog(IDOK);
    }
}

void CMipDlg::OnExit()
{
    UpdateData(TRUE);
    Bytes data;
    // The name field lies at the start of the file, so a file shorter than the field has no room
    // for it.
    if (ReadWholeFile(m_FullPath, data) != kFileOk || data.size() < kMipNameSize) {
        ShowMessage("Couldn't open the mip file!", m_FullPath);
    } else {
        std::string name((const char*)m_Name);
        // Starts as zeros, so a short name is padded and no bytes of a longer old name remain;
        // std::min cuts a name that exceeds the field.
        uint8_t field[kMipNameSize] = {};
        std::memcpy(field, name.data(), std::min(name.size(), kMipNameSize));
        // A name the file already holds is not written again: the file stays as it was.
        if (RewriteFilePart(m_FullPath, data, 0, field, sizeof field) != kFileOk)
            ShowMessage("Couldn't open the mip file!", m_FullPath);
    }
    EndDialog(IDOK);
}

void CMipDlg::OnEdit()
{
    // Kept in a member because OnEditDone imports from the same path later. Without a temporary
    // folder there is no edit.
    m_TempFile = m_TempDir.empty() ? std::string() : m_TempDir + DefaultLevelName();
    if (m_TempFile.empty())
        return;
    // The level is written only once the program is known, so a refused edit leaves no file.
    EditorProgram program = EditorProgramFor("pcx");
    m_Runner.Begin(
        m_hWnd, program.application, program.commandTemplate, m_TempFile,
        [this] {
            FileMessage msg;
            if (ExportMipLevel(m_Preview.Pixels().data(), m_Preview.Width(), m_Preview.Height(),
                    m_Palette, m_TempFile, &msg))
                return true;
            ShowFileMessage(msg);
            return false;
        },
        EditThreadForm::PostsFirst);
}

LRESULT CMipDlg::OnEditDone(WPARAM, LPARAM)
{
    return m_Runner.Finish([this] {
        FileMessage msg;
        if (ImportMipLevel(m_FullPath, Level(), m_TempFile, m_Palette, &msg))
            OnSelchangeLevel();
        else
            ShowFileMessage(msg);
    });
}

int ShowMipEditor(const EditorInputs& inputs)
{
    CMipDlg dlg(inputs, CWnd::FromHandle(::GetActiveWindow()));
    return (int)dlg.DoModal();
}
