// The swatch of the Textures windoid: the selected texture drawn large with its texts and the
// "Used" box, and the button that pops up the texture menu.
#include "media/panels/TextureSwatchPane.h"

#include "framework/Controls.h"
#include "framework/Dialogs.h"
#include "media/panels/TextureCells.h"
#include "media/panels/TextureListPane.h"
#include "media/panels/TexturePopupMenu.h"
#include "media/panels/TextureRow.h"
#include "model/Document.h"
#include "model/DocumentEvents.h"
#include "model/TextureEntry.h"
#include "model/TextureStore.h"
#include "platform/InputFlags.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"

#include <algorithm>
#include <cstring>
#include <string>

// Shows the grid's selected row enlarged and offers the texture menu. BuildPopup connects the pane
// to the list and makes its texts and menu; after that SetItem stores the selected row, and
// drawing derives the texts and the "Used" state from it. The row is borrowed from the grid, so
// drawing and the pop-up button first call the list's Follow to bring the cells in step with the
// document. Double-clicks go back to the list as edit events, while menu choices go to the menu's
// DoCommand.
TextureSwatchPane::TextureSwatchPane() : Pane(4) {}

// The menu made by BuildPopup belongs to this pane.
TextureSwatchPane::~TextureSwatchPane() { delete menu_; }

void TextureSwatchPane::ComputeLayout(RECT* rect, POINT*, int, int)
{
    // Keeps the bottom edge and moves the top, so the swatch has a fixed height at the foot of the
    // area given.
    if (rect)
        rect->top = rect->bottom - kSwatchHeight;
}

void TextureSwatchPane::BuildPopup(TextureListPane* list, FrameWindow* frame)
{
    list_ = list;
    // Makes one label at a fixed place and adds it to the pane. Only the three labels whose text
    // changes are kept in members.
    auto text = [this](const RECT& r, const char* s) {
        auto* t = new TextControl();
        t->SetText(s);
        FontSpec font = ModalDialog::BoxFont();
        t->SetFont(&font);
        t->SetRect(&r);
        AddControl(t);
        return t;
    };
    text(RECT{100, 6, 180, 25}, "Texture Options");
    name_ = text(RECT{79, 30, 200, 45}, "");
    type_ = text(RECT{79, 46, 200, 61}, "");
    source_ = text(RECT{79, 62, 200, 77}, "");
    text(RECT{27, 80, 60, 95}, "Used");
    menu_ = new TexturePopupMenu(list, frame);
}

// Stores the row without redrawing; the texts stay as they were until the next UpdateTexts.
TextureEntry* TextureSwatchPane::SetItem(TextureRow* row)
{
    row_ = row;
    return row ? row->GetTexture() : nullptr;
}

std::string TextureSwatchPane::NameText() const { return name_ ? name_->StoredText() : ""; }
std::string TextureSwatchPane::TypeText() const { return type_ ? type_->StoredText() : ""; }
std::string TextureSwatchPane::SourceText() const { return source_ ? source_->StoredText() : ""; }

// Three cases: no row blanks the texts and clears "Used"; a row without a texture reads "No
// Texture" and counts as used; a row with one shows its details.
void TextureSwatchPane::UpdateTexts()
{
    TextureEntry* texture = row_ ? row_->GetTexture() : nullptr;
    if (!texture) {
        if (name_)
            name_->SetText(row_ ? "No Texture" : "");
        if (type_)
            type_->SetText("");
        if (source_)
            source_->SetText("");
        used_ = row_ != nullptr;
        return;
    }
    ImageSource* source = texture->image ? texture->image->source : nullptr;
    std::string type = source ? source->GetTypeText() : "";
    type += " image";
    std::string where;
    if (source && source->GetPath()[0]) {
        const char* path = source->GetPath();
        // Paths may mix both separators, so the later one counts: "a\b/wood.bmp" has them at 1 and
        // 3 and shows "wood.bmp". A path with neither is shown whole.
        const char* cut = std::max(std::strrchr(path, '/'), std::strrchr(path, '\\'));
        where = cut ? cut + 1 : path;
    }
    if (name_)
        name_->SetText(texture->GetName());
    if (type_)
        type_->SetText(type.c_str());
    if (source_)
        source_->SetText(where.c_str());
    DesignDocument* document = list_ ? list_->GetDocument() : nullptr;
    // Without a document to look in, the texture counts as not used.
    used_ = document && texture->IsUsedIn(static_cast<Document*>(document));
}

