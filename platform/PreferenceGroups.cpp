/*
 * Fills numbered preference groups with defaults and carries their stored fields to and from a
 * chunk stream, using one Transfer method per group for both directions. The order of calls inside
 * a Transfer is the record's layout, so moving or inserting a field changes what existing records
 * mean. A nonzero result normally stops the fields after it, and values are range-checked only
 * when reading. How much a failed read undoes differs: the unit group restores every stored field,
 * the defaults group protects its names, markers and palette, and other groups keep the fields
 * already read. The flash switch also goes through the registry and a hook.
 */
#include "platform/PreferenceGroups.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ChunkStream.h"
#include "platform/Light.h"
#include "platform/LightList.h"
#include "platform/PreferenceFields.h"
#include "platform/Stream.h"
#include "platform/WindowPlacement.h"
#include "win32/windows.h"

using namespace preference_fields;

int (*SetFlashGraphicsHook)(int on) = nullptr;

namespace {

// Stored bytes per record, used to check a count from a file against the bytes left before
// anything is allocated. A marker's 10 are position 4, axis 2 and colour 4, so a change to
// RulerMarkerData::Transfer must change its constant too.
constexpr int32_t kLightBytes = 22;
constexpr int32_t kMarkerBytes = 10;
constexpr int32_t kColourBytes = 4;
constexpr char kFlashKey[] = "Software\\Kelbor\\Roomcrft";

RGB16 Colour(uint16_t red, uint16_t green, uint16_t blue) { return RGB16{red, green, blue}; }

// A double from a file: finite and positive, or the read fails and the old value stays.
int CheckedDouble(ChunkStream* s, double* field)
{
    if (s->IsWriting() == 1)
        return s->TransferValue(field, kValueDouble);
    // The value is read into a local, so neither a failed read nor a rejected number reaches the
    // field. Zero, negative numbers, infinities and NaN all give -1; writing makes no such check.
    double v = 0;
    int r = s->TransferValue(&v, kValueDouble);
    if (r != 0)
        return r;
    if (!std::isfinite(v) || v <= 0)
        return -1;
    *field = v;
    return 0;
}

// Keeps the left and top edges of the work area and cuts the size to at most 800 x 600. A work
// area of (0, 0, 1920, 1040) gives (0, 0, 800, 600), while a smaller one comes back unchanged.
RECT LimitedWorkRect(const WindowEnvironment& e)
{
    RECT r = e.workArea;
    if (r.right - r.left > 800)
        r.right = r.left + 800;
    if (r.bottom - r.top > 600)
        r.bottom = r.top + 600;
    return r;
}

} // namespace

void PreferenceGroup::SetString(char* field, const char* text)
{
    // At most 255 characters are taken, which leaves room for the terminator in a 256-character
    // field; longer text is cut. Null gives an empty string. The move tolerates text that overlaps
    // the field.
    size_t n = text != nullptr ? strnlen(text, 255) : 0;
    if (n > 0)
        std::memmove(field, text, n);
    field[n] = 0;
}

// ---------------------------------------------------------------------------------------------
// Group 1

void EditorPreferences::Reset()
{
    PreferenceGroup::Reset();
    background = Colour(0xFFFF, 0xFFFF, 0xFFFF);
    grid = Colour(0x544F, 0xC69C, 0xFFFF);
    ruler = Colour(0, 0, 0);
    origin = Colour(0x6E14, 0x5484, 0xFFFF);
    guide = Colour(0xB5C3, 0x0000, 0xFFFF);
    depth = Colour(0xC000, 0xC000, 0xC000);
    flags = 0x67;
    mode = 2;
}

int EditorPreferences::Transfer(ChunkStream* s)
{
    int r = TransferInt32(s, &flags);
    if (r == 0)
        r = TransferInt32(s, &mode);
    // Stored order, which differs from the order of the members in the class: depth comes before
    // origin and guide.
    RGB16* colours[] = {&background, &grid, &ruler, &depth, &origin, &guide};
    for (RGB16* c : colours)
        if (r == 0)
            r = TransferColour(s, c);
    return r;
}

// ---------------------------------------------------------------------------------------------
// Group 2

void NavigationPreferences::Reset()
{
    PreferenceGroup::Reset();
    flags = 3;
    size[0] = 133;
    size[1] = 100;
    sizeSwitch = 0;
    count = 6;
    lens[0] = 15;
    lens[1] = 35;
}

