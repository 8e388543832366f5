// The class library's wrappers of the standard controls: each call is the control's message.
#pragma once
#include "mfc/CWnd.h"

#include <string>

class CStatic : public CWnd {
public:
    using CWnd::Create;
    // The default ID is -1 in 16 bits, customary for a label that is never looked up.
    BOOL Create(LPCSTR text, DWORD style, const RECT& r, CWnd* parent, UINT id = 0xFFFF)
    {
        return CWnd::Create("STATIC", text, style, r, parent, id);
    }
    // Answers the former icon, which the control does not destroy, so its owner can still release
    // it.
    HICON SetIcon(HICON icon) { return (HICON)SendMessage(STM_SETICON, (WPARAM)icon); }
    HICON GetIcon() const { return (HICON)SendMessage(STM_GETICON); }
    HBITMAP SetBitmap(HBITMAP bitmap)
    {
        // Shown only by a control of the SS_BITMAP style; the answer is the bitmap held before.
        return (HBITMAP)SendMessage(STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)bitmap);
    }
};

class CButton : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(LPCSTR text, DWORD style, const RECT& r, CWnd* parent, UINT id)
    {
        return CWnd::Create("BUTTON", text, style, r, parent, id);
    }
    // 0 is clear, 1 checked and 2 the undecided state of a three-state button.
    int GetCheck() const { return (int)SendMessage(BM_GETCHECK); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, (WPARAM)check); }
    // A set of bits holding the check state together with the pushed and focus flags, so mask it
    // before comparing.
    UINT GetState() const { return (UINT)SendMessage(BM_GETSTATE); }
    // Changes only the pressed look; the check mark stays and no click is reported.
    void SetState(BOOL highlight) { SendMessage(BM_SETSTATE, (WPARAM)highlight); }
    // The low byte holds the button's kind, the higher bits the general window style: 0x50010003
    // gives 3, an automatic check box.
    UINT GetButtonStyle() const { return (UINT)(GetStyle() & 0xFF); }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE)
    {
        SendMessage(BM_SETSTYLE, (WPARAM)style, redraw);
    }
};

class CEdit : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id)
    {
        return CWnd::Create("EDIT", "", style, r, parent, id);
    }
    // Zero stands for the control's own maximum, not for no text at all. The limit holds for
    // typing and pasting, not for text set by the program.
    void LimitText(int count = 0) { SendMessage(EM_LIMITTEXT, (WPARAM)count); }
    UINT GetLimitText() const { return (UINT)SendMessage(EM_GETLIMITTEXT); }
    // 0 and -1 select everything; a start of -1 removes the selection. Setting it does not scroll
    // by itself, hence the second message.
    void SetSel(int start, int end, BOOL noScroll = FALSE)
    {
        SendMessage(EM_SETSEL, (WPARAM)start, end);
        if (!noScroll)
            SendMessage(EM_SCROLLCARET);
    }
    void GetSel(int& start, int& end) const
    {
        // The control writes 32-bit values through both pointers; unlike the packed return value,
        // these stay right beyond 65535 characters.
        DWORD s = 0, e = 0;
        SendMessage(EM_GETSEL, (WPARAM)&s, (LPARAM)&e);
        start = (int)s;
        end = (int)e;
    }
    // With nothing selected the text is inserted at the caret. Unless canUndo is set, the change
    // cannot be undone.
    void ReplaceSel(LPCSTR text, BOOL canUndo = FALSE)
    {
        SendMessage(EM_REPLACESEL, (WPARAM)canUndo, (LPARAM)text);
    }
    int GetLineCount() const { return (int)SendMessage(EM_GETLINECOUNT); }
    // -1 means the line with the caret; a line past the end answers -1.
    int LineIndex(int line = -1) const { return (int)SendMessage(EM_LINEINDEX, (WPARAM)line); }
    // Takes a character index, not a line number: the length of the third line is
    // LineLength(LineIndex(2)).
    int LineLength(int index = -1) const { return (int)SendMessage(EM_LINELENGTH, (WPARAM)index); }
    int LineFromChar(int index = -1) const
    {
        return (int)SendMessage(EM_LINEFROMCHAR, (WPARAM)index);
    }
    // The message takes the columns first and the lines second, so the arguments change places
    // here.
    void LineScroll(int lines, int chars = 0) { SendMessage(EM_LINESCROLL, (WPARAM)chars, lines); }
    int GetFirstVisibleLine() const { return (int)SendMessage(EM_GETFIRSTVISIBLELINE); }
    BOOL GetModify() const { return (BOOL)SendMessage(EM_GETMODIFY); }
    void SetModify(BOOL modified = TRUE) { SendMessage(EM_SETMODIFY, (WPARAM)modified); }
    BOOL SetReadOnly(BOOL readOnly = TRUE)
    {
        return (BOOL)SendMessage(EM_SETREADONLY, (WPARAM)readOnly);
    }
    BOOL CanUndo() const { return (BOOL)SendMessage(EM_CANUNDO); }
    BOOL Undo() { return (BOOL)SendMessage(EM_UNDO); }
    void EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER); }
    // Deletes only the selected text; an empty selection leaves the field as it is.
    void Clear() { SendMessage(WM_CLEAR); }
    void Copy() { SendMessage(WM_COPY); }
    void Cut() { SendMessage(WM_CUT); }
    void Paste() { SendMessage(WM_PASTE); }
};

