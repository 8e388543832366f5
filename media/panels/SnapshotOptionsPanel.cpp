/*
 * Builds the option controls for picture and movie export formats and carries their values to and
 * from the export settings. A word of flags, looked up from the format number, decides which
 * controls exist: Init clears every control pointer, Build creates what the flags ask for, and
 * Load and Store skip a group whose pointer is still null. Width and height fields are tied to the
 * size list, which fills them when a preset is picked. The movie panel runs the picture panel's
 * step before its own each time, because it uses the flags and the size list prepared there.
 */
#include "media/panels/SnapshotOptionsPanel.h"

#include <cstdio>
#include <new>

#include "model/Document.h"
#include "model/ObserverPlacement.h"
#include "platform/Port.h"
#include "platform/PreferenceGroups.h"
#include "platform/Services.h"
#include "win32/vfw.h"

namespace {

// Positions 1-6 of the size lists, then "Custom".
const int32_t kSnapPresets[7] = {6, 7, 8, 9, 4, 5, 0};

// A number typed into a field, read as "%i" reads it; false when the field holds none.
bool SnapReadField(EditControl* field, int32_t* value)
{
    // A missing field, or text that does not start with a number, leaves *value untouched, so
    // callers put their fallback there before the call. "%i" also takes prefixes: "0x20" reads as
    // 32 and "010" as 8.
    if (!field)
        return false;
    char text[64] = {};
    field->GetText(text, sizeof text);
    int n = 0;
    if (std::sscanf(text, "%i", &n) != 1)
        return false;
    *value = n;
    return true;
}

void SnapWriteField(EditControl* field, int32_t value)
{
    if (!field)
        return;
    char text[32];
    std::snprintf(text, sizeof text, "%i", value);
    field->SetText(text);
}

template <class T>
T* SnapPlace(OptionsDialog* dialog, T* control, const RECT& rect, const char* caption)
{
    control->SetCaption(caption);
    return dialog->Place(control, rect, true);
}

RadioButton* SnapRadio(
    OptionsDialog* dialog, RadioButtonGroup* group, const RECT& rect, const char* caption)
{
    auto* radio = new RadioButton();
    radio->SetCaption(caption);
    radio->SetRange(0, 1);
    radio->SetGroup(group);
    return dialog->Place(radio, rect, true);
}

// Null entries are skipped, as blackWhite_ exists only for formats with kSnapColorModeBw. The
// other buttons are all set explicitly, so one is on afterwards at most.
void SnapChoose(RadioButton* chosen, std::initializer_list<RadioButton*> group)
{
    for (RadioButton* r : group)
        if (r)
            r->SetValue(r == chosen ? 1 : 0);
}

bool SnapOn(Control* c) { return c && c->GetValue() != 0; }

// The width and height of the document's current view, for the "Window" preset.
RECT SnapViewRect(DesignDocument* document)
{
    int32_t size[2] = {0, 0};
    ViewEntry* child = document ? document->CurrentChild() : nullptr;
    // GetViewSize answers 0 on success; any other answer, or no current view, gives the empty
    // rectangle.
    if (child && child->GetViewSize(size) == 0)
        return RECT{0, 0, size[0], size[1]};
    return RECT{0, 0, 0, 0};
}

} // namespace

// The result is a sum of the kSnap bits. Format 24, for example, has 0x831 = 0x800 + 0x20 + 0x10 +
// 0x1: the grayscale box, compression on/off, the BMP depth list and the size controls.
uint32_t SnapshotFlagsOf(int32_t format)
{
    switch (format) {
    case 3:
        return 0x89;
    case 24:
        return 0x831;
    case 14:
    case 29:
        return 0x1;
    case 25:
        return 0x405;
    case 8:
    case 27:
        return 0x843;
    case 4:
    case 5:
        return 0x109;
    case 26:
        return 0x303;
    case 28:
        return 0x1301;
    default:
        return 0;
    }
}

// ---- Lists ----------------------------------------------------------------------------------

