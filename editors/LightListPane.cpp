/*
 * Shows a light list as rows and edits it by mouse, key and clipboard. Each row points at a light
 * held by the list, so a light and its row have to come and go together. Edits act on the light
 * itself, and Tell then informs the owner, with list commands carrying the selected index. Copy
 * and cut write a check word, a version chunk and the selected light, and paste checks the word
 * before TransferSelected reads the rest.
 */
#include "editors/LightListPane.h"

#include <vector>

#include "framework/ClipboardStream.h"
#include "framework/ColorPalette.h"
#include "model/ChunkRead.h"
#include "platform/ChunkStream.h"
#include "platform/InputFlags.h"
#include "platform/Light.h"
#include "platform/LightList.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"
#include "model/DocumentEvents.h"

namespace {

constexpr int32_t kLightClipVersion = FourCC('V', 'E', 'R', 'S');

const RGB16 kLightRowBlack{0, 0, 0};
const RGB16 kLightRowWhite{0xFFFF, 0xFFFF, 0xFFFF};

} // namespace

// ---- Rows ------------------------------------------------------------------------------------

void LightRow::GetRowRect(RECT* out) const
{
    out->left = 0;
    out->top = rowBottom - kRowHeight;
    out->right = 62;
    out->bottom = rowBottom;
}

void LightRow::Draw()
{
    if (light == nullptr)
        return;
    // The boxes hang from y: in a row ending at 40, y is 34 and each box spans 22 to 34. Their
    // horizontal places must agree with the limits in Click and MouseDown.
    const int y = rowBottom - 6;
    RECT back{0, y - 13, 40, y + 1};
    PortSetPattern(1);
    PortSetForeColor(kLightRowWhite);
    PortPaintRect(&back);
    PortSetForeColor(kLightRowBlack);
    RECT onOff{1, y - 12, 13, y};
    PortFrameRect(&onOff);
    if (light->enabled) {
        // A filled centre marks a light that is on.
        RECT mark{4, y - 9, 10, y - 3};
        PortPaintRect(&mark);
    }
    RECT kind{14, y - 12, 26, y};
    PortFrameRect(&kind);
    if (light->IsAmbient()) {
        // Ambient: a ring of light all round.
        RECT ring{17, y - 9, 23, y - 3};
        PortFrameRect(&ring);
    } else {
        // Directional: a ray across the box.
        PortMoveTo(16, y - 2);
        PortLineTo(24, y - 10);
        PortMoveTo(24, y - 10);
        PortLineTo(20, y - 10);
        PortMoveTo(24, y - 10);
        PortLineTo(24, y - 6);
    }
    RECT swatch{27, y - 12, 39, y};
    PortSetForeColor(RGB16{light->color[0], light->color[1], light->color[2]});
    PortPaintRect(&swatch);
    PortSetForeColor(kLightRowBlack);
    PortFrameRect(&swatch);
    // The pop-up mark: the right click picks the colour.
    for (int i = 0; i < 4; i++) {
        // Each stroke starts one pixel lower and ends one higher than the last, forming a triangle
        // that points right.
        PortMoveTo(32 + i, y + 3 + i);
        PortLineTo(32 + i, y + 9 - i);
    }
}

void LightRow::SetSelected(int flag) { ListItem::SetSelected(flag); }

void LightRow::Click(int x)
{
    if (light == nullptr)
        return;
    // Left of 14 is the on/off box, 14 to 26 the kind box. Further right is the swatch, which does
    // nothing here because PickColor handles the colour.
    if (x < 14)
        light->SetEnabled(light->enabled ? 0 : 1);
    else if (x <= 26) {
        // The kind is switched through the direction: an ambient light is given one, a directional
        // light has its own cleared.
        if (light->IsAmbient())
            light->SetDirection(0, 0, 255);
        else
            light->ClearDirection();
    }
}

// ---- The list --------------------------------------------------------------------------------

void LightListPane::Tell(int kind, int code, int value)
{
    if (owner_ != nullptr)
        owner_->Notify(this, kind, code, value);
}

void LightListPane::SetLights(LightList* list)
{
    // The first list stays: once one is set, later calls change nothing. A null list before that
    // merely empties the rows.
    if (lights_ != nullptr)
        return;
    lights_ = list;
    ClearRows();
    for (int32_t i = 0; list != nullptr && i < list->GetCount(); i++) {
        ListItem* row = new LightRow(list->GetLight(i));
        Items()->Append(&row);
    }
    SelectItem(-1);
    selected_ = -1;
    AdjustToWindow();
    Refresh(kDrawWhole);
}

Light* LightListPane::SelectedLight() const
{
    // Gives null both with no selection and for a row that is no LightRow.
    auto* row = dynamic_cast<LightRow*>(GetSelectedItem());
    return row != nullptr ? row->light : nullptr;
}

void LightListPane::AddRow(Light* light)
{
    ListItem* row = new LightRow(light);
    Items()->Append(&row);
    SelectLastRow();
}

void LightListPane::SelectLastRow()
{
    SelectItem(GetRowCount() - 1);
    AdjustToWindow();
    Refresh(kDrawWhole);
    Tell(kEventListCommand, GetSelectedIndex(), 0);
}

