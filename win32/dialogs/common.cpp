// The shared pieces of the common dialogs.
#include "win32/dialogs/dialogs_internal.h"
#include "win32/testing.h"

#include <atomic>

namespace {
// Holds what the dialogs share: an error code kept per thread, the switch that turns the
// interactive forms on, and a builder that lays out a dialog template as little-endian words in a
// byte vector. The constructor writes the header with an item count of zero; Item then appends one
// control and raises that count in place.
thread_local DWORD commDlgError = 0;
std::atomic<bool> interactive{false};
} // namespace

DWORD CommDlgExtendedError(void) { return commDlgError; }

void TestInteractiveCommonDialogs(BOOL on) { interactive = on != FALSE; }

namespace dialogs {

void SetError(DWORD code) { commDlgError = code; }

bool Interactive()
{
    user::Backend* b = user::CurrentBackend();
    return (b && b->Owns(user::ThisThread())) || interactive.load();
}

Template::Template(DWORD style, int cx, int cy, const char* title)
{
    Dword(style | DS_SETFONT);
    Dword(0);
    countAt_ = bytes_.size();
    Word(0);
    Word(0);
    Word(0);
    Word((WORD)cx);
    Word((WORD)cy);
    Word(0); // no menu
    Word(0); // the dialog class
    Text(title);
    Word(8);
    Text("MS Sans Serif");
}

Template& Template::Item(
    WORD atom, const char* text, int id, DWORD style, int x, int y, int cx, int cy)
{
    // An item header must start on a DWORD boundary, and the text before it may end two bytes
    // short of one.
    while (bytes_.size() % 4)
        bytes_.push_back(0);
    Dword(style | WS_CHILD | WS_VISIBLE);
    Dword(0);
    Word((WORD)x);
    Word((WORD)y);
    Word((WORD)cx);
    Word((WORD)cy);
    Word((WORD)id);
    Word(0xFFFF);
    Word(atom);
    Text(text);
    Word(0);
    WORD count = (WORD)(bytes_[countAt_] | (bytes_[countAt_ + 1] << 8));
    count++;
    bytes_[countAt_] = (BYTE)count;
    bytes_[countAt_ + 1] = (BYTE)(count >> 8);
    return *this;
}

void Template::Word(WORD w)
{
    bytes_.push_back((BYTE)w);
    bytes_.push_back((BYTE)(w >> 8));
}

void Template::Dword(DWORD d)
{
    Word((WORD)d);
    Word((WORD)(d >> 16));
}

void Template::Text(const char* s)
{
    for (; *s; s++)
        Word((BYTE)*s);
    Word(0);
}

} // namespace dialogs
