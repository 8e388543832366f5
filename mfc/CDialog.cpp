/*
 * Moves values between a dialog's controls and the members of its object, and creates, runs and
 * ends the dialogs themselves. UpdateData builds a CDataExchange and hands it to DoDataExchange,
 * whose DDX_ calls copy one control each and whose DDV_ calls check the value just read. The
 * exchange object carries the direction, the last control and a failure flag that turns the
 * remaining calls into no-ops, so each check has to follow the transfer it belongs to. On
 * creation, DialogProc ties the new window to the object waiting in the thread's pending pointer,
 * then calls OnInitDialog. DoModal does not use the system's modal loop: it creates a modeless
 * window, disables the owner and pumps messages until EndDialog sets a flag.
 */
#include "mfc/CDialog.h"
#include "mfc/CWinApp.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The control an exchange works on; null when the exchange has already failed or the dialog
// lacks the control.
HWND ExchangeCtrl(CDataExchange* dx, int id, bool edit = false)
{
    // Stopping before the Prepare call keeps m_idLastControl on the control that failed.
    if (dx->m_bFailed)
        return nullptr;
    return edit ? dx->PrepareEditCtrl(id) : dx->PrepareCtrl(id);
}

// The dialog DoModal or Create is making on this thread: it takes the window's first message.
thread_local CDialog* pending = nullptr;

void ShowProblem(const char* text) { AfxMessageBox(text, MB_ICONEXCLAMATION); }

std::string TextOf(HWND hwnd)
{
    // The reported length may exceed the real one, so it only sizes the buffer, with one byte more
    // for the terminator. The count actually copied sets the final size.
    int n = ::GetWindowTextLengthA(hwnd);
    std::string s((size_t)n + 1, '\0');
    int got = ::GetWindowTextA(hwnd, s.data(), n + 1);
    s.resize(got < 0 ? 0 : (size_t)got);
    return s;
}

bool Blank(const char* p)
{
    while (*p == ' ' || *p == '\t')
        p++;
    return *p == 0;
}