void LightListPane::NewLight()
{
    if (lights_ == nullptr)
        return;
    Light* light = new Light();
    // A refused light belongs to nobody else, so it is deleted here and gets no row.
    if (lights_->Append(light) < 0) {
        delete light;
        return;
    }
    AddRow(light);
}

void LightListPane::DeleteLight()
{
    Light* light = SelectedLight();
    if (lights_ == nullptr || light == nullptr)
        return;
    // Taken out before deletion, so the list never holds a dead pointer. The light was looked up
    // first because its row, the way to find it, goes below.
    lights_->Remove(light);
    delete light;
    WindoidListPane::DeleteSelected();
    Refresh(kDrawWhole);
    NotifySelection();
    // NotifySelection is silent without a selection, so the owner hears -1 from here once no row
    // is left selected.
    if (GetSelectedItem() == nullptr)
        Tell(kEventListCommand, -1, 0);
}

void LightListPane::NotifySelection()
{
    if (GetSelectedItem() != nullptr)
        Tell(kEventListCommand, GetSelectedIndex(), 0);
}

int LightListPane::SetSelectedColor(const RGB16& c)
{
    Light* light = SelectedLight();
    if (light == nullptr)
        return 0;
    const int changed
        = light->color[0] != c.red || light->color[1] != c.green || light->color[2] != c.blue;
    // Choosing the colour the light already has sends no edit event; the selection is reported
    // either way.
    if (changed) {
        light->color[0] = c.red;
        light->color[1] = c.green;
        light->color[2] = c.blue;
        Refresh(kDrawWhole);
        Tell(kEventEdit, kLightListCommand, 0);
    }
    NotifySelection();
    return changed;
}

void LightListPane::PickColor(int x, int y)
{
    Light* light = SelectedLight();
    if (light == nullptr || picking_)
        return;
    ColorPalette* palette = DocumentColorPalette(GetPreferences());
    if (palette == nullptr)
        return;
    // Set around Pick, so a second request arriving while the palette is up is turned away at the
    // top.
    picking_ = 1;
    // Pick works on a copy, and the light keeps its colour unless something was chosen.
    RGB16 colour{light->color[0], light->color[1], light->color[2]};
    POINT corner{x - 15, y - 6};
    LocalToScreen(&corner);
    // The anchor is 30 by 12 and centred on the click: at (100, 50) it starts at (85, 44) before
    // conversion to the screen.
    const RECT anchor{corner.x, corner.y, corner.x + 30, corner.y + 12};
    const int chosen = palette->Pick(x + 5, y - 4, &colour, &anchor);
    picking_ = 0;
    if (chosen)
        SetSelectedColor(colour);
}

void LightListPane::MouseDown(int x, int y, int flags)
{
    // Taken before the base class moves the selection, so a click outside the selected row reports
    // only a real change.
    const int before = GetSelectedIndex();
    WindoidListPane::MouseDown(x, y, flags);
    // A right press may select through the base class but must not toggle the boxes.
    if (PointerEvent(flags).button() == kMouseRightDown)
        return;
    auto* row = dynamic_cast<LightRow*>(GetSelectedItem());
    if (row == nullptr)
        return;
    RECT r{};
    row->GetRowRect(&r);
    const RECT& visible = VisibleRect();
    const int rowX = x - visible.left;
    if (y < r.top || y >= r.bottom) {
        if (GetSelectedIndex() != before)
            Tell(kEventListCommand, GetSelectedIndex(), 0);
        return;
    }
    // The swatch starts at 27, so only clicks left of it change the light and count as an edit.
    const bool box = rowX < 27;
    row->Click(rowX);
    Refresh(kDrawWhole);
    if (box)
        Tell(kEventEdit, kLightListCommand, 0);
    Tell(kEventListCommand, GetSelectedIndex(), 0);
}

int LightListPane::KeyDown(int key, int modifiers)
{
    if (key == VK_BACK && !(modifiers & kModifierMouse)) {
        // Deleting uses no stream, so null is enough here.
        EditCommand(kCommandDelete, nullptr);
        return 1;
    }
    return WindoidListPane::KeyDown(key, modifiers);
}

int LightListPane::DoCommand(int32_t code, int32_t arg)
{
    if (!IsClipboardOrUndoCommand(code))
        return WindoidListPane::DoCommand(code, arg);
    const int r = EditCommand(code, GetClipboardStream());
    // A clipboard that holds no lights pastes nothing and says so.
    if (r < 0 && (code == kCommandPaste || code == kCommandDuplicate))
        AlertBox("The clipboard holds no lights that can be pasted.");
    // Answers 1 even after a failure, so these commands don't go on to the base class.
    return 1;
}

