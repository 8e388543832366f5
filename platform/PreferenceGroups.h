// The numbered preference groups read everywhere through the preferences object (group 6, the
// window placements, lives in WindowPlacement), and the unit and output-size tables.
#pragma once

#include <cstdint>

#include "platform/ColorEnvironment.h"
#include "platform/Fixed.h"
#include "platform/Persistent.h"
#include "win32/types.h"

class ChunkStream;
class LightList;

class PreferenceGroup : public Persistent {
public:
    PreferenceGroup() = default;
    int Transfer(ChunkStream* stream) override { return 0; }
    // Sets the defaults; the base only marks the group as untouched (-1).
    virtual void Reset() { change = -1; }
    // Whether the last read stopped before the end of the record by design, leaving the rest
    // of it unread; otherwise a read record ends where its chunk does.
    virtual bool LastReadStoppedEarly() const { return false; }
    virtual void Destroy() { delete this; }
    // Copies the text into a text field of 256 characters.
    static void SetString(char* field, const char* text);

    // -1 after Reset; the dialog sets 1 when it changed the group, 0 when not.
    int32_t change = 0;
};

// Group 1: design-view aids and colours.
enum : int32_t {
    kShowRuler = 1,
    kShowGrid = 2,
    kShowDepth = 4,
    kShowOrigin = 8,
    kShowGuides = 0x10,
    kSnapToGrid = 0x20,
    kObjectClass = 0x40,
};
class EditorPreferences : public PreferenceGroup {
public:
    int Transfer(ChunkStream* stream) override;
    void Reset() override;
    RGB16 background{}, grid{}, ruler{}, origin{}, guide{}, depth{};
    int32_t flags = 0;
    int32_t mode = 0;
};

// Group 2: walk-view aids and lens.
class NavigationPreferences : public PreferenceGroup {
public:
    int Transfer(ChunkStream* stream) override;
    void Reset() override;
    int32_t flags = 0;
    int32_t size[2] = {};
    int16_t sizeSwitch = 0;
    int16_t count = 0;
    int16_t lens[2] = {};
};

// Group 3: rendering modes.
class RenderingPreferences : public PreferenceGroup {
public:
    int Transfer(ChunkStream* stream) override;
    void Reset() override;
    int32_t shading = 0;
    int32_t drawing = 0;
    int32_t options = 0;
    uint8_t bytes[4] = {};
};

// A marker on a design-view ruler as the preferences keep it.
struct RulerMarkerData {
    Fixed position = 0;
    Fixed secondPosition = 0;
    RGB16 colour{};
    int32_t kind = 1; // 1 guide, 2 origin, 3 range
    uint8_t axis = 0; // 1 x, 2 y, 3 z

    int Transfer(ChunkStream* stream);
};

// The recent colours of the colour palette: 30 entries, (1, 2, 3) marks an empty one.
struct RecentColours {
    static constexpr int kCount = 30;
    RGB16 entries[kCount];

    RecentColours() { Clear(); }
    void Clear();
    static bool IsEmpty(const RGB16& c) { return c.red == 1 && c.green == 2 && c.blue == 3; }
    // Count and colours; a stored count above 30 reads 30 and passes over the rest.
    int TransferEntries(ChunkStream* stream);
};

// Group 4: rulers, defaults for new objects and the colour palette.
class DefaultPreferences : public PreferenceGroup {
public:
    ~DefaultPreferences() override;
    int Transfer(ChunkStream* stream) override;
    void Reset() override;
    // Depth, from and to for a unit code.
    void SetForKind(int32_t unit);
    void ClearMarkers();
    int AddMarker(const RulerMarkerData& marker);
    int32_t MarkerCount() const { return markerCount; }

    RulerMarkerData* markers = nullptr;
    int32_t markerCount = 0;
    FixedPoint3 origin{}, depth{}, from{}, to{};
    RGB16 colour{};
    RecentColours palette;
    char names[3][256] = {};
    int16_t sides = 0;
    int16_t levels = 0;
};

// Group 5: ruler unit, model unit and custom unit.
class UnitPreferences : public PreferenceGroup {
public:
    int Transfer(ChunkStream* stream) override;
    void Reset() override;
    int16_t rulerUnit = 0;
    double metresPerUnit = 0;
    double size = 0;
    Fixed sizeFixed = 0; // size x 65536, the dialog's World value
    double customSize = 0;
    char customName[256] = {};
    char customSymbol[256] = {};
    int16_t promotable = 0;
};

// Group 7: model lighting and view defaults.
class ModelPreferences : public PreferenceGroup {
public:
    ~ModelPreferences() override;
    int Transfer(ChunkStream* stream) override;
    void Reset() override;
    // Frees every light; the list stays.
    void ClearLights();
    int32_t LightCount() const;
    // The light list as the lighting model stores it; reading replaces the list when the whole
    // list was read.
    int TransferLights(ChunkStream* stream);

    LightList* lights = nullptr;
    FixedPoint3 position{}, angles{};
    RGB16 colour{};
};

// Group 8: picture, movie and publishing options, kept by their order in the 'TRNS' body.
class ExportPreferences : public PreferenceGroup {
public:
    int Transfer(ChunkStream* stream) override;
    void Reset() override;
    int16_t GetSaveFileType() const { return saveFileType; }
    void SetSaveFileType(int16_t type) { saveFileType = type; }

    int16_t value1 = 0;
    FixedPoint3 value2{};
    int16_t value3 = 0, value4 = 0, value5 = 0, value6 = 0, value7 = 0, value8 = 0;
    int16_t value9 = 0, value10 = 0;
    RECT value11{};
    int16_t value12 = 0;
    uint8_t value13 = 0, value14 = 0;
    int16_t value15 = 0, value16 = 0, value17 = 0, value18 = 0, value19 = 0, value20 = 0;
    int16_t value21 = 0, value22 = 0;
    Fixed value23 = 0;
    char value24[256] = {};
    int16_t value25 = 0;
    // Not stored.
    int16_t saveFileType = 0;
    int16_t extra16[3] = {};
    int32_t extra32[9] = {};
    int32_t extraWord = 0;
    int16_t extraLimit = 0;
};

// Group 9: kept, never read.
class PreferenceGroup9 : public PreferenceGroup {
public:
    void Reset() override;
    int32_t word = 0;
    uint8_t byte = 0;
};

// Group 10: the flash-graphics switch.
class ConfigPreferences : public PreferenceGroup {
public:
    int Transfer(ChunkStream* stream) override;
    void Reset() override;
    int ReadFromRegistry();
    int WriteToRegistry();
    uint8_t flash = 0;
};

// Group 11: page layout for printing a pane; not stored.
class PreferenceGroup11 : public PreferenceGroup {
public:
    void Reset() override;
    float margins[4] = {}; // right, left, top, bottom
    int32_t unit = 0; // 2 millimetres, else inches
    int32_t fit = 0;
};

// Hands the flash-graphics switch to the graphics layer; answers the old value. Null answers 0.
extern int (*SetFlashGraphicsHook)(int on);

// Metres per unit code; 1.0 for an unknown code.
double UnitToMetres(int32_t unit);
// Width and height of an output size preset; codes without a preset leave the pair. Answers 0.
int OutputSizePreset(int32_t code, int32_t* size, const RECT* paneRect);
