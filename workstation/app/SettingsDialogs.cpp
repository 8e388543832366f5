/*
 * Runs the workstation's settings dialogs, carrying values between their controls and members
 * through data exchange. Options and the small entry dialogs work on their own members, which the
 * caller fills before and reads after. Edit Configurations, file types and filters instead change
 * the caller's vector directly, at the moment of each action. These three rebuild their list with
 * Fill after a change, because rows refer back to the vector by position or by text. Browse
 * buttons share one path: BrowseInto reads the fields, asks a picker, then refreshes the fields.
 */
#include "workstation/app/SettingsDialogs.h"

#include "workstation/app/DialogKeys.h"
#include "workstation/app/PathText.h"
#include "workstation/app/Pickers.h"

#include <algorithm>
#include <functional>

namespace {

const FileFilters kProgramFilter = {{"Application exe *.exe", "*.exe"}};
const FileFilters kPaletteFilter = {{"Graphical Lump lmp *.lmp", "*.lmp"}};
// One entry can hold several patterns, separated by semicolons.
const FileFilters kApplicationsFilter = {{"Applications", "*.exe;*.bat;*.com"},
    {"Batch File *.bat", "*.bat"}, {"Executable *.exe", "*.exe"}};

// Reads the fields (so typed text survives), asks, and on a choice stores it and reloads them.
void BrowseInto(CDialog& dialog, CString& field, const std::function<std::string()>& ask)
{
    // UpdateData reads every control of the dialog, not just the browsed one, since the refresh at
    // the end rewrites them all from the members. If a field does not parse, such as letters in a
    // numeric edit, no picker opens.
    if (!dialog.UpdateData(TRUE))
        return;
    const std::string chosen = ask();
    if (chosen.empty())
        return;
    field = chosen.c_str();
    dialog.UpdateData(FALSE);
}

std::string ChosenDirectory(HWND owner)
{
    // An empty answer must stay empty, because BrowseInto takes empty text for Cancel; adding a
    // separator to it would overwrite the field with a bare separator.
    std::string directory = PickDirectory(std::string(), owner);
    return directory.empty() ? directory : WithSeparator(directory);
}

// The fields of a game configuration, alike in Edit Configurations and Add Game Configuration.
void ExchangeConfigFields(CDataExchange* dx, CString& title, CString& command, CString& program)
{
    // Both templates have to keep these three control ids for the title, command and program
    // edits.
    DDX_Text(dx, 1000, title);
    DDX_Text(dx, 1001, command);
    DDX_Text(dx, 1002, program);
}

void BrowseApplication(CDialog& dialog, CString& program)
{
    // The lambda holds the dialog by reference, which is enough because BrowseInto calls it before
    // returning.
    BrowseInto(dialog, program, [&] { return PickOpenFile(kApplicationsFilter, dialog.m_hWnd); });
}

} // namespace

// ---------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(COptionsDlg, CDialog)
ON_BN_CLICKED(1083, OnBrowseProgram)
ON_BN_CLICKED(1081, OnBrowseDirectory)
ON_BN_CLICKED(1085, OnBrowsePalette)
ON_BN_CLICKED(1082, OnBrowseTemp)
ON_BN_CLICKED(1004, OnExit)
END_MESSAGE_MAP()

void COptionsDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, 1077, m_CommandLine);
    DDX_Text(dx, 1078, m_Program);
    DDX_Text(dx, 1084, m_Directory);
    DDX_Text(dx, 1086, m_Gamma);
    DDX_Text(dx, 1079, m_Palette);
    DDX_Text(dx, 1080, m_TempPath);
    DDX_Check(dx, 1105, m_DateUK);
    DDX_Check(dx, 1106, m_SortTypeByExtension);
    DDX_Check(dx, 1114, m_PakLower);
}

