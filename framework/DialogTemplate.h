// Dialog layouts drawn in a resource editor, read from their RT_DIALOG resources into plain
// records in pixels, from which the editor builds its own controls (Windows never runs them).
#pragma once
#include <cstdint>

#include "win32/windows.h"

class DynArray;
class ControlList;

// The font every control of a template gets: number, style, size, flags and a face name (empty
// for the numbered font's own face).
struct DialogTemplateFont {
    int16_t number = 7;
    int16_t style = 0;
    int16_t size = 8;
    int16_t flags = 3;
    char face[32] = {};
};

// Item kinds: what the editor makes of an item.
enum : int32_t {
    kItemNone = 0,
    kItemCustom = 1,
    kItemPushButton = 2,
    kItemDefaultPushButton = 3,
    kItemCheckBox = 4,
    kItemRadioButton = 5,
    kItemGroupBox = 6,
    kItemStaticPicture = 7,
    kItemTabPageStrip = 8,
    kItemColorSwatch = 9,
    kItemRealField = 10,
    kItemIntegerField = 11,
    kItemGroupFrame = 12,
    kItemDialogButton = 13,
    kItemEdit = 0x81,
    kItemStatic = 0x82,
    kItemListBox = 0x83,
    kItemComboBox = 0x85,
};

// The window class of the items that carry the editor's own control kinds in the low byte of
// their style (the shell registers it).
extern const char kCustomControlClass[];

struct DialogItem {
    DWORD style = 0;
    RECT rect{};
    uint16_t id = 0;
    int32_t kind = kItemNone;
    char* text = nullptr; // owned, or null
    DWORD exStyle = 0;
    void* creationData = nullptr; // never read

    void Free();
};

// Results of loading.
enum : int {
    kTemplateMissing = -1,
    kTemplateDamaged = -2,
    kTemplateNoMemory = -3,
};

struct DialogTemplate {
    DynArray* radioGroup = nullptr;
    int32_t originX = 0, originY = 0;
    DialogTemplateFont font;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{};
    uint16_t itemCount = 0;
    char* title = nullptr;
    DynArray* items = nullptr; // DialogItem pointers
    ControlList* controls = nullptr;
    HWND hiddenDialog = nullptr;
    int16_t baseUnits[2] = {1, 1};
    uint16_t menuOrdinal = 0, classOrdinal = 0;
    uint16_t fontPointSize = 8;
    char* fontFace = nullptr;

    // Reads the dialog resource `name` of `module` (null: the program). A missing resource leaves
    // the template empty (kTemplateMissing); one cut short or whose counts run past its bytes is
    // refused whole (kTemplateDamaged) and leaves it empty too.
    int Load(LPCSTR name, HMODULE module);
    // The same from bytes in hand; `module` serves the hidden dialog's own look-ups.
    int LoadFromBytes(const BYTE* bytes, size_t size, HMODULE module);
    void Free();

    void GetRect(RECT* out) const { *out = rect; }
    void GetTitle(char* buffer, int size) const;
    int GetItem(int32_t index, DialogItem** out) const;
    int32_t ItemCount() const;
    void SetWord1(int32_t value) { originX = value; }
    void SetWord2(int32_t value) { originY = value; }

private:
    void Clear();
    int Read(const BYTE* bytes, size_t size, HMODULE module);
};

// The kind of an item from its class field (an atom, or 0 for none or a name) and its style.
int32_t DialogItemKind(bool classIsAtom, uint16_t atom, bool hasClassName, DWORD style);
// Dialog units to pixels with base units as Windows' own fallback gives them.
void DialogUnitsToPixels(const int16_t baseUnits[2], int x, int y, int cx, int cy, RECT* out);
// An empty list of pointer-sized entries in the template's radio group; 0 when out of memory.
int CreatePointerList(DialogTemplate* record);