void SizePresetCombo::FillItems()
{
    for (const char* item : {"320x200", "640x480", "800x600", "1024x768", "Screen", "Window",
             "Custom"})
        AddString(item);
}

int32_t SizePresetCombo::GetSize(int32_t* size)
{
    // Items count from 1 and 0 means no selection, so item 3 ("800x600") takes kSnapPresets[2],
    // which is 8. "Custom" and an empty selection both end up as preset 0.
    const int32_t item = GetValue();
    const int32_t preset = item >= 1 && item <= 7 ? kSnapPresets[item - 1] : 0;
    if (preset == 0) {
        // Zeroed first, so that a field without a number yields 0 and not whatever the caller's
        // array held.
        size[0] = 0;
        size[1] = 0;
        SnapReadField(width_, &size[0]);
        SnapReadField(height_, &size[1]);
        return 0;
    }
    OutputSizePreset(preset, size, &view_);
    return preset;
}

// The reverse of the lookup in GetSize: code 5 is found at index 5 and selects item 6, "Window";
// code 0 selects item 7, "Custom".
void SizePresetCombo::SelectPreset(int32_t preset)
{
    for (int i = 0; i < 7; ++i)
        if (kSnapPresets[i] == preset) {
            SetValue(i + 1);
            return;
        }
    SetValue(0);
}

int SizePresetCombo::Notify(HWND window, int code)
{
    if (window && window == window_ && (code == CBN_SELCHANGE || code == CBN_SELENDOK))
        Picked();
    return ComboControl::Notify(window, code);
}

void SizePresetCombo::Picked()
{
    int32_t size[2] = {0, 0};
    // "Custom" returns 0 here and leaves the fields alone, so the numbers already in them become
    // the starting point for typing.
    if (GetSize(size) != 0) {
        SnapWriteField(width_, size[0]);
        SnapWriteField(height_, size[1]);
    }
}

void MovieSizePresetCombo::Picked()
{
    // The pointer stays null until MovieOptionsPanel::Build has placed the compressor list, which
    // happens after this list is placed. For "Custom" the size checked is the one in the fields.
    if (compressors_) {
        int32_t size[2] = {0, 0};
        GetSize(size);
        compressors_->CheckSize(RECT{0, 0, size[0], size[1]}, 8);
    }
    SizePresetCombo::Picked();
}

void PictDepthCombo::FillItems()
{
    // The order of the items must match the depths tables in SelectDepth and GetDepth, which turn
    // item n into entry n - 1. When GetScreenDepth gives 0, "B & W" is the whole list.
    AddString("B & W");
    if (GetScreenDepth() != 0)
        for (const char* item : {"4", "16", "256", "Thousands", "Millions"})
            AddString(item);
}

void PictDepthCombo::SelectDepth(int32_t depth)
{
    const int32_t depths[6] = {1, 2, 4, 8, 16, 32};
    // Depths 0 and 1 both mean "B & W". The others need an exact match: 8 is at index 3 and
    // selects item 4, "256", while a depth outside the table clears the selection.
    if (depth <= 1 && depth >= 0) {
        SetValue(1);
        return;
    }
    for (int i = 1; i < 6; ++i)
        if (depths[i] == depth) {
            SetValue(i + 1);
            return;
        }
    SetValue(0);
}

int32_t PictDepthCombo::GetDepth()
{
    const int32_t depths[6] = {1, 2, 4, 8, 16, 32};
    const int32_t item = GetValue();
    return item >= 1 && item <= 6 ? depths[item - 1] : 1;
}

void BmpDepthCombo::FillItems()
{
    AddString("B & W");
    if (GetScreenDepth() != 0)
        for (const char* item : {"16", "256", "Millions"})
            AddString(item);
}

void BmpDepthCombo::SelectDepth(int32_t depth)
{
    // Unlike the picture list this one always selects something: up to 2 gives "B & W", 4 gives
    // "16", 24 and 32 give "Millions", and what remains, such as 8 or 16, gives "256". GetDepth
    // answers 32 for "Millions", so a depth of 24 comes back as 32.
    SetValue(depth <= 2 ? 1 : depth == 4 ? 2 : depth == 24 || depth == 32 ? 4 : 3);
}