void TextureSwatchPane::Draw(int kind, int, int)
{
    // Follow runs before row_ is read, since it may drop cells of removed textures, and it runs
    // even if the tests below end the drawing.
    if (list_)
        list_->Follow();
    // BeginDraw is tested last, so it is not called for a draw that is skipped anyway and no
    // EndDraw is owed.
    if (!IsScreenDrawKind(kind) || !hwnd_ || BeginDraw() != 0)
        return;
    // The texts are set before DrawControls puts them on the screen, so a renamed texture shows
    // its new name at the next draw.
    UpdateTexts();
    RECT all = visibleRect_;
    TextureFace(all);
    if (GetDisplayBits() > 3) {
        RECT in{all.left + 1, all.top + 1, all.right - 2, all.bottom - 2};
        TextureBevel(in, kTextureWhite, TextureSysColor(COLOR_BTNSHADOW));
    }
    if (row_) {
        RECT swatch{10, 10, 74, 74};
        PortSetForeColor(kTextureWhite);
        PortPaintRect(&swatch);
        DrawThumbnail(this, row_->GetTexture(), swatch);
        if (GetDisplayBits() > 3)
            TextureBevel(swatch, TextureSysColor(COLOR_BTNSHADOW), kTextureWhite);
    }
    // The pop-up button: a box with a small triangle pointing down.
    RECT button = PopupButtonRect();
    PortSetForeColor(kTextureWhite);
    PortPaintRect(&button);
    PortSetForeColor(kTextureBlack);
    PortFrameRect(&button);
    // A filled triangle, rows 9, 7, 5, 3 and 1 pixels wide.
    for (int row = 0; row < 5; ++row)
        TextureLine(185 + row, 10 + row, 194 - row, 10 + row);
    // The "Used" box.
    RECT box{10, 81, 22, 93};
    PortSetForeColor(kTextureWhite);
    PortPaintRect(&box);
    if (GetDisplayBits() > 3)
        TextureBevel(RECT{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1},
            TextureSysColor(COLOR_BTNSHADOW), kTextureWhite);
    if (used_) {
        PortSetForeColor(kTextureBlack);
        // The tick is a short stroke down and a long one up, from (13, 87) by (15, 89) to (19,
        // 84), drawn again one pixel lower to thicken it. Below 4 bits a cross is drawn instead.
        if (GetDisplayBits() >= 4) {
            TextureLine(box.left + 3, box.top + 6, box.left + 5, box.top + 8);
            TextureLine(box.left + 5, box.top + 8, box.left + 9, box.top + 3);
            TextureLine(box.left + 3, box.top + 7, box.left + 5, box.top + 9);
            TextureLine(box.left + 5, box.top + 9, box.left + 9, box.top + 4);
        } else {
            TextureLine(box.left + 2, box.top + 2, box.right - 2, box.bottom - 2);
            TextureLine(box.right - 3, box.top + 2, box.left + 1, box.bottom - 2);
        }
    }
    // The labels come after the face, which would otherwise paint over them, and before EndDraw,
    // so that the copy to the screen includes them.
    DrawControls();
    EndDraw();
    CopyFromOffscreen(&all);
}

void TextureSwatchPane::MouseDown(int x, int y, int flags)
{
    if (inactive_ || !IsActive())
        return;
    // Tested before the button, so a double-click on the button asks for editing and does not open
    // the menu.
    if (PointerEvent(flags).doubleClick()) {
        if (list_)
            list_->TextureEvent(kEventEdit, kCodeTexture);
        return;
    }
    const RECT button = PopupButtonRect();
    const POINT p{x, y};
    if (!menu_ || !PtInRect(&button, p))
        return;
    // The grid is brought up to date first, so that the items are enabled for, and the command
    // acts on, a texture the document still has.
    if (list_)
        list_->Follow();
    menu_->UpdateItems();
    const int item = menu_->PopUpAt(this, x, y);
    // The item number is the one DoCommand switches on; zero or less means nothing was chosen.
    if (item > 0)
        menu_->DoCommand(item, 0);
}

void TextureSwatchPane::MouseUp(int x, int y, int flags)
{
    if (inactive_ || !IsActive())
        return;
    Pane::MouseUp(x, y, flags);
}

void TextureSwatchPane::TrackControls(int x, int y, int flags, int inside)
{
    SetCursorKind(kCursorArrow);
    if (menu_)
        menu_->UpdateItems();
    Pane::TrackControls(x, y, flags, inside);
}

void TextureSwatchPane::Activate()
{
    inactive_ = 0;
    Pane::Activate();
}

// The flag makes MouseDown and MouseUp ignore the pointer until Activate clears it; TrackControls
// does not look at it.
void TextureSwatchPane::Deactivate()
{
    inactive_ = 1;
    Pane::Deactivate();
}