class CListBox : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id)
    {
        return CWnd::Create("LISTBOX", "", style, r, parent, id);
    }
    int GetCount() const { return (int)SendMessage(LB_GETCOUNT); }
    // Answers the index where the text landed, which in a sorted list need not be the end; a
    // negative value is a failure.
    int AddString(LPCSTR text) { return (int)SendMessage(LB_ADDSTRING, 0, (LPARAM)text); }
    // Does not sort, even in a sorted list; an index of -1 appends.
    int InsertString(int index, LPCSTR text)
    {
        return (int)SendMessage(LB_INSERTSTRING, (WPARAM)index, (LPARAM)text);
    }
    // Later items move down by one, so a loop that deletes several should run from the highest
    // index to the lowest.
    int DeleteString(UINT index) { return (int)SendMessage(LB_DELETESTRING, index); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    int GetCurSel() const { return (int)SendMessage(LB_GETCURSEL); }
    // For single-selection lists. -1 clears the selection and answers LB_ERR although nothing
    // failed.
    int SetCurSel(int index) { return (int)SendMessage(LB_SETCURSEL, (WPARAM)index); }
    int GetSel(int index) const { return (int)SendMessage(LB_GETSEL, (WPARAM)index); }
    // For multiple-selection lists; an index of -1 applies the choice to all items.
    int SetSel(int index, BOOL select = TRUE)
    {
        return (int)SendMessage(LB_SETSEL, (WPARAM)select, index);
    }
    int GetSelCount() const { return (int)SendMessage(LB_GETSELCOUNT); }
    int GetSelItems(int max, int* items) const
    {
        return (int)SendMessage(LB_GETSELITEMS, (WPARAM)max, (LPARAM)items);
    }
    int GetTextLen(int index) const { return (int)SendMessage(LB_GETTEXTLEN, (WPARAM)index); }
    // The buffer must hold GetTextLen plus one for the terminator, as the message carries no size.
    int GetText(int index, LPSTR buffer) const
    {
        return (int)SendMessage(LB_GETTEXT, (WPARAM)index, (LPARAM)buffer);
    }
    // An index out of range leaves the text empty and answers LB_ERR.
    int GetText(int index, CString& text) const
    {
        int n = GetTextLen(index);
        if (n < 0) {
            text.Empty();
            return LB_ERR;
        }
        // Sized from the length just asked, plus the terminator the control writes: a text of 8
        // characters gets 9 bytes.
        std::string s((size_t)n + 1, '\0');
        n = GetText(index, s.data());
        // The second call can fail as well; its negative answer then gives an empty text and is
        // passed on to the caller.
        text = CString(s.data(), n < 0 ? 0 : n);
        return n;
    }
    // LB_ERR reports a bad index, so an item whose data is -1 cannot be told from a failure.
    DWORD_PTR GetItemData(int index) const
    {
        return (DWORD_PTR)SendMessage(LB_GETITEMDATA, (WPARAM)index);
    }
    int SetItemData(int index, DWORD_PTR data)
    {
        return (int)SendMessage(LB_SETITEMDATA, (WPARAM)index, (LPARAM)data);
    }
    // The search starts after the given item and wraps round, so -1 covers the list from the top.
    // It matches the beginning of an item without regard to case; FindStringExact needs the whole
    // text.
    int FindString(int start, LPCSTR text) const
    {
        return (int)SendMessage(LB_FINDSTRING, (WPARAM)start, (LPARAM)text);
    }
    int FindStringExact(int start, LPCSTR text) const
    {
        return (int)SendMessage(LB_FINDSTRINGEXACT, (WPARAM)start, (LPARAM)text);
    }
    int SelectString(int start, LPCSTR text)
    {
        return (int)SendMessage(LB_SELECTSTRING, (WPARAM)start, (LPARAM)text);
    }
    int GetTopIndex() const { return (int)SendMessage(LB_GETTOPINDEX); }
    int SetTopIndex(int index) { return (int)SendMessage(LB_SETTOPINDEX, (WPARAM)index); }
    int GetCaretIndex() const { return (int)SendMessage(LB_GETCARETINDEX); }
    int SetCaretIndex(int index, BOOL scroll = TRUE)
    {
        return (int)SendMessage(LB_SETCARETINDEX, (WPARAM)index, scroll);
    }
    // The width in pixels that can be scrolled. The list does not work it out from its items, so
    // it has to be set when longer texts are added.
    void SetHorizontalExtent(int extent) { SendMessage(LB_SETHORIZONTALEXTENT, (WPARAM)extent); }
};