int32_t BmpDepthCombo::GetDepth()
{
    const int32_t depths[4] = {1, 4, 8, 32};
    const int32_t item = GetValue();
    return item >= 1 && item <= 4 ? depths[item - 1] : 1;
}

// The records are gathered once, at construction. List positions are worked out from them again on
// each lookup, so the items and entries_ have to stay in step.
CompressorCombo::CompressorCombo() { ListVideoCompressors(&entries_, ICTYPE_VIDEO); }

void CompressorCombo::FillItems()
{
    AddString("No compression");
    for (const CompressorRecord& e : entries_) {
        char text[256];
        // Records that are unusable or whose name cannot be converted get no item. Selected and
        // SelectHandler repeat this same test while counting; if one of the three changed alone, a
        // position would point to the wrong compressor.
        if (e.usable && WideToAnsi(&e, text, sizeof text) == 0)
            AddString(text);
    }
    SetValue(1);
}

const CompressorRecord* CompressorCombo::Selected()
{
    int32_t position = GetValue();
    // Position 1 is "No compression" and 0 is no selection; neither has a record.
    if (position < 2)
        return nullptr;
    for (const CompressorRecord& e : entries_) {
        char text[256];
        if (!e.usable || WideToAnsi(&e, text, sizeof text) != 0)
            continue;
        // Counts down over the listed records only. At position 3 the first listed record brings
        // the count to 2 and the second to 1, so the second is returned.
        if (--position == 1)
            return &e;
    }
    return nullptr;
}

uint32_t CompressorCombo::GetHandler()
{
    const CompressorRecord* e = Selected();
    return e ? e->info.fccHandler : 0;
}

int32_t CompressorCombo::GetQuality()
{
    const CompressorRecord* e = Selected();
    // -1 stands for "no compressor" and is what Store then saves as the quality.
    return e ? GetCompressorDefaultQuality(e) : -1;
}

int32_t CompressorCombo::SelectHandler(uint32_t handler)
{
    // "No compression" is chosen up front, so each way out that finds no usable record leaves the
    // list on a valid item.
    SetValue(1);
    if (handler == 0)
        return 1;
    int32_t position = 1;
    for (const CompressorRecord& e : entries_) {
        char text[256];
        // The name is converted before the handler is compared, because position must advance for
        // each listed record passed on the way.
        const bool listed = WideToAnsi(&e, text, sizeof text) == 0;
        if (e.usable && listed)
            position++;
        if (e.info.fccHandler != handler)
            continue;
        if (e.usable && listed) {
            SetValue(position);
            return position;
        }
        // The wanted compressor is known but not in the list, so the user is told and the choice
        // stays at "No compression". The name goes into the message only if its conversion
        // succeeded.
        char alert[512];
        std::snprintf(alert, sizeof alert,
            "The %s driver does not support this size.  Try a different size, or a different "
            "compression.",
            listed ? text : "");
        AlertBox(alert);
        return 1;
    }
    return 1;
}

void CompressorCombo::CheckSize(const RECT& frame, int depth)
{
    // The handler is read before the records are queried again: the selection is just a position,
    // and its meaning shifts when a record's usable mark changes. SelectHandler then finds the
    // same compressor at its new position, or alerts and falls back to "No compression".
    const uint32_t handler = GetHandler();
    if (QueryVideoCompressors(&entries_, &frame, depth) != 1)
        return;
    ResetContent();
    FillItems();
    SelectHandler(handler);
}

// ---- Picture panel --------------------------------------------------------------------------

void SnapshotOptionsPanel::Init()
{
    // Has to run before Build, which reads flags_ and sets just the pointers whose flags are
    // present. A pointer left over would make Load and Store use a control that was not built.
    flags_ = SnapshotFlagsOf(row_.format);
    size_ = nullptr;
    width_ = height_ = nullptr;
    pictDepth_ = nullptr;
    bmpDepth_ = nullptr;
    grayBox_ = preview_ = nullptr;
    color_ = gray_ = blackWhite_ = compressOn_ = compressOff_ = nullptr;
    lzw_ = packBits_ = noCompress_ = bitmap_ = object_ = nullptr;
}

