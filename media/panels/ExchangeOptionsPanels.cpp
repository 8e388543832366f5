/*
 * Builds the controls of the drawing, DXF and publish options and carries their values between the
 * controls and the export settings. MakeExchangeOptionsPanel picks the panel by family; its Build
 * must run before Load and Store, which use the control pointers that Build fills. Build leaves
 * the pointer null for a control the format does not have, and Load and Store test either that
 * pointer or the format before using it. The combo boxes work with item numbers counted from 1,
 * and the linked check box and radio buttons keep the texture format combo enabled or disabled to
 * match the choice.
 */
#include "media/panels/ExchangeOptionsPanels.h"

#include <cstring>
#include <new>

#include "platform/PortDrawing.h"
#include "platform/PreferenceGroups.h"

namespace {

// Indexed by the combo's item number less one, so the order must match both FillItems and the
// numbers in SelectDirection. Item 3, "Front", gives entry 2, which is minus 1.0 along y.
const FixedPoint3 kDirections[6] = {
    {0, 0, kFixedOne}, // Top
    {0, 0, -kFixedOne}, // Bottom
    {0, -kFixedOne, 0}, // Front
    {0, kFixedOne, 0}, // Back
    {-kFixedOne, 0, 0}, // Left
    {kFixedOne, 0, 0}, // Right
};

CheckBox* Box(OptionsDialog* dialog, const RECT& rect, const char* caption)
{
    auto* box = dialog->Place(new CheckBox(), rect, true);
    box->SetCaption(caption);
    return box;
}

// Buttons that exclude one another must be given the same group object. T may be a subclass, which
// lets the publish panel use radios with their own click handling. The range of 0 to 1 matches the
// values Load sets.
template <class T>
T* Radio(OptionsDialog* dialog, RadioButtonGroup* group, const RECT& rect, const char* caption)
{
    auto* radio = new T();
    radio->SetCaption(caption);
    radio->SetRange(0, 1);
    radio->SetGroup(group);
    return dialog->Place(radio, rect, true);
}

// Any non-zero control value becomes 1, so a stored flag is only ever 0 or 1.
int16_t Flag(Control* box) { return box->GetValue() ? 1 : 0; }

// A captioned frame round a group of controls, drawn by the panel itself: a group box window
// would keep the panel's background from the controls inside it.
class CaptionedFrame : public TextControl {
public:
    // Draws straight into the current device context and does nothing without one or while the
    // owner's window is missing or hidden.
    void Draw() override
    {
        HDC dc = GetCurrentDC();
        if (!dc || !owner_ || !owner_->GetHWND() || !IsWindowVisible(owner_->GetHWND()))
            return;
        ApplyFont();
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        // If the metrics cannot be read the height stays 0, and 13 pixels stand in so that the
        // frame and caption keep a usable layout.
        const int th = tm.tmHeight > 0 ? tm.tmHeight : 13;
        // The top edge runs through the middle of the caption: with a top of 128 and a text height
        // of 13 it lies at 134.
        RECT frame{rect_.left, rect_.top + th / 2, rect_.right, rect_.bottom};
        DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
        SIZE extent{};
        GetTextExtentPoint32A(dc, text_.c_str(), int(text_.size()), &extent);
        // The caption's strip is filled after the edge is drawn, which breaks the line behind the
        // text. It is 4 pixels wider than the text, leaving 2 on each side.
        RECT caption{rect_.left + 8, rect_.top, rect_.left + 12 + extent.cx, rect_.top + th};
        FillRect(dc, &caption, GetSysColorBrush(COLOR_BTNFACE));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        TextOutA(dc, caption.left + 2, caption.top, text_.c_str(), int(text_.size()));
        SelectFont();
    }
};

// ---- Drawing export -------------------------------------------------------------------------

class DrawingOptionsPanel : public FormatOptionsPanel {
public:
    using FormatOptionsPanel::FormatOptionsPanel;
    void Build(OptionsDialog* dialog) override
    {
        FormatOptionsPanel::Build(dialog);
        dialog->AddText(RECT{11, 44, 44, 57}, "View:");
        view_ = dialog->Place(new ViewDirectionCombo(), RECT{49, 41, 119, 123}, true);
        dialog->AddText(RECT{23, 64, 86, 76}, "Fill Color:");
        fill_ = dialog->Place(new FillColorCombo(), RECT{103, 64, 199, 159}, true);
        frame_ = Box(dialog, RECT{29, 84, 250, 99}, "Black Frame");
    }
    void Load(ExportPreferences* settings) override
    {
        view_->SelectDirection(settings->value2);
        // A stored code outside 1 to 3 shows as no selection, and Store writes 0 back if nothing
        // is chosen.
        fill_->SetValue(settings->value7 >= 1 && settings->value7 <= 3 ? settings->value7 : 0);
        frame_->SetValue(settings->value8 ? 1 : 0);
    }
    void Store(ExportPreferences* settings) override
    {
        settings->value2 = view_->GetDirection();
        settings->value7 = int16_t(fill_->GetValue());
        settings->value8 = Flag(frame_);
    }

private:
    ViewDirectionCombo* view_ = nullptr;
    FillColorCombo* fill_ = nullptr;
    CheckBox* frame_ = nullptr;
};

// ---- DXF ------------------------------------------------------------------------------------

class DxfOptionsPanel : public FormatOptionsPanel {
public:
    using FormatOptionsPanel::FormatOptionsPanel;
    void Build(OptionsDialog* dialog) override
    {
        FormatOptionsPanel::Build(dialog);
        if (IsImport()) {
            // The order of these boxes is the bit order of value1: box i stands for 1 << i. Moving
            // a row changes the meaning of stored settings.
            const struct {
                const char* caption;
                RECT rect;
            } boxes[4] = {
                {"Patch Non-planar Holes", {18, 34, 176, 50}},
                {"Discard Non-convex Objects", {18, 50, 204, 66}},
                {"Discard Degenerate Objects", {18, 67, 200, 83}},
                {"Discard Orphan Surfaces", {18, 83, 183, 99}},
            };
            for (int i = 0; i < 4; ++i)
                import_[i] = Box(dialog, boxes[i].rect, boxes[i].caption);
            return;
        }
        dialog->AddText(RECT{137, 44, 239, 57}, "Line Termination:");
        auto* lines = new RadioButtonGroup();
        termination_[0] = Radio<RadioButton>(dialog, lines, RECT{144, 61, 340, 76}, "Macintosh");
        termination_[1] = Radio<RadioButton>(dialog, lines, RECT{144, 76, 183, 92}, "PC");
        termination_[2] = Radio<RadioButton>(dialog, lines, RECT{144, 93, 191, 109}, "Unix");
        dialog->AddText(RECT{11, 104, 65, 117}, "Color By:");
        auto* colours = new RadioButtonGroup();
        byObject_ = Radio<RadioButton>(dialog, colours, RECT{18, 120, 78, 136}, "Object");
        byLayer_ = Radio<RadioButton>(dialog, colours, RECT{18, 137, 72, 153}, "Layer");
        // The 2-D format needs a view direction, the 3-D export a surface type and extrusions. The
        // pointers of the other branch stay null, and that is how Load and Store know which set
        // exists.
        if (row_.format == 2) {
            dialog->AddText(RECT{11, 44, 44, 57}, "View:");
            view_ = dialog->Place(new ViewDirectionCombo(), RECT{49, 41, 119, 123}, true);
        } else {
            dialog->AddText(RECT{11, 44, 93, 57}, "Surface Type:");
            auto* surfaces = new RadioButtonGroup();
            polyline_ = Radio<RadioButton>(dialog, surfaces, RECT{18, 60, 100, 76}, "POLYLINE");
            face_ = Radio<RadioButton>(dialog, surfaces, RECT{18, 76, 88, 92}, "3DFACE");
            extrusions_ = Box(dialog, RECT{137, 130, 244, 146}, "Use Extrusions");
        }
    }
    void Load(ExportPreferences* settings) override
    {
        if (IsImport()) {
            // A value1 of 5 ticks boxes 0 and 2: patching holes and discarding degenerate objects.
            for (int i = 0; i < 4; ++i)
                import_[i]->SetValue((settings->value1 & (1 << i)) ? 1 : 0);
            return;
        }
        // The stored codes start at 1, so 2 selects "PC". A code outside 1 to 3 matches no button.
        for (int i = 0; i < 3; ++i)
            termination_[i]->SetValue(settings->value6 == i + 1 ? 1 : 0);
        byObject_->SetValue(settings->value3 == 1 ? 1 : 0);
        // Every value other than 1 counts as by layer, and Store then writes it back as 0.
        byLayer_->SetValue(settings->value3 == 1 ? 0 : 1);
        if (view_)
            view_->SelectDirection(settings->value2);
        if (polyline_) {
            // A value that is neither 1 nor 2 selects neither button; Store then writes 1, since
            // "POLYLINE" is off.
            polyline_->SetValue(settings->value5 == 2 ? 1 : 0);
            face_->SetValue(settings->value5 == 1 ? 1 : 0);
            extrusions_->SetValue(settings->value4 ? 1 : 0);
        }
    }
    void Store(ExportPreferences* settings) override
    {
        if (IsImport()) {
            // The flags are built up from zero, so any higher bits that value1 held are dropped.
            int16_t flags = 0;
            for (int i = 0; i < 4; ++i)
                if (import_[i]->GetValue())
                    flags = int16_t(flags | (1 << i));
            settings->value1 = flags;
            return;
        }
        // With no button chosen the loop writes nothing and the stored termination stays as it
        // was.
        for (int i = 0; i < 3; ++i)
            if (termination_[i]->GetValue()) {
                settings->value6 = int16_t(i + 1);
                break;
            }
        settings->value3 = byObject_->GetValue() ? 1 : 0;
        if (view_)
            settings->value2 = view_->GetDirection();
        if (polyline_) {
            settings->value5 = polyline_->GetValue() ? 2 : 1;
            settings->value4 = Flag(extrusions_);
        }
    }

private:
    // row_.variant is the registry's rule, not the variant that was asked for: the export row of
    // format 1 holds 1 and the import row holds -2. Format 2 is an export whatever its variant.
    bool IsImport() const { return row_.format == 1 && row_.variant != 1; }