class CComboBox : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& r, CWnd* parent, UINT id)
    {
        return CWnd::Create("COMBOBOX", "", style, r, parent, id);
    }
    int GetCount() const { return (int)SendMessage(CB_GETCOUNT); }
    int AddString(LPCSTR text) { return (int)SendMessage(CB_ADDSTRING, 0, (LPARAM)text); }
    int InsertString(int index, LPCSTR text)
    {
        return (int)SendMessage(CB_INSERTSTRING, (WPARAM)index, (LPARAM)text);
    }
    int DeleteString(UINT index) { return (int)SendMessage(CB_DELETESTRING, index); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int GetCurSel() const { return (int)SendMessage(CB_GETCURSEL); }
    // -1 clears the selection and the edit field. No CBN_SELCHANGE follows, so the caller must do
    // what depends on the choice.
    int SetCurSel(int index) { return (int)SendMessage(CB_SETCURSEL, (WPARAM)index); }
    int GetLBTextLen(int index) const { return (int)SendMessage(CB_GETLBTEXTLEN, (WPARAM)index); }
    // As with the list box, the caller's buffer needs room for GetLBTextLen plus one.
    int GetLBText(int index, LPSTR buffer) const
    {
        return (int)SendMessage(CB_GETLBTEXT, (WPARAM)index, (LPARAM)buffer);
    }
    int GetLBText(int index, CString& text) const
    {
        int n = GetLBTextLen(index);
        // A bad index empties the text, so the caller never sees the text of an earlier call.
        if (n < 0) {
            text.Empty();
            return CB_ERR;
        }
        std::string s((size_t)n + 1, '\0');
        n = GetLBText(index, s.data());
        text = CString(s.data(), n < 0 ? 0 : n);
        return n;
    }
    DWORD_PTR GetItemData(int index) const
    {
        return (DWORD_PTR)SendMessage(CB_GETITEMDATA, (WPARAM)index);
    }
    int SetItemData(int index, DWORD_PTR data)
    {
        return (int)SendMessage(CB_SETITEMDATA, (WPARAM)index, (LPARAM)data);
    }
    int FindString(int start, LPCSTR text) const
    {
        return (int)SendMessage(CB_FINDSTRING, (WPARAM)start, (LPARAM)text);
    }
    int FindStringExact(int start, LPCSTR text) const
    {
        return (int)SendMessage(CB_FINDSTRINGEXACT, (WPARAM)start, (LPARAM)text);
    }
    int SelectString(int start, LPCSTR text)
    {
        return (int)SendMessage(CB_SELECTSTRING, (WPARAM)start, (LPARAM)text);
    }
    BOOL LimitText(int count) { return (BOOL)SendMessage(CB_LIMITTEXT, (WPARAM)count); }
    void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, (WPARAM)show); }
    BOOL GetDroppedState() const { return (BOOL)SendMessage(CB_GETDROPPEDSTATE); }
    // Start in the low word and end in the high word: characters 2 to 5 give 0x00050002.
    // SetEditSel packs its arguments the same way.
    DWORD GetEditSel() const { return (DWORD)SendMessage(CB_GETEDITSEL); }
    BOOL SetEditSel(int start, int end)
    {
        return (BOOL)SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(start, end));
    }
};
