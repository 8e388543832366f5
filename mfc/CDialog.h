// The class library's dialogs: modal and modeless, from a resource or a template in memory, with
// data exchange between the controls and the object's members (DDX_) and validation (DDV_).
#pragma once
#include "mfc/CWnd.h"

// Sent to a modal dialog while its queue is empty (idle work).
#define WM_KICKIDLE 0x036A
#ifndef MSGF_DIALOGBOX
#define MSGF_DIALOGBOX 0
#endif

class CDialog : public CWnd {
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    explicit CDialog(LPCSTR templateName, CWnd* parent = nullptr);

    // Modal: answers what EndDialog was given, or -1 when the dialog could not be made.
    virtual INT_PTR DoModal();
    BOOL InitModalIndirect(LPCDLGTEMPLATE tmpl, CWnd* parent = nullptr);
    // Modeless.
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    BOOL Create(LPCSTR templateName, CWnd* parent = nullptr);
    using CWnd::Create;
    BOOL CreateIndirect(LPCDLGTEMPLATE tmpl, CWnd* parent = nullptr);

    // Loads the controls from the members and answers TRUE to let the dialog set the focus.
    virtual BOOL OnInitDialog();
    // Ends the dialog with IDOK once the data exchange succeeds; else it stays open.
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int result);
    void NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
    void PrevDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
    void GotoDlgCtrl(CWnd* control);
    void SetDefID(UINT id) { ::SendMessageA(m_hWnd, DM_SETDEFID, id, 0); }

    // Messages of a modal dialog pass through PreTranslateMessage (the windows' own and the
    // dialog's keyboard) before they are dispatched.
    BOOL PreTranslateMessage(MSG* msg) override;

    LPCSTR m_lpszTemplateName = nullptr;
    UINT m_nIDHelp = 0;
    CWnd* m_pParentWnd = nullptr;

protected:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    HWND ParentHandle() const;
    // Runs until EndDialog; while the queue is empty the dialog gets WM_KICKIDLE (wParam
    // MSGF_DIALOGBOX, lParam the idle count) for as long as it answers nonzero.
    INT_PTR RunModalLoop(HWND dlg);
    LPCDLGTEMPLATE m_lpDialogTemplate = nullptr;
    bool m_modal = false;
    bool m_endModal = false;
    INT_PTR m_nModalResult = -1;
};

// The state of one data exchange: its direction and the control it is at.
class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog)
    {}
    // The control of the next DDX_ call; validation failures focus it.
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    // Ends the exchange: the last control gets the focus (an edit field its text selected) and
    // every later DDX_/DDV_ call of this exchange does nothing.
    void Fail();

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    int m_idLastControl = 0;
    BOOL m_bEditLastControl = FALSE;
    BOOL m_bFailed = FALSE;
};

// Text fields. A text that is no number shows why and fails the exchange.
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, long& value);
void DDX_Text(CDataExchange* dx, int id, BYTE& value);
void DDX_Text(CDataExchange* dx, int id, short& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Text(CDataExchange* dx, int id, float& value);
// Buttons: the check state; the index of the checked radio button of the group that starts at
// `id` (-1 for none).
void DDX_Check(CDataExchange* dx, int id, int& value);
void DDX_Radio(CDataExchange* dx, int id, int& value);
// List and combo boxes: the selected index, or the text.
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_LBString(CDataExchange* dx, int id, CString& value);
void DDX_CBString(CDataExchange* dx, int id, CString& value);
void DDX_CBStringExact(CDataExchange* dx, int id, CString& value);
// A track bar's position.
void DDX_Slider(CDataExchange* dx, int id, int& value);
// Ties the control to a wrapper object (once).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

// Range checks of the value the last DDX_Text read.
void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue);
void DDV_MinMaxLong(CDataExchange* dx, long value, long minValue, long maxValue);
void DDV_MinMaxDWord(CDataExchange* dx, DWORD value, DWORD minValue, DWORD maxValue);
void DDV_MinMaxByte(CDataExchange* dx, BYTE value, BYTE minValue, BYTE maxValue);
void DDV_MinMaxDouble(CDataExchange* dx, double value, double minValue, double maxValue);
void DDV_MinMaxFloat(CDataExchange* dx, float value, float minValue, float maxValue);
// Limits the field when loading, checks the length when saving.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int count);
