// The class library's wrappers of the common controls: each call is the control's message.
#pragma once
#include "mfc/CWnd.h"

class CProgressCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id)
    {
        return CWnd::Create(PROGRESS_CLASS, "", style, r, parent, id);
    }
    void SetRange(short low, short high) { SetRange32(low, high); }
    void SetRange32(int low, int high) { SendMessage(PBM_SETRANGE32, (WPARAM)low, high); }
    void GetRange(int& low, int& high) const
    {
        PBRANGE r{};
        SendMessage(PBM_GETRANGE, TRUE, (LPARAM)&r);
        low = r.iLow;
        high = r.iHigh;
    }
    int GetPos() const { return (int)SendMessage(PBM_GETPOS); }
    int SetPos(int pos) { return (int)SendMessage(PBM_SETPOS, (WPARAM)pos); }
    int OffsetPos(int delta) { return (int)SendMessage(PBM_DELTAPOS, (WPARAM)delta); }
    int SetStep(int step) { return (int)SendMessage(PBM_SETSTEP, (WPARAM)step); }
    int StepIt() { return (int)SendMessage(PBM_STEPIT); }
};

class CSliderCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id)
    {
        return CWnd::Create(TRACKBAR_CLASS, "", style, r, parent, id);
    }
    int GetPos() const { return (int)SendMessage(TBM_GETPOS); }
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
        SendMessage(TBM_SETRANGEMIN, FALSE, low);
        SendMessage(TBM_SETRANGEMAX, redraw, high);
    }
    void SetRangeMin(int low, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGEMIN, redraw, low); }
    void SetRangeMax(int high, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGEMAX, redraw, high); }
    void SetTicFreq(int freq) { SendMessage(TBM_SETTICFREQ, (WPARAM)freq); }
    int SetPageSize(int size) { return (int)SendMessage(TBM_SETPAGESIZE, 0, size); }
    int GetPageSize() const { return (int)SendMessage(TBM_GETPAGESIZE); }
    int SetLineSize(int size) { return (int)SendMessage(TBM_SETLINESIZE, 0, size); }
    int GetLineSize() const { return (int)SendMessage(TBM_GETLINESIZE); }
};

class CSpinButtonCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id)
    {
        return CWnd::Create(UPDOWN_CLASS, "", style, r, parent, id);
    }
    void SetRange(short lower, short upper)
    {
        SendMessage(UDM_SETRANGE, 0, MAKELONG(upper, lower));
    }
    void SetRange32(int lower, int upper) { SendMessage(UDM_SETRANGE32, (WPARAM)lower, upper); }
    void GetRange32(int& lower, int& upper) const
    {
        SendMessage(UDM_GETRANGE32, (WPARAM)&lower, (LPARAM)&upper);
    }
    int SetPos(int pos) { return (int)SendMessage(UDM_SETPOS32, 0, pos); }
    // HIWORD nonzero when the buddy's text is no number in range.
    int GetPos() const { return (int)SendMessage(UDM_GETPOS); }
    int GetPos32(BOOL* error = nullptr) const
    {
        return (int)SendMessage(UDM_GETPOS32, 0, (LPARAM)error);
    }
    CWnd* SetBuddy(CWnd* buddy)
    {
        return FromHandle(
            (HWND)SendMessage(UDM_SETBUDDY, (WPARAM)(buddy ? buddy->m_hWnd : nullptr)));
    }
    CWnd* GetBuddy() const { return FromHandle((HWND)SendMessage(UDM_GETBUDDY)); }
};

class CTabCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id)
    {
        return CWnd::Create(WC_TABCONTROL, "", style, r, parent, id);
    }
    int GetItemCount() const { return (int)SendMessage(TCM_GETITEMCOUNT); }
    LONG InsertItem(int index, LPCSTR text)
    {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = (LPSTR)text;
        return InsertItem(index, &item);
    }
    LONG InsertItem(int index, TCITEMA* item)
    {
        return (LONG)SendMessage(TCM_INSERTITEMA, (WPARAM)index, (LPARAM)item);
    }
    BOOL GetItem(int index, TCITEMA* item) const
    {
        return (BOOL)SendMessage(TCM_GETITEMA, (WPARAM)index, (LPARAM)item);
    }
    BOOL SetItem(int index, TCITEMA* item)
    {
        return (BOOL)SendMessage(TCM_SETITEMA, (WPARAM)index, (LPARAM)item);
    }
    BOOL DeleteItem(int index) { return (BOOL)SendMessage(TCM_DELETEITEM, (WPARAM)index); }
    BOOL DeleteAllItems() { return (BOOL)SendMessage(TCM_DELETEALLITEMS); }
    BOOL GetItemRect(int index, LPRECT r) const
    {
        return (BOOL)SendMessage(TCM_GETITEMRECT, (WPARAM)index, (LPARAM)r);
    }
    int GetCurSel() const { return (int)SendMessage(TCM_GETCURSEL); }
    int SetCurSel(int index) { return (int)SendMessage(TCM_SETCURSEL, (WPARAM)index); }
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
#include "mfc/CTreeListCtrl.h"
