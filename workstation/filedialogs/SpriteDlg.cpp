/*
 * Edits a sprite file frame by frame, with the header's values beside the picture. ReadHeader must
 * come first, as it sets the frame count and position that LoadPicture works from. A frame's
 * offsets are written when the user steps to another frame or exits, through WriteFrameInfo; type,
 * radius, beam length and synchronisation are written only by OnExit.
 */
#include "workstation/filedialogs/SpriteDlg.h"

#include "workstation/app/Messages.h"
#include "workstation/filedialogs/EditorSupport.h"
#include "workstation/formats/SpriteFile.h"

namespace {

// The position in this list is the type number in the sprite's header, so the order matters and
// the count must agree with the range check in ReadHeader.
const char* const kTypes[]
    = {"vp parallel upright", "facing upright", "vp parallel", "oriented", "vp parallel oriented"};

} // namespace

BEGIN_MESSAGE_MAP(CSpriteDlg, CPictureSeriesDlg)
ON_BN_CLICKED(1021, OnAdd)
END_MESSAGE_MAP()

CSpriteDlg::CSpriteDlg(const EditorInputs& inputs, CWnd* parent)
    : CPictureSeriesDlg(143, inputs, RECT{5, 25, 220, 155},
        CallsOf<SpriteFile>(&SpriteFile::ExportFrame, &SpriteFile::ImportFrame,
            &SpriteFile::AddFrameFromPcx, &SpriteFile::DeleteFrame),
        "Delete Frame", parent)
{
    m_ReloadsFailedReplace = true;
}

void CSpriteDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, 1007, m_FileName);
    DDX_Text(dx, 1011, m_FrameText);
    m_Floats.Exchange(dx, 1065, m_Radius);
    DDX_CBIndex(dx, 1013, m_Type);
    DDX_Check(dx, 1014, m_Synchronize);
    DDX_Text(dx, 1063, m_Width);
    DDX_Text(dx, 1064, m_Height);
    m_Floats.Exchange(dx, 1015, m_BeamLength);
    DDX_Text(dx, 1016, m_OriginX);
    DDX_Text(dx, 1017, m_OriginY);
}

BOOL CSpriteDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The names go in before ReadHeader, whose UpdateData(FALSE) selects one of them by index.
    for (const char* type : kTypes)
        ::SendDlgItemMessageA(m_hWnd, 1013, CB_ADDSTRING, 0, (LPARAM)type);
    m_Preview.SetUp(m_hWnd);
    if (ReadHeader())
        LoadPicture();
    return TRUE;
}

BOOL CSpriteDlg::PreTranslateMessage(MSG* msg)
{
    if (IsEnterIn(
            *this, msg, {1007, 1011, 1065, 1015, 1013, 1014, 1063, 1064, 1038, 1039, 1016, 1017}))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

void CSpriteDlg::ShowValues()
{
    m_FrameText.Format("Frame %d of %d", m_Current, m_Count);
    UpdateData(FALSE);
}

bool CSpriteDlg::ReadHeader()
{
    SpriteHeader header;
    FileMessage msg;
    if (!SpriteFile(m_FullPath).ReadHeader(header, &msg)) {
        Fail(msg);
        return false;
    }
    if (!msg.text.empty())
        ShowFileMessage(msg); // a note: the sprite opens all the same
    // A type outside 0 to 4 becomes -1, which selects nothing in the box: a header with type 7
    // shows no type.
    m_Type = header.type >= 0 && header.type < 5 ? header.type : -1;
    m_Radius = header.radius;
    m_Count = header.numframes;
    m_BeamLength = header.beamlength;
    // The box is the reverse of the stored number: synctype 0 ticks it.
    m_Synchronize = header.synctype == 0;
    m_Current = m_Count > 0 ? 1 : 0;
    ShowValues();
    return true;
}

bool CSpriteDlg::LoadPicture()
{
    WaitCursor wait;
    m_Preview.BeginLoad();
    // With no frames, delete, export, replace and edit are disabled and no frame is read, but the
    // fields and the pane are still updated.
    bool any = m_Current > 0;
    for (int id : {1019, 1008, 1005, 1003})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), any);
    Bytes pixels;
    SpriteFrame info;
    if (any) {
        FileMessage msg;
        if (!SpriteFile(m_FullPath).LoadFrame(m_Current, info, pixels, &msg)) {
            Fail(msg);
            return false;
        }
        if (!msg.text.empty())
            ShowFileMessage(msg); // cut short: shown as read
    }
    m_Width = info.width;
    m_Height = info.height;
    m_OriginX = info.originX;
    m_OriginY = info.originY;
    ::EnableWindow(::GetDlgItem(m_hWnd, 1039), any && m_Current < m_Count);
    ::EnableWindow(::GetDlgItem(m_hWnd, 1038), any && m_Current > 1);
    ShowValues();
    m_Preview.Show(std::move(pixels), int(info.width), int(info.height));
    if (!any)
        m_Preview.DrawPreview();
    return true;
}

bool CSpriteDlg::WriteFrameInfo()
{
    // UpdateData(TRUE) fails when a field does not hold a valid value, and the caller then stays
    // on this frame. It runs even without frames, because OnExit takes the header values from the
    // same members.
    if (!UpdateData(TRUE))
        return false;
    if (m_Current == 0)
        return true;
    FileMessage msg;
    if (!SpriteFile(m_FullPath).WriteFrameInfo(m_Current, m_OriginX, m_OriginY, &msg)) {
        Fail(msg);
        return false;
    }
    return true;
}

void CSpriteDlg::OnExit()
{
    // A field that cannot be read stops the exit here, so the user can correct it.
    if (!WriteFrameInfo())
        return;
    FileMessage msg;
    // A type still at -1 is written as 0. A header that cannot be written is reported, but the
    // dialog ends all the same.
    if (!SpriteFile(m_FullPath)
             .WriteHeader(
                 m_Type < 0 ? 0 : m_Type, m_Radius, m_BeamLength, m_Synchronize != 0, &msg))
        ShowFileMessage(msg);
    EndDialog(IDOK);
}

int ShowSpriteEditor(const EditorInputs& inputs)
{
    CSpriteDlg dlg(inputs, CWnd::FromHandle(::GetActiveWindow()));
    return (int)dlg.DoModal();
}