    // Filled only when importing. The export controls below are null then, so Load and Store must
    // branch on IsImport before they touch either set.
    CheckBox* import_[4] = {};
    RadioButton* termination_[3] = {};
    RadioButton* byObject_ = nullptr;
    RadioButton* byLayer_ = nullptr;
    ViewDirectionCombo* view_ = nullptr;
    RadioButton* polyline_ = nullptr;
    RadioButton* face_ = nullptr;
    CheckBox* extrusions_ = nullptr;
};

// ---- Publish --------------------------------------------------------------------------------

class PublishOptionsPanel : public FormatOptionsPanel {
public:
    using FormatOptionsPanel::FormatOptionsPanel;
    // KMDL offers a choice between separate texture files and embedded ones, while the VRML
    // formats have a single check box for publishing textures. The two layouts share the format
    // combo, the GZIP box and, except for format 11, the sounds box.
    void Build(OptionsDialog* dialog) override
    {
        FormatOptionsPanel::Build(dialog);
        if (IsKmdl()) {
            dialog->AddText(RECT{23, 34, 240, 50}, "Publish Textures");
            auto* modes = new RadioButtonGroup();
            // Created before its partner so that it comes first in the group: Link's default
            // enabling position is 0, and the combo is usable only while textures go out as files.
            asFiles_ = Radio<TextureModeRadio>(
                dialog, modes, RECT{35, 55, 135, 70}, "Publish Textures as");
            embedded_
                = Radio<TextureModeRadio>(dialog, modes, RECT{35, 75, 145, 91}, "Embed Textures");
            format_ = dialog->Place(new TextureFormatCombo(), RECT{155, 53, 220, 130}, true);
            // Both radios drive the same combo. A click on this one enables it; a click on "Embed
            // Textures" disables it, because that button is not at position 0.
            asFiles_->Link(format_);
            embedded_->Link(format_);
            sounds_ = Box(dialog, RECT{23, 100, 240, 116}, "Export Sounds");
            AddGroupBox(dialog, RECT{5, 128, 265, 188});
            gzip_ = Box(dialog, RECT{23, 146, 240, 162}, "Publish as GZIP file");
            compress_ = Box(dialog, RECT{23, 167, 240, 183}, "Compress");
            return;
        }
        textures_ = dialog->Place(new PublishTexturesCheckBox(), RECT{23, 34, 240, 50}, true);
        textures_->SetCaption("Publish Textures");
        // Format 11 gets no sounds box, so sounds_ stays null and the stored sounds word is left
        // alone.
        if (row_.format == 12)
            sounds_ = Box(dialog, RECT{23, 75, 260, 91}, "Export Sounds");
        dialog->AddText(RECT{35, 55, 135, 70}, "Publish Textures as");
        format_ = dialog->Place(new TextureFormatCombo(), RECT{145, 53, 220, 130}, true);
        textures_->Link(format_);
        AddGroupBox(dialog, RECT{5, 94, 265, 180});
        skip_ = Box(dialog, RECT{23, 115, 240, 131}, "Skip Opaque Surface Features");
        gzip_ = Box(dialog, RECT{23, 136, 240, 152}, "Publish as GZIP file");
        spaces_ = Box(dialog, RECT{23, 157, 240, 173}, "Optimize tabs and spaces");
    }
    void Load(ExportPreferences* settings) override
    {
        const int32_t* w = settings->extra32;
        // Only 2 selects PNG; any other stored word, 0 included, shows as JPEG.
        format_->SetValue(w[kTextureFormatWord] == 2 ? 2 : 1);
        gzip_->SetValue(w[kGzipWord] ? 1 : 0);
        if (sounds_)
            sounds_->SetValue(w[kExportSoundsWord] ? 1 : 0);
        if (IsKmdl()) {
            asFiles_->SetValue(w[kEmbedTexturesWord] ? 0 : 1);
            embedded_->SetValue(w[kEmbedTexturesWord] ? 1 : 0);
            compress_->SetValue(w[kCompressWord] ? 1 : 0);
            format_->SetEnabled(w[kEmbedTexturesWord] ? 0 : 1);
            return;
        }
        textures_->SetValue(w[kPublishTexturesWord] ? 1 : 0);
        skip_->SetValue(w[kSkipOpaqueFeaturesWord] ? 1 : 0);
        spaces_->SetValue(w[kOptimizeSpacesWord] ? 1 : 0);
        // A click on the check box merely flips the combo's enabled state, so the two must agree
        // from the start. Otherwise the combo would be enabled exactly when textures are not
        // published.
        format_->SetEnabled(w[kPublishTexturesWord] ? 1 : 0);
    }
    void Store(ExportPreferences* settings) override
    {
        int32_t* w = settings->extra32;
        // Without a valid selection the stored format is kept.
        if (const int32_t f = format_->GetValue(); f == 1 || f == 2)
            w[kTextureFormatWord] = f;
        w[kGzipWord] = Flag(gzip_);
        if (sounds_)
            w[kExportSoundsWord] = Flag(sounds_);
        if (IsKmdl()) {
            w[kEmbedTexturesWord] = embedded_->GetValue() ? 1 : 0;
            w[kCompressWord] = Flag(compress_);
            // The words below belong to controls that KMDL does not create, so their stored values
            // are left as they are.
            return;
        }
        w[kPublishTexturesWord] = Flag(textures_);
        w[kSkipOpaqueFeaturesWord] = Flag(skip_);
        w[kOptimizeSpacesWord] = Flag(spaces_);
    }

private:
    bool IsKmdl() const { return row_.format == 13; }
    // The frame is placed without a tab stop, so the keyboard passes over it to the boxes inside.
    static void AddGroupBox(OptionsDialog* dialog, const RECT& rect)
    {
        auto* frame = new CaptionedFrame();
        frame->SetText("File Size Reduction");
        dialog->Place(frame, rect, false);
    }

