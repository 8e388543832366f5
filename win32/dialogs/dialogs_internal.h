// What the common dialogs share: their in-code templates, the error code, and whether a dialog
// shows itself (SDL desktop, or a test that drives it) or answers from the test script.
#pragma once
#include "win32/commdlg.h"
#include "win32/controls.h"
#include "win32/user/user_internal.h"

#include <string>
#include <vector>

namespace dialogs {

void SetError(DWORD code);

// True when nobody scripted the answer and a person can answer: the SDL desktop owns this
// thread, or a test switched the interactive forms on.
bool Interactive();

// Builds a DLGTEMPLATE in memory, in dialog units, with the dialog font.
class Template {
public:
    Template(DWORD style, int cx, int cy, const char* title);
    // Atom 0x80 button, 0x81 edit, 0x82 static, 0x83 list box, 0x85 combo box.
    Template& Item(WORD atom, const char* text, int id, DWORD style, int x, int y, int cx, int cy);
    const DLGTEMPLATE* Get() const { return (const DLGTEMPLATE*)bytes_.data(); }

private:
    void Word(WORD w);
    void Dword(DWORD d);
    void Text(const char* s);
    std::vector<BYTE> bytes_;
    size_t countAt_ = 0;
};

enum : WORD {
    kButton = 0x80,
    kEdit = 0x81,
    kStatic = 0x82,
    kListBox = 0x83,
    kComboBox = 0x85
};

} // namespace dialogs
