// The EDIT class: single- and multi-line text fields with selection, caret, scrolling, a length
// limit, read-only and password modes, the clipboard keys and one level of undo.
#include "win32/controls/controls_internal.h"
#include "win32/desktop.h"
#include "win32/internal/utf8.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace ctl {

namespace {

// Runs a text field as one UTF-8 string with two byte offsets, anchor and caret, whose span is the
// selection. EditProc receives the messages and passes keys to Key, typed bytes to Char and
// clipboard work to Copy and Paste; typing, pasting and deleting meet in Replace, which saves the
// undo state, edits the string and calls Changed. Line breaks are not stored: Lines works them out
// from the text, style and width whenever they are needed, and painting, hit testing and caret
// placement all read its result. Notifications can destroy the window midway, so code that goes on
// after one checks IsWindow first.
struct Edit : State {
    std::string text;
    // Byte offsets into `text`, kept on character boundaries by the movement code. Either may be
    // the larger, so code that needs the selected range takes their min and max.
    size_t anchor = 0, caret = 0;
    // Counted in bytes, not characters; Replace enforces it on inserted text only.
    size_t limit = 30000;
    bool modified = false;
    bool focused = false;
    bool tracking = false;
    // Zero shows the text as it is; any other value is drawn once for each character and also
    // stops Copy.
    char password = 0;
    // An index into the result of Lines, so in a wrapping edit it counts soft-broken lines too.
    int firstLine = 0;
    // Pixels by which the text is shifted left.
    int scrollX = 0;
    int toldFirst = 0, toldX = 0; // the view the parent last heard of
    bool scrolls = false; // a multi-line edit made with WS_VSCROLL keeps its bar's range
    // The font the cached widths belong to; Measure compares it with the current one to know when
    // they are stale.
    HFONT measured = nullptr;
    int widths[128] = {};
    std::map<uint32_t, int> wideWidths; // characters beyond ASCII, measured as met
    std::string partial; // the first bytes of a typed character whose others are still to come
    int lineHeight = 13;
    // A full copy of the text and selection from before the last Replace. Undo swaps it with the
    // live state, so a second undo brings the change back.
    std::string undoText;
    size_t undoAnchor = 0, undoCaret = 0;
    bool canUndo = false;
    // The last double click, for the third click that takes the line.
    bool doubleClicked = false;
    DWORD doubleClickAt = 0;
    POINT doubleClickPoint{};
};

// A range of bytes in the text, without the line break that ends it.
struct EditLine {
    size_t start, length;
};

// Read from the window each time rather than cached, so a style changed by EM_SETREADONLY counts
// from the next message on.
DWORD StyleOf(HWND hwnd) { return (DWORD)GetWindowLongA(hwnd, GWL_STYLE); }
bool Multi(HWND hwnd) { return (StyleOf(hwnd) & ES_MULTILINE) != 0; }

// The area text is laid out in: one pixel in from the left and right, and one down from the top
// when multi-line. Wrapping, painting, the caret and hit testing share it, so they must change
// together.
RECT FormatRect(HWND hwnd)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    InflateRect(&rc, -1, 0);
    if (Multi(hwnd))
        rc.top += 1;
    return rc;
}

// Character widths and line height of the edit's font, measured once per font.
void Measure(Edit* e)
{
    HFONT font = FontOf(e);
    if (e->measured == font)
        return;
    // Recorded before measuring, so a font whose widths can't be had is not measured again on
    // every call; it keeps the fallback of 6 pixels.
    e->measured = font;
    e->lineHeight = std::max(TextHeight(font), 1);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    INT w[128] = {};
    if (!dc || !GetCharWidth(dc, 0, 127, w))
        for (auto& x : w)
            x = 6;
    for (int i = 0; i < 128; i++)
        e->widths[i] = std::max(w[i], 0);
    // These widths came from the previous font and would misplace the caret if kept.
    e->wideWidths.clear();
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
}

// The text is UTF-8 (the ANSI code page): the caret, the selection and every edit move over
// whole characters. The width of the character at `pos`; its length in bytes goes to *len.
int CharWidthAt(Edit* e, size_t pos, size_t* len)
{
    int l = 1;
    uint32_t cp = utf8::Decode(e->text.data() + pos, e->text.size() - pos, &l);
    *len = (size_t)l;
    // Only the width is that of the mask; *len stays the length of the real character, so callers
    // still step through the text correctly.
    if (e->password)
        cp = (unsigned char)e->password;
    if (cp < 128)
        return e->widths[cp];
    auto it = e->wideWidths.find(cp);
    if (it != e->wideWidths.end())
        return it->second;
    // First meeting with this character: it is encoded again and measured alone, then remembered
    // until the font changes. If measuring fails, 6 pixels is remembered.
    char bytes[4];
    int n = utf8::Encode(cp, bytes);
    SIZE size{6, 0};
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FontOf(e));
    if (!dc || !GetTextExtentPoint32(dc, bytes, n, &size))
        size.cx = 6;
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return e->wideWidths[cp] = std::max((int)size.cx, 0);
}

// Sums single character widths from `from` up to `to`, which is cut to the text's end. `from` must
// be on a character boundary.
int SpanWidth(Edit* e, size_t from, size_t to)
{
    Measure(e);
    int x = 0;
    to = std::min(to, e->text.size());
    for (size_t i = from, len = 1; i < to; i += len)
        x += CharWidthAt(e, i, &len);
    return x;
}

