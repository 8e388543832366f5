// A drawing layer of a design document: name, colour, number and the flag word that says whether
// its objects are locked, hidden, shown with features, rendered in the 3-D views, drawn in the
// layer's colour, and whether it is a trace layer.
#pragma once

#include <cstdint>

#include "model/ListItem.h"
#include "model/ModelObject.h"

enum : uint16_t {
    kLayerLocked = 0x01,
    kLayerHidden = 0x02,
    kLayerFeatures = 0x04,
    kLayerRendered = 0x08,
    kLayerColored = 0x10,
    kLayerTrace = 0x20,
    // A new layer is black: drawn in its colour, every object of a new document would be a
    // black shape, so a new layer draws its objects in their own colours.
    kLayerNewFlags = kLayerFeatures | kLayerRendered,
};

// A row of the Layers list: its swatch and name are what the list pane draws.
class Layer : public ListItem {
public:
    // The stored record: name (at most 255 characters), colour (high bytes) and the stored flag
    // word. Never fails; a short record leaves the fields as far as they were read.
    int Transfer(ChunkStream* stream) override;

    // The row in the current port: the colour swatch (framed only when hidden, patterned when
    // locked, with a white box when not rendered) and the name.
    void Draw() override { DrawRow(); }
    void DrawRow();
    // A selected row is inverted right of the swatch.
    void GetRowRect(RECT* out) const override { GetTextRect(out); }
    void GetTextRect(RECT* out) const;

    // Makes the layer new: no owner, the new-layer flags, black, the given name.
    void SetName(const char* text);
    void SetDocument(void* value) { owner = value; }
    void SetNumber(uint16_t n) { number = n; }
    uint16_t GetFlags() const { return flags; }
    void SetFlag(uint16_t bits, int on);

    // The flag word as stored and back.
    static uint16_t StoredFlags(uint16_t flags);
    static uint16_t FlagsFromStored(uint16_t stored);

    char name[256] = {0};
    void* owner = nullptr;
    ModelColor color;
    uint16_t number = 0;
    uint16_t flags = kLayerNewFlags;
};

// The document's layer table as the model sees it: the layers in file order and the one that
// is current in the layer pane.
struct LayerTable {
    // Layer pointers; not owned.
    class DynArray* layers = nullptr;
    int32_t current = 0;

    int32_t Count() const;
    Layer* At(int32_t index) const;
    Layer* Current() const;
    int32_t IndexOf(const Layer* layer) const;
};
