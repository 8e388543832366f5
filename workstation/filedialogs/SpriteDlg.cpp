#include "workstation/filedialogs/SpriteDlg.h"

#include "workstation/app/Messages.h"
#include "workstation/app/Pickers.h"
#include "workstation/filedialogs/EditorSupport.h"
#include "workstation/formats/SpriteFile.h"

namespace {

const FileFilters kFramePcxFilter = {{"PCX *.pcx", "*.pcx"}, {"All Files *.*", "*.*"}};
const char* const kTypes[]
    = {"vp parallel upright", "facing upright", "vp parallel", "oriented", "vp parallel oriented"};

} // namespace

BEGIN_MESSAGE_MAP(CSpriteDlg, CPreviewDlg)
ON_BN_CLICKED(1039, OnNext)
ON_BN_CLICKED(1038, OnPrevious)
ON_BN_CLICKED(1008, OnExport)
ON_BN_CLICKED(1005, OnReplace)
ON_BN_CLICKED(1019, OnDelete)
ON_BN_CLICKED(1021, OnAdd)
ON_BN_CLICKED(1003, OnEdit)
END_MESSAGE_MAP()

CSpriteDlg::CSpriteDlg(const EditorInputs& inputs, CWnd* parent)
    : CPreviewDlg(143, inputs, RECT{5, 25, 220, 155}, parent)
{}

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
    for (const char* type : kTypes)
        ::SendDlgItemMessageA(m_hWnd, 1013, CB_ADDSTRING, 0, (LPARAM)type);
    m_Preview.SetUp(m_hWnd);
    if (ReadHeader())
        LoadFrame();
    return TRUE;
}

BOOL CSpriteDlg::PreTranslateMessage(MSG* msg)
{
    if (IsEnterIn(
            *this, msg, {1007, 1011, 1065, 1015, 1013, 1014, 1063, 1064, 1038, 1039, 1016, 1017}))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

std::string CSpriteDlg::FrameName(int frame) const
{
    return NameBeforeDot((const char*)m_FileName) + "_" + std::to_string(frame) + ".pcx";
}

void CSpriteDlg::ShowValues()
{
    m_FrameText.Format("Frame %d of %d", m_Current, m_Frames);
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
    m_Type = header.type >= 0 && header.type < 5 ? header.type : -1;
    m_Radius = header.radius;
    m_Frames = header.numframes;
    m_BeamLength = header.beamlength;
    m_Synchronize = header.synctype == 0;
    m_Current = m_Frames > 0 ? 1 : 0;
    ShowValues();
    return true;
}

bool CSpriteDlg::LoadFrame()
{
    WaitCursor wait;
    m_Preview.BeginLoad();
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
    ::EnableWindow(::GetDlgItem(m_hWnd, 1039), any && m_Current < m_Frames);
    ::EnableWindow(::GetDlgItem(m_hWnd, 1038), any && m_Current > 1);
    ShowValues();
    m_Preview.Show(std::move(pixels), int(info.width), int(info.height));
    if (!any)
        m_Preview.DrawPreview();
    return true;
}

bool CSpriteDlg::WriteFrameInfo()
{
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

void CSpriteDlg::OnNext()
{
    if (m_Current >= m_Frames || !WriteFrameInfo())
        return;
    ++m_Current;
    LoadFrame();
}

void CSpriteDlg::OnPrevious()
{
    if (m_Current <= 1 || !WriteFrameInfo())
        return;
    --m_Current;
    LoadFrame();
}

void CSpriteDlg::OnExit()
{
    if (!WriteFrameInfo())
        return;
    FileMessage msg;
    if (!SpriteFile(m_FullPath)
             .WriteHeader(
                 m_Type < 0 ? 0 : m_Type, m_Radius, m_BeamLength, m_Synchronize != 0, &msg))
        ShowFileMessage(msg);
    EndDialog(IDOK);
}

void CSpriteDlg::OnExport()
{
    if (m_Current == 0)
        return;
    std::string path = PickSaveFile(kFramePcxFilter, "pcx", FrameName(m_Current), m_hWnd);
    if (path.empty())
        return;
    WaitCursor wait;
    FileMessage msg;
    if (SpriteFile(m_FullPath).ExportFrame(m_Current, path, m_Palette, &msg))
        EditorCheckForFile(path);
    else
        Fail(msg);
}

void CSpriteDlg::OnReplace()
{
    if (m_Current == 0)
        return;
    std::string path = PickEditorFile(kFramePcxFilter, "pcx", FrameName(m_Current), m_hWnd);
    if (path.empty())
        return;
    WaitCursor wait;
    FileMessage msg;
    if (!SpriteFile(m_FullPath).ImportFrame(m_Current, path, m_Palette, &msg)) {
        Fail(msg);
        if (msg.caption == m_FullPath)
            return;
    }
    LoadFrame();
}

void CSpriteDlg::OnAdd()
{
    std::string path = PickEditorFile(kFramePcxFilter, "pcx", FrameName(m_Current + 1), m_hWnd);
    if (path.empty())
        return;
    WaitCursor wait;
    FileMessage msg;
    if (!SpriteFile(m_FullPath).AddFrameFromPcx(m_Current, path, m_Palette, &msg)) {
        Fail(msg);
        return;
    }
    ++m_Frames;
    ++m_Current;
    LoadFrame();
}

void CSpriteDlg::OnDelete()
{
    if (m_Current == 0
        || ShowMessage("Sure you want to do this?", "Delete Frame", MB_OKCANCEL) != IDOK)
        return;
    FileMessage msg;
    if (!SpriteFile(m_FullPath).DeleteFrame(m_Current, &msg)) {
        Fail(msg);
        return;
    }
    --m_Frames;
    m_Current = m_Frames > 0 ? 1 : 0;
    LoadFrame();
}

void CSpriteDlg::OnEdit()
{
    if (m_Current == 0)
        return;
    m_TempFile = m_TempDir.empty() ? std::string() : m_TempDir + FrameName(m_Current);
    EditorProgram program = EditorProgramFor("pcx");
    m_Runner.Begin(m_hWnd, program.application, program.commandTemplate, m_TempFile, [this] {
        WaitCursor wait;
        FileMessage msg;
        if (SpriteFile(m_FullPath).ExportFrame(m_Current, m_TempFile, m_Palette, &msg))
            return true;
        ShowFileMessage(msg);
        return false;
    });
}

LRESULT CSpriteDlg::OnEditDone(WPARAM, LPARAM)
{
    return m_Runner.Finish([this] {
        FileMessage msg;
        if (!SpriteFile(m_FullPath).ImportFrame(m_Current, m_TempFile, m_Palette, &msg))
            ShowFileMessage(msg);
        LoadFrame();
    });
}

int ShowSpriteEditor(const EditorInputs& inputs)
{
    CSpriteDlg dlg(inputs, CWnd::FromHandle(::GetActiveWindow()));
    return (int)dlg.DoModal();
}
