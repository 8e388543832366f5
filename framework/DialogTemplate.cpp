/*
 * Turns the bytes of a dialog resource into pixel records and then into live controls on a pane.
 * Loading parses the bytes, makes a hidden dialog that serves as the ruler for unit conversion,
 * and stores one heap record per item with its kind already decided. CreateControls walks those
 * records in template order, letting the pane supply each control before falling back to a default
 * class, and RemoveControls undoes it while the records stay for another round. The origin, the
 * radio group and the control list are shared state: a tab strip met during the walk moves the
 * origin for the items after it. Controls must be removed before Free, which forgets the list
 * without destroying what is in it.
 */
#include "framework/DialogTemplate.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "framework/ColorPalette.h"
#include "framework/Framework.h"
#include "framework/TabControl.h"
#include "platform/DynArray.h"
#include "platform/Port.h"
#include "platform/PortDrawing.h"
#include "win32/dialog_template.h"

const char kCustomControlClass[] = "KelborCustomControl";

namespace {

// The copy comes from new[], so its owner must release it with delete[]. Null means out of memory;
// the callers here store that null as if there were no text and carry on.
char* Dup(const std::string& text)
{
    char* out = new (std::nothrow) char[text.size() + 1];
    if (out != nullptr)
        std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// The hidden dialog only answers: it exists so that MapDialogRect converts as Windows would for
// the dialog's own font.
INT_PTR CALLBACK HiddenDialogProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// Horizontal unit: average width + 1, vertical: height + 1, of font 7 at size 8; 1 x 1 when the
// metrics cannot be had.
void MeasureBaseUnits(int16_t units[2])
{
    units[0] = 1;
    units[1] = 1;
    HDC dc = GetScreenDC(nullptr);
    if (dc == nullptr)
        return;
    // The font comes from a cache, so it is put back out of the DC below but not deleted here.
    HFONT font = GetCachedFont(7, 8, 0);
    HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
    TEXTMETRIC tm{};
    if (GetTextMetrics(dc, &tm)) {
        units[0] = int16_t(tm.tmAveCharWidth + 1);
        units[1] = int16_t(tm.tmHeight + 1);
    }
    if (old != nullptr)
        SelectObject(dc, old);
    ReleaseScreenDC(nullptr, dc);
}

// Position and size go through the conversion as four separate numbers, and only afterwards is the
// size turned into edges. With base units 7 x 15, x = 10 and cx = 50 become 70 / 4 = 17 and 350 /
// 4 = 87, so right is 104; converting the far edge 60 directly would give 105, and the rounding
// would make equal items differ in width.
void MapRect(HWND hidden, const int16_t baseUnits[2], int x, int y, int cx, int cy, RECT* out)
{
    RECT r{x, y, cx, cy};
    if (hidden == nullptr || !MapDialogRect(hidden, &r))
        DialogUnitsToPixels(baseUnits, x, y, cx, cy, &r);
    r.right += r.left;
    r.bottom += r.top;
    *out = r;
}

} // namespace

// The right and bottom that come out are a width and a height, not edges; MapRect adds the corner.
// Division drops the fraction: with a vertical unit of 15, a height of 14 gives 210 / 8 = 26.
void DialogUnitsToPixels(const int16_t baseUnits[2], int x, int y, int cx, int cy, RECT* out)
{
    out->left = x * baseUnits[0] / 4;
    out->top = y * baseUnits[1] / 8;
    out->right = cx * baseUnits[0] / 4;
    out->bottom = cy * baseUnits[1] / 8;
}

// Standard items are told apart by class atom and named classes by the low style byte alone; the
// name itself is not compared. An atom other than the button's passes through as the kind, which
// is why the edit, static, list box and combo box kinds have the values 0x81, 0x82, 0x83 and 0x85.
// Atom 0x84, a scroll bar, passes through too but matches no kind that makes a control.
int32_t DialogItemKind(bool classIsAtom, uint16_t atom, bool hasClassName, DWORD style)
{
    const unsigned low = style & 0xFF;
    if (classIsAtom) {
        if (atom == 0x80) {
            switch (low) {
            case 1:
                return kItemDefaultPushButton;
            case 2:
            case 3:
            case 5:
            case 6:
                return kItemCheckBox;
            case 4:
            case 9:
                return kItemRadioButton;
            case 7:
                return kItemGroupBox;
            default: // 0, 8 and 10 up: the whole low byte decides, so 0x23 is a push button
                return kItemPushButton;
            }
        }
        // The whole low byte must be 14 (SS_BITMAP). Such an item gets a kind for which no control
        // is made, while other statics become text.
        if (atom == 0x82 && low == 14)
            return kItemStaticPicture;
        return atom;
    }
    // Without WS_TABSTOP a named-class item is dropped whatever its low byte says, so a layout
    // must set that style even on a group frame.
    if (!hasClassName || !(style & WS_TABSTOP))
        return kItemNone;
    switch (low) {
    case 1:
    case 2:
        return kItemTabPageStrip;
    case 3:
    case 4:
        return kItemColorSwatch;
    case 5:
        return kItemRealField;
    case 6:
        return kItemIntegerField;
    case 7:
        return kItemGroupFrame;
    case 8:
    case 9:
        return kItemDialogButton;
    default:
        return kItemCustom;
    }
}

// Releases only what the record points to; the record itself is deleted by DialogTemplate::Free.
void DialogItem::Free()
{
    delete[] text;
    text = nullptr;
    creationData = nullptr;
}

// Call it after loading, since loading drops the group, and before CreateControls, since radio
// buttons join only a group that is already there. The old group is deleted outright, so no button
// may have joined it. The new one is allocated first, so on failure the old one stays in place.
int CreatePointerList(DialogTemplate* record)
{
    auto* group = new (std::nothrow) RadioButtonGroup();
    if (group == nullptr)
        return 0;
    delete record->radioGroup;
    record->radioGroup = group;
    return 1;
}

// Resets fields without releasing anything, so Free has to run first or the title, items and
// hidden dialog would leak.
void DialogTemplate::Clear()
{
    radioGroup = nullptr;
    originX = originY = 0;
    font = FontSpec{};
    style = exStyle = 0;
    rect = RECT{};
    itemCount = 0;
    title = nullptr;
    items = nullptr;
    controls.clear();
    hasControls = 0;
    hiddenDialog = nullptr;
    baseUnits[0] = baseUnits[1] = 1;
    menuOrdinal = classOrdinal = 0;
    fontPointSize = 8;
    fontFace = nullptr;
}

// Each pointer is nulled once released, so a second call finds nothing left to do. The hidden
// dialog must be destroyed here because no other owner closes it.
void DialogTemplate::Free()
{
    delete[] title;
    title = nullptr;
    if (hiddenDialog != nullptr && IsWindow(hiddenDialog))
        DestroyWindow(hiddenDialog);
    hiddenDialog = nullptr;
    delete[] fontFace;
    fontFace = nullptr;
    if (items != nullptr) {
        for (int32_t i = 0; i < items->GetCount(); i++) {
            DialogItem* item = nullptr;
            // The array holds pointers, so this copies one out; the record behind it has to be
            // deleted separately before the array goes.
            items->GetItem(i, &item);
            if (item != nullptr) {
                item->Free();
                delete item;
            }
        }
        items->Destroy();
        items = nullptr;
    }
    itemCount = 0;
    // A group no button joined is ours; one they joined is theirs.
    if (radioGroup != nullptr && radioGroup->empty())
        delete radioGroup;
    radioGroup = nullptr;
    // The controls belong to the pane: only the list of them is ours.
    controls.clear();
    hasControls = 0;
}

int DialogTemplate::Load(LPCSTR name, HMODULE module)
{
    Free();
    Clear();
    HRSRC found = FindResourceA(module, name, RT_DIALOG);
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    const BYTE* bytes = loaded != nullptr ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    if (bytes == nullptr)
        return kTemplateMissing;
    // The resource size bounds the parser. Read keeps copies of the strings and numbers, so the
    // resource can be let go straight after.
    const int r = Read(bytes, SizeofResource(module, found), module);
    FreeResource(loaded);
    return r;
}

int DialogTemplate::LoadFromBytes(const BYTE* bytes, size_t size, HMODULE module)
{
    Free();
    Clear();
    if (bytes == nullptr)
        return kTemplateMissing;
    return Read(bytes, size, module);
}

// Parsing comes before any field is set, so damaged bytes leave the template as Clear left it. The
// hidden dialog and the base units come next because every MapRect call needs one or the other.
// Running out of memory for the list or a record undoes everything; a failed text copy only leaves
// that text null.
int DialogTemplate::Read(const BYTE* bytes, size_t size, HMODULE module)
{
    dlgtemplate::Template parsed;
    if (!dlgtemplate::Parse(bytes, size, &parsed))
        return kTemplateDamaged;

    // Custom items are windows of the class the shell registers at start-up; without it the
    // dialog manager refuses the hidden dialog and the base units convert instead.
    hiddenDialog = KelborCreateDialogFromBytes(module, bytes, size, nullptr, HiddenDialogProc, 0);
    style = parsed.style;
    exStyle = parsed.ex;
    itemCount = uint16_t(parsed.items.size());
    MeasureBaseUnits(baseUnits);
    MapRect(hiddenDialog, baseUnits, parsed.x, parsed.y, parsed.cx, parsed.cy, &rect);

    items = DynArray::Create(0, int32_t(sizeof(DialogItem*)), 4);
    if (items == nullptr) {
        Free();
        Clear();
        return kTemplateNoMemory;
    }
    if (parsed.menu.isOrdinal)
        menuOrdinal = parsed.menu.ordinal;
    if (parsed.cls.isOrdinal)
        classOrdinal = parsed.cls.ordinal;
    if (!parsed.title.empty())
        title = Dup(parsed.title);
    if (parsed.hasFont) {
        fontPointSize = uint16_t(parsed.pointSize);
        fontFace = Dup(parsed.face);
        // The controls keep the editor's own size whatever point size the layout was drawn at.
        font.number = 1;
        font.size = 9;
        std::strncpy(font.name, parsed.face.c_str(), sizeof font.name - 1);
    }
    for (const dlgtemplate::Item& in : parsed.items) {
        auto* item = new (std::nothrow) DialogItem();
        // The list stores the pointer value, so the fields filled in below reach the stored
        // record. If the append fails, Free would not find this record, hence the delete here.
        if (item == nullptr || items->Append(&item) < 0) {
            delete item;
            Free();
            Clear();
            return kTemplateNoMemory;
        }
        item->style = in.style;
        item->exStyle = in.ex;
        item->id = uint16_t(in.id);
        MapRect(hiddenDialog, baseUnits, in.x, in.y, in.cx, in.cy, &item->rect);
        item->kind = DialogItemKind(in.cls.isOrdinal, in.cls.ordinal,
            !in.cls.isOrdinal && !in.cls.text.empty(), in.style);
        // An ordinal in place of text names a resource, so the item's text stays null and its
        // control would show an empty string.
        if (!in.text.isOrdinal && !in.text.text.empty())
            item->text = Dup(in.text.text);
    }
    return 0;
}

void DialogTemplate::GetTitle(char* buffer, int size) const
{
    if (buffer == nullptr || size <= 0)
        return;
    buffer[0] = 0;
    if (title != nullptr) {
        std::strncpy(buffer, title, size_t(size - 1));
        buffer[size - 1] = 0;
    }
}

int32_t DialogTemplate::ItemCount() const { return items != nullptr ? items->GetCount() : 0; }

int DialogTemplate::GetItem(int32_t index, DialogItem** out) const
{
    *out = nullptr;
    if (items == nullptr)
        return kArrayBadIndex;
    return items->GetItem(index, out);
}

// ---------------------------------------------------------------------------------------------
// Controls

void GroupFrame::Draw()
{
    // LineTo leaves out its end point, so the last stroke aims one pixel above the top. For a
    // rectangle from 0 to 10 it runs from (9, 9) towards (9, -1) and paints rows 9 to 0.
    HDC dc = GetCurrentDC();
    if (dc == nullptr)
        return;
    const RECT r = rect_;
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ old = SelectObject(dc, light);
    MoveToEx(dc, r.left, r.top, nullptr);
    LineTo(dc, r.left, r.bottom - 1);
    SelectObject(dc, dark);
    LineTo(dc, r.right - 1, r.bottom - 1);
    LineTo(dc, r.right - 1, r.top - 1);
    // The old pen goes back first, because a pen still selected into a DC must not be deleted.
    SelectObject(dc, old);
    DeleteObject(light);
    DeleteObject(dark);
}

namespace {

// The control the editor makes for an item's kind when the dialog offers none; null for kinds
// that make nothing.
Control* NewControlFor(const DialogItem& item)
{
    switch (item.kind) {
    case kItemPushButton:
    case kItemDefaultPushButton:
        return new (std::nothrow) PushButton();
    case kItemCheckBox:
        return new (std::nothrow) CheckBox();
    case kItemRadioButton:
        return new (std::nothrow) RadioButton();
    case kItemGroupBox:
        return new (std::nothrow) GroupBox();
    case kItemRealField:
        return new (std::nothrow) RealField();
    case kItemIntegerField:
        return new (std::nothrow) IntegerField();
    case kItemGroupFrame:
        return new (std::nothrow) GroupFrame();
    case kItemDialogButton:
        return new (std::nothrow) DialogButton();
    case kItemEdit:
        return new (std::nothrow) EditControl();
    case kItemStatic:
        return new (std::nothrow) TextControl();
    case kItemListBox:
        return new (std::nothrow) ListBoxControl();
    case kItemComboBox:
        return new (std::nothrow) ComboControl();
    case kItemColorSwatch:
        return new (std::nothrow) ColorSwatchButton();
    default:
        return nullptr;
    }
}

// Whether an item of this kind can have a control at all.
bool MakesControl(int32_t kind)
{
    // Keep this list in step with NewControlFor. A kind missing here is skipped before the dialog
    // is even asked for a control; a kind listed here without a default class makes CreateControls
    // stop with 0 unless the dialog supplies one.
    switch (kind) {
    case kItemPushButton:
    case kItemDefaultPushButton:
    case kItemCheckBox:
    case kItemRadioButton:
    case kItemGroupBox:
    case kItemRealField:
    case kItemIntegerField:
    case kItemGroupFrame:
    case kItemDialogButton:
    case kItemEdit:
    case kItemStatic:
    case kItemListBox:
    case kItemComboBox:
    case kItemColorSwatch:
        return true;
    default:
        return false;
    }
}

} // namespace

int DialogTemplate::CreateControls(Pane* dialog, int32_t verticalOrigin, int32_t horizontalOrigin)
{
    originY = verticalOrigin;
    originX = horizontalOrigin;
    if (ItemCount() == 0)
        return 1;
    // Set before the loop so that a walk that stops halfway can still be undone: RemoveControls
    // does nothing while this is 0.
    hasControls = 1;
    for (int32_t i = 0; i < ItemCount(); i++) {
        DialogItem* item = nullptr;
        GetItem(i, &item);
        if (item == nullptr)
            continue;
        // Handled before the MakesControl test, which would reject this kind. The origin may be
        // different once this returns.
        if (item->kind == kItemTabPageStrip) {
            if (MakeTabStrip(dialog, *item) != 0)
                return 0;
            continue;
        }
        if (!MakesControl(item->kind))
            continue;
        // The dialog may make a control of its own class for the item.
        Control* control = dialog != nullptr ? dialog->CreateItemControl(item) : nullptr;
        if (control == nullptr)
            control = NewControlFor(*item);
        if (control == nullptr)
            return 0;
        control->SetFont(&font);
        control->Offset(&item->rect, originX, originY);
        const std::string text =
            item->text != nullptr ? std::string(item->text).substr(0, 255) : std::string();
        const unsigned low = item->style & 0xFF;
        // The control may be of the dialog's own class, so each cast is checked; one that does not
        // fit simply goes without the text.
        switch (item->kind) {
        case kItemPushButton:
        case kItemDefaultPushButton:
        case kItemDialogButton:
            if (auto* b = dynamic_cast<ButtonControl*>(control))
                b->SetCaption(text.c_str());
            break;
        case kItemCheckBox:
        case kItemRadioButton:
        case kItemGroupBox:
        case kItemListBox:
            if (auto* b = dynamic_cast<ButtonControl*>(control))
                b->SetCaption(text.c_str());
            break;
        case kItemRealField:
        case kItemIntegerField:
        case kItemEdit:
        case kItemStatic:
            if (auto* t = dynamic_cast<TextControl*>(control))
                t->SetText(text.c_str());
            break;
        case kItemColorSwatch:
            // The dialog that shows the swatch hands it its palette.
            if (auto* swatch = dynamic_cast<ColorSwatchButton*>(control)) {
                swatch->SetText(text.c_str());
                swatch->SetRightAligned(low == 4);
            }
            break;
        default:
            break;
        }
        if (item->kind != kItemGroupFrame)
            control->SetId(item->id);
        controls.push_back(control);
        if (dialog != nullptr)
            dialog->AddControl(control);
        // Dialog buttons use low byte 9 for the default and 8 for a plain one. The test reads the
        // style rather than the kind, and takes effect only on a control that is a PushButton.
        const bool makesDefault = ((item->kind == kItemPushButton ||
                                       item->kind == kItemDefaultPushButton) &&
                                      (low & 1)) ||
                                  (item->kind == kItemDialogButton && low == 9);
        if (makesDefault)
            if (auto* push = dynamic_cast<PushButton*>(control))
                push->SetDefault(1);
        // With no group set up, the radio buttons are still made but join none.
        if (item->kind == kItemRadioButton && radioGroup != nullptr)
            if (auto* radio = dynamic_cast<ButtonControl*>(control))
                radio->SetGroup(radioGroup);
        if (item->style & WS_DISABLED)
            control->SetEnabled(0);
    }
    return 1;
}

int DialogTemplate::MakeTabStrip(Pane* dialog, const DialogItem& item)
{
    // Only a tabbed dialog has pages for a strip to switch; elsewhere the item makes nothing.
    auto* tabbed = dynamic_cast<TabbedDialog*>(dialog);
    // Not a failure: 0 lets CreateControls go on to the next item, with the origin unchanged.
    if (tabbed == nullptr)
        return 0;
    auto* strip = new (std::nothrow) TabPageStrip(tabbed, (item.style & 0xFF) == 2);
    if (strip == nullptr)
        return -1;
    strip->SetFont(&font);
    strip->SetRect(&item.rect);
    strip->SetId(item.id);
    // What follows stands below the strip.
    originX = item.rect.left;
    originY = strip->GetStripHeight();
    controls.push_back(strip);
    tabbed->SetStrip(strip);
    // Comes after SetStrip, so the dialog already holds this strip when it is told of it.
    tabbed->ControlSelected(strip, item.id);
    return 0;
}

int DialogTemplate::RemoveControls(Pane* dialog)
{
    if (!hasControls)
        return 0;
    // The dialog's strip leaves through the dialog, which lets go of its pages first.
    if (auto* tabbed = dynamic_cast<TabbedDialog*>(dialog)) {
        TabPageStrip* strip = tabbed->GetStrip();
        // The strip is looked up in this template's own list, because a page's template shown in
        // the same dialog does not hold it and must leave it alone. Erasing it keeps the loop
        // below from destroying it as an ordinary control.
        auto at = std::find(controls.begin(), controls.end(), static_cast<Control*>(strip));
        if (strip != nullptr && at != controls.end()) {
            controls.erase(at);
            tabbed->SetStrip(nullptr);
        }
    }
    // A radio group belongs to its buttons once they joined it, and goes with the last of them;
    // the next controls made get a fresh one.
    const bool groupHandedOver = radioGroup != nullptr && !radioGroup->empty();
    for (Control* control : controls) {
        if (dialog != nullptr)
            dialog->RemoveControl(control);
        control->Destroy();
    }
    controls.clear();
    hasControls = 0;
    if (groupHandedOver)
        radioGroup = new (std::nothrow) RadioButtonGroup();
    return 1;
}