int NavigationPreferences::Transfer(ChunkStream* s)
{
    // A read that fails before it reaches the lens fields leaves them at these defaults, not at
    // the values of an earlier read.
    if (s->IsWriting() != 1) {
        lens[0] = 15;
        lens[1] = 35;
    }
    int r = TransferInt32(s, &flags);
    if (r == 0)
        r = TransferInt16(s, &sizeSwitch);
    if (r == 0)
        r = TransferInt16(s, &count);
    // A stored count above 10 falls back to 0, not to the default of 6 or to the limit.
    if (r == 0 && s->IsWriting() != 1 && count > 10)
        count = 0;
    if (r == 0) {
        // The point record works on two 32-bit numbers holding 16-bit values, so the pair goes
        // through a copy. After a good read each is sign-extended, so 0xFFFF becomes -1; a failed
        // read leaves size alone.
        int32_t pair[2] = {size[0], size[1]};
        r = Stream::TransferByCode(s, pair, kRecordPoint16);
        if (r == 0 && s->IsWriting() != 1) {
            size[0] = SignExtend16(pair[0]);
            size[1] = SignExtend16(pair[1]);
        }
    }
    if (r == 0)
        r = TransferInt16(s, &lens[0]);
    if (r == 0)
        r = TransferInt16(s, &lens[1]);
    return r;
}

// ---------------------------------------------------------------------------------------------
// Group 3

void RenderingPreferences::Reset()
{
    PreferenceGroup::Reset();
    shading = 1;
    drawing = 4;
    options = 7;
    bytes[0] = 0;
    bytes[1] = 0;
    bytes[2] = 1;
    bytes[3] = 0;
}

int RenderingPreferences::Transfer(ChunkStream* s)
{
    int r = TransferInt32(s, &shading);
    if (r == 0)
        r = TransferInt32(s, &drawing);
    if (r == 0)
        r = TransferInt32(s, &options);
    if (r == 0)
        r = s->TransferValue(&bytes[0], kValueByte);
    if (r == 0)
        r = s->TransferValue(&bytes[1], kValueByte);
    // The last two go whatever happened before, and their results are not reported.
    s->TransferValue(&bytes[2], kValueByte);
    // With the result of these two dropped, a record that ends after bytes[1] still reads as a
    // success.
    s->TransferValue(&bytes[3], kValueByte);
    return r;
}

// ---------------------------------------------------------------------------------------------
// Group 4

int RulerMarkerData::Transfer(ChunkStream* s)
{
    // Only position, axis and colour are stored. secondPosition and kind stay as they are, so a
    // newly made marker keeps 0 and 1 for them after a read.
    int r = Stream::TransferByCode(s, &position, kRecordFixed);
    if (r == 0) {
        // The axis takes one byte in memory but 16 bits in the stream, hence the copy. Only the
        // low byte is kept on reading.
        int16_t a = axis;
        r = TransferInt16(s, &a);
        if (r == 0)
            axis = uint8_t(a);
    }
    if (r == 0)
        r = TransferColour(s, &colour);
    return r;
}

void RecentColours::Clear()
{
    for (RGB16& c : entries)
        c = RGB16{1, 2, 3};
}

int RecentColours::TransferEntries(ChunkStream* s)
{
    if (s->IsWriting() == 1) {
        int16_t count = 0;
        // Writing stops at the first empty entry, so the used entries must stand together at the
        // front: anything after a gap is not stored. The colour (1, 2, 3) itself cannot be kept as
        // an entry.
        while (count < kCount && !IsEmpty(entries[count]))
            count++;
        int r = TransferInt16(s, &count);
        for (int i = 0; i < count && r == 0; i++)
            r = TransferColour(s, &entries[i]);
        return r;
    }
    int16_t count = 0;
    int r = TransferInt16(s, &count);
    if (r != 0)
        return r;
    // A negative count or one needing more bytes than remain is refused before any entry changes.
    // A count of 40 needs 160 bytes.
    if (count < 0 || int64_t(count) * kColourBytes > StreamBytesLeft(s))
        return -1;
    // Every stored colour is read, even those past the table, so the stream ends up after the
    // list. With 40 stored, the last 10 are read and dropped; with fewer than 30, the entries
    // beyond the count keep what they held.
    for (int i = 0; i < count && r == 0; i++) {
        RGB16 c{};
        r = TransferColour(s, &c);
        if (r == 0 && i < kCount)
            entries[i] = c;
    }
    return r;
}

