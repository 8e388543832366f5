// The settings dialogs: each edits its members through data exchange, or (Edit Configurations,
// Filters) a list of the workstation's settings in place. Their templates are in
// SettingsDialogs.rc, which every program showing them links.
#pragma once
#include "mfc/CControls.h"
#include "mfc/CDialog.h"
#include "mfc/CTreeListCtrl.h"
#include "workstation/views/WorkstationSettings.h"

#include <functional>
#include <string>
#include <vector>

// Options (dialog 153): the defaults the file list holds; the caller copies them in and out.
class COptionsDlg : public CDialog {
public:
    explicit COptionsDlg(CWnd* parent = nullptr) : CDialog(153, parent) {}
    CString m_CommandLine, m_Program, m_Directory, m_Palette, m_TempPath;
    double m_Gamma = 0.5;
    int m_DateUK = 0, m_SortTypeByExtension = 0, m_PakLower = 1;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    // The nine values between the settings and the dialog.
    void CopyFrom(const WorkstationSettings& s);
    void CopyTo(WorkstationSettings& s) const;

protected:
    void OnBrowseProgram();
    void OnBrowseDirectory();
    void OnBrowsePalette();
    void OnBrowseTemp();
    void OnExit() { OnOK(); }
    DECLARE_MESSAGE_MAP()
};

// Edit Configurations (dialog 157): the game configurations, edited in place.
class CEditConfigsDlg : public CDialog {
public:
    CEditConfigsDlg(std::vector<GameConfig>& configs, CWnd* parent = nullptr)
        : CDialog(157, parent), m_Configs(configs)
    {}
    // Add runs this (the list view's AddConfiguration) before the list is filled again.
    std::function<void()> m_AddConfiguration;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    CString m_Title, m_Command, m_Program;
    int m_Shown = -1; // position of the configuration in the edits

protected:
    void Fill();
    void ShowSelected();
    void StoreShown();
    void OnAdd();
    void OnRemove();
    void OnBrowse();
    void OnExit();
    DECLARE_MESSAGE_MAP()

    std::vector<GameConfig>& m_Configs;
    CListBox m_List;
};

// Add Game Configuration (dialog 136).
class CAddConfigDlg : public CDialog {
public:
    explicit CAddConfigDlg(CWnd* parent = nullptr) : CDialog(136, parent) {}
    CString m_Title, m_Command, m_Program;
    void DoDataExchange(CDataExchange* dx) override;

protected:
    void OnBrowse();
    DECLARE_MESSAGE_MAP()
};

// Valid File Types (dialog 154): the known file types, edited in place. The list shows them
// sorted by extension; each row's data is the type's position in the stored order.
class CFileTypesDlg : public CDialog {
public:
    CFileTypesDlg(std::vector<ValidFileType>& types, CWnd* parent = nullptr)
        : CDialog(154, parent), m_Types(types)
    {}
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

protected:
    void Fill();
    void OnAdd();
    void OnDelete();
    void OnExit() { OnOK(); }
    DECLARE_MESSAGE_MAP()

    std::vector<ValidFileType>& m_Types;
    CListCtrl m_List;
};

// New File Type (dialog 155).
class CNewFileTypeDlg : public CDialog {
public:
    explicit CNewFileTypeDlg(CWnd* parent = nullptr) : CDialog(155, parent) {}
    CString m_Extension, m_TypeName;
    void DoDataExchange(CDataExchange* dx) override;

protected:
    void OnOk() { OnOK(); }
    DECLARE_MESSAGE_MAP()
};

// Filters (dialog 152): hidden file names (mode 1) or hidden directories (mode 0), in place.
class CFiltersDlg : public CDialog {
public:
    CFiltersDlg(std::vector<std::string>& names, int mode, CWnd* parent = nullptr)
        : CDialog(152, parent), m_Names(names), m_Mode(mode)
    {}
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    CString m_Heading;

protected:
    void Fill();
    void OnRemove();
    void OnExit() { OnOK(); }
    DECLARE_MESSAGE_MAP()

    std::vector<std::string>& m_Names;
    int m_Mode;
    CListBox m_List;
};

// Command Line (dialog 151): the template of an extension's program.
class CCommandLineDlg : public CDialog {
public:
    explicit CCommandLineDlg(CWnd* parent = nullptr) : CDialog(151, parent) {}
    CString m_CommandLine;
    CString GetCommandLine() const { return m_CommandLine; }
    void DoDataExchange(CDataExchange* dx) override;

protected:
    void OnOk() { OnOK(); }
    DECLARE_MESSAGE_MAP()
};

// Run (dialog 160): a file and the command line to open it with.
class CRunDlg : public CDialog {
public:
    explicit CRunDlg(CWnd* parent = nullptr) : CDialog(160, parent) {}
    CString m_File, m_Command;
    void DoDataExchange(CDataExchange* dx) override;
};

// Colormap Properties (dialog 156).
class CColormapDlg : public CDialog {
public:
    explicit CColormapDlg(CWnd* parent = nullptr) : CDialog(156, parent) {}
    BYTE m_Brights = 32;
    int m_Range = 2;
    void DoDataExchange(CDataExchange* dx) override;
};

// Change Entry Name (dialog 146): a name of at most 16 characters.
class CChangeNameDlg : public CDialog {
public:
    explicit CChangeNameDlg(CWnd* parent = nullptr) : CDialog(146, parent) {}
    CString m_Name;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
};