// A whole integer in [lo, hi], with blanks around it.
bool ParseInteger(const std::string& text, long long lo, long long hi, long long* out)
{
    // The text must be a number and nothing else: " 42 " gives 42, while "12x" fails because Blank
    // stops at the x. ERANGE catches numbers too big even for long long; lo and hi then apply the
    // target type's limits, so "300" fails for a BYTE. On failure *out is untouched.
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t')
        p++;
    if (!*p)
        return false;
    char* end = nullptr;
    errno = 0;
    long long v = strtoll(p, &end, 10);
    if (end == p || errno == ERANGE || !Blank(end) || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

bool ParseReal(const std::string& text, double* out)
{
    // An overflow such as "1e999" comes back as infinity and is refused by isfinite, as are the
    // words "inf" and "nan" that strtod accepts.
    const char* p = text.c_str();
    char* end = nullptr;
    errno = 0;
    double v = strtod(p, &end);
    if (end == p || !Blank(end) || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

// Shared by the integer DDX_Text overloads. lo and hi must fit T, because the cast at the end
// relies on the parser having refused everything outside them. After bad input the member keeps
// its old value.
template <typename T>
void TextInteger(CDataExchange* dx, int id, T& value, long long lo, long long hi, bool isSigned)
{
    HWND h = ExchangeCtrl(dx, id, true);
    if (!h)
        return;
    if (!dx->m_bSaveAndValidate) {
        char text[32];
        if (isSigned)
            snprintf(text, sizeof text, "%lld", (long long)value);
        else
            snprintf(text, sizeof text, "%llu", (unsigned long long)value);
        ::SetWindowTextA(h, text);
        return;
    }
    long long v = 0;
    if (!ParseInteger(TextOf(h), lo, hi, &v)) {
        ShowProblem(isSigned ? "Please enter an integer." : "Please enter a positive integer.");
        dx->Fail();
        return;
    }
    value = (T)v;
}

// Runs only when saving, so an out-of-range member is still shown on loading. The format must suit
// T as passed through varargs, which is why the BYTE, DWORD and float callers convert their
// arguments first. Both limits are included.
template <typename T>
void RangeCheck(CDataExchange* dx, T value, T lo, T hi, const char* format)
{
    if (dx->m_bFailed || !dx->m_bSaveAndValidate)
        return;
    if (value >= lo && value <= hi)
        return;
    char text[160];
    snprintf(text, sizeof text, format, lo, hi);
    ShowProblem(text);
    dx->Fail();
}

// The buttons of the radio group that starts at `first`.
template <typename F>
void EachRadio(HWND first, F&& f)
{
    // Walks the siblings in z-order until one other than the first carries WS_GROUP, which starts
    // the next group. Other controls in between take no index: radio, label, radio are numbered 0,
    // none, 1.
    int index = 0;
    for (HWND h = first; h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        if (h != first && (::GetWindowLongA(h, GWL_STYLE) & WS_GROUP))
            break;
        if (::SendMessageA(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
            f(h, index++);
    }
}

} // namespace

// Data exchange.

HWND CDataExchange::PrepareCtrl(int id)
{
    // Recorded even if the control does not exist, since Fail and DDV_MaxChars look it up again by
    // this id.
    m_idLastControl = id;
    m_bEditLastControl = FALSE;
    return m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, id) : nullptr;
}

HWND CDataExchange::PrepareEditCtrl(int id)
{
    HWND h = PrepareCtrl(id);
    // Has to come after PrepareCtrl, which clears the flag.
    m_bEditLastControl = TRUE;
    return h;
}

void CDataExchange::Fail()
{
    // The flag is set in both directions, but the focus moves only when saving, when the user has
    // input to correct.
    m_bFailed = TRUE;
    if (!m_bSaveAndValidate || !m_pDlgWnd || !::IsWindow(m_pDlgWnd->m_hWnd))
        return;
    HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, m_idLastControl);
    if (!h)
        return;
    ::SendMessageA(m_pDlgWnd->m_hWnd, WM_NEXTDLGCTL, (WPARAM)h, TRUE);
    // WM_NEXTDLGCTL also keeps the default button in step, so it is tried first; the direct call
    // covers a dialog that did not move the focus.
    if (::GetFocus() != h)
        ::SetFocus(h);
    if (m_bEditLastControl)
        ::SendMessageA(h, EM_SETSEL, 0, (LPARAM)-1);
}

BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    if (!m_hWnd)
        return FALSE;
    // Nothing is rolled back on failure: members read before the failing control keep their new
    // values. Without a window the exchange does not run and the answer is FALSE.
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return !dx.m_bFailed;
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    HWND h = ExchangeCtrl(dx, id, true);
    if (!h)
        return;
    if (dx->m_bSaveAndValidate)
        value = CString(TextOf(h));
    else
        ::SetWindowTextA(h, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value)
{
    TextInteger(dx, id, value, INT32_MIN, INT32_MAX, true);
}
void DDX_Text(CDataExchange* dx, int id, UINT& value)
{
    TextInteger(dx, id, value, 0, UINT32_MAX, false);
}
void DDX_Text(CDataExchange* dx, int id, long& value)
{
    TextInteger(dx, id, value, INT32_MIN, INT32_MAX, true);
}
void DDX_Text(CDataExchange* dx, int id, BYTE& value) { TextInteger(dx, id, value, 0, 255, false); }
void DDX_Text(CDataExchange* dx, int id, short& value)
{
    TextInteger(dx, id, value, INT16_MIN, INT16_MAX, true);
}

static void TextReal(CDataExchange* dx, int id, double* value, int digits)
{
    HWND h = ExchangeCtrl(dx, id, true);
    if (!h)
        return;
    if (!dx->m_bSaveAndValidate) {
        char text[64];
        snprintf(text, sizeof text, "%.*g", digits, *value);
        ::SetWindowTextA(h, text);
        return;
    }
    if (!ParseReal(TextOf(h), value)) {
        ShowProblem("Please enter a number.");
        dx->Fail();
    }
}

void DDX_Text(CDataExchange* dx, int id, double& value) { TextReal(dx, id, &value, 15); }

void DDX_Text(CDataExchange* dx, int id, float& value)
{
    // Goes through a double so that both types share one parser. If the control is missing, v
    // still holds the old value and is written back unchanged.
    double v = value;
    // Six significant digits hide the noise of the widening: 0.1f is about 0.100000001 as a double
    // but shows as "0.1".
    TextReal(dx, id, &v, 6);
    if (dx->m_bSaveAndValidate && !dx->m_bFailed) {
        // The limit lies just under the largest float, about 3.4028e38, so the cast below cannot
        // overflow.
        if (std::fabs(v) > 3.4e38) {
            ShowProblem("Please enter a number.");
            dx->Fail();
            return;
        }
        value = (float)v;
    }
}

// The states are 0 unchecked, 1 checked and 2 indeterminate; any other member value loads as
// unchecked.
void DDX_Check(CDataExchange* dx, int id, int& value)
{
    HWND h = ExchangeCtrl(dx, id);
    if (!h)
        return;
    if (dx->m_bSaveAndValidate)
        value = (int)::SendMessageA(h, BM_GETCHECK, 0, 0);
    else
        ::SendMessageA(h, BM_SETCHECK, (WPARAM)(value >= 0 && value <= 2 ? value : 0), 0);
}

void DDX_Radio(CDataExchange* dx, int id, int& value)
{
    HWND first = ExchangeCtrl(dx, id);
    if (!first)
        return;
    if (dx->m_bSaveAndValidate) {
        // Starts at -1 so that a group with nothing checked saves as -1. The test for value < 0
        // keeps the first checked button if there are several.
        value = -1;
        EachRadio(first, [&](HWND h, int i) {
            if (value < 0 && ::SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED)
                value = i;
        });
    } else {
        // BM_SETCHECK does not clear the other buttons, so each one is set. With -1 no index
        // matches and the whole group ends up unchecked.
        EachRadio(first, [&](HWND h, int i) {
            ::SendMessageA(h, BM_SETCHECK, i == value ? BST_CHECKED : BST_UNCHECKED, 0);
        });
    }
}

// With no selection the control answers -1, and setting -1 clears the selection, so -1 survives
// the round trip. The items must be in the list before loading, or the index finds nothing to
// select.
static void IndexOf(CDataExchange* dx, int id, int& index, UINT get, UINT set)
{
    HWND h = ExchangeCtrl(dx, id);
    if (!h)
        return;
    if (dx->m_bSaveAndValidate)
        index = (int)::SendMessageA(h, get, 0, 0);
    else
        ::SendMessageA(h, set, (WPARAM)index, 0);
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index)
{
    IndexOf(dx, id, index, LB_GETCURSEL, LB_SETCURSEL);
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index)
{
    IndexOf(dx, id, index, CB_GETCURSEL, CB_SETCURSEL);
}

void DDX_LBString(CDataExchange* dx, int id, CString& value)
{
    HWND h = ExchangeCtrl(dx, id);
    if (!h)
        return;
    if (dx->m_bSaveAndValidate) {
        int sel = (int)::SendMessageA(h, LB_GETCURSEL, 0, 0);
        // LB_GETTEXT takes no buffer size, so the length is asked for first. No selection or an
        // error leaves a negative n, and the member is emptied.
        int n = sel < 0 ? LB_ERR : (int)::SendMessageA(h, LB_GETTEXTLEN, (WPARAM)sel, 0);
        if (n < 0) {
            value.Empty();
            return;
        }
        std::string s((size_t)n + 1, '\0');
        n = (int)::SendMessageA(h, LB_GETTEXT, (WPARAM)sel, (LPARAM)s.data());
        value = CString(s.data(), n < 0 ? 0 : n);
    } else {
        ::SendMessageA(h, LB_SELECTSTRING, (WPARAM)-1, (LPARAM)(LPCSTR)value);
    }
}

static void ComboString(CDataExchange* dx, int id, CString& value, UINT find)
{
    HWND h = ExchangeCtrl(dx, id);
    if (!h)
        return;
    if (dx->m_bSaveAndValidate) {
        value = CString(TextOf(h));
        return;
    }
    // Starting at -1 searches from the first item. CB_FINDSTRING matches a beginning, so "Re" can
    // select "Red"; CB_FINDSTRINGEXACT needs the whole text. Neither looks at case.
    int i = (int)::SendMessageA(h, find, (WPARAM)-1, (LPARAM)(LPCSTR)value);
    if (i >= 0)
        ::SendMessageA(h, CB_SETCURSEL, (WPARAM)i, 0);
    else
        ::SetWindowTextA(h, value); // a text none of the items has stays in the edit field
}

void DDX_CBString(CDataExchange* dx, int id, CString& value)
{
    ComboString(dx, id, value, CB_FINDSTRING);
}

void DDX_CBStringExact(CDataExchange* dx, int id, CString& value)
{
    ComboString(dx, id, value, CB_FINDSTRINGEXACT);
}

// The track bar clamps the position to its range, so set the range before loading.
void DDX_Slider(CDataExchange* dx, int id, int& value)
{
    HWND h = ExchangeCtrl(dx, id);
    if (!h)
        return;
    if (dx->m_bSaveAndValidate)
        value = (int)::SendMessageA(h, TBM_GETPOS, 0, 0);
    else
        ::SendMessageA(h, TBM_SETPOS, TRUE, value);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    // DoDataExchange runs at each UpdateData, in either direction. A wrapper that already has a
    // window is skipped, so the control is subclassed only once.
    if (dx->m_bFailed || control.m_hWnd)
        return;
    HWND h = dx->PrepareCtrl(id);
    if (h)
        control.SubclassWindow(h);
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue)
{
    RangeCheck(dx, value, minValue, maxValue, "Please enter an integer between %d and %d.");
}
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue)
{
    RangeCheck(dx, value, minValue, maxValue, "Please enter an integer between %u and %u.");
}
void DDV_MinMaxLong(CDataExchange* dx, long value, long minValue, long maxValue)
{
    RangeCheck(dx, value, minValue, maxValue, "Please enter an integer between %ld and %ld.");
}
void DDV_MinMaxDWord(CDataExchange* dx, DWORD value, DWORD minValue, DWORD maxValue)
{
    RangeCheck(dx, (unsigned long)value, (unsigned long)minValue, (unsigned long)maxValue,
        "Please enter an integer between %lu and %lu.");
}
void DDV_MinMaxByte(CDataExchange* dx, BYTE value, BYTE minValue, BYTE maxValue)
{
    RangeCheck(
        dx, (int)value, (int)minValue, (int)maxValue, "Please enter an integer between %d and %d.");
}
void DDV_MinMaxDouble(CDataExchange* dx, double value, double minValue, double maxValue)
{
    RangeCheck(dx, value, minValue, maxValue, "Please enter a number between %g and %g.");
}
void DDV_MinMaxFloat(CDataExchange* dx, float value, float minValue, float maxValue)
{
    RangeCheck(dx, (double)value, (double)minValue, (double)maxValue,
        "Please enter a number between %g and %g.");
}

void DDV_MaxChars(CDataExchange* dx, const CString& value, int count)
{
    if (dx->m_bFailed)
        return;
    // Works on the last prepared control, so it must directly follow that control's DDX_ call.
    HWND h = dx->m_pDlgWnd ? ::GetDlgItem(dx->m_pDlgWnd->m_hWnd, dx->m_idLastControl) : nullptr;
    if (!dx->m_bSaveAndValidate) {
        if (h)
            ::SendMessageA(h, EM_LIMITTEXT, (WPARAM)count, 0);
        return;
    }
    // Still needed after EM_LIMITTEXT, which restricts typing but not text set by the program. A
    // length equal to count passes.
    if (value.GetLength() <= count)
        return;
    char text[80];
    snprintf(text, sizeof text, "Enter no more than %d characters.", count);
    ShowProblem(text);
    dx->Fail();
}

// Dialogs.

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_lpszTemplateName(MAKEINTRESOURCE(templateId)), m_nIDHelp(templateId), m_pParentWnd(parent)
{}

// Only the pointer is kept, so the name must stay valid until DoModal has used it.
CDialog::CDialog(LPCSTR templateName, CWnd* parent)
    : m_lpszTemplateName(templateName), m_pParentWnd(parent)
{}

// Tries the given parent, then the application's main window, then this thread's active window.
// The result can be null, and the dialog then has no owner.
HWND CDialog::ParentHandle() const
{
    if (m_pParentWnd && m_pParentWnd->m_hWnd)
        return m_pParentWnd->m_hWnd;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd && app->m_pMainWnd->m_hWnd)
        return app->m_pMainWnd->m_hWnd;
    return ::GetActiveWindow();
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT message, WPARAM, LPARAM lParam)
{
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG, when lParam does not yet carry the
    // object. The window is therefore tied to the pending dialog on its first message, and pending
    // is cleared at once so that no other window can claim it.
    if (!wnd && pending && !pending->m_hWnd) {
        CDialog* d = pending;
        pending = nullptr;
        if (d->SubclassWindow(hwnd))
            wnd = d;
    }
    if (message != WM_INITDIALOG || !wnd || wnd != (CWnd*)(CDialog*)lParam)
        return FALSE;
    CDialog* d = (CDialog*)lParam;
    // OnInitDialog may destroy the window. The raised depth marks the object as in use, and a
    // PostNcDestroy that came due meanwhile runs only here, at depth zero. It may delete the
    // object, so nothing after it touches d.
    d->m_dispatchDepth++;
    BOOL focus = d->OnInitDialog();
    if (--d->m_dispatchDepth == 0 && d->m_postNcDestroyDue) {
        d->m_postNcDestroyDue = false;
        d->PostNcDestroy();
    }
    return focus;
}

INT_PTR CDialog::DoModal()
{
    if (m_hWnd)
        return -1;
    HWND parent = ParentHandle();
    if (parent && !::IsWindow(parent))
        return -1;
    CDialog* outer = pending;
    pending = this;
    m_modal = true;
    // Reset before creation, because OnInitDialog may already call EndDialog; the loop then
    // returns that result without showing the window.
    m_endModal = false;
    m_nModalResult = -1;
    HWND dlg = m_lpDialogTemplate ? ::CreateDialogIndirectParamA(AfxGetResourceHandle(),
                   m_lpDialogTemplate, parent, &CDialog::DialogProc, (LPARAM)this)
                                  : ::CreateDialogParamA(AfxGetResourceHandle(), m_lpszTemplateName,
                                      parent, &CDialog::DialogProc, (LPARAM)this);
    // True only if no message reached DialogProc. Left in place, the pointer could tie the next
    // dialog window on this thread to this object.
    if (pending == this)
        pending = outer;
    INT_PTR r = -1;
    if (dlg) {
        // An owner that was already disabled, perhaps by another modal dialog, is left so and not
        // enabled afterwards.
        bool ownerEnabled = parent && ::IsWindowEnabled(parent);
        if (ownerEnabled)
            ::EnableWindow(parent, FALSE);
        r = RunModalLoop(dlg);
        // The owner is enabled before the dialog is destroyed; otherwise Windows would pass
        // activation to some other window.
        if (ownerEnabled && ::IsWindow(parent))
            ::EnableWindow(parent, TRUE);
        if (::IsWindow(dlg))
            ::DestroyWindow(dlg);
        if (parent && ::IsWindow(parent))
            ::SetActiveWindow(parent);
    }
    // Members are written after the window is destroyed, so the object must outlive this call.
    m_modal = false;
    // The window is gone by now; a handle still held (a template that failed half-way) is let go.
    if (m_hWnd && !::IsWindow(m_hWnd))
        Detach();
    return r;
}

INT_PTR CDialog::RunModalLoop(HWND dlg)
{
    if (!m_endModal && ::IsWindow(dlg) && !::IsWindowVisible(dlg))
        ::ShowWindow(dlg, SW_SHOW);
    MSG m;
    while (!m_endModal && ::IsWindow(dlg)) {
        // Idle time while the queue is empty, as long as the dialog asks for more.
        for (LONG count = 0;
             !m_endModal && ::IsWindow(dlg) && !::PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)
             && ::SendMessageA(dlg, WM_KICKIDLE, MSGF_DIALOGBOX, count);
             count++) {}
        if (m_endModal || !::IsWindow(dlg))
            break;
        // Blocks until a message comes, once WM_KICKIDLE has been answered with zero or the queue
        // has filled.
        BOOL got = ::GetMessageA(&m, nullptr, 0, 0);
        if (got <= 0) {
            // WM_QUIT is posted again so that the outer message loop ends as well. This dialog
            // then answers -1.
            if (got == 0)
                ::PostQuitMessage((int)m.wParam);
            break;
        }
        if (!CWnd::WalkPreTranslateTree(dlg, &m)) {
            ::TranslateMessage(&m);
            ::DispatchMessageA(&m);
        }
    }
    return m_endModal ? m_nModalResult : -1;
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE tmpl, CWnd* parent)
{
    // The template is not copied and must stay valid until DoModal, which prefers it to a template
    // name.
    m_lpDialogTemplate = tmpl;
    m_pParentWnd = parent;
    return tmpl != nullptr;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    m_nIDHelp = templateId;
    return Create(MAKEINTRESOURCE(templateId), parent);
}

