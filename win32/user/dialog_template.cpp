// Dialog template reading, shared by the dialog manager and the editor's own dialogs.
#include "win32/dialog_template.h"

namespace dlgtemplate {

namespace {

// Reads without ever going past `n` bytes; the first short read marks the reader failed.
struct Reader {
    const BYTE* p;
    size_t n, at = 0;
    bool ok = true;
    bool Need(size_t k)
    {
        if (!ok || k > n || at > n - k)
            ok = false;
        return ok;
    }
    WORD Word()
    {
        if (!Need(2))
            return 0;
        WORD v = (WORD)(p[at] | (p[at + 1] << 8));
        at += 2;
        return v;
    }
    DWORD Dword()
    {
        WORD lo = Word();
        return lo | ((DWORD)Word() << 16);
    }
    // Items start on 4-byte boundaries counted from the start of the template.
    void AlignDword() { at = (at + 3) & ~(size_t)3; }
    std::string Text()
    {
        std::string out;
        for (;;) {
            WORD c = Word();
            if (!ok || c == 0)
                break;
            if (c < 0x80) {
                out += (char)c;
            } else if (c < 0x800) {
                out += (char)(0xC0 | (c >> 6));
                out += (char)(0x80 | (c & 0x3F));
            } else {
                out += (char)(0xE0 | (c >> 12));
                out += (char)(0x80 | ((c >> 6) & 0x3F));
                out += (char)(0x80 | (c & 0x3F));
            }
        }
        return out;
    }
    // 0 (absent), 0xFFFF followed by an ordinal, or a text.
    NameOrOrdinal TextOrOrdinal()
    {
        NameOrOrdinal v;
        if (!Need(2))
            return v;
        if (p[at] == 0xFF && p[at + 1] == 0xFF) {
            at += 2;
            v.isOrdinal = true;
            v.ordinal = Word();
            return v;
        }
        v.text = Text();
        return v;
    }
};

} // namespace

bool Parse(const BYTE* p, size_t n, Template* t)
{
    if (!p || !t)
        return false;
    Reader r{p, n};
    bool ex = n >= 4 && p[0] == 1 && p[1] == 0 && p[2] == 0xFF && p[3] == 0xFF;
    t->extended = ex;
    if (ex) {
        r.Word();
        r.Word();
        r.Dword(); // help id
        t->ex = r.Dword();
        t->style = r.Dword();
    } else {
        t->style = r.Dword();
        t->ex = r.Dword();
    }
    WORD count = r.Word();
    t->x = (short)r.Word();
    t->y = (short)r.Word();
    t->cx = (short)r.Word();
    t->cy = (short)r.Word();
    t->menu = r.TextOrOrdinal();
    t->cls = r.TextOrOrdinal();
    t->title = r.Text();
    if (t->style & 0x40L) { // DS_SETFONT
        t->hasFont = true;
        t->pointSize = (short)r.Word();
        if (ex) {
            t->weight = r.Word();
            if (r.Need(2)) {
                t->italic = r.p[r.at] != 0;
                r.at += 2;
            }
        }
        t->face = r.Text();
    }
    if (!r.ok)
        return false;
    // Each item takes at least 18 bytes (24 extended): a count beyond what the bytes can hold is
    // refused before anything is reserved for it.
    if (size_t(count) * (ex ? 24 : 18) > n - r.at)
        return false;
    t->items.reserve(count);
    for (WORD i = 0; i < count; i++) {
        r.AlignDword();
        Item it;
        if (ex) {
            r.Dword(); // help id
            it.ex = r.Dword();
            it.style = r.Dword();
        } else {
            it.style = r.Dword();
            it.ex = r.Dword();
        }
        it.x = (short)r.Word();
        it.y = (short)r.Word();
        it.cx = (short)r.Word();
        it.cy = (short)r.Word();
        it.id = ex ? r.Dword() : r.Word();
        it.cls = r.TextOrOrdinal();
        it.text = r.TextOrOrdinal();
        WORD extra = r.Word();
        if (extra && r.Need(extra)) {
            it.data.assign(p + r.at, p + r.at + extra);
            r.at += extra;
        }
        if (!r.ok)
            return false;
        t->items.push_back(std::move(it));
    }
    return r.ok;
}

} // namespace dlgtemplate