int LightListPane::TransferSelected(ChunkStream* s)
{
    if (s->IsWriting() == 1) {
        Light* light = SelectedLight();
        if (light == nullptr)
            return 1;
        int r = s->BeginChunk(kLightChunk);
        if (r == 0) {
            r = light->Transfer(s);
            s->EndChunk();
        }
        // The on/off state follows its light in a chunk of its own, because the reader gives a
        // flag to the light it read last.
        if (r == 0 && (r = s->BeginChunk(kLightEnabledChunk)) == 0) {
            int16_t on = light->enabled ? 1 : 0;
            r = s->TransferValue(&on, kValueInt16);
            s->EndChunk();
        }
        return r;
    }
    // The whole record is read before any light joins the list: a damaged one adds nothing.
    std::vector<Light*> read;
    bool damaged = false;
    int r = 0;
    int32_t size = 0;
    s->GetSize(&size);
    r = ReadBodyChunks(s, size, kLightClipVersion, &damaged, [&](int32_t tag) {
        int got = 0;
        if (tag == kLightChunk) {
            auto* light = new Light();
            got = light->Transfer(s);
            // Bytes left over mean the chunk is no light of the expected form, so it is refused
            // rather than partly used.
            if (got == 0 && BodyBytesLeft(s) != 0)
                got = -3;
            if (got != 0)
                delete light;
            else
                read.push_back(light);
        } else if (tag == kLightEnabledChunk) {
            int16_t on = 0;
            got = BodyBytesLeft(s) == 2 ? s->TransferValue(&on, kValueInt16) : -3;
            // A flag before any light has no light to go to.
            if (got == 0 && !read.empty())
                read.back()->SetEnabled(on & 1);
        }
        return got;
    });
    if (r == 0 && (damaged || s->GetChunkError() != 0))
        r = -3;
    // DoCommand alerts only on negative results, so a positive code is turned into one.
    if (r > 0)
        r = -3;
    // A record without a light pastes nothing: refused, as a damaged one is.
    if (r == 0 && read.empty())
        r = -1;
    // Until Append succeeds these lights belong to this function, so each way out has to delete
    // them.
    if (r != 0 || lights_ == nullptr) {
        for (Light* light : read)
            delete light;
        return r != 0 ? r : -1;
    }
    // Every pasted light gets its row; the last one ends selected.
    for (Light* light : read) {
        // A light the list refuses is dropped by itself; the others still go in.
        if (lights_->Append(light) < 0) {
            delete light;
            continue;
        }
        ListItem* row = new LightRow(light);
        Items()->Append(&row);
    }
    SelectLastRow();
    return 0;
}

int LightListPane::EditCommand(int32_t code, ChunkStream* clipboard)
{
    switch (code) {
    case kCommandDelete:
        if (SelectedLight() == nullptr)
            return 0;
        DeleteLight();
        Tell(kEventEdit, kLightListCommand, 0);
        return 0;
    case kCommandUndo:
        return 0;
    case kCommandCopy:
    case kCommandCut: {
        if (clipboard == nullptr)
            return -1;
        // Answers 1 before the clipboard is touched. It is not negative, so Duplicate with nothing
        // selected raises no alert.
        if (SelectedLight() == nullptr)
            return 1;
        ResetChunkNesting(clipboard);
        clipboard->SetMode(kStreamWriting);
        clipboard->Seek(0);
        // Emptied first, so a longer earlier record leaves no tail behind the new one.
        clipboard->SetSize(0);
        int r = TransferCheckWord(clipboard, kLightClipboardWord);
        if (r == 0 && (r = clipboard->BeginChunk(kLightClipVersion)) == 0) {
            r = TransferVersion1(clipboard);
            clipboard->EndChunk();
        }
        if (r == 0)
            r = TransferSelected(clipboard);
        // A half-written record is wiped; a later paste then finds a size under 4 and refuses it.
        // Positive codes come back as -1.
        if (r != 0) {
            clipboard->Seek(0);
            clipboard->SetSize(0);
            return r < 0 ? r : -1;
        }
        // Cut deletes only after the whole record was written, so a failed write costs no light.
        if (code == kCommandCut) {
            DeleteLight();
            Tell(kEventEdit, kLightListCommand, 0);
        }
        return 0;
    }
    case kCommandPaste: {
        if (clipboard == nullptr)
            return -1;
        int32_t size = 0;
        clipboard->GetSize(&size);
        ResetChunkNesting(clipboard);
        clipboard->SetMode(kStreamReading);
        clipboard->Seek(0);
        // Only a record of lights is read: any other record, or a word that does not match, is
        // refused before a byte of it is taken for a light.
        int r = size >= 4 && TransferCheckWord(clipboard, kLightClipboardWord) == 1
            ? TransferSelected(clipboard)
            : -3;
        // Done after success and failure alike: nesting is cleared and the stream left at its end.
        ResetChunkNesting(clipboard);
        clipboard->Seek(size);
        if (r != 0)
            return r;
        Tell(kEventEdit, kLightsPasted, 0);
        return 0;
    }
    case kCommandDuplicate: {
        // The paste applies the copy once: one step for Undo.
        const int r = EditCommand(kCommandCopy, clipboard);
        // Any nonzero copy result stops here; going on would paste whatever the clipboard held
        // before.
        return r != 0 ? r : EditCommand(kCommandPaste, clipboard);
    }
    default:
        return -1;
    }
}
