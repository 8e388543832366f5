#include "workstation/filedialogs/ModelDlg.h"

#include "workstation/app/Messages.h"
#include "workstation/app/Pickers.h"
#include "workstation/filedialogs/EditorSupport.h"

namespace {

const FileFilters kSkinPcxFilter = {{"PCX *.pcx", "*.pcx"}, {"All Files *.*", "*.*"}};

} // namespace

BEGIN_MESSAGE_MAP(CModelFlagsDlg, CDialog)
ON_BN_CLICKED(1051, OnOk)
END_MESSAGE_MAP()

CModelFlagsDlg::CModelFlagsDlg(uint32_t flags, CWnd* parent)
    : CDialog(147, parent), m_Flags(flags), m_Trail(ModelTrailIndex(flags)),
      m_Rotates((flags & 8) != 0)
{}

void CModelFlagsDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Radio(dx, 1060, m_Trail);
    DDX_Check(dx, 1045, m_Rotates);
}

BOOL CModelFlagsDlg::PreTranslateMessage(MSG* msg)
{
    if (IsEnterIn(*this, msg, {1060, 1061, 1062, 1063, 1064, 1065, 1066, 1067, 1045}))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

void CModelFlagsDlg::OnOk()
{
    if (!UpdateData(TRUE))
        return;
    m_Flags = ModelFlagsFromChoice(m_Flags, m_Trail, m_Rotates != 0);
    EndDialog(IDOK);
}

// ---------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CModelDlg, CPreviewDlg)
ON_BN_CLICKED(1019, OnDeleteSkin)
ON_BN_CLICKED(1003, OnEditSkin)
ON_BN_CLICKED(1008, OnExportSkin)
ON_BN_CLICKED(1040, OnAddSkin)
ON_BN_CLICKED(1039, OnNext)
ON_BN_CLICKED(1038, OnPrevious)
ON_BN_CLICKED(1005, OnReplaceSkin)
ON_BN_CLICKED(1020, OnFlags)
END_MESSAGE_MAP()

CModelDlg::CModelDlg(const EditorInputs& inputs, CWnd* parent)
    : CPreviewDlg(142, inputs, RECT{5, 30, 220, 155}, parent)
{}

void CModelDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, 1007, m_FileName);
    DDX_Text(dx, 1010, m_SkinText);
    DDX_Text(dx, 1063, m_Width);
    DDX_Text(dx, 1064, m_Height);
    DDX_Check(dx, 1022, m_Synchronize);
    for (int i = 0; i < 3; ++i) {
        m_Floats.Exchange(dx, 1023 + i, m_Header.scale[i]);
        m_Floats.Exchange(dx, 1026 + i, m_Header.origin[i]);
        m_Floats.Exchange(dx, 1029 + i, m_Header.eye[i]);
    }
    m_Floats.Exchange(dx, 1065, m_Header.radius);
}

BOOL CModelDlg::OnInitDialog()
{
    CPreviewDlg::OnInitDialog();
    if (ReadHeader())
        LoadSkin();
    return TRUE;
}

BOOL CModelDlg::PreTranslateMessage(MSG* msg)
{
    if (IsEnterIn(*this, msg,
            {1007, 1063, 1064, 1022, 1065, 1010, 1038, 1039, 1023, 1024, 1025, 1026, 1027, 1028,
                1029, 1030, 1031}))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

std::string CModelDlg::SkinName(int skin) const
{
    return NameBeforeDot((const char*)m_FileName) + "_" + std::to_string(skin) + ".pcx";
}

bool CModelDlg::ReadHeader()
{
    FileMessage msg;
    if (!ModelFile(m_FullPath).ReadHeader(m_Header, &msg)) {
        Fail(msg);
        return false;
    }
    m_Width = UINT(m_Header.skinwidth);
    m_Height = UINT(m_Header.skinheight);
    m_Skins = m_Header.numskins;
    m_Current = m_Skins > 0 ? 1 : 0;
    m_Synchronize = m_Header.synctype == 0;
    return true;
}

bool CModelDlg::LoadSkin()
{
    m_Preview.BeginLoad();
    bool any = m_Current > 0;
    for (int id : {1008, 1005, 1019})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), any);
    Bytes pixels;
    if (any) {
        WaitCursor wait;
        FileMessage msg;
        if (!ModelFile(m_FullPath).LoadSkin(m_Current, pixels, &msg)) {
            Fail(msg);
            return false;
        }
    }
    m_SkinText.Format("Skin %d of %d", m_Current, m_Skins);
    ::EnableWindow(::GetDlgItem(m_hWnd, 1039), any && m_Current < m_Skins);
    ::EnableWindow(::GetDlgItem(m_hWnd, 1038), any && m_Current > 1);
    UpdateData(FALSE);
    if (any)
        m_Preview.Show(std::move(pixels), int(m_Width), int(m_Height));
    else
        m_Preview.DrawPreview(); // the rectangle alone while there is no skin
    return true;
}

