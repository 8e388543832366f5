// Helpers for the menu, dialog, control and MDI tests: clicks at client points, the parent's
// notifications, a dialog-aware pump and a builder of dialog templates.
#pragma once
#include "user_recorder.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

inline int Pump(int limit = 300) { return TestPump(limit); }

// The codes of every WM_NOTIFY a control's recording parent receives; `answer` decides each
// answer. Heard leaves out focus changes and the control's display requests.
class NotifyCodes {
public:
    explicit NotifyCodes(UINT displayRequest) : displayRequest_(displayRequest) {}
    void Listen(std::function<LRESULT(NMHDR*)> answer = nullptr)
    {
        codes.clear();
        Recorder::Get().On(WM_NOTIFY, [this, answer](HWND, WPARAM, LPARAM l, bool*) -> LRESULT {
            NMHDR* h = (NMHDR*)l;
            codes.push_back(h->code);
            return answer ? answer(h) : 0;
        });
    }
    std::vector<UINT> Heard()
    {
        std::vector<UINT> out;
        for (UINT c : codes)
            if (c != NM_SETFOCUS && c != NM_KILLFOCUS && c != displayRequest_)
                out.push_back(c);
        codes.clear();
        return out;
    }

    std::vector<UINT> codes;

private:
    UINT displayRequest_;
};

// Screen point of a client point.
inline POINT At(HWND hwnd, int x, int y)
{
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    return p;
}
inline void ClickAt(HWND hwnd, int x, int y)
{
    POINT p = At(hwnd, x, y);
    TestClick(p.x, p.y);
    Pump();
}
// Down at `from`, a move to `to` and up there, each step handled before the next.
inline void DragBetween(POINT from, POINT to)
{
    TestMouseDown(from.x, from.y);
    Pump();
    TestMouseMove(to.x, to.y);
    Pump();
    TestMouseUp(to.x, to.y);
    Pump();
}
inline POINT Middle(HWND hwnd)
{
    RECT r;
    GetClientRect(hwnd, &r);
    return At(hwnd, r.right / 2, r.bottom / 2);
}
inline void Press(int vk)
{
    TestKeyPress(vk);
    Pump();
}
// A key pressed with a modifier held.
inline void Chord(int modifier, int vk)
{
    TestKeyDown(modifier);
    Pump();
    TestKeyDown(vk);
    Pump();
    TestKeyUp(vk);
    TestKeyUp(modifier);
    Pump();
}

struct Note {
    int id;
    int code;
    HWND from;
    bool operator==(const Note& o) const { return id == o.id && code == o.code && from == o.from; }
};
// The WM_COMMAND notifications a recording window received, in order.
inline std::vector<Note> Notes(HWND parent)
{
    std::vector<Note> out;
    for (auto& r : Recorder::Get().Of(WM_COMMAND))
        if (r.hwnd == parent)
            out.push_back(Note{LOWORD(r.wParam), HIWORD(r.wParam), (HWND)r.lParam});
    return out;
}
inline std::vector<int> Codes(HWND parent, HWND from)
{
    std::vector<int> out;
    for (auto& n : Notes(parent))
        if (n.from == from)
            out.push_back(n.code);
    return out;
}

inline std::string Text(HWND hwnd)
{
    char buf[4096];
    GetWindowTextA(hwnd, buf, sizeof buf);
    return buf;
}

// Pumps a modeless dialog's messages through IsDialogMessage.
inline int PumpDialog(HWND dialog, int limit = 300)
{
    int n = 0;
    MSG m;
    while (n < limit && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT)
            break;
        if (!IsWindow(dialog) || !IsDialogMessageA(dialog, &m)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        n++;
    }
    return n;
}

// A key pressed in a modeless dialog, alone or with a modifier held.
inline void DialogKey(HWND dialog, int vk)
{
    TestKeyPress(vk);
    PumpDialog(dialog);
}
inline void DialogKeyWith(HWND dialog, int modifier, int vk)
{
    TestKeyDown(modifier);
    PumpDialog(dialog);
    TestKeyPress(vk);
    PumpDialog(dialog);
    TestKeyUp(modifier);
    PumpDialog(dialog);
}

// Builds classic DLGTEMPLATE bytes (or the extended layout) the way the resource compiler
// lays them out.
class TemplateBuilder {
public:
    TemplateBuilder(DWORD style, int x, int y, int cx, int cy, const char* title, bool ex = false)
        : ex_(ex)
    {
        if (ex) {
            Word(1);
            Word(0xFFFF);
            Dword(0);
            Dword(0);
            Dword(style);
        } else {
            Dword(style);
            Dword(0);
        }
        countAt_ = bytes_.size();
        Word(0);
        Word((WORD)x);
        Word((WORD)y);
        Word((WORD)cx);
        Word((WORD)cy);
        Word(0); // no menu
        Word(0); // the dialog class
        Text(title);
        if (style & DS_SETFONT) {
            Word(8);
            if (ex) {
                Word(FW_NORMAL);
                Word(0);
            }
            Text("MS Sans Serif");
        }
    }
    // Atom 0x80 button, 0x81 edit, 0x82 static, 0x83 list box, 0x84 scroll bar, 0x85 combo box.
    TemplateBuilder& Item(
        WORD atom, const char* text, int id, DWORD style, int x, int y, int cx, int cy)
    {
        Begin(style, x, y, cx, cy, id);
        Word(0xFFFF);
        Word(atom);
        Text(text);
        Word(0);
        return *this;
    }
    TemplateBuilder& Named(
        const char* cls, const char* text, int id, DWORD style, int x, int y, int cx, int cy)
    {
        Begin(style, x, y, cx, cy, id);
        Text(cls);
        Text(text);
        Word(0);
        return *this;
    }
    const std::vector<BYTE>& Bytes() const { return bytes_; }
    const DLGTEMPLATE* Get() const { return (const DLGTEMPLATE*)bytes_.data(); }

private:
    void Begin(DWORD style, int x, int y, int cx, int cy, int id)
    {
        while (bytes_.size() % 4)
            bytes_.push_back(0);
        if (ex_) {
            Dword(0);
            Dword(0);
            Dword(style | WS_CHILD | WS_VISIBLE);
        } else {
            Dword(style | WS_CHILD | WS_VISIBLE);
            Dword(0);
        }
        Word((WORD)x);
        Word((WORD)y);
        Word((WORD)cx);
        Word((WORD)cy);
        if (ex_)
            Dword((DWORD)id);
        else
            Word((WORD)id);
        WORD n = (WORD)(bytes_[countAt_] | (bytes_[countAt_ + 1] << 8));
        n++;
        bytes_[countAt_] = (BYTE)n;
        bytes_[countAt_ + 1] = (BYTE)(n >> 8);
    }
    void Word(WORD w)
    {
        bytes_.push_back((BYTE)w);
        bytes_.push_back((BYTE)(w >> 8));
    }
    void Dword(DWORD d)
    {
        Word((WORD)d);
        Word((WORD)(d >> 16));
    }
    void Text(const char* s)
    {
        for (; s && *s; s++)
            Word((unsigned char)*s);
        Word(0);
    }
    std::vector<BYTE> bytes_;
    size_t countAt_ = 0;
    bool ex_;
};
