// Dialog layouts drawn in a resource editor, read from their RT_DIALOG resources into plain
// records in pixels, from which the editor builds its own controls (Windows never runs them).
#pragma once
#include <cstdint>
#include <vector>

#include "framework/Controls.h"
#include "win32/windows.h"

class DynArray;
class Pane;

// A frame of three lines the editor draws round a group of controls: down the left in the button
// highlight colour, along the bottom and up the right in the shadow colour; the top stays open.
class GroupFrame : public Control {
public:
    void Draw() override;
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
    RadioButtonGroup* radioGroup = nullptr;
    int32_t originX = 0, originY = 0;
    FontSpec font;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{};
    uint16_t itemCount = 0;
    char* title = nullptr;
    DynArray* items = nullptr; // DialogItem pointers
    // The controls made from the items; they belong to the pane they were added to.
    std::vector<Control*> controls;
    int hasControls = 0;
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
    // One control of the editor's own for each item that has one, placed at the item's rectangle
    // moved by the origin, added to the pane: 1 when every one was made, 0 after the first that
    // could not be (the rest are skipped).
    int CreateControls(Pane* dialog, int32_t verticalOrigin, int32_t horizontalOrigin);
    // Takes the controls out of the pane and destroys them: 1, or 0 when there were none.
    int RemoveControls(Pane* dialog);
    int32_t ItemCount() const;
    void SetWord1(int32_t value) { originX = value; }
    void SetWord2(int32_t value) { originY = value; }

private:
    // A tab page strip item: the tabbed dialog's strip at the item's place, the origin moved
    // below it, and the dialog told so that it can add its pages. -1 when out of memory.
    int MakeTabStrip(Pane* dialog, const DialogItem& item);
    void Clear();
    int Read(const BYTE* bytes, size_t size, HMODULE module);
};

// The kind of an item from its class field (an atom, or 0 for none or a name) and its style.
int32_t DialogItemKind(bool classIsAtom, uint16_t atom, bool hasClassName, DWORD style);
// Dialog units to pixels with base units as Windows' own fallback gives them.
void DialogUnitsToPixels(const int16_t baseUnits[2], int x, int y, int cx, int cy, RECT* out);
// An empty radio group for the template's radio buttons; 0 when out of memory.
int CreatePointerList(DialogTemplate* record);
