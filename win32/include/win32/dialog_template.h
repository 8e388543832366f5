// The reading of dialog templates (DLGTEMPLATE and DLGTEMPLATEEX) as plain records: the dialog
// manager builds its windows from them, and the editor's framework builds its own controls from
// the same records, so both read the bytes one way.
#pragma once
#include <string>
#include <vector>

#include "win32/types.h"

namespace dlgtemplate {

// A name-or-ordinal field: absent (0), an ordinal (0xFFFF, n) or a text.
struct NameOrOrdinal {
    bool isOrdinal = false;
    WORD ordinal = 0;
    std::string text; // UTF-8, the ANSI code page's text
};

struct Item {
    DWORD style = 0, ex = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    NameOrOrdinal cls;
    NameOrOrdinal text;
    std::vector<BYTE> data; // creation data
};

struct Template {
    bool extended = false;
    DWORD style = 0, ex = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    NameOrOrdinal menu, cls;
    std::string title;
    bool hasFont = false;
    int pointSize = 8, weight = 400; // FW_NORMAL
    bool italic = false;
    std::string face;
    std::vector<Item> items;
};

// Reads `size` bytes and never past them. False for a template cut short or whose counts ask for
// more than it holds; `out` is then partly filled and not to be used.
bool Parse(const BYTE* bytes, size_t size, Template* out);

} // namespace dlgtemplate