    PublishTexturesCheckBox* textures_ = nullptr;
    TextureModeRadio* asFiles_ = nullptr;
    TextureModeRadio* embedded_ = nullptr;
    TextureFormatCombo* format_ = nullptr;
    CheckBox* sounds_ = nullptr;
    CheckBox* skip_ = nullptr;
    CheckBox* gzip_ = nullptr;
    CheckBox* spaces_ = nullptr;
    CheckBox* compress_ = nullptr;
};

} // namespace

void ViewDirectionCombo::FillItems()
{
    for (const char* item : {"Top", "Bottom", "Front", "Back", "Left", "Right"})
        AddString(item);
}

// The axes are tested in the order x, y, z and only the sign counts, so a slanted direction snaps
// to one item: x 0, y -0.5, z 1.0 gives 3, "Front". A vector of all zeros falls through to 2,
// "Bottom".
void ViewDirectionCombo::SelectDirection(const FixedPoint3& d)
{
    int item;
    if (d.x != 0)
        item = d.x > 0 ? 6 : 5;
    else if (d.y != 0)
        item = d.y > 0 ? 4 : 3;
    else
        item = d.z > 0 ? 1 : 2;
    SetValue(item);
}

FixedPoint3 ViewDirectionCombo::GetDirection()
{
    const int32_t item = GetValue();
    // The range test keeps an empty selection from indexing before the table.
    return item >= 1 && item <= 6 ? kDirections[item - 1] : FixedPoint3{0, 0, 0};
}

