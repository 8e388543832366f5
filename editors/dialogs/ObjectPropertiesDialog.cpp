// Object Properties on five pages over a property snapshot of one object or surface.
#include "editors/dialogs/ObjectPropertiesDialog.h"

#include "framework/ColorPalette.h"
#include "editors/dialogs/DialogGroupBox.h"
#include "framework/PropertyDialogs.h"
#include "framework/SoundTable.h"
#include "model/AttributeList.h"
#include "model/DesignObject.h"
#include "model/Document.h"
#include "model/PropertySnapshot.h"
#include "model/PtrAt.h"
#include "model/Surface.h"
#include "model/TextureEntry.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "platform/Services.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

// Edits a property snapshot, not the object itself, through five pages of which one exists at a
// time. Run backs up the snapshot, builds the tabs and buttons, and waits in a modal loop.
// Choosing a tab only records the page number; the next draw stores and destroys the old page and
// builds and loads the new one. Values therefore travel from snapshot to fields in Load and back
// in Store, when the page is left or OK is pressed. OK then applies the snapshot to the object,
// while Cancel and Revert restore the backup.
void (*ObjectPropertiesShownHook)(ObjectPropertiesDialog* dialog) = nullptr;

namespace {

// Shown as the first item of the sound list, where position 1 stands for having no sound.
constexpr const char* kNoSound = "<no sound>";
// The tabs stand in the order of the page numbers: index 0 is page 1.
constexpr const char* kTabNames[] = {"Geometry", "Appearance", "Text", "Sound", "URL"};

int RunObjectPropertiesDialog(PropertySnapshot* snapshot, Document* document, int page)
{
    return ObjectPropertiesDialog::Run(snapshot, document, page);
}

// Inches in one display unit of the imperial units (inch, foot, yard, mile).
double InchesPer(int32_t code)
{
    // A mile is 5280 feet of 12 inches, which makes 63360. An inch needs no case of its own, as
    // the default is 1.
    switch (code) {
    case kUnitFoot:
        return 12.0;
    case kUnitYard:
        return 36.0;
    case kUnitMile:
        return 63360.0;
    default:
        return 1.0;
    }
}

// Relies on the four imperial codes being consecutive, from inch to mile.
bool Imperial(const Unit& unit) { return unit.code >= kUnitInch && unit.code <= kUnitMile; }

// The scale is the number of display units in one model unit. Callers divide by it, so a scale of
// zero counts as 1.
double ScaleOf(const Unit& unit)
{
    const double s = FixedToDouble(unit.scale);
    return s == 0.0 ? 1.0 : s;
}

// A unit whose lengths read back as they were written: plain decimals, no promotion, no origin.
Unit PlainUnit(const Unit& unit)
{
    Unit plain;
    plain.Copy(unit);
    plain.SetPromotable(0);
    plain.SetOrigin(0);
    return plain;
}

std::string Trim(const std::string& s)
{
    // Blanks and tabs go from both ends; line breaks stay. Text made of blanks alone gives an
    // empty string, as the two ends meet.
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t'))
        a++;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t'))
        b--;
    return s.substr(a, b - a);
}

// The text of a '!txt' or '!url' record's data: the text and two zero bytes.
std::vector<uint8_t> TextData(const char* text)
{
    std::vector<uint8_t> data(text, text + std::strlen(text));
    data.push_back(0);
    data.push_back(0);
    return data;
}

Attribute* FindFirst(AttributeList* list, int32_t type)
{
    Attribute* record = nullptr;
    // A missing list and a missing record both give null, so callers need a single test.
    if (list == nullptr || list->FindByType(type, &record) == 0)
        return nullptr;
    return record;
}

} // namespace

std::string ObjectLengthText(const Unit& unit, Fixed value)
{
    if (Imperial(unit)) {
        // Model units become display units through the scale, and those become inches. With feet
        // at scale 0.5, a value of 3 is 1.5 feet, or 18 inches.
        const double inches = FixedToDouble(value) * ScaleOf(unit) * InchesPer(unit.code);
        // The inches have to fit a 16.16 number again, so a longer length shows as 32767 inches.
        // GeometryPage::Store compares the shown text first, so an untouched field still keeps its
        // full value.
        const double clamped = std::fmax(std::fmin(inches, 32767.0), -32767.0);
        char text[64] = {};
        FormatFeetInches(text, int(sizeof text), DoubleToFixed(clamped), kLengthFeetInches);
        return Trim(text);
    }
    char text[kUnitTextSize] = {};
    PlainUnit(unit).FormatLength(value, text, sizeof text);
    return Trim(text);
}