BOOL COptionsDlg::PreTranslateMessage(MSG* msg)
{
    // Answering TRUE marks the message as handled, so Enter in one of these edits never reaches
    // the dialog's default button.
    if (IsEnterIn(*this, msg, {1077, 1078, 1084, 1086, 1079, 1080}))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

void COptionsDlg::OnBrowseProgram()
{
    BrowseInto(*this, m_Program, [this] { return PickOpenFile(kProgramFilter, m_hWnd); });
}

void COptionsDlg::OnBrowseDirectory()
{
    BrowseInto(*this, m_Directory, [this] { return ChosenDirectory(m_hWnd); });
}

void COptionsDlg::OnBrowsePalette()
{
    BrowseInto(*this, m_Palette, [this] { return PickOpenFile(kPaletteFilter, m_hWnd); });
}

void COptionsDlg::OnBrowseTemp()
{
    BrowseInto(*this, m_TempPath, [this] { return ChosenDirectory(m_hWnd); });
}

void COptionsDlg::CopyFrom(const WorkstationSettings& s)
{
    // Sets members only and touches no control, so call it before DoModal, whose first data
    // exchange displays them. The pairs must match those in CopyTo: m_Program belongs to
    // m_ConfigExecDefault and m_Directory to m_DefaultPath.
    m_CommandLine = s.m_CommandLineDefault.c_str();
    m_Directory = s.m_DefaultPath.c_str();
    m_Program = s.m_ConfigExecDefault.c_str();
    m_Gamma = s.m_GammaCorrect;
    m_Palette = s.m_PalettePath.c_str();
    m_TempPath = s.m_TempPath.c_str();
    m_DateUK = s.m_DateUK;
    m_SortTypeByExtension = s.m_SortTypeByExtension;
    m_PakLower = s.m_PakLower;
}

void COptionsDlg::CopyTo(WorkstationSettings& s) const
{
    // Meant for after the dialog closed with IDOK: the members hold the typed values only once
    // OnOK has run the data exchange.
    s.m_CommandLineDefault = (const char*)m_CommandLine;
    s.m_DefaultPath = (const char*)m_Directory;
    s.m_ConfigExecDefault = (const char*)m_Program;
    s.m_GammaCorrect = m_Gamma;
    s.m_PalettePath = (const char*)m_Palette;
    s.m_TempPath = (const char*)m_TempPath;
    // A check box exchanges as an int, so each flag is turned into a bool here.
    s.m_DateUK = m_DateUK != 0;
    s.m_SortTypeByExtension = m_SortTypeByExtension != 0;
    s.m_PakLower = m_PakLower != 0;
}

// ---------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CEditConfigsDlg, CDialog)
ON_LBN_SELCHANGE(1101, ShowSelected)
ON_BN_CLICKED(1090, OnAdd)
ON_BN_CLICKED(1075, OnRemove)
ON_BN_CLICKED(1003, OnBrowse)
ON_BN_CLICKED(1004, OnExit)
END_MESSAGE_MAP()

void CEditConfigsDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, 1101, m_List);
    ExchangeConfigFields(dx, m_Title, m_Command, m_Program);
}

BOOL CEditConfigsDlg::OnInitDialog()
{
    // The base call runs the data exchange that attaches m_List to its control, so Fill can only
    // come after it.
    CDialog::OnInitDialog();
    Fill();
    return TRUE;
}

void CEditConfigsDlg::Fill()
{
    m_List.ResetContent();
    for (size_t n = 0; n < m_Configs.size(); ++n) {
        int row = m_List.AddString(m_Configs[n].Config_Name.c_str());
        // The row keeps the configuration's position in the vector, so a lookup works whichever
        // row AddString chose.
        m_List.SetItemData(row, (DWORD_PTR)n);
    }
    UpdateData(FALSE);
    // Forgets the shown position before ShowSelected stores the edits. After position 1 of three
    // is removed, the former position 2 sits at 1, and a stale m_Shown of 1 would write the
    // removed configuration's text over it.
    m_Shown = -1;
    m_List.SetCurSel(0);
    // SetCurSel sends no selection-change notice, so the first row's fields are loaded by hand.
    ShowSelected();
}