void SnapshotOptionsPanel::Build(OptionsDialog* dialog)
{
    FormatOptionsPanel::Build(dialog);
    const uint32_t f = flags_;
    if (f & kSnapSize) {
        dialog->AddText(RECT{11, 44, 43, 57}, "Size:");
        // The compressor flag picks the movie version of the list, which MovieOptionsPanel::Build
        // later recognises by its type and connects to the compressor list.
        size_ = (f & kSnapCompressor) ? new MovieSizePresetCombo() : new SizePresetCombo();
        dialog->Place(size_, RECT{46, 41, 135, 123}, true);
        // 0 is what a preset of a size not known yet (a view not open) shows.
        width_ = dialog->Place(new OptionField(), RECT{147, 41, 191, 61}, true);
        width_->SetLimits(0, kOptionFieldMaximum, "Width");
        dialog->AddText(RECT{194, 44, 203, 57}, "x");
        height_ = dialog->Place(new OptionField(), RECT{205, 41, 249, 61}, true);
        height_->SetLimits(0, kOptionFieldMaximum, "Height");
        size_->SetView(SnapViewRect(dialog->GetDocument()));
        size_->SetFields(width_, height_);
    }
    // 0x1E joins the two colour mode flags and the two depth list flags, the groups that sit on
    // the "Colors:" row. The movie compressor list uses the same row, so its flag must not be
    // combined with these.
    if (f & 0x1E)
        dialog->AddText(RECT{11, 72, 53, 85}, "Colors:");
    if (f & kSnapPictDepth)
        pictDepth_ = dialog->Place(new PictDepthCombo(), RECT{58, 68, 147, 150}, true);
    else if (f & kSnapBmpDepth)
        bmpDepth_ = dialog->Place(new BmpDepthCombo(), RECT{58, 68, 147, 150}, true);
    if ((f & kSnapGrayscaleBox) && (f & (kSnapPictDepth | kSnapBmpDepth)))
        grayBox_ = SnapPlace(dialog, new CheckBox(), RECT{159, 70, 238, 86}, "Grayscale");
    // The depth lists win over the radio buttons. Format 8 (0x843) carries the grayscale box flag
    // but no depth list, so it gets "Color" and "Grayscale" buttons and no box.
    if ((f & (kSnapColorMode | kSnapColorModeBw)) && !(f & (kSnapPictDepth | kSnapBmpDepth))) {
        auto* group = new RadioButtonGroup();
        color_ = SnapRadio(dialog, group, RECT{58, 70, 111, 86}, "Color");
        gray_ = SnapRadio(dialog, group, RECT{112, 70, 191, 86}, "Grayscale");
        // A single "&" in a button caption marks the shortcut letter, so it is doubled to show as
        // one. The depth lists hold plain text and write it once.
        if (f & kSnapColorModeBw)
            blackWhite_ = SnapRadio(dialog, group, RECT{193, 70, 251, 86}, "B && W");
    }
    // The two compression groups, the preview box, the format buttons and the movie frame fields
    // share one row of the dialog. No format in SnapshotFlagsOf sets more than one of them; a new
    // combination would overlap.
    if (f & kSnapCompressOnOff) {
        dialog->AddText(RECT{11, 99, 88, 112}, "Compression:");
        auto* group = new RadioButtonGroup();
        compressOn_ = SnapRadio(dialog, group, RECT{93, 98, 132, 114}, "On");
        compressOff_ = SnapRadio(dialog, group, RECT{133, 98, 173, 114}, "Off");
    }
    if (f & kSnapCompressTriple) {
        dialog->AddText(RECT{11, 99, 88, 112}, "Compression:");
        auto* group = new RadioButtonGroup();
        lzw_ = SnapRadio(dialog, group, RECT{93, 98, 145, 114}, "LZW");
        packBits_ = SnapRadio(dialog, group, RECT{146, 98, 221, 114}, "PackBits");
        noCompress_ = SnapRadio(dialog, group, RECT{222, 98, 278, 114}, "None");
    }
    if (f & kSnapPreview)
        preview_ = SnapPlace(dialog, new CheckBox(), RECT{12, 98, 126, 114}, "Include Preview");
    if (f & kSnapFormat) {
        dialog->AddText(RECT{11, 99, 57, 112}, "Format:");
        auto* group = new RadioButtonGroup();
        bitmap_ = SnapRadio(dialog, group, RECT{60, 98, 121, 114}, "Bitmap");
        object_ = SnapRadio(dialog, group, RECT{123, 98, 183, 114}, "Object");
    }
    // The keys go to the size list; OK stays the default button, so Enter still answers.
    if (size_)
        dialog->SetInitialFocus(size_->GetWindow());
}