DefaultPreferences::~DefaultPreferences() { ClearMarkers(); }

// Leaves a null pointer with a count of 0, a state from which AddMarker can start again and which
// can be cleared twice without harm.
void DefaultPreferences::ClearMarkers()
{
    delete[] markers;
    markers = nullptr;
    markerCount = 0;
}

// The array holds exactly markerCount markers and is reallocated for each one added. The new
// marker is copied before the old array is freed, so the argument may refer to an element of that
// array.
int DefaultPreferences::AddMarker(const RulerMarkerData& marker)
{
    RulerMarkerData* grown = new RulerMarkerData[size_t(markerCount) + 1];
    std::copy(markers, markers + markerCount, grown);
    grown[markerCount] = marker;
    delete[] markers;
    markers = grown;
    markerCount++;
    return 0;
}

// Sets depth to (0, 0, z) and to to (a, a, a) in 16.16 fixed point, with from at zero. Code 1
// gives z = 39, stored as 39 x 65536, and a = 120. Codes outside 1 to 6 get the same 5 and 10 as
// codes 2 to 4.
void DefaultPreferences::SetForKind(int32_t unit)
{
    int32_t z = 5, a = 10;
    switch (unit) {
    case 1:
        z = 39;
        a = 120;
        break;
    case 2:
    case 3:
    case 4:
        z = 5;
        a = 10;
        break;
    case 5:
        z = 1000;
        a = 250;
        break;
    case 6:
        z = 100;
        a = 250;
        break;
    default:
        break;
    }
    depth = FixedPoint3{0, 0, FromInt(z)};
    from = FixedPoint3{0, 0, 0};
    to = FixedPoint3{FromInt(a), FromInt(a), FromInt(a)};
}

void DefaultPreferences::Reset()
{
    PreferenceGroup::Reset();
    ClearMarkers();
    origin = FixedPoint3{0, 0, 0};
    colour = Colour(0xFFFF, 0xFFFF, 0xFFFF);
    palette.Clear();
    SetString(names[0], "Unnamed");
    SetString(names[1], "");
    SetString(names[2], "Unnamed");
    sides = 16;
    levels = 5;
    SetForKind(1);
}

// The numbers, triples and colour are read straight into the group, so a later failure leaves
// those already read in place. Names, markers and palette are gathered in locals first and taken
// over together at the end.
int DefaultPreferences::Transfer(ChunkStream* s)
{
    int r = TransferInt16(s, &sides);
    if (r == 0)
        r = TransferInt16(s, &levels);
    FixedPoint3* triples[] = {&depth, &origin, &from, &to};
    for (FixedPoint3* t : triples)
        if (r == 0)
            r = TransferTriple(s, t);
    if (r == 0)
        r = TransferColour(s, &colour);
    if (s->IsWriting() == 1) {
        for (int i = 0; i < 3 && r == 0; i++)
            r = Stream::TransferText(s, names[i], 256);
        // The stored count has 16 bits, so at most 32767 markers are written. The loop below uses
        // the capped count, which keeps count and records in step.
        int16_t count = int16_t(std::min<int32_t>(markerCount, INT16_MAX));
        if (r == 0)
            r = TransferInt16(s, &count);
        for (int i = 0; i < count && r == 0; i++)
            r = markers[i].Transfer(s);
    } else {
        // Names and markers are replaced only by a complete read.
        char read[3][256] = {};
        for (int i = 0; i < 3 && r == 0; i++)
            r = Stream::TransferText(s, read[i], 256);
        int16_t count = 0;
        if (r == 0)
            r = TransferInt16(s, &count);
        // Must come before the list is sized: a negative count would turn into a huge size_t, and
        // a count too large for the data would allocate for nothing. 300 markers need 3000 bytes.
        if (r == 0 && (count < 0 || int64_t(count) * kMarkerBytes > StreamBytesLeft(s)))
            r = -1;
        std::vector<RulerMarkerData> list(r == 0 ? size_t(count) : 0);
        for (RulerMarkerData& m : list)
            if (r == 0)
                r = m.Transfer(s);
        // Works on a copy, so a palette that fails part way changes nothing. It also makes the
        // names and markers wait until the palette has been read.
        RecentColours recent = palette;
        if (r == 0)
            r = recent.TransferEntries(s);
        if (r == 0) {
            for (int i = 0; i < 3; i++)
                SetString(names[i], read[i]);
            ClearMarkers();
            for (const RulerMarkerData& m : list)
                AddMarker(m);
            palette = recent;
        }
        return r;
    }
    if (r == 0)
        r = palette.TransferEntries(s);
    return r;
}