// Turns text back into model units, the reverse of ObjectLengthText. It returns 1 and writes the
// value on success; on 0 the caller's value is untouched. Text is read in one of three ways: a
// bare number in an imperial unit, feet and inches, or a number with the unit's suffix.
int ObjectLengthValue(const Unit& unit, const char* text, Fixed* value)
{
    if (text == nullptr || value == nullptr)
        return 0;
    double model;
    const std::string bare = Trim(text);
    char* bareEnd = nullptr;
    const double bareValue = std::strtod(bare.c_str(), &bareEnd);
    // The character set keeps out forms that strtod would take, such as "1e3" or "inf", and the
    // end test keeps out "1-6", which strtod reads only as far as the 1. What fails here goes on
    // to the feet and inches parser.
    if (Imperial(unit) && !bare.empty()
        && bare.find_first_not_of("+-.0123456789") == std::string::npos
        && bareEnd == bare.c_str() + bare.size()) {
        // A number with no foot or inch mark is in the unit the rulers show.
        model = bareValue / ScaleOf(unit);
    } else if (Imperial(unit)) {
        Fixed inches = 0;
        if (!ParseFeetInches(text, &inches, kLengthFeetInches))
            return 0;
        model = FixedToDouble(inches) / (ScaleOf(unit) * InchesPer(unit.code));
    } else {
        const std::string s = Trim(text);
        char* end = nullptr;
        const double shown = std::strtod(s.c_str(), &end);
        // strtod leaves the end at the start when it found no number, which is how empty text and
        // plain words are refused.
        if (end == s.c_str())
            return 0;
        // After the number only the unit's own prefix and suffix, as the page writes them.
        const std::string rest = Trim(end);
        if (!rest.empty()) {
            // The expected suffix is found by formatting a length of exactly one display unit and
            // skipping its leading digits and dots. If that reads "1cm", then "2.5cm" is accepted
            // and "2.5in" is not.
            std::string one = ObjectLengthText(unit, DoubleToFixed(1.0 / ScaleOf(unit)));
            size_t i = 0;
            while (i < one.size() && (std::isdigit(static_cast<unsigned char>(one[i])) || one[i] == '.'))
                i++;
            if (rest != one.substr(i))
                return 0;
        }
        model = shown / ScaleOf(unit);
    }
    // A 16.16 length holds a little under 32768 model units either way.
    if (!std::isfinite(model) || std::fabs(model) >= 32767.0)
        return 0;
    *value = DoubleToFixed(model);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Pages

template <class T>
T* ObjectPropertiesPage::Add(T* control, const RECT& rect)
{
    // Each control goes both into the dialog and into the page's own list. Destroy works from that
    // list, so a control added by another way would outlive its page. The typed pointer is
    // returned so that the page can keep it in a field.
    dialog_->AddBoxControl(control, rect);
    controls_.push_back(control);
    return control;
}

TextControl* ObjectPropertiesPage::AddText(const RECT& rect, const char* text)
{
    auto* label = new TextControl();
    label->SetText(text);
    return Add(label, rect);
}

EditControl* ObjectPropertiesPage::AddEdit(const RECT& rect, int variant)
{
    // Tab order follows the order of these calls, so the order in which a page builds its fields
    // is the order in which the keyboard visits them.
    auto* edit = Add(new EditControl(variant), rect);
    dialog_->GetControls()->AddTabStop(edit);
    return edit;
}

// Each control is taken out of the tab order and out of the dialog before it is destroyed, so the
// dialog keeps no pointer to it. The page then deletes itself: it must have been made with new,
// and the caller has to drop its pointer at once.
void ObjectPropertiesPage::Destroy()
{
    for (Control* c : controls_) {
        dialog_->GetControls()->RemoveTabStop(c);
        dialog_->Pane::RemoveControl(c);
        c->Destroy();
    }
    controls_.clear();
    delete this;
}

PropertySnapshot* ObjectPropertiesPage::Snapshot() const { return dialog_->Snapshot(); }

// Makes the list on first use, so even loading a page can give the snapshot an empty one. Null
// means there is no snapshot or no memory, and the pages' Store methods then have nothing to do.
AttributeList* ObjectPropertiesPage::List() const
{
    PropertySnapshot* s = Snapshot();
    if (!s)
        return nullptr;
    if (!s->attributes1)
        s->attributes1 = new (std::nothrow) AttributeList();
    return s->attributes1;
}

// Translates the snapshot's side into an index of the radio buttons: 0 becomes 1 (Inside), 2
// becomes 0 (Outside), and other values become 2 (Both). Pages other than Sound pass false and get
// Outside.
int ObjectPropertiesPage::SideChoice(bool soundPage) const
{
    PropertySnapshot* s = Snapshot();
    if (!soundPage || !s)
        return 0;
    const int side = s->GetSide();
    return side == 0 ? 1 : side == 2 ? 0 : 2;
}

// The order of the names has to match the indexes SideChoice returns. For an object no button is
// chosen and all are disabled.
void ObjectPropertiesPage::AddSideControls(int choice)
{
    sideLabel = AddText(RECT{10, 203, 40, 220}, "Side:");
    auto* group = new RadioButtonGroup();
    const char* names[3] = {"Outside", "Inside", "Both"};
    const RECT rects[3] = {{50, 200, 110, 220}, {120, 200, 180, 220}, {190, 200, 250, 220}};
    const bool surface = Snapshot() && Snapshot()->HasSides();
    for (int i = 0; i < 3; i++) {
        auto* radio = new RadioButton();
        radio->SetCaption(names[i]);
        radio->SetGroup(group);
        radio->SetValue(surface && i == choice ? 1 : 0);
        // An object has no sides to choose from.
        if (!surface)
            radio->SetEnabled(0);
        sides[i] = Add(radio, rects[i]);
    }
    if (!surface)
        sideLabel->SetEnabled(0);
}

void GeometryPage::Build()
{
    auto group = [this](const RECT& r, const char* caption) {
        auto* box = new DialogGroupBox();
        box->SetText(caption);
        Add(box, r);
    };
    group(RECT{10, 30, 110, 125}, "Origin");
    const char* axes[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; i++) {
        AddText(RECT{45, 60 + 20 * i, 55, 75 + 20 * i}, axes[i]);
        // 19 pixels: a line of the fields' font within their borders, not cut at the bottom.
        origin[i] = AddEdit(RECT{60, 58 + 20 * i, 100, 77 + 20 * i});
    }
    // The min fields take indexes 0 to 2 and the max fields 3 to 5, the layout of the snapshot's
    // own bounds, so LoadShape can copy them with one index.
    group(RECT{130, 30, 280, 125}, "Bounds");
    AddText(RECT{194, 40, 224, 55}, "min");
    AddText(RECT{230, 40, 260, 55}, "max");
    for (int i = 0; i < 3; i++) {
        AddText(RECT{150, 60 + 20 * i, 180, 75 + 20 * i}, axes[i]);
        // As tall and as wide as the origin fields: a length in feet and inches fits whole.
        bounds[i] = AddEdit(RECT{186, 58 + 20 * i, 226, 77 + 20 * i});
        bounds[3 + i] = AddEdit(RECT{230, 58 + 20 * i, 270, 77 + 20 * i});
    }
    // Only the origin is stored back: what the object's shape is can be read and copied here,
    // and is changed in the views.
    const char* left[3] = {"Rotation:", "Scale:", "Skew:"};
    // The left column fills shape[0] to shape[2] and the right column shape[3] to shape[5];
    // LoadShape writes by these numbers.
    const char* right[3] = {"Levels:", "Sides:", "Radius:"};
    for (int i = 0; i < 3; i++) {
        // Wide enough for three turns in degrees and a radius with its decimals and unit.
        AddText(RECT{10, 140 + 20 * i, 55, 155 + 20 * i}, left[i]);
        shape[i] = AddEdit(RECT{60, 138 + 20 * i, 126, 157 + 20 * i});
        AddText(RECT{130, 140 + 20 * i, 185, 155 + 20 * i}, right[i]);
        shape[3 + i] = AddEdit(RECT{190, 138 + 20 * i, 290, 157 + 20 * i});
    }
    for (EditControl* field : bounds)
        field->SetReadOnly(1);
    for (EditControl* field : shape)
        field->SetReadOnly(1);
}

void GeometryPage::Load()
{
    FixedPoint3 at{0, 0, 0};
    if (PropertySnapshot* s = Snapshot())
        s->GetTranslation(&at);
    const Unit unit = dialog_->LengthUnit();
    const Fixed values[3] = {at.x, at.y, at.z};
    for (int i = 0; i < 3; i++) {
        // The exact value and the text made from it are both remembered. The text may be rounded,
        // and Store uses the pair to tell an untouched field from an edited one.
        loaded_[i] = values[i];
        shown_[i] = ObjectLengthText(unit, values[i]);
        origin[i]->SetText(shown_[i].c_str());
    }
    LoadShape(unit);
}

namespace {

// Three values of a triple, each as `format` gives it, separated by commas.
std::string TripleText(const char* format, double a, double b, double c)
{
    // The format must hold exactly three conversions for doubles. Longer output is cut at 127
    // characters.
    char text[128] = {};
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

double RadiansToDegrees(Fixed radians)
{
    // A 16.16 value near 1.5708 comes out as about 90. Anything smaller than 0.05 degrees, in
    // either direction, is shown as zero.
    const double degrees = FixedToDouble(radians) * 180.0 / 3.14159265358979323846;
    // No "-0" for a turn that rounds to nothing.
    return std::fabs(degrees) < 0.05 ? 0.0 : degrees;
}

} // namespace

// What the object is, for reading: its bounds, its rotation about x, y and z in degrees, its
// scale and skew factors, and its levels, sides and radius. These fields are not stored back.
void GeometryPage::LoadShape(const Unit& unit)
{
    PropertySnapshot* s = Snapshot();
    auto* object = s ? dynamic_cast<ObjectSnapshot*>(s) : nullptr;
    // A surface, an object snapshot without its target, and bounds whose minimum lies above the
    // maximum leave these fields empty.
    if (!object || !object->target || s->bounds[0] > s->bounds[3])
        return;
    // The bounds are whole model units. Multiplying by 65536 makes them 16.16 numbers, so 3
    // becomes 196608, which ObjectLengthText expects.
    for (int i = 0; i < 6; i++)
        bounds[i]->SetText(ObjectLengthText(unit, Fixed(int32_t(s->bounds[i]) * 65536)).c_str());
    // The starting values mean no turn, full size and no skew.
    FixedPoint3 turn{0, 0, 0}, scale{kFixedOne, kFixedOne, kFixedOne}, skew{0, 0, 0};
    s->GetRotation(&turn);
    s->GetScale(&scale);
    s->GetShear(&skew);
    // The transform turns about y first, then x, then z.
    shape[0]->SetText(TripleText("%.3g\xB0, %.3g\xB0, %.3g\xB0", RadiansToDegrees(turn.y),
        RadiansToDegrees(turn.x), RadiansToDegrees(turn.z))
                          .c_str());
    shape[1]->SetText(TripleText("%.4g, %.4g, %.4g", FixedToDouble(scale.x),
        FixedToDouble(scale.y), FixedToDouble(scale.z))
                          .c_str());
    shape[2]->SetText(TripleText("%.4g, %.4g, %.4g", FixedToDouble(skew.x),
        FixedToDouble(skew.y), FixedToDouble(skew.z))
                          .c_str());
    const DesignObject* o = object->target;
    // An extrusion with an outline counts the outline's entries; other objects count their
    // surfaces.
    const int32_t sideCount
        = o->kind == kKindExtrusion && o->outline ? o->outline->GetCount() : o->CountSurfaces();
    // A segment count of zero or less is shown as one level.
    shape[3]->SetText(std::to_string(s->segmentCount > 0 ? s->segmentCount : 1).c_str());
    shape[4]->SetText(std::to_string(sideCount).c_str());
    // The radius of the sphere about the bounds.
    double d2 = 0;
    // Adds up the squares of the three extents; half the root is the radius. Extents of 2, 3 and 6
    // give 4 + 9 + 36 = 49, a diagonal of 7 and a radius of 3.5.
    for (int i = 0; i < 3; i++) {
        const double d = double(s->bounds[3 + i]) - double(s->bounds[i]);
        d2 += d * d;
    }
    shape[5]->SetText(ObjectLengthText(unit, DoubleToFixed(std::sqrt(d2) / 2)).c_str());
}

// Reads all three fields before anything is written. A field that cannot be read raises an alert
// and returns 0 with the snapshot unchanged, so the origin is never moved along some axes only.
int GeometryPage::Store()
{
    PropertySnapshot* s = Snapshot();
    if (!s)
        return 1;
    const Unit unit = dialog_->LengthUnit();
    Fixed values[3];
    const char* axes[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; i++) {
        char text[256] = {};
        origin[i]->GetText(text, int(sizeof text));
        // An untouched field keeps the exact value it showed.
        if (Trim(text) == shown_[i]) {
            values[i] = loaded_[i];
            continue;
        }
        if (!ObjectLengthValue(unit, text, &values[i])) {
            char message[400];
            // The quoted text is limited to 200 characters so that the whole sentence fits the
            // 400-byte message.
            std::snprintf(message, sizeof message,
                "The origin's %s is not a length the level can hold: \"%.200s\".", axes[i], text);
            AlertBox(message);
            return 0;
        }
    }
    const FixedPoint3 at{values[0], values[1], values[2]};
    s->SetTranslation(&at);
    // Renews the remembered pair, so that a later Store on this page compares with what is now in
    // the snapshot.
    for (int i = 0; i < 3; i++) {
        loaded_[i] = values[i];
        shown_[i] = ObjectLengthText(unit, values[i]);
    }
    return 1;
}

void AppearancePage::Build()
{
    swatch = new ColorSwatchButton();
    swatch->SetText("Color:");
    // The caption's rectangle, then the colour box from 4 to 48 pixels right of it.
    Add(swatch, RECT{10, 35, 55 + 48, 50});
    swatch->SetRightAligned(1);
    auto group = [this](const RECT& r, const char* caption) {
        auto* box = new DialogGroupBox();
        box->SetText(caption);
        Add(box, r);
    };
    // Makes one group of exclusive buttons, 20 pixels apart, and writes them through out in the
    // order of the names. Load picks by that order: Flat then Smooth, and Opaque, Translucent,
    // Transparent. The array passed in must have room for all the names.
    auto radios = [this](std::initializer_list<const char*> names, int left, int top, int right,
                      RadioButton** out) {
        auto* g = new RadioButtonGroup();
        int y = top;
        for (const char* n : names) {
            auto* radio = new RadioButton();
            radio->SetCaption(n);
            radio->SetGroup(g);
            *out++ = Add(radio, RECT{left, y, right, y + 15});
            y += 20;
        }
    };
    group(RECT{10, 55, 140, 120}, "Shading");
    radios({"Flat", "Smooth"}, 45, 75, 130, shading);
    group(RECT{160, 35, 300, 120}, "Opacity");
    radios({"Opaque", "Translucent", "Transparent"}, 195, 55, 290, opacity);
    AddText(RECT{10, 130, 55, 145}, "Texture:");
    textureName = AddText(RECT{60, 130, 300, 145}, "");
    AddSideControls(SideChoice(false));
}

namespace {

// The names of the textures the snapshot's object or surface shows outside, each once, in the
// order of its faces. Only surfaces that exist are read: looking never makes one.
std::string ShownTextureNames(PropertySnapshot* s)
{
    std::vector<std::string> names;
    // Faces without a texture, or with an unnamed one, add nothing. The search through the names
    // found so far drops repeats and keeps the order of first appearance.
    auto add = [&names](const TextureEntry* t) {
        if (t == nullptr || t->GetName()[0] == 0)
            return;
        const std::string name = t->GetName();
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    };
    if (auto* object = dynamic_cast<ObjectSnapshot*>(s); object && object->target) {
        const DesignObject* o = object->target;
        // Set when the object has no surface array or when one of its entries is missing. In
        // either case some face shows the object's own texture, which then belongs in the list as
        // well.
        bool plain = o->surfaces == nullptr;
        for (int32_t i = 0; o->surfaces && i < o->surfaces->GetCount(); i++) {
            if (const Surface* face = PtrAt<Surface>(o->surfaces, i))
                add(face->GetTexture(2));
            else
                plain = true;
        }
        // Faces without a surface of their own show the object's texture.
        if (plain || names.empty())
            add(o->GetTexture(2));
    } else if (auto* surface = dynamic_cast<SurfaceSnapshot*>(s); surface && surface->target) {
        add(surface->target->GetTexture(2));
    }
    std::string text;
    // The separator goes in front of every name except the first, so two names read "a, b" and no
    // name gives an empty text.
    for (const std::string& n : names)
        text += (text.empty() ? "" : ", ") + n;
    return text;
}

} // namespace

void AppearancePage::Load()
{
    // Shown only: how the object looks outside.
    PropertySnapshot* s = Snapshot();
    if (!s)
        return;
    swatch->SetColor(RGB16{s->outsideColor.red, s->outsideColor.green, s->outsideColor.blue});
    uint8_t shade = s->outsideShading;
    uint16_t word = uint16_t(s->opacity);
    // For a surface the shading and opacity are asked of the surface itself and replace the
    // snapshot's values.
    if (auto* surface = dynamic_cast<SurfaceSnapshot*>(s); surface && surface->target) {
        shade = surface->target->GetShading(2);
        word = surface->target->GetOpacity();
    }
    // Chosen to show what is, not to be changed here: the views' commands change them.
    for (RadioButton* r : shading)
        r->SetEnabled(0);
    for (RadioButton* r : opacity)
        r->SetEnabled(0);
    // Any shading other than 0 counts as Smooth.
    shading[shade != 0 ? 1 : 0]->SetValue(1);
    // 0xFFFF is opaque and 0 is transparent. Whatever lies between, such as 0x8000, is
    // translucent.
    opacity[word == 0xFFFF ? 0 : word == 0 ? 2 : 1]->SetValue(1);
    textureName->SetText(ShownTextureNames(s).c_str());
}

void TextPage::Build()
{
    AddText(RECT{25, 43, 75, 57}, "Label:");
    label = AddEdit(RECT{80, 40, 250, 60});
    // The limit of 256 goes with the 257-byte buffers in Store, which leave one byte for the
    // terminator. Change both together.
    label->SetMaxLength(256);
    AddText(RECT{25, 83, 75, 97}, "Text:");
    text = AddEdit(RECT{80, 80, 250, 150}, kEditMultiLine);
    text->SetMaxLength(256);
    AddSideControls(SideChoice(false));
}

void TextPage::Load()
{
    std::string name, body;
    if (Attribute* record = FindFirst(List(), kAttributeText)) {
        const uint8_t* bytes = nullptr;
        uint32_t length = 0;
        // The name comes with a length and may lack a terminator, so reading stops at the first
        // zero or at that length, whichever is first.
        if (record->GetName(&bytes, &length) == 1 && bytes)
            name.assign(reinterpret_cast<const char*>(bytes), strnlen(reinterpret_cast<const char*>(bytes), length));
        const char* t = nullptr;
        if (record->GetText(&t) == 1 && t)
            body = t;
    }
    label->SetText(name.c_str());
    text->SetText(body.c_str());
}

// Keeps the text record in step with the two fields. Both empty removes it; a label or a text
// alone is enough to keep it. An existing record is changed in place, so a second one is not added
// beside it.
int TextPage::Store()
{
    AttributeList* list = List();
    if (!list)
        return 1;
    char name[257] = {}, body[257] = {};
    label->GetText(name, int(sizeof name));
    text->GetText(body, int(sizeof body));
    Attribute* record = FindFirst(list, kAttributeText);
    if (!name[0] && !body[0]) {
        if (record)
            list->Remove(&record);
        return 1;
    }
    const std::vector<uint8_t> data = TextData(body);
    if (record) {
        list->SetName(record, name, uint32_t(std::strlen(name)));
        list->SetData(record, data.data(), uint32_t(data.size()));
    } else {
        list->Add(kAttributeText, name, uint32_t(std::strlen(name)), data.data(), uint32_t(data.size()));
    }
    return 1;
}

void SoundCombo::FillItems()
{
    // Goes in first so that it holds position 1, which Load uses as its default and Store takes as
    // no sound.
    AddString(kNoSound);
    SoundTable* table = GetSoundTable();
    int32_t count = 0;
    if (table && table->GetCount(&count))
        for (int32_t i = 0; i < count; i++) {
            const char* name = nullptr;
            const char* path = nullptr;
            // Entries without a name are left out, so a list position is not a table index. The
            // page therefore looks sounds up by the item's text.
            if (table->GetEntry(i, &name, &path) && name)
                AddString(name);
        }
}

// Positions count from 1, as GetValue gives them. A missing window, a position below 1 or one past
// the end gives an empty text.
std::string SoundCombo::ItemText(int position)
{
    if (!window_ || position < 1)
        return "";
    const LRESULT n = SendMessageA(window_, CB_GETLBTEXTLEN, WPARAM(position - 1), 0);
    if (n == CB_ERR || n < 0)
        return "";
    std::string text(size_t(n) + 1, '\0');
    SendMessageA(window_, CB_GETLBTEXT, WPARAM(position - 1), LPARAM(text.data()));
    text.resize(std::strlen(text.c_str()));
    return text;
}

int SoundCombo::Count() { return window_ ? int(SendMessageA(window_, CB_GETCOUNT, 0, 0)) : 0; }

namespace {

// Passes a click to the page that built it. The page destroys its controls before it deletes
// itself, so the pointer held here stays valid as long as the button does.
class SoundPageButton : public PushButton {
public:
    SoundPageButton(SoundPage* page, bool browse) : page_(page), browse_(browse) {}
    void Clicked() override
    {
        if (browse_)
            page_->Browse();
        else
            page_->Test();
    }

private:
    SoundPage* page_;
    bool browse_;
};

} // namespace

void SoundPage::Build()
{
    AddText(RECT{20, 35, 200, 49}, "Available Sounds");
    list = Add(new SoundCombo(), RECT{20, 55, 200, 200});
    browse = Add(new SoundPageButton(this, true), RECT{210, 35, 270, 57});
    browse->SetCaption("Browse");
    test = Add(new SoundPageButton(this, false), RECT{210, 63, 270, 85});
    test->SetCaption("Test");
    auto* frame = new DialogGroupBox();
    frame->SetText("Sound Options");
    Add(frame, RECT{20, 95, 270, 200});
    // The boxes stand in the order of the four flag words at the start of the sound data; Load and
    // Store both go by index.
    const char* names[4] = {"Loop Sound", "Play On Entry", "Play On Collision", "Play On Activation"};
    const RECT rects[4] = {{30, 120, 130, 140}, {150, 120, 285, 140}, {30, 150, 132, 170},
        {150, 150, 260, 170}};
    for (int i = 0; i < 4; i++) {
        boxes[i] = new CheckBox();
        boxes[i]->SetCaption(names[i]);
        Add(boxes[i], rects[i]);
    }
    AddSideControls(SideChoice(true));
}

namespace {
Attribute* SoundRecordOf(AttributeList* list)
{
    // Sounds may be kept under two record types. The wave type is looked for first, and the other
    // serves only when there is none.
    Attribute* record = FindFirst(list, kAttributeWave);
    return record ? record : FindFirst(list, kAttributeSound);
}
} // namespace

// Without a record, or with a sound the list does not hold, "<no sound>" is chosen. The check
// boxes follow the record's data even when its name was not found.
void SoundPage::Load()
{
    Attribute* record = SoundRecordOf(List());
    int pick = 1;
    int32_t words[4] = {0, 0, 0, 0};
    if (record) {
        const uint8_t* bytes = nullptr;
        uint32_t length = 0;
        std::string name;
        if (record->GetName(&bytes, &length) == 1 && bytes)
            name.assign(reinterpret_cast<const char*>(bytes), strnlen(reinterpret_cast<const char*>(bytes), length));
        // The first item that begins with the name, whatever its case.
        const int n = list->Count();
        // An empty name is kept out of the search, because comparing zero characters would match
        // the first item.
        for (int i = 1; i <= n && !name.empty(); i++)
            if (strncasecmp(list->ItemText(i).c_str(), name.c_str(), name.size()) == 0) {
                pick = i;
                break;
            }
        const uint8_t* payload = nullptr;
        if (record->GetSound(&payload) == 1 && payload)
            std::memcpy(words, payload, sizeof words);
    }
    list->SetValue(pick);
    for (int i = 0; i < 4; i++)
        boxes[i]->SetValue(words[i] ? 1 : 0);
}

int SoundPage::Store()
{
    AttributeList* attributes = List();
    if (!attributes)
        return 1;
    Attribute* record = SoundRecordOf(attributes);
    const int pick = list->GetValue();
    // Position 1 is "<no sound>" and 0 means nothing is chosen; both remove the record.
    if (pick <= 1) {
        if (record)
            attributes->Remove(&record);
        return 1;
    }
    const std::string name = list->ItemText(pick);
    SoundTable* table = GetSoundTable();
    const char* path = nullptr;
    // A sound the table does not know stores nothing.
    if (!table || !table->GetPath(name.c_str(), &path) || !path)
        return 1;
    // Room for the fixed part, the path and its terminator. The vector starts as zeros, so the
    // terminator and any gaps need no writing.
    std::vector<uint8_t> data(kSoundPathOffset + std::strlen(path) + 1, 0);
    const int32_t words[4] = {boxes[0]->GetValue() ? 1 : 0, boxes[1]->GetValue() ? 1 : 0,
        boxes[2]->GetValue() ? 1 : 0, boxes[3]->GetValue() ? 1 : 0};
    std::memcpy(data.data(), words, sizeof words);
    // The same 127 and 0 that Test plays a sound with.
    data[16] = 127;
    data[17] = 0;
    const int32_t enabled = 1;
    // This word fills bytes 18 to 21, which is not a multiple of four, hence the byte copy. The
    // path has to start after it, so kSoundPathOffset may not be below 22.
    std::memcpy(data.data() + 18, &enabled, sizeof enabled);
    std::memcpy(data.data() + kSoundPathOffset, path, std::strlen(path));
    // An existing record keeps its type and gets a new name and data; a new one is made with the
    // wave type.
    if (record) {
        attributes->SetName(record, name.c_str(), uint32_t(name.size()));
        attributes->SetData(record, data.data(), uint32_t(data.size()));
    } else {
        attributes->Add(
            kAttributeWave, name.c_str(), uint32_t(name.size()), data.data(), uint32_t(data.size()));
    }
    return 1;
}

void SoundPage::Browse()
{
    char file[260] = {}, title[260] = {};
    if (!AskOpenFile("Sounds (*.wav)|*.wav|", "Choose Sound File", "wav", nullptr, file, title))
        return;
    // Only the last extension is cut: "door.open.wav" becomes "door.open". A file named just
    // ".wav" leaves no name, and nothing is added.
    if (char* dot = std::strrchr(title, '.'))
        *dot = 0;
    if (!title[0])
        return;
    // The table has to learn the sound along with the list, because Store asks it for the path by
    // name and stores nothing for a name it does not know.
    if (SoundTable* table = GetSoundTable())
        table->AddSound(title, file);
    list->AddString(title);
    // The new sound is taken to be the last item, so its position equals the count.
    list->SetValue(list->Count());
}

// Plays the chosen item without storing it. The first item is left out, since it names no sound.
void SoundPage::Test()
{
    const int pick = list->GetValue();
    SoundTable* table = GetSoundTable();
    if (pick > 1 && table)
        table->Play(list->ItemText(pick).c_str(), 0, 127, 0, 1);
}

void UrlPage::Build()
{
    AddText(RECT{25, 43, 75, 57}, "URL:");
    address = AddEdit(RECT{80, 40, 250, 110}, kEditMultiLine);
    address->SetMaxLength(256);
    AddSideControls(SideChoice(false));
}

void UrlPage::Load()
{
    // Stays null when there is no record, and the field is then emptied.
    const char* url = nullptr;
    if (Attribute* record = FindFirst(List(), kAttributeUrl))
        record->GetUrl(&url);
    address->SetText(url ? url : "");
}

// The record's name is left empty, as the address is its data. Clearing the field removes the
// record, so no record with an empty address is kept.
int UrlPage::Store()
{
    AttributeList* list = List();
    if (!list)
        return 1;
    char text[257] = {};
    address->GetText(text, int(sizeof text));
    Attribute* record = FindFirst(list, kAttributeUrl);
    if (!text[0]) {
        if (record)
            list->Remove(&record);
        return 1;
    }
    const std::vector<uint8_t> data = TextData(text);
    if (record)
        list->SetData(record, data.data(), uint32_t(data.size()));
    else
        list->Add(kAttributeUrl, "", 0, data.data(), uint32_t(data.size()));
    return 1;
}

// ---------------------------------------------------------------------------------------------
// The dialog

int ObjectPropertiesTabs::SelectTab(int index)
{
    const int chosen = TabControl::SelectTab(index);
    if (chosen && dialog_)
        dialog_->SelectPage(Tab(index).value);
    return chosen;
}

// Built from the preferences on each call, so a page that keeps texts made with it has to make
// them from the same unit.
Unit ObjectPropertiesDialog::LengthUnit() const
{
    Unit unit;
    Preferences* preferences = document_ ? document_->GetPreferences() : nullptr;
    UnitPreferences* units = preferences ? preferences->Units() : nullptr;
    if (units) {
        UnitFromPreferences(*units, &unit);
    } else {
        // Without preferences lengths are feet and inches, one inch to the model unit.
        unit.SetCode(kUnitInch);
        // 0x10000 is 1.0 as a 16.16 number.
        unit.SetScale(0x10000);
    }
    return unit;
}

// Only notes the page and asks for a redraw; Draw does the switching. Numbers outside 1 to 5
// become the geometry page. MarkCurrent is used because the tabs' SelectTab would call back into
// this method.
void ObjectPropertiesDialog::SelectPage(int page)
{
    if (page < 1 || page > 5)
        page = kObjectGeometryPage;
    selected_ = page;
    if (tabs_)
        tabs_->MarkCurrent(page - 1);
    if (hwnd_)
        InvalidateRect(hwnd_, nullptr, FALSE);
}

void ObjectPropertiesDialog::SwitchPage()
{
    if (page_) {
        // Storing comes before destroying, because Destroy frees the page and the fields it reads.
        // The pointer is cleared so that nothing uses the deleted page.
        page_->Store();
        page_->Destroy();
        page_ = nullptr;
    }
    switch (selected_) {
    case kObjectAppearancePage:
        page_ = new AppearancePage(this);
        break;
    case kObjectTextPage:
        page_ = new TextPage(this);
        break;
    case kObjectSoundPage:
        page_ = new SoundPage(this);
        break;
    case kObjectUrlPage:
        page_ = new UrlPage(this);
        break;
    default:
        page_ = new GeometryPage(this);
        break;
    }
    // Noted before the page is built, so a draw that comes in the meantime finds nothing left to
    // switch and does not start again.
    shown_ = selected_;
    page_->Init();
    // Load writes into fields that Build makes, so the two may not change places.
    page_->Build();
    page_->Load();
    // The control that had the focus may have gone with the old page, so the focus goes to a
    // button that lasts as long as the dialog.
    if (okButton)
        SetFocusControl(okButton);
}

void ObjectPropertiesDialog::Draw(int kind, int hScroll, int vScroll)
{
    // The built flag is set at the end of Run's preparations, so earlier draws do not make a page.
    // Switching before the base class draws puts the new controls into the same pass.
    if (hwnd_ && IsBuilt() && selected_ != shown_)
        SwitchPage();
    ModalDialog::Draw(kind, hScroll, vScroll);
}

// Nonzero ends the modal loop and 0 keeps the dialog open. Result 1 is OK and 2 is Revert; the
// rest, such as the 0 of Cancel and Esc, restore the backup and end.
int ObjectPropertiesDialog::HandleResult(int result)
{
    switch (result) {
    case 1:
        // A value that cannot be taken keeps the dialog open, having said why.
        if (page_ && !page_->Store())
            return 0;
        // Earlier pages were stored when they were left, so storing the current one completes the
        // snapshot. The document is marked changed only if applying it succeeded.
        if (snapshot_ && snapshot_->Apply() && document_)
            document_->SetDirty(1);
        return 1;
    case 2:
        if (snapshot_)
            snapshot_->Revert();
        return 0;
    default:
        if (snapshot_)
            snapshot_->Revert();
        return 1;
    }
}

int ObjectPropertiesDialog::Run(PropertySnapshot* snapshot, Document* document, int page)
{
    if (!snapshot)
        return -1;
    auto* dialog = new ObjectPropertiesDialog();
    dialog->snapshot_ = snapshot;
    dialog->document_ = document;
    // Taken before any page exists, so Revert can go back to the state the caller passed in.
    snapshot->MakeBackup();
    RECT r;
    ModalDialog::FitRect(&r, 306, 265, 0);
    dialog->Init(&r);
    if (!dialog->GetWindow()) {
        delete dialog;
        return -1;
    }
    dialog->SetTitle("Object Properties");
    dialog->tabs_ = new ObjectPropertiesTabs(dialog);
    const FontSpec font = ModalDialog::BoxFont();
    dialog->tabs_->SetFont(&font);
    const RECT strip{0, 5, 306, 24};
    dialog->tabs_->SetRect(&strip);
    for (int i = 0; i < 5; i++)
        dialog->tabs_->AddTab(kTabNames[i], i + 1);
    dialog->AddControl(dialog->tabs_);
    dialog->okButton = dialog->AddButton(RECT{11, 224, 72, 252}, "OK", 1, IDOK);
    dialog->cancelButton = dialog->AddButton(RECT{81, 224, 142, 252}, "Cancel", 0, IDCANCEL);
    dialog->revertButton = dialog->AddButton(RECT{165, 224, 226, 252}, "&Revert", 2, kObjectRevertId);
    dialog->okButton->SetDefault(1);
    dialog->SetFocusControl(dialog->okButton);
    dialog->SetEscapeResult(0);
    // Called before the built flag is set and the window is shown, so the first draw already makes
    // the requested page.
    dialog->SelectPage(page);
    dialog->SetBuilt(1);
    dialog->Show();
    // Forces the first draw at once. That draw makes the page, so the hook below finds its
    // controls in place.
    UpdateWindow(dialog->GetWindow()->GetHWND());
    if (ObjectPropertiesShownHook)
        ObjectPropertiesShownHook(dialog);
    int result = 0;
    // The loop puts each answer to HandleResult and goes on while that returns 0. After a false
    // result neither the dialog nor its page is touched again.
    if (!dialog->RunUntil(
            [dialog](int answer) { return dialog->HandleResult(answer) != 0; }, &result)) {
        // The window went with the dialog: nothing was said for the snapshot.
        snapshot->Revert();
        return 0;
    }
    // The page goes first because its Destroy takes its controls out of the dialog, which must
    // still exist for that.
    if (dialog->page_) {
        dialog->page_->Destroy();
        dialog->page_ = nullptr;
    }
    dialog->CloseDialog();
    return result;
}

void InstallObjectPropertiesDialog() { ObjectPropertiesDialogHook = RunObjectPropertiesDialog; }
