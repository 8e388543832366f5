/*
 * Edits a model's header values and flags and pages through its skins. ReadHeader fills m_Header
 * and the skin count, and LoadPicture then shows the current skin, so the header must be read
 * first. Field values and flags collect in m_Header and reach the file only in OnExit. The flags
 * dialog works on its own copy, which is taken over only when it closes with OK.
 */
#include "workstation/filedialogs/ModelDlg.h"

#include "workstation/app/Messages.h"
#include "workstation/filedialogs/EditorSupport.h"

BEGIN_MESSAGE_MAP(CModelFlagsDlg, CDialog)
ON_BN_CLICKED(1051, OnOk)
END_MESSAGE_MAP()

CModelFlagsDlg::CModelFlagsDlg(uint32_t flags, CWnd* parent)
    : CDialog(147, parent), m_Flags(flags), m_Trail(ModelTrailIndex(flags)),
      m_Rotates((flags & 8) != 0)
{}

void CModelFlagsDlg::DoDataExchange(CDataExchange* dx)
{
    // m_Trail is the zero-based place in the radio group that starts at 1060, so 0 stands for
    // button 1060 itself.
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
    // Reached only when the fields were read without error, so m_Flags keeps its old value
    // otherwise.
    m_Flags = ModelFlagsFromChoice(m_Flags, m_Trail, m_Rotates != 0);
    EndDialog(IDOK);
}

// ---------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CModelDlg, CPictureSeriesDlg)
ON_BN_CLICKED(1040, OnAdd)
ON_BN_CLICKED(1020, OnFlags)
END_MESSAGE_MAP()

CModelDlg::CModelDlg(const EditorInputs& inputs, CWnd* parent)
    : CPictureSeriesDlg(142, inputs, RECT{5, 30, 220, 155},
        CallsOf<ModelFile>(&ModelFile::ExportSkin, &ModelFile::ImportSkin, &ModelFile::AddSkin,
            &ModelFile::DeleteSkin),
        "Delete Skin", parent)
{
    m_AddShowsLast = true;
}

void CModelDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, 1007, m_FileName);
    DDX_Text(dx, 1010, m_SkinText);
    DDX_Text(dx, 1063, m_Width);
    DDX_Text(dx, 1064, m_Height);
    DDX_Check(dx, 1022, m_Synchronize);
    // Three runs of three controls: 1023 to 1025 for scale, 1026 to 1028 for origin, 1029 to 1031
    // for eye. With i = 2 the fields are 1025, 1028 and 1031.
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
    // LoadPicture relies on the count, current skin and size that ReadHeader sets, so it is
    // skipped when the header cannot be read.
    if (ReadHeader())
        LoadPicture();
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

bool CModelDlg::ReadHeader()
{
    FileMessage msg;
    if (!ModelFile(m_FullPath).ReadHeader(m_Header, &msg)) {
        Fail(msg);
        return false;
    }
    m_Width = UINT(m_Header.skinwidth);
    m_Height = UINT(m_Header.skinheight);
    m_Count = m_Header.numskins;
    // Skins count from 1 here, and 0 means the model has none.
    m_Current = m_Count > 0 ? 1 : 0;
    // The check box is the reverse of the stored number: synctype 0 ticks it.
    m_Synchronize = m_Header.synctype == 0;
    return true;
}

bool CModelDlg::LoadPicture()
{
    m_Preview.BeginLoad();
    // A model without skins is a normal state: the buttons that need a skin go off and the text
    // reads "Skin 0 of 0".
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
    // With three skins and the first one current, 1039 is enabled and 1038 is not; at the third it
    // is the other way round.
    m_SkinText.Format("Skin %d of %d", m_Current, m_Count);
    ::EnableWindow(::GetDlgItem(m_hWnd, 1039), any && m_Current < m_Count);
    ::EnableWindow(::GetDlgItem(m_hWnd, 1038), any && m_Current > 1);
    UpdateData(FALSE);
    if (any)
        m_Preview.Show(std::move(pixels), int(m_Width), int(m_Height));
    else
        m_Preview.DrawPreview(); // the rectangle alone while there is no skin
    return true;
}

void CModelDlg::OnExit()
{
    // A field that cannot be read keeps the dialog open, whereas a failed write below shows its
    // message and still closes it.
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

int ShowModelEditor(const EditorInputs& inputs)
{
    CModelDlg dlg(inputs, CWnd::FromHandle(::GetActiveWindow()));
    return (int)dlg.DoModal();
}