void SnapshotOptionsPanel::Load(ExportPreferences* s)
{
    if (!s)
        return;
    if (size_) {
        size_->SelectPreset(s->value10);
        int32_t size[2] = {s->value11.right, s->value11.bottom};
        // A saved preset code that the list does not know selects nothing, and GetSize then reads
        // the fields, which are not filled yet. The saved rectangle is used instead.
        if (s->value10 != 0 && size_->GetSize(size) == 0) {
            size[0] = s->value11.right;
            size[1] = s->value11.bottom;
        }
        SnapWriteField(width_, size[0]);
        SnapWriteField(height_, size[1]);
    }
    if (pictDepth_)
        pictDepth_->SelectDepth(s->value12);
    if (bmpDepth_)
        bmpDepth_->SelectDepth(s->value12);
    // The box says "Grayscale" while value14 is the colour flag, so the two are opposites here and
    // in Store.
    if (grayBox_)
        grayBox_->SetValue(s->value14 == 0 ? 1 : 0);
    if (color_) {
        // Black and white is a depth, not a colour flag, and has to be tested first: Store saves
        // it with value14 at 0, which alone would read as grayscale.
        if (blackWhite_ && s->value12 <= 1)
            SnapChoose(blackWhite_, {color_, gray_, blackWhite_});
        else
            SnapChoose(s->value14 ? color_ : gray_, {color_, gray_, blackWhite_});
    }
    if (compressOn_)
        SnapChoose(s->value18 != 0 ? compressOn_ : compressOff_, {compressOn_, compressOff_});
    if (lzw_)
        SnapChoose(s->value18 == 1 ? lzw_ : s->value18 == 2 ? packBits_ : noCompress_,
            {lzw_, packBits_, noCompress_});
    if (preview_)
        preview_->SetValue(s->value16 != 0 ? 1 : 0);
    if (bitmap_)
        SnapChoose(s->value13 != 0 ? bitmap_ : object_, {bitmap_, object_});
}

void SnapshotOptionsPanel::Store(ExportPreferences* s)
{
    if (!s)
        return;
    if (size_) {
        int32_t preset_size[2] = {0, 0};
        int32_t preset = size_->GetSize(preset_size);
        // The saved size is the fallback for a field that holds no number.
        int32_t w = s->value11.right, h = s->value11.bottom;
        SnapReadField(width_, &w);
        SnapReadField(height_, &h);
        // The fields overrule the list. With "640x480" selected and 700 typed as the width, the
        // preset becomes 0 and the rectangle 0, 0, 700, 480. While a preset holds, the saved
        // rectangle is not touched.
        if (preset != 0 && (w != preset_size[0] || h != preset_size[1]))
            preset = 0;
        s->value10 = int16_t(preset);
        if (preset == 0)
            s->value11 = RECT{0, 0, w, h};
    }
    if (pictDepth_)
        s->value12 = int16_t(pictDepth_->GetDepth());
    if (bmpDepth_)
        s->value12 = int16_t(bmpDepth_->GetDepth());
    if (grayBox_)
        s->value14 = SnapOn(grayBox_) ? 0 : 1;
    if (color_) {
        if (SnapOn(color_) || SnapOn(gray_)) {
            s->value14 = SnapOn(color_) ? 1 : 0;
            // Leaving black and white needs a depth above 1, or the next Load would choose "B & W"
            // again; 8 is set. A depth that is already higher is kept.
            if (blackWhite_ && s->value12 <= 1)
                s->value12 = 8;
        } else if (SnapOn(blackWhite_)) {
            s->value12 = 1;
            s->value14 = 0;
        }
    }
    if (compressOn_)
        s->value18 = SnapOn(compressOn_) ? 1 : 0;
    if (lzw_)
        s->value18 = SnapOn(lzw_) ? 1 : SnapOn(packBits_) ? 2 : 0;
    if (preview_)
        s->value16 = SnapOn(preview_) ? 1 : 0;
    if (bitmap_)
        s->value13 = SnapOn(bitmap_) ? 1 : 0;
}