void FillColorCombo::FillItems()
{
    for (const char* item : {"None", "Object", "White"})
        AddString(item);
}

void TextureFormatCombo::FillItems()
{
    for (const char* item : {"JPEG", "PNG"})
        AddString(item);
}

// A null control or a fourth link is ignored without notice.
void PublishTexturesCheckBox::Link(Control* control)
{
    if (control && count_ < 3)
        linked_[count_++] = control;
}

// Each linked control flips from its own current state, not from the box's value, so controls that
// started out opposite stay opposite.
void PublishTexturesCheckBox::Clicked()
{
    for (int i = 0; i < count_; ++i)
        linked_[i]->SetEnabled(linked_[i]->IsEnabled() ? 0 : 1);
    Toggle();
}

// The linked control is left as it is when the radio has no group or the position lies outside it;
// the radio's own click handling runs in either case.
void TextureModeRadio::Clicked()
{
    if (linked_ && group_ && enablingPosition_ >= 0 && size_t(enablingPosition_) < group_->size())
        linked_->SetEnabled((*group_)[size_t(enablingPosition_)] == this ? 1 : 0);
    RadioButton::Clicked();
}

// The family strings must match the registry's spelling exactly. Null means another family or no
// memory, and MakeOptionsPanel then goes on to its next choice.
OptionsPanel* MakeExchangeOptionsPanel(const OptionsPanelFormat& row)
{
    if (std::strcmp(row.family, "Drawing") == 0)
        return new (std::nothrow) DrawingOptionsPanel(row);
    if (std::strcmp(row.family, "DXF") == 0)
        return new (std::nothrow) DxfOptionsPanel(row);
    if (std::strcmp(row.family, "Publish") == 0)
        return new (std::nothrow) PublishOptionsPanel(row);
    return nullptr;
}
