/*
 * Shows a PCX picture and turns the pixels held by the preview pane into other files. LoadImage
 * fills the pane and the size fields, at the start and again after an outside edit, and enables
 * the conversions the result allows. The lump, mip and sprite handlers ask for a path, build the
 * new file in memory and hand it to Write. The palette handler goes back to the PCX file instead,
 * because it wants the colours stored there and not the palette used for showing.
 */
#include "workstation/filedialogs/PcxDlg.h"

#include "formats/Mip.h"
#include "workstation/app/Messages.h"
#include "workstation/app/Pickers.h"
#include "workstation/filedialogs/EditorSupport.h"
#include "workstation/formats/LumpFile.h"
#include "workstation/formats/Pcx.h"
#include "workstation/formats/SpriteFile.h"

BEGIN_MESSAGE_MAP(CPcxDlg, CPreviewDlg)
ON_BN_CLICKED(1003, OnEdit)
ON_BN_CLICKED(1054, OnMakeLump)
ON_BN_CLICKED(1074, OnMakeMip)
ON_BN_CLICKED(1070, OnMakeSprite)
ON_BN_CLICKED(1087, OnExtractPalette)
END_MESSAGE_MAP()

CPcxDlg::CPcxDlg(const EditorInputs& inputs, CWnd* parent)
    : CPreviewDlg(137, inputs, RECT{5, 25, 220, 150}, parent)
{}

void CPcxDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, 1015, m_FileName);
    DDX_Text(dx, 1063, m_Width);
    DDX_Text(dx, 1064, m_Height);
}

BOOL CPcxDlg::OnInitDialog()
{
    // The base class sets up the pane, which LoadImage needs.
    CPreviewDlg::OnInitDialog();
    // A picture that cannot be read opens no window: its message alone says so.
    if (!LoadImage())
        EndDialog(IDOK);
    return TRUE;
}

BOOL CPcxDlg::PreTranslateMessage(MSG* msg)
{
    // TRUE marks the message as handled, so Enter in these fields does not go on to press the
    // dialog's default button.
    if (IsEnterIn(*this, msg, {1015, 1063, 1064}))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

bool CPcxDlg::LoadImage()
{
    WaitCursor wait;
    m_Preview.BeginLoad();
    Bytes pixels;
    int width = 0, height = 0;
    FileMessage msg;
    bool loaded = LoadPcxFile(m_FullPath, m_Palette, pixels, &width, &height, &msg) != 0;
    if (!loaded) {
        // A picture the program left damaged: said once, and nothing can be made of it.
        ShowFileMessage(msg);
        // The size goes with the pixels, so the fields show 0 by 0 after a failure.
        width = height = 0;
        pixels.clear();
    }
    // Lump, sprite and palette need only a picture that loaded. The mip button also needs both
    // sides to be multiples of 16: 64 by 48 enables it, 64 by 50 does not, as 50 % 16 is 2.
    for (int id : {1054, 1070, 1087})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), loaded);
    ::EnableWindow(::GetDlgItem(m_hWnd, 1074), loaded && width % 16 == 0 && height % 16 == 0);
    // UpdateData(FALSE) copies the members into the controls, so the sizes are stored first.
    m_Width = UINT(width);
    m_Height = UINT(height);
    UpdateData(FALSE);
    m_Preview.Show(std::move(pixels), width, height);
    return loaded;
}

std::string CPcxDlg::AskSavePath(
    const char* extension, const char* filterName, const std::string& name)
{
    FileFilters filter = {{filterName, std::string("*.") + extension}, {"All Files *.*", "*.*"}};
    return PickSaveFile(filter, extension, name, m_hWnd);
}

void CPcxDlg::Write(const std::string& path, const Bytes& data, const char* failure)
{
    // Empty data counts as a failed conversion and is caught before the write, so it cannot
    // replace an existing file with an empty one.
    if (data.empty() || WriteFileReplacing(path, data) != kFileOk) {
        ShowMessage(failure, path);
        return;
    }
    EditorCheckForFile(path);
}

void CPcxDlg::OnMakeLump()
{
    std::string base = NameBeforeDot((const char*)m_FileName);
    std::string path = AskSavePath("lmp", "LMP *.lmp", base + ".lmp");
    if (path.empty() || !m_Preview.HasPicture())
        return;
    // LoadImage sets the pixels and both sizes together, which keeps the buffer and the dimensions
    // passed here in step.
    Write(path, MakeLump(m_Preview.Pixels().data(), m_Width, m_Height),
        "Couldn't create the lump file!");
}

void CPcxDlg::OnMakeMip()
{
    std::string base = NameBeforeDot((const char*)m_FileName);
    std::string path = AskSavePath("mip", "MIP *.mip", base + ".mip");
    if (path.empty() || !m_Preview.HasPicture())
        return;
    // The conversion gets a copy, so the pane's own pixels stay as they are.
    Bytes pixels = m_Preview.Pixels();
    // At most the first 16 characters of the base name are passed as the texture's name; the
    // offered file name keeps them all.
    Write(path, MakeMipTexture(pixels.data(), m_Width, m_Height, m_Palette, base.substr(0, 16)),
        "Couldn't create the mip file!");
}

void CPcxDlg::OnMakeSprite()
{
    std::string base = NameBeforeDot((const char*)m_FileName);
    std::string path = AskSavePath("spr", "SPR *.spr", base + ".spr");
    if (path.empty() || !m_Preview.HasPicture())
        return;
    Write(path, MakeSprite(m_Preview.Pixels().data(), int(m_Width), int(m_Height)),
        "Couldn't create the sprite file!");
}

void CPcxDlg::OnExtractPalette()
{
    // A damaged picture's last bytes are no palette.
    if (!m_Preview.HasPicture())
        return;
    std::string path = AskSavePath("lmp", "LMP *.lmp", "palette.lmp");
    if (path.empty())
        return;
    // The picture is read before anything is created, so a picture that cannot give its palette
    // leaves no empty lump behind.
    Bytes data;
    if (ReadWholeFile(m_FullPath, data) != kFileOk) {
        ShowMessage("Couldn't open pcx file!", m_FullPath);
        OnExit();
        return;
    }
    // The last 768 bytes are taken as the palette, 256 colours of three bytes each. The length
    // test keeps data.end() - 768 inside the buffer and past the header.
    if (data.size() < kPcxHeaderSize + 1 + 768) {
        ShowMessage("Not a valid pcx file!", m_FullPath);
        return;
    }
    Write(path, Bytes(data.end() - 768, data.end()), "Couldn't create the lump file!");
}

void CPcxDlg::OnEdit()
{
    // The paint program works on the file itself: no copy, no template.
    m_Runner.Begin(
        m_hWnd, EditorApplication("pcx"), "%file", m_FullPath, [] { return true; },
        EditThreadForm::DisablesItself);
}

LRESULT CPcxDlg::OnEditDone(WPARAM, LPARAM)
{
    // The program worked on m_FullPath itself, so reading it again is enough. The result of
    // LoadImage is dropped: a picture that has become unreadable leaves the dialog open, unlike at
    // the start.
    return m_Runner.Finish([this] { LoadImage(); }, false);
}

int ShowPcxEditor(const EditorInputs& inputs)
{
    CPcxDlg dlg(inputs, CWnd::FromHandle(::GetActiveWindow()));
    return (int)dlg.DoModal();
}
