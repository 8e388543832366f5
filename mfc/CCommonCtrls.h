// The class library's wrappers of the common controls: each call is the control's message.
#pragma once
#include "mfc/CWnd.h"

#include <string>

// Adds no fields: range, position and step live in the Windows control, so the calls mean
// something only once the window exists.
class CProgressCtrl : public CWnd {
public:
    using CWnd::Create;
    // The base Create is brought in by the using line because this overload would otherwise hide
    // it; the other controls here do the same.
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id)
    {
        return CWnd::Create(PROGRESS_CLASS, "", style, r, parent, id);
    }
    // Widens the limits and goes through the 32-bit message, so both setters share one path.
    void SetRange(short low, short high) { SetRange32(low, high); }
    void SetRange32(int low, int high) { SendMessage(PBM_SETRANGE32, (WPARAM)low, high); }
    void GetRange(int& low, int& high) const
    {
        // TRUE makes the return value the low limit, which is ignored, since the control also
        // fills both limits into the structure. Zeroed first, so an unanswered message gives 0 and
        // 0.
        PBRANGE r{};
        SendMessage(PBM_GETRANGE, TRUE, (LPARAM)&r);
        low = r.iLow;
        high = r.iHigh;
    }
    int GetPos() const { return (int)SendMessage(PBM_GETPOS); }
    // Answers the position before the change, as OffsetPos and StepIt do.
    int SetPos(int pos) { return (int)SendMessage(PBM_SETPOS, (WPARAM)pos); }
    int OffsetPos(int delta) { return (int)SendMessage(PBM_DELTAPOS, (WPARAM)delta); }
    int SetStep(int step) { return (int)SendMessage(PBM_SETSTEP, (WPARAM)step); }
    // Moves by the SetStep amount and starts over from the low end once the maximum is passed,
    // unlike OffsetPos, which stops at the limit.
    int StepIt() { return (int)SendMessage(PBM_STEPIT); }
};

class CSliderCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id)
    {
        return CWnd::Create(TRACKBAR_CLASS, "", style, r, parent, id);
    }
    int GetPos() const { return (int)SendMessage(TBM_GETPOS); }
    // TRUE has the thumb redrawn at the new position.
    void SetPos(int pos) { SendMessage(TBM_SETPOS, TRUE, pos); }
    int GetRangeMin() const { return (int)SendMessage(TBM_GETRANGEMIN); }
    int GetRangeMax() const { return (int)SendMessage(TBM_GETRANGEMAX); }
    void GetRange(int& low, int& high) const
    {
        low = GetRangeMin();
        high = GetRangeMax();
    }
    void SetRange(int low, int high, BOOL redraw = FALSE)
    {
        // The minimum is set without a repaint and the caller's choice goes with the maximum, so
        // the control is drawn at most once for the pair.
        SendMessage(TBM_SETRANGEMIN, FALSE, low);
        SendMessage(TBM_SETRANGEMAX, redraw, high);
    }
    void SetRangeMin(int low, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGEMIN, redraw, low); }
    void SetRangeMax(int high, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGEMAX, redraw, high); }
    // Takes effect only on a slider created with TBS_AUTOTICKS.
    void SetTicFreq(int freq) { SendMessage(TBM_SETTICFREQ, (WPARAM)freq); }
    // The page is the step for Page Up, Page Down and clicks in the channel; the line size is the
    // step for the arrow keys. Both setters answer the former size.
    int SetPageSize(int size) { return (int)SendMessage(TBM_SETPAGESIZE, 0, size); }
    int GetPageSize() const { return (int)SendMessage(TBM_GETPAGESIZE); }
    int SetLineSize(int size) { return (int)SendMessage(TBM_SETLINESIZE, 0, size); }
    int GetLineSize() const { return (int)SendMessage(TBM_GETLINESIZE); }
};

class CSpinButtonCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id)
    {
        return CWnd::Create(UPDOWN_CLASS, "", style, r, parent, id);
    }
    void SetRange(short lower, short upper)
    {
        // The message wants the upper limit in the low word and the lower in the high word, the
        // reverse of the argument order: SetRange(1, 10) sends 0x0001000A.
        SendMessage(UDM_SETRANGE, 0, MAKELONG(upper, lower));
    }
    // Here the lower limit comes first. A lower limit above the upper is allowed and turns the
    // arrows round, so that up decreases the value.
    void SetRange32(int lower, int upper) { SendMessage(UDM_SETRANGE32, (WPARAM)lower, upper); }
    void GetRange32(int& lower, int& upper) const
    {
        SendMessage(UDM_GETRANGE32, (WPARAM)&lower, (LPARAM)&upper);
    }
    int SetPos(int pos) { return (int)SendMessage(UDM_SETPOS32, 0, pos); }
    // HIWORD nonzero when the buddy's text is no number in range.
    int GetPos() const { return (int)SendMessage(UDM_GETPOS); }
    // The error flag is set to nonzero when the value could not be read and to zero on success;
    // with null, a failure goes unreported.
    int GetPos32(BOOL* error = nullptr) const
    {
        return (int)SendMessage(UDM_GETPOS32, 0, (LPARAM)error);
    }
    // Answers the window that was the buddy before.
    CWnd* SetBuddy(CWnd* buddy)
    {
        return FromHandle(
            (HWND)SendMessage(UDM_SETBUDDY, (WPARAM)(buddy ? buddy->m_hWnd : nullptr)));
    }
    CWnd* GetBuddy() const { return FromHandle((HWND)SendMessage(UDM_GETBUDDY)); }
};

class CTabCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id)
    {
        return CWnd::Create(WC_TABCONTROL, "", style, r, parent, id);
    }
    int GetItemCount() const { return (int)SendMessage(TCM_GETITEMCOUNT); }
    // Answers the new tab's index, or -1 on failure.
    LONG InsertItem(int index, LPCSTR text)
    {
        TCITEMA item{};
        // Only the text is marked valid, so the control ignores the image and the item data. The
        // cast is needed because the structure is shared with reading, where the text is an output
        // buffer; inserting only reads it.
        item.mask = TCIF_TEXT;
        item.pszText = (LPSTR)text;
        return InsertItem(index, &item);
    }
    LONG InsertItem(int index, TCITEMA* item)
    {
        return (LONG)SendMessage(TCM_INSERTITEMA, (WPARAM)index, (LPARAM)item);
    }
    // The caller sets the mask to say which members are wanted, and for the text supplies a buffer
    // and its size beforehand.
    BOOL GetItem(int index, TCITEMA* item) const
    {
        return (BOOL)SendMessage(TCM_GETITEMA, (WPARAM)index, (LPARAM)item);
    }
    BOOL SetItem(int index, TCITEMA* item)
    {
        return (BOOL)SendMessage(TCM_SETITEMA, (WPARAM)index, (LPARAM)item);
    }
    // The tabs after the deleted one move down by one, so indexes kept elsewhere go stale.
    BOOL DeleteItem(int index) { return (BOOL)SendMessage(TCM_DELETEITEM, (WPARAM)index); }
    BOOL DeleteAllItems() { return (BOOL)SendMessage(TCM_DELETEALLITEMS); }
    BOOL GetItemRect(int index, LPRECT r) const
    {
        return (BOOL)SendMessage(TCM_GETITEMRECT, (WPARAM)index, (LPARAM)r);
    }
    int GetCurSel() const { return (int)SendMessage(TCM_GETCURSEL); }
    // Answers the former selection, or -1. The control sends no TCN_SELCHANGE for this, so the
    // caller has to switch the page shown itself.
    int SetCurSel(int index) { return (int)SendMessage(TCM_SETCURSEL, (WPARAM)index); }
    // The point goes in as client coordinates; the answer is the tab's index or -1, and the flags
    // in the structure tell which part was hit.
    int HitTest(TCHITTESTINFO* info) const
    {
        return (int)SendMessage(TCM_HITTEST, 0, (LPARAM)info);
    }
    int GetRowCount() const { return (int)SendMessage(TCM_GETROWCOUNT); }
    // The page's rectangle from the control's (larger FALSE), or the reverse.
    void AdjustRect(BOOL larger, LPRECT r)
    {
        SendMessage(TCM_ADJUSTRECT, (WPARAM)larger, (LPARAM)r);
    }
};

class CToolBarCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id)
    {
        if (!CWnd::Create(TOOLBARCLASSNAME, "", style, r, parent, id))
            return FALSE;
        // The control tells its version of TBBUTTON by this size, so it has to be sent before the
        // first bitmap or button is added.
        SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
        return TRUE;
    }
    // Answers the index of the first image added, or -1; buttons refer to their images by that
    // index.
    int AddBitmap(int count, UINT bitmapId)
    {
        TBADDBITMAP add{AfxGetInstanceHandleOfCtrls(), bitmapId};
        return (int)SendMessage(TB_ADDBITMAP, (WPARAM)count, (LPARAM)&add);
    }
    int AddBitmap(int count, HBITMAP bitmap)
    {
        // A null instance tells the control that the second member is a bitmap handle and not a
        // resource ID.
        TBADDBITMAP add{nullptr, (UINT_PTR)bitmap};
        return (int)SendMessage(TB_ADDBITMAP, (WPARAM)count, (LPARAM)&add);
    }
    BOOL AddButtons(int count, const TBBUTTON* buttons)
    {
        return (BOOL)SendMessage(TB_ADDBUTTONS, (WPARAM)count, (LPARAM)buttons);
    }
    // Insert, delete, get and GetItemRect go by position, whereas the enable, check, press, hide
    // and state calls go by command ID; CommandToIndex turns the second into the first.
    BOOL InsertButton(int index, const TBBUTTON* button)
    {
        return (BOOL)SendMessage(TB_INSERTBUTTON, (WPARAM)index, (LPARAM)button);
    }
    BOOL DeleteButton(int index) { return (BOOL)SendMessage(TB_DELETEBUTTON, (WPARAM)index); }
    BOOL GetButton(int index, TBBUTTON* button) const
    {
        return (BOOL)SendMessage(TB_GETBUTTON, (WPARAM)index, (LPARAM)button);
    }
    int GetButtonCount() const { return (int)SendMessage(TB_BUTTONCOUNT); }
    // An unknown command gives -1, which as a UINT is 0xFFFFFFFF, so test for that value and not
    // for less than zero.
    UINT CommandToIndex(UINT id) const { return (UINT)SendMessage(TB_COMMANDTOINDEX, id); }
    BOOL EnableButton(int id, BOOL enable = TRUE)
    {
        // The flag travels in the low word of the parameter, as in the three calls below.
        return (BOOL)SendMessage(TB_ENABLEBUTTON, (WPARAM)id, MAKELONG(enable, 0));
    }
    BOOL CheckButton(int id, BOOL check = TRUE)
    {
        return (BOOL)SendMessage(TB_CHECKBUTTON, (WPARAM)id, MAKELONG(check, 0));
    }
    BOOL PressButton(int id, BOOL press = TRUE)
    {
        return (BOOL)SendMessage(TB_PRESSBUTTON, (WPARAM)id, MAKELONG(press, 0));
    }
    BOOL HideButton(int id, BOOL hide = TRUE)
    {
        return (BOOL)SendMessage(TB_HIDEBUTTON, (WPARAM)id, MAKELONG(hide, 0));
    }
    BOOL IsButtonEnabled(int id) const { return (BOOL)SendMessage(TB_ISBUTTONENABLED, id); }
    BOOL IsButtonChecked(int id) const { return (BOOL)SendMessage(TB_ISBUTTONCHECKED, id); }
    BOOL IsButtonPressed(int id) const { return (BOOL)SendMessage(TB_ISBUTTONPRESSED, id); }
    BOOL IsButtonHidden(int id) const { return (BOOL)SendMessage(TB_ISBUTTONHIDDEN, id); }
    // Answers -1 for an unknown command, which must not be read as a set of flags.
    int GetState(int id) const { return (int)SendMessage(TB_GETSTATE, (WPARAM)id); }
    // Replaces the whole set of state flags: passing TBSTATE_ENABLED alone also clears a check
    // mark. To change one flag, combine it with what GetState answers.
    BOOL SetState(int id, UINT state)
    {
        return (BOOL)SendMessage(TB_SETSTATE, (WPARAM)id, MAKELONG(state, 0));
    }
    BOOL GetItemRect(int index, LPRECT rect) const
    {
        return (BOOL)SendMessage(TB_GETITEMRECT, (WPARAM)index, (LPARAM)rect);
    }
    BOOL SetButtonSize(SIZE size)
    {
        // Width in the low word, height in the high word: 24 by 22 is sent as 0x00160018.
        return (BOOL)SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(size.cx, size.cy));
    }
    // Has to come before the first AddBitmap, as the control takes a new image size only while it
    // holds no bitmaps.
    BOOL SetBitmapSize(SIZE size)
    {
        return (BOOL)SendMessage(TB_SETBITMAPSIZE, 0, MAKELONG(size.cx, size.cy));
    }
    // To be called after the button or bitmap size has changed, so that the bar fits its height to
    // them.
    void AutoSize() { SendMessage(TB_AUTOSIZE); }
    HWND GetToolTips() const { return (HWND)SendMessage(TB_GETTOOLTIPS); }
    // Redirects the bar's notifications only; its place in the window tree stays the same.
    void SetOwner(CWnd* owner)
    {
        SendMessage(TB_SETPARENT, (WPARAM)(owner ? owner->m_hWnd : nullptr));
    }
    // Zero or more is the button under the point; a negative answer means a separator or no
    // button.
    int HitTest(LPPOINT pt) const { return (int)SendMessage(TB_HITTEST, 0, (LPARAM)pt); }