BOOL CDialog::Create(LPCSTR templateName, CWnd* parent)
{
    if (m_hWnd)
        return FALSE;
    m_lpszTemplateName = templateName;
    m_pParentWnd = parent;
    CDialog* outer = pending;
    pending = this;
    HWND h = ::CreateDialogParamA(
        AfxGetResourceHandle(), templateName, ParentHandle(), &CDialog::DialogProc, (LPARAM)this);
    if (pending == this)
        pending = outer;
    // A window alone is not enough: DialogProc must also have tied it to this object.
    return h && m_hWnd == h;
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE tmpl, CWnd* parent)
{
    if (m_hWnd || !tmpl)
        return FALSE;
    m_pParentWnd = parent;
    CDialog* outer = pending;
    pending = this;
    HWND h = ::CreateDialogIndirectParamA(
        AfxGetResourceHandle(), tmpl, ParentHandle(), &CDialog::DialogProc, (LPARAM)this);
    if (pending == this)
        pending = outer;
    return h && m_hWnd == h;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // On failure the exchange has already shown the message and set the focus, so the dialog just
    // stays open.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int result)
{
    // RunModalLoop sees the flag at its next check, and DoModal returns the result. A modeless
    // dialog has no loop to stop, so both fields stay untouched.
    if (m_modal) {
        m_endModal = true;
        m_nModalResult = result;
    }
    if (m_hWnd)
        ::EndDialog(m_hWnd, result);
}

void CDialog::GotoDlgCtrl(CWnd* control)
{
    if (control && control->m_hWnd)
        ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, (WPARAM)control->m_hWnd, TRUE);
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    // The dialog's keyboard: Tab, arrows, Enter, Esc and mnemonics.
    if (!m_hWnd || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST)
        return FALSE;
    // The modal loop sees the messages of all windows on the thread; only those for the dialog or
    // its children count as its keyboard input.
    if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd))
        return FALSE;
    // TRUE means the message has been fully handled, including its dispatch, so the caller must
    // not dispatch it again.
    return ::IsDialogMessageA(m_hWnd, msg);
}