// ---- Movie panel ----------------------------------------------------------------------------

void FormatMovieDuration(int32_t frames, int32_t rate, char* out, int size)
{
    // A rate below 1 counts as 1, which keeps the divisions below from dividing by zero; a
    // negative frame count gives a zero duration.
    const int32_t r = rate < 1 ? 1 : rate;
    const int32_t n = frames < 0 ? 0 : frames;
    int32_t minutes = n / (60 * r);
    const int32_t m = n - 60 * r * minutes;
    int32_t seconds = m / r;
    // Adding r / 2 rounds to the nearest tenth: 100 frames at 30 leave 10 over after 3 seconds,
    // (100 + 15) / 30 = 3, shown as 0:03.3.
    int32_t tenths = ((m % r) * 10 + r / 2) / r;
    // Rounding can reach a full second and has to carry. 1799 frames at 30 give 59 seconds and 305
    // / 30 = 10 tenths, which becomes 1:00.0.
    if (tenths == 10) {
        tenths = 0;
        if (++seconds == 60) {
            seconds = 0;
            minutes++;
        }
    }
    std::snprintf(out, size_t(size), "%s   (%d:%02d.%d %s)", "/sec", minutes, seconds, tenths,
        "minutes");
}

void MovieOptionsPanel::Init()
{
    SnapshotOptionsPanel::Init();
    pathPoints_ = 0;
    first_ = last_ = rate_ = nullptr;
    smooth_ = nullptr;
    duration_ = nullptr;
    compressors_ = nullptr;
}

void MovieOptionsPanel::Build(OptionsDialog* dialog)
{
    SnapshotOptionsPanel::Build(dialog);
    DesignDocument* document = dialog->GetDocument();
    // The path length is taken once, while the panel is built, and Store limits the frame numbers
    // by it. Without a document or observer it is 0.
    pathPoints_ = document && document->observer ? document->observer->PathLength() : 0;
    const uint32_t f = flags_;
    if (f & kSnapCompressor) {
        dialog->AddText(RECT{11, 72, 85, 85}, "Compression:");
        compressors_ = dialog->Place(new CompressorCombo(), RECT{92, 68, 270, 150}, true);
        // Needs the size list made by the base Build. From here on, a picked size also re-checks
        // the compressors.
        if (auto* sizes = dynamic_cast<MovieSizePresetCombo*>(size_))
            sizes->SetCompressorCombo(compressors_);
    }
    if (f & kSnapFrames) {
        dialog->AddText(RECT{11, 99, 58, 112}, "Frames:");
        // Frames past the recorded path are taken as its last (counted from 1 as shown).
        first_ = dialog->Place(new OptionField(), RECT{61, 96, 105, 116}, true);
        first_->SetLimits(1, kOptionFieldMaximum, "Frames");
        dialog->AddText(RECT{109, 99, 123, 112}, "to");
        last_ = dialog->Place(new OptionField(), RECT{126, 96, 170, 116}, true);
        last_->SetLimits(1, kOptionFieldMaximum, "Frames");
        smooth_ = SnapPlace(dialog, new CheckBox(), RECT{182, 98, 277, 114}, "Smooth Path");
    }
    if (f & kSnapRate) {
        dialog->AddText(RECT{11, 127, 46, 140}, "Rate:");
        rate_ = dialog->Place(new OptionField(), RECT{49, 124, 93, 144}, true);
        rate_->SetLimits(1, kOptionFieldMaximum, "Rate");
        duration_ = dialog->AddText(RECT{96, 127, 227, 140}, "");
    }
}