private:
    // A null name gives the module of the running program, so AddBitmap looks up resource IDs
    // there and not in a DLL.
    static HINSTANCE AfxGetInstanceHandleOfCtrls() { return ::GetModuleHandleA(nullptr); }
};

class CStatusBarCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id)
    {
        return CWnd::Create(STATUSCLASSNAME, "", style, r, parent, id);
    }
    // Each entry is the right edge of a part in client coordinates, not its width; -1 runs the
    // part to the end of the bar.
    BOOL SetParts(int count, const int* rights)
    {
        return (BOOL)SendMessage(SB_SETPARTS, (WPARAM)count, (LPARAM)rights);
    }
    int GetParts(int count, int* rights) const
    {
        return (int)SendMessage(SB_GETPARTS, (WPARAM)count, (LPARAM)rights);
    }
    BOOL SetText(LPCSTR text, int part, int type)
    {
        // The part number sits in the low byte and the drawing type in the bits above, so the two
        // can be joined by OR.
        return (BOOL)SendMessage(SB_SETTEXT, (WPARAM)(part | type), (LPARAM)text);
    }
    CString GetText(int part, int* type = nullptr) const
    {
        LRESULT r = SendMessage(SB_GETTEXTLENGTH, (WPARAM)part);
        // The reply packs the length in the low word and the drawing type in the high word. One
        // more byte holds the terminator: "Ready" answers 5 and gets 6 bytes.
        std::string buffer((size_t)LOWORD(r) + 1, '\0');
        SendMessage(SB_GETTEXT, (WPARAM)part, (LPARAM)buffer.data());
        if (type)
            *type = HIWORD(r);
        return CString(buffer.c_str());
    }
    int GetTextLength(int part, int* type = nullptr) const
    {
        LRESULT r = SendMessage(SB_GETTEXTLENGTH, (WPARAM)part);
        if (type)
            *type = HIWORD(r);
        return LOWORD(r);
    }
    // Simple mode shows one text across the bar and hides the parts, which keep their texts and
    // return when it is switched off.
    void SetSimple(BOOL simple = TRUE) { SendMessage(SB_SIMPLE, (WPARAM)simple); }
    BOOL IsSimple() const { return (BOOL)SendMessage(SB_ISSIMPLE); }
    BOOL GetRect(int part, LPRECT rect) const
    {
        return (BOOL)SendMessage(SB_GETRECT, (WPARAM)part, (LPARAM)rect);
    }
    void SetMinHeight(int height) { SendMessage(SB_SETMINHEIGHT, (WPARAM)height); }
};

class CToolTipCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(CWnd* parent, DWORD style = 0)
    {
        // Made with no size, as the control sizes and places itself for each tip; the parent
        // becomes the owner of this pop-up window.
        return CWnd::CreateEx(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | style, 0, 0, 0, 0,
            parent ? parent->m_hWnd : nullptr, nullptr);
    }
    // A tool over the whole of `wnd` (rect NULL) or a rectangle of it; text NULL asks the
    // window with TTN_NEEDTEXT.
    BOOL AddTool(
        CWnd* wnd, LPCSTR text = LPSTR_TEXTCALLBACK, LPCRECT rect = nullptr, UINT_PTR id = 0)
    {
        // The window and ID filled in here are the key by which DelTool and UpdateTipText find the
        // tool again, so the same pair has to be given to them.
        TOOLINFOA ti = Info(wnd, id);
        if (rect)
            ti.rect = *rect;
        else
            ti.uFlags |= TTF_IDISHWND, ti.uId = (UINT_PTR)wnd->m_hWnd;
        ti.lpszText = (LPSTR)text;
        return (BOOL)SendMessage(TTM_ADDTOOL, 0, (LPARAM)&ti);
    }
    void DelTool(CWnd* wnd, UINT_PTR id = 0)
    {
        TOOLINFOA ti = Info(wnd, id);
        SendMessage(TTM_DELTOOL, 0, (LPARAM)&ti);
    }
    void UpdateTipText(LPCSTR text, CWnd* wnd, UINT_PTR id = 0)
    {
        TOOLINFOA ti = Info(wnd, id);
        ti.lpszText = (LPSTR)text;
        SendMessage(TTM_UPDATETIPTEXT, 0, (LPARAM)&ti);
    }
    void Activate(BOOL activate) { SendMessage(TTM_ACTIVATE, (WPARAM)activate); }
    // The tools are added without TTF_SUBCLASS, so the control sees the mouse only through
    // messages passed on here.
    void RelayEvent(LPMSG msg) { SendMessage(TTM_RELAYEVENT, 0, (LPARAM)msg); }
    // The other two times are derived from this one: 500 gives an initial delay of 500 ms, 5000 ms
    // on show and 100 ms between tools.
    void SetDelayTime(UINT delay) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, (LPARAM)delay); }
    void SetDelayTime(DWORD which, int delay)
    {
        // Only the low word carries the time, which limits it to 16 bits.
        SendMessage(TTM_SETDELAYTIME, which, MAKELONG(delay, 0));
    }
    int GetDelayTime(DWORD which) const { return (int)SendMessage(TTM_GETDELAYTIME, which); }
    int GetToolCount() const { return (int)SendMessage(TTM_GETTOOLCOUNT); }
    void Pop() { SendMessage(TTM_POP); }

private:
    TOOLINFOA Info(CWnd* wnd, UINT_PTR id) const
    {
        TOOLINFOA ti{};
        // The control tells the version of the structure by its size, so this must be set before
        // any tool message.
        ti.cbSize = sizeof ti;
        ti.hwnd = wnd ? wnd->m_hWnd : nullptr;
        ti.uId = id;
        if (wnd && id == 0)
            ti.uId = (UINT_PTR)wnd->m_hWnd; // a whole-window tool is known by its window
        return ti;
    }
};
#include "mfc/CTreeListCtrl.h"