void CEditConfigsDlg::StoreShown()
{
    // With m_Shown at -1 the edits belong to no configuration and nothing is stored; the upper
    // bound guards against a vector that has shrunk.
    if (m_Shown < 0 || size_t(m_Shown) >= m_Configs.size() || !UpdateData(TRUE))
        return;
    GameConfig& c = m_Configs[size_t(m_Shown)];
    c.Config_Name = (const char*)m_Title;
    c.Config_Command = (const char*)m_Command;
    c.Config_Program = (const char*)m_Program;
}

void CEditConfigsDlg::ShowSelected()
{
    if (m_List.GetCount() <= 0)
        return;
    // Must run while m_Shown still names the old configuration. Going from position 0 to 2, the
    // edits are first saved to 0, and only then are the members loaded from 2.
    StoreShown();
    int row = m_List.GetCurSel();
    if (row < 0)
        return;
    size_t n = (size_t)m_List.GetItemData(row);
    if (n >= m_Configs.size())
        return;
    m_Shown = int(n);
    m_Title = m_Configs[n].Config_Name.c_str();
    m_Command = m_Configs[n].Config_Command.c_str();
    m_Program = m_Configs[n].Config_Program.c_str();
    UpdateData(FALSE);
}

void CEditConfigsDlg::OnAdd()
{
    if (m_AddConfiguration)
        m_AddConfiguration();
    // The callback may have changed the vector behind m_Configs, so every row and its position is
    // built anew.
    Fill();
}

void CEditConfigsDlg::OnRemove()
{
    int row = m_List.GetCurSel();
    if (row < 0)
        return;
    size_t n = (size_t)m_List.GetItemData(row);
    // Erasing moves later configurations down by one, so the positions held in the rows are stale
    // until Fill has run.
    if (n < m_Configs.size())
        m_Configs.erase(m_Configs.begin() + std::ptrdiff_t(n));
    Fill();
}

// The chosen path goes into the edit and m_Program; the vector receives it at the next StoreShown.
void CEditConfigsDlg::OnBrowse() { BrowseApplication(*this, m_Program); }

void CEditConfigsDlg::OnExit()
{
    // EndDialog does no data exchange, so the last edits have to be stored first.
    StoreShown();
    EndDialog(IDOK);
}

// ---------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CAddConfigDlg, CDialog)
ON_BN_CLICKED(1003, OnBrowse)
END_MESSAGE_MAP()

void CAddConfigDlg::DoDataExchange(CDataExchange* dx)
{
    ExchangeConfigFields(dx, m_Title, m_Command, m_Program);
}

void CAddConfigDlg::OnBrowse() { BrowseApplication(*this, m_Program); }

// ---------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFileTypesDlg, CDialog)
ON_BN_CLICKED(1090, OnAdd)
ON_BN_CLICKED(1019, OnDelete)
ON_BN_CLICKED(IDOK, OnExit)
END_MESSAGE_MAP()

void CFileTypesDlg::DoDataExchange(CDataExchange* dx) { DDX_Control(dx, 1088, m_List); }

BOOL CFileTypesDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The columns must exist before Fill, which writes the type name into column 1.
    m_List.InsertColumn(0, "Extension", LVCFMT_LEFT, 80);
    m_List.InsertColumn(1, "Type Name", LVCFMT_LEFT, 200);
    Fill();
    return TRUE;
}

void CFileTypesDlg::Fill()
{
    m_List.DeleteAllItems();
    for (size_t n = 0; n < m_Types.size(); ++n) {
        // The index 0 is only a request: a sorting list puts the item where it belongs and answers
        // the real row, which the second column's text needs.
        int row = m_List.InsertItem(
            LVIF_TEXT | LVIF_PARAM, 0, m_Types[n].File_Extension.c_str(), 0, 0, 0, (LPARAM)n);
        if (row >= 0)
            m_List.SetItemText(row, 1, m_Types[n].File_Type.c_str());
    }
}