// ---------------------------------------------------------------------------------------------
// Group 5

void UnitPreferences::Reset()
{
    PreferenceGroup::Reset();
    rulerUnit = 1;
    metresPerUnit = 0.0254;
    size = 1.0;
    sizeFixed = kFixedOne;
    customSize = 1.0;
    SetString(customName, "Custom Name");
    SetString(customSymbol, "cu");
    promotable = 1;
}

int UnitPreferences::Transfer(ChunkStream* s)
{
    // A body that fails part way leaves the group as it was.
    int16_t oldUnit = rulerUnit, oldPromotable = promotable;
    double oldMetres = metresPerUnit, oldSize = size, oldCustom = customSize;
    // The text transfers write straight into the fields, so the old strings need copies of their
    // own for the restore below.
    std::string oldName = customName, oldSymbol = customSymbol;
    int r = TransferInt16(s, &rulerUnit);
    // UnitToMetres knows codes 1 to 12; a larger stored code becomes 0, for which it answers 1.0.
    if (r == 0 && s->IsWriting() != 1 && rulerUnit > 12)
        rulerUnit = 0;
    if (r == 0)
        r = TransferInt16(s, &promotable);
    if (r == 0)
        r = CheckedDouble(s, &metresPerUnit);
    if (r == 0)
        r = CheckedDouble(s, &size);
    if (r == 0)
        r = CheckedDouble(s, &customSize);
    if (r == 0)
        r = Stream::TransferText(s, customName, 256);
    if (r == 0)
        r = Stream::TransferText(s, customSymbol, 256);
    if (s->IsWriting() != 1) {
        if (r != 0) {
            rulerUnit = oldUnit;
            promotable = oldPromotable;
            metresPerUnit = oldMetres;
            size = oldSize;
            customSize = oldCustom;
            SetString(customName, oldName.c_str());
            SetString(customSymbol, oldSymbol.c_str());
        }
        // sizeFixed is not stored, so each read derives it from size, also after a restore. A size
        // of 2.5 gives 163840. The clamp keeps the conversion within 32 bits: 40000 would give
        // 2621440000 and becomes 2147483647.
        sizeFixed = Fixed(std::clamp(size * 65536.0, double(INT32_MIN), double(INT32_MAX)));
    }
    return r;
}

// ---------------------------------------------------------------------------------------------
// Group 7

ModelPreferences::~ModelPreferences()
{
    if (lights != nullptr)
        lights->DeleteAll();
}

// Puts a newly created list in place of the old one, so pointers to the former list or its lights
// must not be kept across this call. Creation can give null, which Reset and TransferLights check
// for.
void ModelPreferences::ClearLights()
{
    if (lights != nullptr)
        lights->DeleteAll();
    lights = LightList::Create();
}

int32_t ModelPreferences::LightCount() const { return lights != nullptr ? lights->GetCount() : 0; }

void ModelPreferences::Reset()
{
    PreferenceGroup::Reset();
    ClearLights();
    struct Default {
        int16_t x, y, z;
        uint16_t c;
    } table[] = {
        {0, 0, 0, 0x6000},
        {-34, -57, 247, 0x8000},
        {209, 105, 104, 0x7000},
        {-5, -226, -119, 0x8000},
    };
    for (const Default& d : table) {
        Light* light = new Light();
        light->SetDirection(d.x, d.y, d.z);
        light->SetGray(d.c);
        // Once appended, the light is left to the list; one that could not be appended is still
        // owned here and must be freed.
        if (lights == nullptr || lights->Append(light) < 0)
            delete light;
    }
    position = FixedPoint3{0, 0, 0};
    angles = FixedPoint3{0, 0, 0};
    colour = Colour(0x4D5F, 0xD83B, 0xFFF6);
}

