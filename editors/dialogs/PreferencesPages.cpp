// The five pages of the Preferences dialog. Each shows its groups of the working copy and writes
// them back; the Editor page is laid out in the editor's resources (its colour swatches are the
// editor's own control kind there), the others in code.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "framework/ColorPalette.h"
#include "framework/DialogTemplate.h"
#include "editors/dialogs/PreferencesDialog.h"
#include "editors/dialogs/PreferencesPages.h"
#include "editors/dialogs/UnitCombo.h"
#include "platform/Port.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "platform/Unit.h"

namespace {

// Builds, fills and reads back the five preferences pages, which NewPreferencesPage makes from a
// number. Build creates the controls and has to run first, because pages 2 to 5 use their control
// pointers in Load and Store without testing them. Load shows groups of the working copy; Store
// writes the controls' state back and keeps the groups' change marks. A re-read is Store followed
// by Load, so typed text that Store refuses gives way to the stored value. The helpers at the top
// turn field text into numbers and 16.16 values, and leave their output alone on failure.
std::string FieldText(EditControl* field)
{
    // Zeroed first, so the result is an empty string if GetText writes nothing.
    char text[256] = {};
    field->GetText(text, int(sizeof text));
    return text;
}

// A number typed into a field: true with the value, false when the field holds none.
bool ReadDouble(EditControl* field, double* out)
{
    const std::string text = FieldText(field);
    double v = 0;
    // sscanf takes the leading number and ignores what follows, so "2.5 m" gives 2.5. It also
    // accepts "inf" and "nan", which is why the value must pass isfinite as well.
    if (std::sscanf(text.c_str(), "%lf", &v) != 1 || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

// The %i conversion takes the base from the prefix, so "0x10" reads as 16, and it stops at the
// first character that doesn't fit, so "12abc" reads as 12. Range checks are left to the caller.
bool ReadInt(EditControl* field, int* out)
{
    const std::string text = FieldText(field);
    int v = 0;
    if (std::sscanf(text.c_str(), "%i", &v) != 1)
        return false;
    *out = v;
    return true;
}

// The format must consume exactly one double. Text beyond 63 characters is cut off by snprintf.
void ShowDouble(EditControl* field, const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    field->SetText(text);
}

// Fixed values beyond what 16.16 holds are refused rather than wrapped.
bool ToFixed(double value, Fixed* out)
{
    // Compared as a double before rounding: 1.5 becomes 98304, while 32768 would need 2147483648
    // and is refused. The test is negated so that a NaN, for which both comparisons are false, is
    // refused too.
    const double scaled = value * 65536.0;
    if (!(scaled > -2147483648.0 && scaled < 2147483647.0))
        return false;
    *out = Fixed(std::lround(scaled));
    return true;
}

// ---- Page 1 ---------------------------------------------------------------------------------

struct EditorFlagBox {
    int id;
    int32_t flag;
};
// Ties each check box to its bit in EditorPreferences::flags. Load and Store both walk this table,
// so another aid needs a row here and a box with that id in the dialog resource.
const EditorFlagBox kEditorBoxes[] = {
    {kPrefsRulerBox, kShowRuler},
    {kPrefsGridBox, kShowGrid},
    {kPrefsDepthBox, kShowDepth},
    {kPrefsGuidesBox, kShowGuides},
    {kPrefsOriginBox, kShowOrigin},
    {kPrefsSnapBox, kSnapToGrid},
    {kPrefsClassBox, kObjectClass},
};

// Indexed by the distance of a swatch's id from kPrefsRulerColour, so the order here must follow
// the ids: entry 3 belongs to 5134, the guide colour.
RGB16 EditorPreferences::* const kEditorColours[] = {&EditorPreferences::ruler,
    &EditorPreferences::grid, &EditorPreferences::depth, &EditorPreferences::guide,
    &EditorPreferences::origin, &EditorPreferences::background};

// Finds its controls by id on each Load and Store, since the dialog resource creates them and not
// code. A control that isn't found is skipped, and the setting behind it stays as it was.
class EditorPage : public PreferencesPage {
public:
    void Build(PreferencesDialog*) override
    {
        DialogTemplate layout;
        // Load answers 0 on success, and the controls are made only after that. If either step
        // fails, controls_ stays empty and the page opens blank.
        if (layout.Load(MAKEINTRESOURCEA(kPreferencesEditorTemplate), nullptr) == 0
            && layout.CreateControls(dialog_, 0, 0)) {
            // The page owns the controls the layout made; the layout keeps none.
            for (Control* control : layout.controls) {
                controls_.push_back(control);
                // Only the check boxes are added to the tab order here, so the cast sorts them out
                // from the other controls of the layout.
                if (dynamic_cast<CheckBox*>(control))
                    dialog_->GetControls()->AddTabStop(control);
            }
            layout.controls.clear();
            layout.hasControls = 0;
        } else {
            layout.RemoveControls(dialog_);
        }
        layout.Free();
    }
    void Load(Preferences* working) override
    {
        EditorPreferences* editor = working->Editor();
        for (const EditorFlagBox& box : kEditorBoxes)
            if (Control* c = Find(box.id))
                c->SetValue((editor->flags & box.flag) ? 1 : 0);
        ColorPalette* palette = DocumentColorPalette(working);
        for (int i = 0; i < 6; ++i)
            if (auto* swatch = dynamic_cast<ColorSwatchButton*>(Find(kPrefsRulerColour + i))) {
                swatch->SetColor(editor->*kEditorColours[i]);
                swatch->SetPalette(palette);
            }
    }
    void Store(Preferences* working) override
    {
        EditorPreferences* editor = working->Editor();
        // Bits the page shows no box for (the labels, say) stay as the document set them.
        int32_t flags = editor->flags;
        for (const EditorFlagBox& box : kEditorBoxes)
            if (Control* c = Find(box.id)) {
                // Cleared before it may be set again, so an unticked box removes its bit, while a
                // box that wasn't found leaves its bit untouched.
                flags &= ~box.flag;
                if (c->GetValue())
                    flags |= box.flag;
            }
        editor->flags = flags;
        editor->mode = 2;
        for (int i = 0; i < 6; ++i)
            if (auto* swatch = dynamic_cast<ColorSwatchButton*>(Find(kPrefsRulerColour + i)))
                editor->*kEditorColours[i] = swatch->GetColor();
        // Set without comparing old and new values, so storing this page marks the group even if
        // nothing was edited.
        editor->change = 1;
    }

private:
    Control* Find(int id) const
    {
        for (Control* c : controls_)
            if (c->GetId() == id)
                return c;
        return nullptr;
    }
};

// ---- Page 2 ---------------------------------------------------------------------------------

class ShadingModeCombo : public ComboControl {
public:
    void FillItems() override
    {
        for (const char* item : {"Shaded", "Unshaded", "White"})
            AddString(item);
    }
};

class DrawingModeCombo : public ComboControl {
public:
    void FillItems() override
    {
        char both[64];
        // The text is composed in a local buffer, hence the cast in the list below: a char* beside
        // const char* literals would leave the loop's list without a single element type.
        std::snprintf(both, sizeof both, "%s & %s", "Fill", "Frame");
        for (const char* item : {(const char*)both, "Fill", "Frame"})
            AddString(item);
    }
};

// The shading choice is the rendering group's drawing word (1, 2 or 4) and the drawing choice
// its shading word (1, 2 or 3 beside further render bits), as the group stores them.
constexpr int32_t kRenderOtherBits = 0x4 | 0x8 | 0x10;
// Both tables follow the item order in FillItems: "Shaded" is position 1 and stores 4, "Fill &
// Frame" is position 1 and stores 3, which is Fill (1) and Frame (2) together. Reordering the
// items means reordering these.
const int32_t kShadingValues[3] = {4, 1, 2};
const int32_t kDrawingValues[3] = {3, 1, 2};

// Gives a 1-based list position, or 0 for a value the table doesn't hold. Store accepts only
// positions 1 to 3, so a 0 read back from a list leaves the stored word alone.
int32_t PositionOf(const int32_t (&values)[3], int32_t value)
{
    for (int i = 0; i < 3; ++i)
        if (values[i] == value)
            return i + 1;
    return 0;
}

class RenderingPage : public PreferencesPage {
public:
    void Build(PreferencesDialog*) override
    {
        Label(RECT{11, 50, 70, 66}, "Shading:");
        shading_ = Place(new ShadingModeCombo(), RECT{74, 47, 165, 129}, true);
        shading_->SetId(kPrefsShadingList);
        Label(RECT{11, 81, 70, 97}, "Drawing:");
        drawing_ = Place(new DrawingModeCombo(), RECT{74, 75, 165, 157}, true);
        drawing_->SetId(kPrefsDrawingList);
        flash_ = Place(new CheckBox(), RECT{170, 78, 304, 94}, true);
        flash_->SetCaption("Flash Graphics");
        flash_->SetId(kPrefsFlashBox);
        Label(RECT{11, 117, 80, 133}, "Options:");
        dithering_ = Place(new CheckBox(), RECT{18, 135, 150, 151}, true);
        dithering_->SetCaption("Dithering");
        dithering_->SetId(kPrefsDitheringBox);
    }
    void Load(Preferences* working) override
    {
        RenderingPreferences* r = working->Rendering();
        shading_->SetValue(PositionOf(kShadingValues, r->drawing));
        // The other render bits are masked off before the lookup: 0x13 becomes 3 and shows as
        // "Fill & Frame".
        drawing_->SetValue(PositionOf(kDrawingValues, r->shading & ~kRenderOtherBits));
        // Store makes the same availability test, so the unticked box shown when flash graphics
        // are missing never overwrites the stored choice.
        if (IsFlashGraphicsAvailable()) {
            flash_->SetEnabled(1);
            flash_->SetValue(working->Config()->flash ? 1 : 0);
        } else {
            flash_->SetValue(0);
            flash_->SetEnabled(0);
        }
        dithering_->SetValue(r->bytes[2] ? 1 : 0);
    }
    void Store(Preferences* working) override
    {
        RenderingPreferences* r = working->Rendering();
        bool changed = false;
        if (const int32_t p = drawing_->GetValue(); p >= 1 && p <= 3) {
            // The render bits outside this choice are carried over: choosing "Frame" with 0x13
            // stored gives 2 | 0x10, or 0x12.
            const int32_t word = kDrawingValues[p - 1] | (r->shading & kRenderOtherBits);
            changed |= word != r->shading;
            r->shading = word;
        }
        if (const int32_t p = shading_->GetValue(); p >= 1 && p <= 3) {
            changed |= kShadingValues[p - 1] != r->drawing;
            r->drawing = kShadingValues[p - 1];
        }
        if (IsFlashGraphicsAvailable()) {
            const uint8_t flash = flash_->GetValue() ? 1 : 0;
            // Flash belongs to the Config group, so it sets that group's change mark and leaves
            // `changed`, which speaks for the rendering group, alone.
            if (flash != working->Config()->flash) {
                working->Config()->flash = flash;
                working->Config()->change = 1;
            }
        }
        const uint8_t dither = dithering_->GetValue() ? 1 : 0;
        changed |= dither != r->bytes[2];
        r->bytes[2] = dither;
        // The options word is forced to 7, so a group holding another value counts as changed even
        // when no control was touched.
        changed |= r->options != 7;
        r->options = 7;
        // The mark is only set here and never cleared, so a change from an earlier visit to the
        // page survives.
        if (changed)
            r->change = 1;
    }

private:
    ComboControl* shading_ = nullptr;
    ComboControl* drawing_ = nullptr;
    CheckBox* flash_ = nullptr;
    CheckBox* dithering_ = nullptr;
};

// ---- Page 3 ---------------------------------------------------------------------------------

class NavigationPage : public PreferencesPage {
public:
    void Build(PreferencesDialog*) override
    {
        Label(RECT{11, 44, 43, 57}, "Aids:");
        const struct {
            const char* caption;
            RECT rect;
            int id;
        } boxes[] = {
            {"Cross Hair", {18, 80, 140, 96}, kPrefsCrossHairBox},
            {"Velocity Grid", {18, 98, 140, 114}, kPrefsVelocityBox},
            {"Collision Detect", {18, 116, 155, 132}, kPrefsCollisionBox},
        };
        // The position in the table above also fixes the flag bit: Load and Store use 2 << i for
        // box i, so new entries must keep to that order.
        for (int i = 0; i < 3; ++i) {
            boxes_[i] = Place(new CheckBox(), boxes[i].rect, true);
            boxes_[i]->SetCaption(boxes[i].caption);
            boxes_[i]->SetId(boxes[i].id);
        }
    }
    void Load(Preferences* working) override
    {
        const int32_t flags = working->Navigation()->flags;
        for (int i = 0; i < 3; ++i)
            boxes_[i]->SetValue((flags & (2 << i)) ? 1 : 0);
    }
    void Store(Preferences* working) override
    {
        NavigationPreferences* n = working->Navigation();
        // Built afresh from bit 1, which is always set, and not from the old flags. Cross Hair and
        // Collision Detect ticked give 1 | 2 | 8 = 11.
        int32_t flags = 1;
        for (int i = 0; i < 3; ++i)
            if (boxes_[i]->GetValue())
                flags |= 2 << i;
        // Marked as the dialog marks every group it shows, so the open walk windows apply it;
        // a change seen on an earlier visit of the page stays marked.
        n->change = (flags != n->flags || n->change == 1) ? 1 : 0;
        // Assigned only after the comparison above, which needs the old flags to detect a change.
        n->flags = flags;
    }

private:
    CheckBox* boxes_[3] = {};
};

// ---- Page 4 ---------------------------------------------------------------------------------

class DefaultsPage : public PreferencesPage {
public:
    void Build(PreferencesDialog*) override
    {
        Label(RECT{11, 44, 51, 60}, "Depth:");
        Label(RECT{47, 60, 87, 73}, "From");
        Label(RECT{117, 60, 135, 73}, "To");
        Label(RECT{236, 60, 285, 73}, "Home");
        const char* const axes[3] = {"X:", "Y:", "Z:"};
        for (int i = 0; i < 3; ++i) {
            // The three axis rows lie 23 units apart, with their tops at 78, 101 and 124.
            const int top = 78 + 23 * i;
            Label(RECT{16, top + 3, 30, top + 16}, axes[i]);
            Label(RECT{208, top + 3, 222, top + 16}, axes[i]);
            // Each group of fields takes three consecutive ids, x to z. From runs from 5161 to
            // 5163 and To starts at 5164, so the bases can't move closer together.
            from_[i] = Field(RECT{32, top, 93, top + 20}, kPrefsFromField + i);
            to_[i] = Field(RECT{96, top, 157, top + 20}, kPrefsToField + i);
            home_[i] = Field(RECT{224, top, 285, top + 20}, kPrefsHomeField + i);
        }
        Label(RECT{11, 159, 65, 172}, "Sides:");
        sides_ = Field(RECT{75, 156, 113, 176}, kPrefsSidesField);
        Label(RECT{11, 184, 65, 197}, "Levels:");
        levels_ = Field(RECT{75, 180, 113, 200}, kPrefsLevelsField);
    }
    void Load(Preferences* working) override
    {
        DefaultPreferences* d = working->Defaults();
        // Pointers to the nine coordinates let one loop serve the three axes; Store sets up the
        // same arrays for writing.
        const Fixed* from[3] = {&d->from.x, &d->from.y, &d->from.z};
        const Fixed* to[3] = {&d->to.x, &d->to.y, &d->to.z};
        const Fixed* home[3] = {&d->origin.x, &d->origin.y, &d->origin.z};
        for (int i = 0; i < 3; ++i) {
            ShowDouble(from_[i], "%.2lf", *from[i] / 65536.0);
            ShowDouble(to_[i], "%.2lf", *to[i] / 65536.0);
            ShowDouble(home_[i], "%.2lf", *home[i] / 65536.0);
        }
        char text[16];
        std::snprintf(text, sizeof text, "%i", int(d->sides));
        sides_->SetText(text);
        std::snprintf(text, sizeof text, "%i", int(d->levels));
        levels_->SetText(text);
    }
    void Store(Preferences* working) override
    {
        DefaultPreferences* d = working->Defaults();
        Fixed* from[3] = {&d->from.x, &d->from.y, &d->from.z};
        Fixed* to[3] = {&d->to.x, &d->to.y, &d->to.z};
        Fixed* home[3] = {&d->origin.x, &d->origin.y, &d->origin.z};
        bool changed = false;
        // Takes a field only if it parses, fits 16.16 and differs from the stored value. Otherwise
        // the coordinate keeps its value and `changed` isn't touched.
        auto take = [&changed](EditControl* field, Fixed* value) {
            double v = 0;
            Fixed f = 0;
            if (ReadDouble(field, &v) && ToFixed(v, &f) && f != *value) {
                *value = f;
                changed = true;
            }
        };
        for (int i = 0; i < 3; ++i) {
            take(from_[i], from[i]);
            take(to_[i], to[i]);
            take(home_[i], home[i]);
        }
        int n = 0;
        // Sides outside 3 to 63 and, below, levels outside 2 to 63 are ignored, not clamped:
        // typing 64 keeps the old number. The limits also make the narrowing to int16_t lossless.
        if (ReadInt(sides_, &n) && n >= 3 && n <= 63 && n != d->sides) {
            d->sides = int16_t(n);
            changed = true;
        }
        if (ReadInt(levels_, &n) && n >= 2 && n <= 63 && n != d->levels) {
            d->levels = int16_t(n);
            changed = true;
        }
        if (changed)
            d->change = 1;
    }

private:
    PrefsField* Field(const RECT& rect, int id)
    {
        auto* field = Place(new PrefsField(), rect, true);
        field->SetId(id);
        return field;
    }
    PrefsField* from_[3] = {};
    PrefsField* to_[3] = {};
    PrefsField* home_[3] = {};
    PrefsField* sides_ = nullptr;
    PrefsField* levels_ = nullptr;
};

// ---- Page 5 ---------------------------------------------------------------------------------

class UnitsPage : public PreferencesPage {
public:
    void Build(PreferencesDialog*) override
    {
        Label(RECT{11, 47, 74, 60}, "Ruler Unit:");
        units_ = Place(new UnitCombo(), RECT{79, 44, 168, 126}, true);
        units_->SetId(kPrefsUnitList);
        promotable_ = Place(new CheckBox(), RECT{18, 78, 150, 94}, true);
        promotable_->SetCaption("Promotable");
        promotable_->SetId(kPrefsPromotableBox);
        Label(RECT{11, 102, 79, 115}, "Model Unit:");
        Label(RECT{25, 124, 57, 137}, "Size:");
        // Wide enough for the world's size with its six decimals ("65536.000000") whole.
        modelSize_ = Place(new PrefsField(), RECT{58, 120, 142, 140}, true);
        modelSize_->SetId(kPrefsModelSizeField);
        // Made empty, because the symbol depends on the chosen unit; Load fills in both
        // abbreviations.
        modelAbbreviation_ = Label(RECT{145, 124, 162, 137}, "");
        Label(RECT{16, 148, 56, 161}, "World:");
        worldSize_ = Place(new PrefsField(), RECT{58, 145, 142, 165}, true);
        worldSize_->SetId(kPrefsWorldSizeField);
        worldAbbreviation_ = Label(RECT{145, 148, 162, 161}, "");
    }
    void Load(Preferences* working) override
    {
        UnitPreferences* u = working->Units();
        units_->SelectUnitNumber(u->rulerUnit);
        char name[32] = {};
        char abbreviation[8] = {};
        // The unit is read back from the list just set, and number 0 stands for the custom unit.
        // Its symbol comes from the preferences, in place of the one returned here.
        const int32_t number = GetUnitName(
            units_->GetValue(), name, sizeof name, abbreviation, sizeof abbreviation);
        std::string symbol = abbreviation;
        if (number == 0) {
            AddCustomControls();
            customName_->SetText(u->customName);
            customSymbol_->SetText(u->customSymbol);
            symbol = u->customSymbol;
            ShowDouble(customSize_, "%lf", u->customSize);
        } else {
            RemoveCustomControls();
        }
        ShowDouble(modelSize_, "%lf", u->size);
        ShowDouble(worldSize_, "%lf", u->size * 65536.0);
        // Kept unrounded, so that Store can tell a newly typed world size from the one on show.
        shownWorld_ = u->size * 65536.0;
        modelAbbreviation_->SetText(symbol.c_str());
        worldAbbreviation_->SetText(symbol.c_str());
        promotable_->SetValue(u->promotable ? 1 : 0);
    }
    void Store(Preferences* working) override
    {
        UnitPreferences* u = working->Units();
        // A negative number means the list yields no unit, and the stored one stays.
        const int32_t number = units_->SelectedUnitNumber();
        if (number >= 0)
            u->rulerUnit = int16_t(number);
        // What was typed into the custom fields is kept while they are shown.
        if (customName_) {
            // An unreadable, zero or negative size leaves customSize as it was, while name and
            // symbol are handed on as typed, even when empty.
            double size = 0;
            if (ReadDouble(customSize_, &size) && size > 0 && size != u->customSize)
                u->customSize = size;
            PreferenceGroup::SetString(u->customName, FieldText(customName_).c_str());
            PreferenceGroup::SetString(u->customSymbol, FieldText(customSymbol_).c_str());
        }
        double model = 0;
        double world = 0;
        // Both fields describe one size. The model field is tried first, and the world field
        // counts only if the model field yields no new positive value. With size 1 the world shows
        // 65536; typing 131072 there stores a size of 2.
        if (ReadDouble(modelSize_, &model) && model > 0 && model != u->size) {
            u->size = model;
        } else if (ReadDouble(worldSize_, &world) && world > 0 && world != shownWorld_) {
            u->size = world / 65536.0;
        }
        Fixed sizeFixed = 0;
        if (ToFixed(u->size, &sizeFixed))
            u->sizeFixed = sizeFixed;
        // A custom unit is as long as its own size in metres.
        const double metres = u->rulerUnit == 0 ? u->customSize : UnitToMetres(u->rulerUnit);
        // Has to follow the updates of unit, custom size and size above. A custom unit of 0.5
        // metres with a model size of 2 gives 1 metre per unit.
        u->metresPerUnit = metres * u->size;
        u->promotable = promotable_->GetValue() ? 1 : 0;
        u->change = 1;
    }

private:
    // Load calls this each time it shows the custom unit, so it returns early when the fields
    // exist. customName_ stands for the whole set: the seven controls are made and dropped
    // together.
    void AddCustomControls()
    {
        if (customName_)
            return;
        customLabels_[0] = Label(RECT{163, 102, 210, 115}, "Custom:");
        customName_ = Place(new PrefsField(), RECT{172, 120, 261, 140}, true);
        customName_->SetId(kPrefsCustomNameField);
        customLabels_[1] = Label(RECT{170, 151, 200, 164}, "Sym:");
        customSymbol_ = Place(new PrefsField(), RECT{205, 148, 261, 168}, true);
        customSymbol_->SetId(kPrefsCustomSymbolField);
        customLabels_[2] = Label(RECT{168, 176, 200, 189}, "Size:");
        customSize_ = Place(new PrefsField(), RECT{205, 172, 261, 192}, true);
        customSize_->SetId(kPrefsCustomSizeField);
        customLabels_[3] = Label(RECT{264, 176, 276, 189}, "m");
    }
    void RemoveCustomControls()
    {
        if (!customName_)
            return;
        // The casts give the list one element type, since it mixes fields and labels.
        for (Control* c : {static_cast<Control*>(customName_), static_cast<Control*>(customSymbol_),
                 static_cast<Control*>(customSize_), static_cast<Control*>(customLabels_[0]),
                 static_cast<Control*>(customLabels_[1]), static_cast<Control*>(customLabels_[2]),
                 static_cast<Control*>(customLabels_[3])})
            Drop(c);
        // Drop has destroyed the controls, and Store and AddCustomControls both test customName_,
        // so the pointers must not outlive them.
        customName_ = customSymbol_ = customSize_ = nullptr;
        for (TextControl*& label : customLabels_)
            label = nullptr;
    }

    UnitCombo* units_ = nullptr;
    CheckBox* promotable_ = nullptr;
    PrefsField* modelSize_ = nullptr;
    PrefsField* worldSize_ = nullptr;
    TextControl* modelAbbreviation_ = nullptr;
    TextControl* worldAbbreviation_ = nullptr;
    PrefsField* customName_ = nullptr;
    PrefsField* customSymbol_ = nullptr;
    PrefsField* customSize_ = nullptr;
    // Kept only so that the labels can be dropped along with the custom fields.
    TextControl* customLabels_[4] = {};
    double shownWorld_ = 0;
};

} // namespace

// The nothrow form makes a failed allocation answer null as well, so callers have one test for
// both cases.
PreferencesPage* NewPreferencesPage(int32_t number)
{
    switch (number) {
    case 1:
        return new (std::nothrow) EditorPage();
    case 2:
        return new (std::nothrow) RenderingPage();
    case 3:
        return new (std::nothrow) NavigationPage();
    case 4:
        return new (std::nothrow) DefaultsPage();
    case 5:
        return new (std::nothrow) UnitsPage();
    default:
        return nullptr;
    }
}