void CFileTypesDlg::OnAdd()
{
    CNewFileTypeDlg dlg(this);
    if (dlg.DoModal() != IDOK)
        return;
    // The dialog's window is gone by now, but its members still hold what OnOK read. The new type
    // goes last in the stored order, wherever the list shows it.
    m_Types.push_back({std::string(dlg.m_Extension), std::string(dlg.m_TypeName)});
    Fill();
}

void CFileTypesDlg::OnDelete()
{
    // Finds the first selected row only, so one click deletes one type.
    int row = m_List.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0)
        return;
    // The row is a place in the list, n a place in m_Types; the two differ once the list is
    // sorted.
    size_t n = (size_t)m_List.GetItemData(row);
    if (n < m_Types.size())
        m_Types.erase(m_Types.begin() + (std::ptrdiff_t)n);
    Fill();
}

BEGIN_MESSAGE_MAP(CNewFileTypeDlg, CDialog)
ON_BN_CLICKED(1051, OnOk)
END_MESSAGE_MAP()

void CNewFileTypeDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, 1094, m_Extension);
    DDX_Text(dx, 1095, m_TypeName);
}

// ---------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFiltersDlg, CDialog)
ON_BN_CLICKED(1075, OnRemove)
ON_BN_CLICKED(1004, OnExit)
END_MESSAGE_MAP()

void CFiltersDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, 1073, m_List);
    DDX_Text(dx, 1053, m_Heading);
}

BOOL CFiltersDlg::OnInitDialog()
{
    // Set before the base call, whose data exchange puts the heading on screen. Any mode other
    // than 1 gets the directory heading.
    m_Heading = m_Mode == 1 ? "File Filters" : "Directory Filters";
    CDialog::OnInitDialog();
    Fill();
    return TRUE;
}

void CFiltersDlg::Fill()
{
    m_List.ResetContent();
    for (const std::string& name : m_Names)
        m_List.AddString(name.c_str());
}

void CFiltersDlg::OnRemove()
{
    // Nothing selected gives 0, and a list box without multiple selection gives an error value
    // below 0; both end here.
    int count = m_List.GetSelCount();
    if (count <= 0)
        return;
    std::vector<int> rows(size_t(count), 0);
    m_List.GetSelItems(count, rows.data());
    // The loop changes only m_Names and leaves the list alone, so the row numbers fetched above
    // stay valid until Fill. Each selected row removes one matching name: with a, b, a stored and
    // one a selected, the first a goes.
    for (int row : rows) {
        CString text;
        m_List.GetText(row, text);
        auto it = std::find(m_Names.begin(), m_Names.end(), std::string((const char*)text));
        if (it != m_Names.end())
            m_Names.erase(it);
    }
    Fill();
}

BOOL CFiltersDlg::PreTranslateMessage(MSG* msg)
{
    if (IsEnterIn(*this, msg, {1073, 1053}))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

// ---------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CCommandLineDlg, CDialog)
ON_BN_CLICKED(1069, OnOk)
END_MESSAGE_MAP()

void CCommandLineDlg::DoDataExchange(CDataExchange* dx) { DDX_Text(dx, 1000, m_CommandLine); }

void CRunDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, 1107, m_File);
    DDX_Text(dx, 1108, m_Command);
}

void CColormapDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, 1096, m_Brights);
    // A check has to follow the exchange of its own field directly, because a failure returns the
    // focus to the control exchanged last.
    DDV_MinMaxByte(dx, m_Brights, 0, 255);
    DDX_Text(dx, 1097, m_Range);
}

void CChangeNameDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, 1041, m_Name);
    // Limits typing when the dialog is filled and checks the length when it is read: 16 characters
    // pass, 17 keep the dialog open.
    DDV_MaxChars(dx, m_Name, 16);
}

BOOL CChangeNameDlg::PreTranslateMessage(MSG* msg)
{
    if (IsEnterIn(*this, msg, {1041}))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}