int ModelPreferences::TransferLights(ChunkStream* s)
{
    if (s->IsWriting() == 1) {
        // Without a list a count of 0 is still written, so the record keeps its layout and reads
        // back as an empty list.
        if (lights == nullptr) {
            int16_t none = 0;
            return TransferInt16(s, &none);
        }
        return lights->Transfer(s);
    }
    // The count must fit the data before any light is made.
    int32_t at = s->GetPosition();
    uint16_t count = 0;
    int r = s->TransferValue(&count, kValueInt16);
    if (r != 0)
        return r;
    if (int64_t(count) * kLightBytes > StreamBytesLeft(s))
        return -1;
    // Goes back to the count just examined, because the list's own Transfer starts from there.
    if ((r = s->Seek(at)) != 0)
        return r;
    LightList* read = LightList::Create();
    if (read == nullptr)
        return -4;
    r = read->Transfer(s);
    if (r != 0) {
        read->DeleteAll();
        return r;
    }
    // The old lights go only after the new list was read whole; every earlier return leaves the
    // group's list untouched.
    if (lights != nullptr)
        lights->DeleteAll();
    lights = read;
    return 0;
}

int ModelPreferences::Transfer(ChunkStream* s)
{
    int r = TransferTriple(s, &position);
    if (r == 0)
        r = Stream::TransferByCode(s, &angles, kRecordRotation);
    if (r == 0)
        r = TransferColour(s, &colour);
    if (r == 0)
        r = TransferLights(s);
    return r;
}

// ---------------------------------------------------------------------------------------------
// Group 8

void ExportPreferences::Reset()
{
    PreferenceGroup::Reset();
    // value11 and value12 depend on the screen at the time of the reset, so these defaults can
    // differ between machines and between calls.
    WindowEnvironment e = CurrentWindowEnvironment();
    value1 = 15;
    value2 = FixedPoint3{0, 0, kFixedOne};
    value3 = 1, value4 = 1, value5 = 2, value6 = 2, value7 = 2, value8 = 1;
    value9 = 24, value10 = 5;
    value11 = LimitedWorkRect(e);
    value12 = int16_t(e.depth);
    value13 = 1, value14 = 1;
    value15 = 0, value16 = 1, value17 = 2, value18 = 0, value19 = 10, value20 = 0;
    value21 = 1, value22 = 1;
    // The conversion drops the fraction: 655.36 becomes 655.
    value23 = Fixed(0.01 * 65536);
    SetString(value24, ".jpg");
    value25 = 0;
    saveFileType = 0;
    extra16[0] = 1, extra16[1] = 0, extra16[2] = 0;
    const int32_t words[9] = {1, 0, 0, 0, 1, 0, 1, 0, 1};
    std::copy(words, words + 9, extra32);
    extraWord = 0;
    extraLimit = 10000;
}

int ExportPreferences::Transfer(ChunkStream* s)
{
    bool reading = s->IsWriting() != 1;
    int r = TransferInt16(s, &value1);
    if (r == 0)
        r = TransferTriple(s, &value2);
    int16_t* run[] = {&value3, &value4, &value5, &value6, &value7, &value8, &value9, &value10};
    for (int16_t* v : run)
        if (r == 0)
            r = TransferInt16(s, v);
    if (r == 0 && reading) {
        // Values out of range are replaced one by one and do not fail the read: value9 from 30 up
        // returns to its default 24, and value10 above 9 becomes 0.
        if (value9 >= 30)
            value9 = 24;
        if (value10 > 9)
            value10 = 0;
    }
    if (r == 0) {
        // The rectangle record takes four 32-bit numbers in the order left, top, right, bottom.
        // Sign extension keeps negative edges, as on a screen to the left of the main one.
        int32_t v[4] = {value11.left, value11.top, value11.right, value11.bottom};
        r = Stream::TransferByCode(s, v, kRecordRect16);
        if (r == 0 && reading)
            value11 = RECT{
                SignExtend16(v[0]), SignExtend16(v[1]), SignExtend16(v[2]), SignExtend16(v[3])};
    }
    if (r == 0)
        r = TransferInt16(s, &value12);
    if (r == 0)
        r = s->TransferValue(&value13, kValueByte);
    if (r == 0)
        r = s->TransferValue(&value14, kValueByte);
    if (r == 0)
        r = TransferInt16(s, &value15);
    if (r == 0) {
        // These four go without a look at their results.
        TransferInt16(s, &value16);
        TransferInt16(s, &value17);
        TransferInt16(s, &value18);
        TransferInt16(s, &value19);
        // The two limits fall back differently: value17 is held at 2, while value18 becomes 1.
        if (reading && value17 > 2)
            value17 = 2;
        if (reading && value18 > 2)
            value18 = 1;
    }
    int16_t* tail[] = {&value20, &value21, &value22};
    for (int16_t* v : tail)
        if (r == 0)
            r = TransferInt16(s, v);
    if (r == 0)
        r = Stream::TransferByCode(s, &value23, kRecordFixed);
    if (r == 0)
        r = Stream::TransferText(s, value24, 256);
    if (r == 0)
        r = TransferInt16(s, &value25);
    return r;
}