void MovieOptionsPanel::Load(ExportPreferences* s)
{
    SnapshotOptionsPanel::Load(s);
    if (!s)
        return;
    if (compressors_) {
        RECT frame = s->value11;
        // A preset's size is asked of the list, which the base Load has already set; the saved
        // rectangle counts for custom sizes only.
        if (s->value10 != 0) {
            int32_t size[2] = {0, 0};
            if (size_)
                size_->GetSize(size);
            frame = RECT{0, 0, size[0], size[1]};
        }
        // The saved compressor is selected first because CheckSize takes the handler to restore
        // from the current selection.
        compressors_->SelectHandler(uint32_t(s->extraWord));
        compressors_->CheckSize(frame, 24);
    }
    if (first_) {
        // Frames are saved from 0 and shown from 1; Store takes the 1 off again.
        SnapWriteField(first_, s->extra16[1] + 1);
        SnapWriteField(last_, s->extra16[2] + 1);
        smooth_->SetValue(s->value20 != 0 ? 1 : 0);
    }
    if (rate_) {
        const int32_t r = s->value19 < 1 ? 1 : s->value19;
        SnapWriteField(rate_, r);
        char text[128];
        // Both end frames count, hence the + 1: frames 0 to 59 are 60 frames, 0:02.0 at a rate of
        // 30.
        FormatMovieDuration(s->extra16[2] - s->extra16[1] + 1, r, text, sizeof text);
        duration_->SetText(text);
    }
}

void MovieOptionsPanel::Store(ExportPreferences* s)
{
    SnapshotOptionsPanel::Store(s);
    if (!s)
        return;
    if (compressors_) {
        s->extraWord = int32_t(compressors_->GetHandler());
        s->extraLimit = int16_t(compressors_->GetQuality());
    }
    if (first_) {
        int32_t first = s->extra16[1] + 1, last = s->extra16[2] + 1;
        SnapReadField(first_, &first);
        SnapReadField(last_, &last);
        first -= 1;
        last -= 1;
        const int32_t p = pathPoints_;
        // The upper limit comes before the lower one on purpose: with no path p - 1 is -1, and the
        // tests against 0 then lift both frames to 0.
        if (last >= p)
            last = p - 1;
        if (first >= p)
            first = p - 1;
        if (first < 0)
            first = 0;
        if (last < 0)
            last = 0;
        // A reversed range shrinks to its first frame. On a path of 10 points, "8 to 3" becomes 7
        // and 2 and is saved as 7 and 7, while "5 to 99" is saved as 4 and 9.
        if (last < first)
            last = first;
        s->extra16[1] = int16_t(first);
        s->extra16[2] = int16_t(last);
        s->value20 = SnapOn(smooth_) ? 1 : 0;
    }
    if (rate_) {
        int32_t r = s->value19;
        SnapReadField(rate_, &r);
        // value19 is stored in 16 bits, so the rate is held to 1 through 32767 before the cast;
        // 40000 would otherwise turn negative.
        s->value19 = int16_t(r <= 0 ? 1 : r > 32767 ? 32767 : r);
    }
}

// Null means either a family without these panels or a failed allocation, as new is asked not to
// throw.
OptionsPanel* MakeSnapshotOptionsPanel(const OptionsPanelFormat& row)
{
    const std::string family = row.family;
    if (family == "Snapshot")
        return new (std::nothrow) SnapshotOptionsPanel(row);
    if (family == "Movie")
        return new (std::nothrow) MovieOptionsPanel(row);
    return nullptr;
}