void CModelDlg::OnNext()
{
    if (m_Current >= m_Skins)
        return;
    ++m_Current;
    LoadSkin();
}

void CModelDlg::OnPrevious()
{
    if (m_Current <= 1)
        return;
    --m_Current;
    LoadSkin();
}

void CModelDlg::OnExit()
{
    if (!UpdateData(TRUE))
        return;
    FileMessage msg;
    if (!ModelFile(m_FullPath).WriteHeader(m_Header, m_Synchronize != 0, &msg))
        ShowFileMessage(msg);
    EndDialog(IDOK);
}

void CModelDlg::OnFlags()
{
    CModelFlagsDlg flags(m_Header.flags, this);
    if (flags.DoModal() == IDOK)
        m_Header.flags = flags.m_Flags;
}

void CModelDlg::OnExportSkin()
{
    if (m_Current == 0)
        return;
    std::string path = PickSaveFile(kSkinPcxFilter, "pcx", SkinName(m_Current), m_hWnd);
    if (path.empty())
        return;
    WaitCursor wait;
    FileMessage msg;
    ListWritten(ModelFile(m_FullPath).ExportSkin(m_Current, path, m_Palette, &msg), path, msg);
}

void CModelDlg::OnReplaceSkin()
{
    if (m_Current == 0)
        return;
    std::string path = PickEditorFile(kSkinPcxFilter, "pcx", SkinName(m_Current), m_hWnd);
    if (path.empty())
        return;
    WaitCursor wait;
    FileMessage msg;
    if (ModelFile(m_FullPath).ImportSkin(m_Current, path, m_Palette, &msg))
        LoadSkin();
    else
        Fail(msg);
}

void CModelDlg::OnAddSkin()
{
    std::string path = PickEditorFile(kSkinPcxFilter, "pcx", SkinName(m_Current + 1), m_hWnd);
    if (path.empty())
        return;
    WaitCursor wait;
    FileMessage msg;
    if (!ModelFile(m_FullPath).AddSkin(m_Current, path, m_Palette, &msg)) {
        Fail(msg);
        return;
    }
    ++m_Skins;
    m_Current = m_Skins;
    LoadSkin();
}

void CModelDlg::OnDeleteSkin()
{
    if (m_Current == 0
        || ShowMessage("Sure you want to do this?", "Delete Skin", MB_OKCANCEL) != IDOK)
        return;
    FileMessage msg;
    if (!ModelFile(m_FullPath).DeleteSkin(m_Current, &msg)) {
        Fail(msg);
        return;
    }
    --m_Skins;
    m_Current = m_Skins > 0 ? 1 : 0;
    LoadSkin();
}

void CModelDlg::OnEditSkin()
{
    if (m_Current == 0)
        return;
    m_TempFile = m_TempDir.empty() ? std::string() : m_TempDir + SkinName(m_Current);
    EditorProgram program = EditorProgramFor("pcx");
    m_Runner.Begin(m_hWnd, program.application, program.commandTemplate, m_TempFile, [this] {
        WaitCursor wait;
        FileMessage msg;
        if (ModelFile(m_FullPath).ExportSkin(m_Current, m_TempFile, m_Palette, &msg))
            return true;
        ShowFileMessage(msg);
        return false;
    });
}

LRESULT CModelDlg::OnEditDone(WPARAM, LPARAM)
{
    return m_Runner.Finish([this] {
        FileMessage msg;
        if (!ModelFile(m_FullPath).ImportSkin(m_Current, m_TempFile, m_Palette, &msg))
            ShowFileMessage(msg);
        LoadSkin();
    });
}

int ShowModelEditor(const EditorInputs& inputs)
{
    CModelDlg dlg(inputs, CWnd::FromHandle(::GetActiveWindow()));
    return (int)dlg.DoModal();
}