int LineHeight(Edit* e)
{
    Measure(e);
    return e->lineHeight;
}

// The lines as shown: hard breaks at CR LF (or LF), and in a multi-line edit without
// horizontal scrolling, soft breaks after the last space that fits the width.
std::vector<EditLine> Lines(HWND hwnd, Edit* e)
{
    Measure(e);
    const std::string& t = e->text;
    DWORD style = StyleOf(hwnd);
    bool wrap = (style & ES_MULTILINE) && !(style & (ES_AUTOHSCROLL | WS_HSCROLL));
    RECT fr = FormatRect(hwnd);
    int width = std::max((int)(fr.right - fr.left), 1);
    std::vector<EditLine> out;
    // Adds the lines of one stretch between hard breaks. With a width of 30 and characters of 6
    // pixels, "ab cd efgh" becomes "ab ", "cd " and "efgh": the space stays at the end of its
    // line, so the next one starts right where the last one ended.
    auto hard = [&](size_t from, size_t to) {
        if (!wrap) {
            out.push_back({from, to - from});
            return;
        }
        size_t i = from;
        for (;;) {
            int x = 0;
            size_t k = i, breakAt = std::string::npos;
            for (size_t len = 1; k < to; k += len) {
                int w = CharWidthAt(e, k, &len);
                // The k > i test lets a line take its first character even if that alone is too
                // wide; without it the cut would equal i and the loop would never end.
                if (x + w > width && k > i)
                    break;
                x += w;
                if (t[k] == ' ')
                    breakAt = k + 1;
            }
            // A decoded character may reach past `to`, so the index is pulled back before it is
            // compared and used.
            k = std::min(k, to);
            if (k >= to) {
                out.push_back({i, to - i});
                return;
            }
            // Break after the last space seen, or in the middle of the word when this line has
            // none.
            size_t cut = breakAt != std::string::npos && breakAt > i ? breakAt : k;
            out.push_back({i, cut - i});
            i = cut;
        }
    };
    size_t start = 0;
    for (size_t i = 0; i < t.size(); i++) {
        if (t[i] == '\n' || (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n')) {
            hard(start, i);
            // CR LF is one break, so the LF is stepped over here and not taken for a second one.
            if (t[i] == '\r')
                i++;
            start = i + 1;
        }
    }
    // The last stretch has no break after it; this call is also what gives empty text its single
    // line.
    hard(start, t.size());
    return out;
}

int LineOf(const std::vector<EditLine>& lines, size_t pos)
{
    auto it = std::upper_bound(
        lines.begin() + 1, lines.end(), pos, [](size_t p, const EditLine& l) { return p < l.start; });
    return (int)(it - lines.begin()) - 1;
}

// One mask character for each character, not each byte: a two-byte letter shows as a single mask,
// in step with CharWidthAt.
std::string Shown(const Edit* e, const std::string& s)
{
    return e->password ? std::string(utf8::Count(s.data(), s.size()), e->password) : s;
}

// The client x of a byte column, with the scroll already taken off. Columns past the end of the
// line give the line's end.
int XOf(HWND hwnd, Edit* e, const EditLine& line, size_t column)
{
    return FormatRect(hwnd).left
        + SpanWidth(e, line.start, line.start + std::min(column, line.length)) - e->scrollX;
}

size_t PosAt(HWND hwnd, Edit* e, POINT p)
{
    auto lines = Lines(hwnd, e);
    RECT fr = FormatRect(hwnd);
    int lh = LineHeight(e);
    int index = Multi(hwnd) ? e->firstLine + (p.y - fr.top) / std::max(lh, 1) : 0;
    // Division rounds towards zero, so a point 5 pixels above the text would still give the first
    // visible line. Choosing the line above it lets a drag over the top edge scroll the view up.
    if (p.y < fr.top && Multi(hwnd))
        index = e->firstLine - 1;
    index = std::clamp(index, 0, (int)lines.size() - 1);
    const EditLine& ln = lines[(size_t)index];
    // The character boundary nearest the point.
    int x = XOf(hwnd, e, ln, 0);
    size_t c = 0;
    for (size_t len = 1; c < ln.length; c += len) {
        int w = CharWidthAt(e, ln.start + c, &len);
        // The left half of a character puts the caret before it and the right half after it: with
        // a width of 6, offset 2 stays before and offset 3 goes on.
        if (p.x < x + w / 2)
            break;
        x += w;
    }
    return ln.start + std::min(c, ln.length);
}

// Puts the system caret where the text caret shows, while the edit has the focus.
void PlaceCaret(HWND hwnd, Edit* e)
{
    if (!e->focused)
        return;
    auto lines = Lines(hwnd, e);
    RECT fr = FormatRect(hwnd);
    int lh = std::max(LineHeight(e), 1);
    int line = LineOf(lines, e->caret);
    // A one-line field centres its text vertically. PaintEdit uses the same sum, and the two must
    // agree or the caret leaves the text.
    int y = Multi(hwnd) ? fr.top + (line - e->firstLine) * lh
                        : fr.top + std::max((int)(fr.bottom - fr.top - lh) / 2, 0);
    SetCaretPos(XOf(hwnd, e, lines[(size_t)line], e->caret - lines[(size_t)line].start), y);
}

// Call this after any change to the text, selection or view. It reports scrolls to the parent,
// updates the scroll bar, queues a repaint and moves the caret. It looks the state up itself and
// holds a reference, since the parent may destroy the window during a notification.
void RedrawEdit(HWND hwnd)
{
    auto e = Get<Edit>(hwnd);
    // The parent hears of a scroll before the screen changes.
    if (e && e->toldFirst != e->firstLine) {
        // Updated before notifying, so a redraw caused by the parent's handler does not report the
        // same scroll again.
        e->toldFirst = e->firstLine;
        Notify(hwnd, EN_VSCROLL);
    }
    if (e && e->toldX != e->scrollX && IsWindow(hwnd)) {
        e->toldX = e->scrollX;
        Notify(hwnd, EN_HSCROLL);
    }
    if (!e || !IsWindow(hwnd))
        return;
    if (e->scrolls) {
        RECT fr = FormatRect(hwnd);
        int lh = std::max(LineHeight(e.get()), 1);
        // The range is the line indexes and the page is the lines that fit. SIF_DISABLENOSCROLL
        // greys out a bar with nothing to scroll instead of hiding it, which would change the
        // client width and so the wrapping.
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0,
            (int)Lines(hwnd, e.get()).size() - 1, (UINT)std::max((int)(fr.bottom - fr.top) / lh, 1),
            e->firstLine, 0};
        SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    PlaceCaret(hwnd, e.get());
}

// Moves the view so the caret shows.
void ShowCaretPos(HWND hwnd, Edit* e)
{
    auto lines = Lines(hwnd, e);
    RECT fr = FormatRect(hwnd);
    int lh = std::max(LineHeight(e), 1);
    int line = LineOf(lines, e->caret);
    if (Multi(hwnd)) {
        int visible = std::max((int)(fr.bottom - fr.top) / lh, 1);
        if (line < e->firstLine)
            e->firstLine = line;
        else if (line >= e->firstLine + visible)
            e->firstLine = line - visible + 1;
    }
    // XOf takes the scroll off, so it is added back to get the caret's place in the unscrolled
    // line.
    int x = XOf(hwnd, e, lines[(size_t)line], e->caret - lines[(size_t)line].start) + e->scrollX;
    int width = fr.right - fr.left;
    int rel = x - fr.left;
    // Jumps a quarter of the width further than needed, so the view does not shift at each
    // keystroke. With a width of 100 and no scroll, a caret at 100 sets scrollX to 25 and shows at
    // 75.
    if (rel < e->scrollX)
        e->scrollX = std::max(rel - width / 4, 0);
    else if (rel >= e->scrollX + width)
        e->scrollX = rel - width + width / 4;
}

// The common end of Replace and Undo. EN_UPDATE goes out before EN_CHANGE, and the second is
// dropped if the first one's handler destroyed the window.
void Changed(HWND hwnd, Edit* e)
{
    e->modified = true;
    ShowCaretPos(hwnd, e);
    RedrawEdit(hwnd);
    Notify(hwnd, EN_UPDATE);
    if (IsWindow(hwnd))
        Notify(hwnd, EN_CHANGE);
}

// Must run before the text is touched. Each call overwrites the previous copy, which is why there
// is one level.
void KeepUndo(Edit* e)
{
    e->undoText = e->text;
    e->undoAnchor = e->anchor;
    e->undoCaret = e->caret;
    e->canUndo = true;
}

// Replaces the selection; answers false when nothing could be inserted (limit reached).
bool Replace(HWND hwnd, Edit* e, std::string insert, bool user)
{
    DWORD style = StyleOf(hwnd);
    // A one-line field takes only what comes before the first line break.
    if (!Multi(hwnd)) {
        size_t nl = insert.find_first_of("\r\n");
        if (nl != std::string::npos)
            insert.resize(nl);
    }
    if (style & ES_UPPERCASE)
        for (auto& c : insert)
            c = (char)toupper((unsigned char)c);
    if (style & ES_LOWERCASE)
        for (auto& c : insert)
            c = (char)tolower((unsigned char)c);
    size_t a = std::min(e->anchor, e->caret), b = std::max(e->anchor, e->caret);
    // The selected bytes are about to go, so they count as free: a limit of 10, 8 bytes of text
    // and 3 selected leave room for 5. The comparison comes first because the unsigned subtraction
    // would wrap when the text is already over the limit.
    size_t room = e->limit > e->text.size() - (b - a) ? e->limit - (e->text.size() - (b - a)) : 0;
    bool cut = false;
    if (insert.size() > room) {
        insert.resize(utf8::Floor(insert.data(), insert.size(), room)); // never half a character
        cut = true;
    }
    // Nothing to insert and nothing to remove: leave the undo copy and the modified flag alone.
    // Calls that are not the user's go on and still report a change.
    if (user && insert.empty() && a == b) {
        if (cut)
            Notify(hwnd, EN_MAXTEXT);
        return false;
    }
    KeepUndo(e);
    e->text.replace(a, b - a, insert);
    e->anchor = e->caret = a + insert.size();
    Changed(hwnd, e);
    // The part that fitted is already in and announced; only then does the parent hear that some
    // was lost.
    if (cut && IsWindow(hwnd))
        Notify(hwnd, EN_MAXTEXT);
    return true;
}

std::string Selected(const Edit* e)
{
    size_t a = std::min(e->anchor, e->caret), b = std::max(e->anchor, e->caret);
    return e->text.substr(a, b - a);
}

// Does nothing for a masked field, so its text can't reach the clipboard, and nothing for an empty
// selection, which leaves the clipboard's contents in place.
void Copy(const Edit* e)
{
    if (!e->password && e->anchor != e->caret)
        KelborSetClipboardText(Selected(e).c_str());
}

void Paste(HWND hwnd, Edit* e)
{
    // The first call, without a buffer, gets the size; the second fills a buffer with one byte
    // more for the terminator.
    int n = KelborGetClipboardText(nullptr, 0);
    if (n <= 0)
        return;
    std::string s((size_t)n + 1, '\0');
    KelborGetClipboardText(s.data(), n + 1);
    // Drops the padding, so no zero bytes end up in the text.
    s.resize(strlen(s.c_str()));
    Replace(hwnd, e, s, true);
}

void Undo(HWND hwnd, Edit* e)
{
    if (!e->canUndo)
        return;
    // Swapping instead of copying keeps the undone state, and canUndo stays true, so the next undo
    // acts as a redo.
    std::swap(e->text, e->undoText);
    std::swap(e->anchor, e->undoAnchor);
    std::swap(e->caret, e->undoCaret);
    Changed(hwnd, e);
}

// With `extend` the anchor stays and the selection grows or shrinks to the caret; without it the
// selection collapses.
void MoveCaret(HWND hwnd, Edit* e, size_t pos, bool extend)
{
    e->caret = std::min(pos, e->text.size());
    if (!extend)
        e->anchor = e->caret;
    ShowCaretPos(hwnd, e);
    RedrawEdit(hwnd);
}

// CR LF counts as one step, so the caret can't stop between the two and Backspace removes both: in
// "a\r\nb", position 3 goes back to 1.
size_t Prev(const Edit* e, size_t p)
{
    if (p == 0)
        return 0;
    if (p >= 2 && e->text[p - 1] == '\n' && e->text[p - 2] == '\r')
        return p - 2;
    return utf8::Prev(e->text.data(), e->text.size(), p);
}

size_t Next(const Edit* e, size_t p)
{
    if (p >= e->text.size())
        return e->text.size();
    if (e->text[p] == '\r' && p + 1 < e->text.size() && e->text[p + 1] == '\n')
        return p + 2;
    return utf8::Next(e->text.data(), e->text.size(), p);
}

void Key(HWND hwnd, Edit* e, int vk)
{
    bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    bool readOnly = (StyleOf(hwnd) & ES_READONLY) != 0;
    // Worked out before the key acts. The lines go stale once the text changes, so the deleting
    // and pasting cases below don't use them.
    auto lines = Lines(hwnd, e);
    int line = LineOf(lines, e->caret);
    size_t column = e->caret - lines[(size_t)line].start;
    auto lineMove = [&](int to) {
        to = std::clamp(to, 0, (int)lines.size() - 1);
        const EditLine& l = lines[(size_t)to];
        MoveCaret(hwnd, e, l.start + std::min(column, l.length), shift);
    };
    int page = 1;
    if (Multi(hwnd)) {
        RECT fr = FormatRect(hwnd);
        page = std::max((int)(fr.bottom - fr.top) / std::max(LineHeight(e), 1), 1);
    }
    switch (vk) {
    case VK_LEFT:
        // With a selection and no Shift, the arrow only collapses it to the edge on its side,
        // without a further step.
        if (!shift && e->anchor != e->caret)
            MoveCaret(hwnd, e, std::min(e->anchor, e->caret), false);
        else
            MoveCaret(hwnd, e, Prev(e, e->caret), shift);
        break;
    case VK_RIGHT:
        if (!shift && e->anchor != e->caret)
            MoveCaret(hwnd, e, std::max(e->anchor, e->caret), false);
        else
            MoveCaret(hwnd, e, Next(e, e->caret), shift);
        break;
    case VK_UP:
        if (Multi(hwnd))
            lineMove(line - 1);
        else
            Key(hwnd, e, VK_LEFT);
        break;
    case VK_DOWN:
        if (Multi(hwnd))
            lineMove(line + 1);
        else
            Key(hwnd, e, VK_RIGHT);
        break;
    case VK_PRIOR:
        lineMove(line - page);
        break;
    case VK_NEXT:
        lineMove(line + page);
        break;
    case VK_HOME:
        MoveCaret(hwnd, e, ctrl ? 0 : lines[(size_t)line].start, shift);
        break;
    case VK_END:
        MoveCaret(hwnd, e,
            ctrl ? e->text.size() : lines[(size_t)line].start + lines[(size_t)line].length, shift);
        break;
    case VK_DELETE:
        if (readOnly)
            break;
        if (shift) { // Shift+Del cuts
            Copy(e);
            if (e->anchor != e->caret)
                Replace(hwnd, e, "", true);
            break;
        }
        if (e->anchor == e->caret)
            e->caret = Next(e, e->caret);
        if (e->anchor != e->caret)
            Replace(hwnd, e, "", true);
        break;
    case VK_INSERT:
        // Copying stays possible in a read-only edit; pasting does not.
        if (ctrl)
            Copy(e);
        else if (shift && !readOnly)
            Paste(hwnd, e);
        break;
    }
}

void Char(HWND hwnd, Edit* e, int ch);

// A character beyond ASCII arrives as the WM_CHAR of each of its UTF-8 bytes: they are kept until
// the character is whole and then inserted at once. Bytes that make no character are taken one
// by one, as the single Windows-1252 characters older text holds.
void CharByte(HWND hwnd, Edit* e, int byte)
{
    e->partial += (char)byte;
    const std::string& p = e->partial;
    unsigned char lead = (unsigned char)p[0];
    // The length the lead byte promises. C3 promises 2, so it waits; when A9 follows, the pair is
    // whole and goes in as one character. Bytes that can't lead a sequence get 1 and are not
    // waited for.
    size_t want = lead >= 0xF5 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
    int whole = utf8::SequenceLength(p.data(), p.size());
    if (whole == (int)p.size()) {
        std::string c;
        // Emptied before Replace, whose notifications could bring in more typed bytes while this
        // one is handled.
        c.swap(e->partial);
        if (StyleOf(hwnd) & ES_READONLY)
            return;
        if (StyleOf(hwnd) & ES_NUMBER) {
            MessageBeep(0);
            return;
        }
        Replace(hwnd, e, c, true);
        return;
    }
    // Short of a character that its next bytes could still make well-formed: wait for them (the
    // constraints are on the lead and the second byte; any continuation byte may follow those).
    if (p.size() < want) {
        if (p.size() == 1)
            return;
        // Fills the missing places with 0x80, a valid continuation byte, to test whether the bytes
        // so far could still become a character.
        std::string probe = p;
        probe.resize(want, (char)0x80);
        if (utf8::SequenceLength(probe.data(), probe.size()) == (int)want)
            return;
    }
    // The first byte stands alone; the others may still begin a character.
    std::string rest = e->partial.substr(1);
    unsigned char first = lead;
    // Cleared first, because the remaining bytes go back through Char and may start a new sequence
    // in it. Each round settles one byte, so this ends.
    e->partial.clear();
    Char(hwnd, e, 0x100 | first);
    for (char b : rest)
        Char(hwnd, e, (unsigned char)b);
}

// `ch` is a byte of the ANSI code page; 0x100 added marks one that stands alone.
void Char(HWND hwnd, Edit* e, int ch)
{
    bool alone = (ch & 0x100) != 0;
    ch &= 0xFF;
    // The 0x100 mark skips this branch, or a byte that CharByte has given up on would be sent
    // straight back to it.
    if (ch >= 0x80 && !alone) {
        CharByte(hwnd, e, ch);
        return;
    }
    if (!alone && !e->partial.empty()) {
        // A character cut short: its bytes go in as they are before this one.
        std::string bytes;
        bytes.swap(e->partial);
        for (char b : bytes)
            Char(hwnd, e, 0x100 | (unsigned char)b);
    }
    bool readOnly = (StyleOf(hwnd) & ES_READONLY) != 0;
    switch (ch) {
    case 1: // Ctrl+A
        e->anchor = 0;
        // Extends from the anchor just set to 0, which selects everything and leaves the caret at
        // the end.
        MoveCaret(hwnd, e, e->text.size(), true);
        return;
    case 3: // Ctrl+C
        Copy(e);
        return;
    case 24: // Ctrl+X
        if (!readOnly) {
            Copy(e);
            // Copy does nothing for a masked field, so deleting here would lose the text instead
            // of moving it.
            if (e->anchor != e->caret && !e->password)
                Replace(hwnd, e, "", true);
        }
        return;
    case 22: // Ctrl+V
        if (!readOnly)
            Paste(hwnd, e);
        return;
    case 26: // Ctrl+Z
        if (!readOnly)
            Undo(hwnd, e);
        return;
    case 8: // Backspace
        if (readOnly)
            return;
        if (e->anchor == e->caret)
            e->anchor = Prev(e, e->caret);
        if (e->anchor != e->caret)
            Replace(hwnd, e, "", true);
        return;
    case '\r':
    case '\n':
        if (!readOnly && Multi(hwnd))
            Replace(hwnd, e, "\r\n", true);
        return;
    case '\t':
        if (!readOnly && Multi(hwnd))
            Replace(hwnd, e, "\t", true);
        return;
    }
    if (ch < 32 || readOnly)
        return;
    if ((StyleOf(hwnd) & ES_NUMBER) && !(ch >= '0' && ch <= '9')) {
        MessageBeep(0);
        return;
    }
    Replace(hwnd, e, std::string(1, (char)ch), true);
}

void PaintEdit(HWND hwnd, Edit* e, HDC dc)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    bool readOnly = (StyleOf(hwnd) & ES_READONLY) != 0;
    // Comes before GetTextColor below, because the parent sets the text colour in the DC while
    // answering.
    HBRUSH back
        = ParentColor(hwnd, dc, (readOnly || !enabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    COLORREF fg = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    // Fills the whole client area before clipping is set, so the margin gets the background too;
    // WM_ERASEBKGND leaves all erasing to this.
    FillRect(dc, &rc, back);
    HFONT font = FontOf(e);
    HGDIOBJ oldFont = SelectObject(dc, font);
    RECT fr = FormatRect(hwnd);
    HRGN clip = CreateRectRgnIndirect(&fr);
    SelectClipRgn(dc, clip);
    // Selecting a clip region copies it, so the handle can go at once.
    DeleteObject(clip);
    int lh = std::max(TextHeight(font), 1);
    auto lines = Lines(hwnd, e);
    size_t selA = std::min(e->anchor, e->caret), selB = std::max(e->anchor, e->caret);
    bool showSel = e->focused || (StyleOf(hwnd) & ES_NOHIDESEL);
    int y = fr.top;
    if (!Multi(hwnd))
        y = fr.top + std::max((int)(fr.bottom - fr.top - lh) / 2, 0);
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = Multi(hwnd) ? (size_t)e->firstLine : 0; i < lines.size() && y < fr.bottom;
         i++, y += lh) {
        const EditLine& ln = lines[i];
        std::string shown = Shown(e, e->text.substr(ln.start, ln.length));
        int x = fr.left - e->scrollX;
        SetTextColor(dc, fg);
        TextOut(dc, x, y, shown.c_str(), (int)shown.size());
        size_t a = std::max(selA, ln.start), b = std::min(selB, ln.start + ln.length);
        // The selected part is drawn over the normal text. The range is cut to this line, so lines
        // outside the selection, and empty ones, get no highlight.
        if (showSel && a < b) {
            int xa = XOf(hwnd, e, ln, a - ln.start), xb = XOf(hwnd, e, ln, b - ln.start);
            RECT hi{xa, y, xb, y + lh};
            FillSys(dc, hi, COLOR_HIGHLIGHT);
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            std::string part = Shown(e, e->text.substr(a, b - a));
            TextOut(dc, xa, y, part.c_str(), (int)part.size());
        }
    }
    SelectClipRgn(dc, nullptr);
    SelectObject(dc, oldFont);
}

// State is created at WM_NCCREATE. Messages that come before that, or after the state is detached,
// go to DefWindowProc.
LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto e = Get<Edit>(hwnd);
    if (!e) {
        if (msg == WM_NCCREATE) {
            auto st = std::make_shared<Edit>();
            auto* cs = (CREATESTRUCTA*)lParam;
            if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
                st->text = cs->lpszName;
            if (cs && (cs->style & ES_PASSWORD))
                st->password = '*';
            if (cs && (cs->style & ES_MULTILINE)) {
                // A multi-line edit starts with a far higher limit than the 30000 of a one-line
                // field.
                st->limit = 0x7FFFFFFE;
                st->scrolls = (cs->style & WS_VSCROLL) != 0;
            }
            Attach(hwnd, st);
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    LRESULT common;
    if (Common(e.get(), hwnd, msg, wParam, lParam, &common))
        return common;
    // The helpers take a plain pointer, which stays valid until this call returns because `e`
    // holds a reference. The window itself has no such protection.
    Edit* ed = e.get();
    switch (msg) {
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        // Set when a particular message is being asked about, null for a general question.
        auto* m = (MSG*)lParam;
        // A field of lines takes Enter where it asks for it, and Ctrl+Enter always.
        if (m && Multi(hwnd) && m->message == WM_KEYDOWN && m->wParam == VK_RETURN
            && ((StyleOf(hwnd) & ES_WANTRETURN) || GetKeyState(VK_CONTROL) < 0))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_SETTEXT: {
        const char* t = lParam ? (const char*)lParam : "";
        ed->text = t;
        if (!Multi(hwnd)) {
            size_t nl = ed->text.find_first_of("\r\n");
            if (nl != std::string::npos)
                ed->text.resize(nl);
        }
        ed->anchor = ed->caret = 0;
        // The told values are reset along with the view, so going back to the top is not reported
        // as a scroll.
        ed->firstLine = ed->toldFirst = 0;
        ed->scrollX = ed->toldX = 0;
        ed->modified = false;
        ed->canUndo = false;
        RedrawEdit(hwnd);
        // Only one-line fields report text set by the program; a multi-line edit stays silent
        // here.
        if (!Multi(hwnd)) {
            Notify(hwnd, EN_UPDATE);
            if (IsWindow(hwnd))
                Notify(hwnd, EN_CHANGE);
        }
        return TRUE;
    }
    case WM_GETTEXT: {
        char* buf = (char*)lParam;
        if (!buf || wParam == 0)
            return 0;
        // One byte of the buffer is kept for the terminator; the answer does not count it.
        size_t n = std::min(ed->text.size(), (size_t)wParam - 1);
        memcpy(buf, ed->text.data(), n);
        buf[n] = 0;
        return (LRESULT)n;
    }
    case WM_GETTEXTLENGTH:
        return (LRESULT)ed->text.size();
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        return PaintWith(hwnd, [&](HDC dc) { PaintEdit(hwnd, ed, dc); });
    case WM_SETFOCUS:
        // Set first, since PlaceCaret does nothing without it. The caret is then created and
        // placed before it is shown.
        ed->focused = true;
        CreateCaret(hwnd, nullptr, 1, LineHeight(ed));
        PlaceCaret(hwnd, ed);
        ShowCaret(hwnd);
        RedrawEdit(hwnd);
        Notify(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        ed->focused = false;
        DestroyCaret();
        RedrawEdit(hwnd);
        Notify(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        RedrawEdit(hwnd);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        // Taking the focus sends notifications, and a handler may have destroyed the window.
        if (!IsWindow(hwnd))
            return 0;
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        size_t at = PosAt(hwnd, ed, p);
        const DWORD now = GetMessageTime();
        // Windows sends a third click as a plain button press, so it is recognised by time and
        // distance from the double click. The unsigned subtraction stays right when the tick count
        // wraps.
        if (msg == WM_LBUTTONDOWN && ed->doubleClicked
            && now - ed->doubleClickAt <= (DWORD)GetDoubleClickTime()
            && std::abs(p.x - ed->doubleClickPoint.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2
            && std::abs(p.y - ed->doubleClickPoint.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2) {
            // A third click takes the line (the whole text of a one-line field).
            ed->doubleClicked = false;
            size_t a = 0, b = ed->text.size();
            if (Multi(hwnd)) {
                for (const EditLine& l : Lines(hwnd, ed))
                    if (at >= l.start && at <= l.start + l.length) {
                        a = l.start;
                        b = l.start + l.length;
                        break;
                    }
            }
            ed->anchor = a;
            MoveCaret(hwnd, ed, b, true);
            return 0;
        }
        ed->doubleClicked = msg == WM_LBUTTONDBLCLK;
        ed->doubleClickAt = now;
        ed->doubleClickPoint = p;
        // In a masked field a double click acts as a plain press, so it does not show where the
        // words end.
        if (msg == WM_LBUTTONDBLCLK && !ed->password) { // a double click takes the word
            auto word = [&](size_t i) {
                unsigned char c = (unsigned char)ed->text[i];
                // Bytes from 0x80 up count as part of a word, so a character of several bytes is
                // never split.
                return isalnum(c) || c == '_' || c >= 0x80;
            };
            size_t a = at, b = at;
            while (a > 0 && word(a - 1))
                a--;
            while (b < ed->text.size() && word(b))
                b++;
            ed->anchor = a;
            MoveCaret(hwnd, ed, b, true);
            return 0;
        }
        MoveCaret(hwnd, ed, at, (wParam & MK_SHIFT) != 0);
        // Mouse moves now extend the selection; the capture keeps them coming when the pointer
        // leaves the window.
        ed->tracking = true;
        SetCapture(hwnd);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (ed->tracking) {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            size_t pos = PosAt(hwnd, ed, p);
            // Moves within the same character change nothing and cause no redraw.
            if (pos != ed->caret)
                MoveCaret(hwnd, ed, pos, true);
        }
        return 0;
    case WM_LBUTTONUP:
        if (ed->tracking) {
            ed->tracking = false;
            ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the capture, so no button release may arrive here to end the drag.
        ed->tracking = false;
        return 0;
    case WM_KEYDOWN:
        Key(hwnd, ed, (int)wParam);
        return 0;
    case WM_CHAR:
        Char(hwnd, ed, (int)(unsigned char)wParam);
        return 0;
    case WM_CUT:
        if (!(StyleOf(hwnd) & ES_READONLY))
            Char(hwnd, ed, 24);
        return 0;
    case WM_COPY:
        Copy(ed);
        return 0;
    case WM_PASTE:
        if (!(StyleOf(hwnd) & ES_READONLY))
            Paste(hwnd, ed);
        return 0;
    case WM_CLEAR:
        if (!(StyleOf(hwnd) & ES_READONLY) && ed->anchor != ed->caret)
            Replace(hwnd, ed, "", true);
        return 0;
    case WM_UNDO:
    case EM_UNDO:
        if (!ed->canUndo)
            return FALSE;
        Undo(hwnd, ed);
        return TRUE;
    case EM_CANUNDO:
        return ed->canUndo;
    case EM_EMPTYUNDOBUFFER:
        ed->canUndo = false;
        return 0;
    case EM_GETSEL: {
        DWORD a = (DWORD)std::min(ed->anchor, ed->caret),
              b = (DWORD)std::max(ed->anchor, ed->caret);
        if (wParam)
            *(DWORD*)wParam = a;
        if (lParam)
            *(DWORD*)lParam = b;
        // The packed answer holds 16 bits for each end, so larger offsets show as 0xFFFF; the
        // pointers get the full values.
        return MAKELONG(std::min<DWORD>(a, 0xFFFF), std::min<DWORD>(b, 0xFFFF));
    }
    case EM_SETSEL: {
        long a = (long)(int)wParam, b = (long)(int)lParam;
        long n = (long)ed->text.size();
        if (a < 0) { // -1 takes the selection away
            ed->anchor = ed->caret;
        } else {
            // A negative or too large end means the end of the text, so 0 and -1 select
            // everything. The start may exceed the end; the caret then sits before the anchor.
            if (b < 0 || b > n)
                b = n;
            ed->anchor = (size_t)std::min(a, n);
            ed->caret = (size_t)b;
        }
        ShowCaretPos(hwnd, ed);
        RedrawEdit(hwnd);
        return 0;
    }
    case EM_REPLACESEL:
        Replace(hwnd, ed, lParam ? (const char*)lParam : "", false);
        // Must follow Replace, which has just turned undo on.
        if (!wParam)
            ed->canUndo = false;
        return 0;
    case EM_LIMITTEXT:
        // Zero asks for the largest limit. Text already longer is kept; Replace then simply finds
        // no room.
        ed->limit = wParam ? (size_t)wParam : 0x7FFFFFFE;
        return 0;
    case EM_GETLIMITTEXT:
        return (LRESULT)ed->limit;
    case EM_GETMODIFY:
        return ed->modified;
    case EM_SETMODIFY:
        ed->modified = wParam != 0;
        return 0;
    case EM_SETREADONLY: {
        LONG style = (LONG)GetWindowLongA(hwnd, GWL_STYLE);
        SetWindowLongA(hwnd, GWL_STYLE, wParam ? style | ES_READONLY : style & ~ES_READONLY);
        RedrawEdit(hwnd);
        return TRUE;
    }
    case EM_SETPASSWORDCHAR:
        if (!Multi(hwnd)) {
            ed->password = (char)wParam;
            RedrawEdit(hwnd);
        }
        return 0;
    case EM_GETPASSWORDCHAR:
        return (unsigned char)ed->password;
    case EM_GETLINECOUNT:
        return (LRESULT)Lines(hwnd, ed).size();
    case EM_GETFIRSTVISIBLELINE:
        return Multi(hwnd) ? ed->firstLine : 0;
    case EM_LINEINDEX: {
        auto lines = Lines(hwnd, ed);
        int line = (int)wParam == -1 ? LineOf(lines, ed->caret) : (int)wParam;
        if (line < 0 || line >= (int)lines.size())
            return -1;
        return (LRESULT)lines[(size_t)line].start;
    }
    case EM_LINEFROMCHAR: {
        auto lines = Lines(hwnd, ed);
        size_t pos = (int)wParam == -1 ? ed->caret : std::min((size_t)wParam, ed->text.size());
        return LineOf(lines, pos);
    }
    case EM_LINELENGTH: {
        auto lines = Lines(hwnd, ed);
        // For -1 the answer is the unselected bytes on the lines where the selection starts and
        // ends: in "abcdef" with 2 to 4 selected, 2 before and 2 after give 4.
        if ((int)wParam == -1) {
            size_t a = std::min(ed->anchor, ed->caret), b = std::max(ed->anchor, ed->caret);
            int la = LineOf(lines, a), lb = LineOf(lines, b);
            return (LRESULT)((a - lines[(size_t)la].start)
                + (lines[(size_t)lb].start + lines[(size_t)lb].length - b));
        }
        size_t pos = std::min((size_t)wParam, ed->text.size());
        return (LRESULT)lines[(size_t)LineOf(lines, pos)].length;
    }
    case EM_GETLINE: {
        auto lines = Lines(hwnd, ed);
        char* buf = (char*)lParam;
        int line = Multi(hwnd) ? (int)wParam : 0;
        if (!buf || line < 0 || line >= (int)lines.size())
            return 0;
        // Read before the copy below overwrites it. The copied line gets no terminator, so the
        // caller must use the returned length.
        WORD room;
        memcpy(&room, buf, sizeof room); // the buffer's size sits in its first word
        size_t n = std::min<size_t>(room, lines[(size_t)line].length);
        memcpy(buf, ed->text.data() + lines[(size_t)line].start, n);
        return (LRESULT)n;
    }
    case EM_LINESCROLL:
        if (Multi(hwnd)) {
            int count = (int)Lines(hwnd, ed).size();
            // lParam moves by lines and wParam by widths of "x", both relative to the present
            // view. The caret stays where it is in the text.
            ed->firstLine = std::clamp(ed->firstLine + (int)lParam, 0, std::max(count - 1, 0));
            ed->scrollX = std::max(ed->scrollX + (int)wParam * TextWidth(FontOf(ed), "x"), 0);
            RedrawEdit(hwnd);
            return TRUE;
        }
        return FALSE;
    case EM_SCROLL: {
        if (!Multi(hwnd))
            return FALSE;
        int before = ed->firstLine, count = (int)Lines(hwnd, ed).size();
        RECT fr = FormatRect(hwnd);
        int page = std::max((int)(fr.bottom - fr.top) / std::max(LineHeight(ed), 1), 1);
        int step = wParam == SB_LINEUP ? -1
            : wParam == SB_LINEDOWN    ? 1
            : wParam == SB_PAGEUP      ? -page
            : wParam == SB_PAGEDOWN    ? page
                                       : 0;
        ed->firstLine = std::clamp(ed->firstLine + step, 0, std::max(count - 1, 0));
        RedrawEdit(hwnd);
        // The low word is the number of lines really moved, which the clamp may have made smaller
        // than asked.
        return MAKELONG(ed->firstLine - before, 1);
    }
    case WM_VSCROLL:
        if (LOWORD(wParam) == SB_THUMBTRACK || LOWORD(wParam) == SB_THUMBPOSITION) {
            int count = (int)Lines(hwnd, ed).size();
            ed->firstLine = std::clamp((int)(short)HIWORD(wParam), 0, std::max(count - 1, 0));
            RedrawEdit(hwnd);
        } else if (LOWORD(wParam) <= SB_PAGEDOWN) {
            EditProc(hwnd, EM_SCROLL, LOWORD(wParam), 0);
        }
        return 0;
    case WM_MOUSEWHEEL:
        if (Multi(hwnd)) {
            int count = (int)Lines(hwnd, ed).size();
            int notches = (short)HIWORD(wParam) / WHEEL_DELTA;
            // Three lines a notch, and turning the wheel away from the user is positive: a delta
            // of 240 is 2 notches and moves the view 6 lines up.
            ed->firstLine = std::clamp(ed->firstLine - 3 * notches, 0, std::max(count - 1, 0));
            RedrawEdit(hwnd);
            return 0;
        }
        // A one-line field leaves the wheel to DefWindowProc, which passes it on to the parent.
        break;
    case EM_SCROLLCARET:
        ShowCaretPos(hwnd, ed);
        RedrawEdit(hwnd);
        return TRUE;
    case EM_GETRECT:
        if (lParam)
            *(RECT*)lParam = FormatRect(hwnd);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace

void RegisterEdit()
{
    // CS_DBLCLKS is required: without it Windows sends no WM_LBUTTONDBLCLK, and selecting by word
    // or by third click would stop working.
    RegisterControlClass("Edit", EditProc, CS_DBLCLKS, LoadCursorA(nullptr, IDC_IBEAM));
}

} // namespace ctl