// ---------------------------------------------------------------------------------------------
// Groups 9, 10, 11

void PreferenceGroup9::Reset()
{
    PreferenceGroup::Reset();
    word = 6;
    byte = 0;
}

void ConfigPreferences::Reset()
{
    PreferenceGroup::Reset();
    // Reset belongs before ReadFromRegistry, which leaves flash as it stands when the key or value
    // cannot be read; the switch is then on.
    flash = 1;
}

int ConfigPreferences::Transfer(ChunkStream* s) { return s->TransferValue(&flash, kValueByte); }

int ConfigPreferences::ReadFromRegistry()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kFlashKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        // Room for one character and its terminator. A longer string makes the query fail, and
        // flash keeps its value. When the query succeeds, any first character other than '0'
        // switches flash on.
        char text[2] = {};
        DWORD size = sizeof text;
        DWORD type = 0;
        if (RegQueryValueExA(key, "Flash", nullptr, &type, reinterpret_cast<BYTE*>(text), &size)
            == ERROR_SUCCESS)
            flash = text[0] == '0' ? 0 : 1;
        RegCloseKey(key);
    }
    // The hook is called whether or not the registry gave a value, so the graphics layer follows
    // flash in each case. The result is the hook's answer and says nothing about the registry.
    return SetFlashGraphicsHook != nullptr ? SetFlashGraphicsHook(flash) : 0;
}

int ConfigPreferences::WriteToRegistry()
{
    // Brought to 0 or 1 first, because the digit is formed by adding flash to '0'.
    flash = flash != 0 ? 1 : 0;
    HKEY key = nullptr;
    // Opens an existing key and does not create one. Without it nothing is stored, but the hook
    // below still gets the switch.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kFlashKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        char text[2] = {char('0' + flash), 0};
        RegSetValueExA(key, "Flash", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), 2);
        RegCloseKey(key);
    }
    return SetFlashGraphicsHook != nullptr ? SetFlashGraphicsHook(flash) : 0;
}

void PreferenceGroup11::Reset()
{
    PreferenceGroup::Reset();
    std::fill(margins, margins + 4, 0.0f);
    unit = 1;
    fit = 1;
}

// ---------------------------------------------------------------------------------------------
// Unit and output-size tables

double UnitToMetres(int32_t unit)
{
    static const double kMetres[] = {
        0.0254,
        0.3048,
        0.9144,
        1609.344,
        0.001,
        0.01,
        1.0,
        1000.0,
        0.002116667,
        0.000352778,
        1e-10,
        3.084e16,
    };
    // Codes count from 1 and the table from 0: code 3 takes entry 2, 0.9144. Codes 0 and 13 both
    // give 1.0.
    return unit >= 1 && unit <= 12 ? kMetres[unit - 1] : 1.0;
}

// The result is 0 for every code, so it does not tell whether a size was set. Callers should put
// usable numbers into size beforehand: unknown codes, code 4 without a screen and code 5 without a
// pane rectangle leave it alone.
int OutputSizePreset(int32_t code, int32_t* size, const RECT* paneRect)
{
    switch (code) {
    case 1:
        size[0] = 512;
        size[1] = 342;
        break;
    case 2:
        size[0] = 512;
        size[1] = 384;
        break;
    case 3:
    case 7:
        size[0] = 640;
        size[1] = 480;
        break;
    case 4: {
        WindowEnvironment e = CurrentWindowEnvironment();
        // A negative index means no screen was found. Otherwise the size is the full extent of
        // that screen, not its work area.
        int i = LargestScreen(e);
        if (i >= 0) {
            size[0] = e.screens[i].right - e.screens[i].left;
            size[1] = e.screens[i].bottom - e.screens[i].top;
        }
        break;
    }
    case 5:
        if (paneRect != nullptr) {
            size[0] = paneRect->right - paneRect->left;
            size[1] = paneRect->bottom - paneRect->top;
        }
        break;
    case 6:
        size[0] = 320;
        size[1] = 200;
        break;
    case 8:
        size[0] = 800;
        size[1] = 600;
        break;
    case 9:
        size[0] = 1024;
        size[1] = 768;
        break;
    default:
        break;
    }
    return 0;
}
