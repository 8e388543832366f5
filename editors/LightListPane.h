// The lighting window's list of its working lights: a row per light with an on/off box, a
// directional/ambient box and a colour swatch; new, delete, and copy, cut, paste and duplicate
// through the editor's clipboard stream.
#pragma once
#include <cstdint>

#include "framework/ListPane.h"
#include "model/DocumentEvents.h"
#include "platform/ColorEnvironment.h"

class ChunkStream;
class Light;
class LightList;

// The clipboard record of lights: this check word, a 'VERS' word, then per light an 'LGHT' chunk
// with its record and an 'ELGT' chunk with its on/off flag.
constexpr int32_t kLightClipboardWord = FourCC('L', 'G', 'H', 'T');
constexpr int32_t kLightChunk = FourCC('L', 'G', 'H', 'T');
constexpr int32_t kLightEnabledChunk = FourCC('E', 'L', 'G', 'T');

// Codes the list tells its owner (ListOwner::Notify kind 6 and kind 10).
constexpr int kLightsPasted = kCodeObjects;
constexpr int kLightListCommand = kCodeLighting;

class LightRow : public ListItem {
public:
    explicit LightRow(Light* shown) : light(shown) {}
    void Draw() override;
    void SetSelected(int flag) override;
    int GetRowHeight() const override { return kRowHeight; }
    void GetRowRect(RECT* out) const override;
    // A click at x of the row: the on/off box below 14, the kind box from 14 to 26.
    void Click(int x);

    static constexpr int kRowHeight = 25;
    Light* light = nullptr;
};

class LightListPane : public WindoidListPane {
public:
    explicit LightListPane(int flags = 0) : WindoidListPane(flags) {}

    void MouseDown(int x, int y, int flags) override;
    int KeyDown(int key, int modifiers) override;
    int DoCommand(int32_t code, int32_t arg) override;
    void RightClick(int x, int y, int flags) override { PickColor(x, y); }
    int GetRowHeight() const override { return LightRow::kRowHeight; }

    // Shows the list (the working copy, not owned): a row per light, none selected. A list
    // already shown stays until ForgetLights.
    void SetLights(LightList* list);
    void ForgetLights() { lights_ = nullptr; }
    LightList* GetLights() const { return lights_; }
    Light* SelectedLight() const;

    // A light with the defaults, appended, its row selected.
    void NewLight();
    // The selected light goes; nothing without one.
    void DeleteLight();
    // The selected light's colour from the document's colour palette, popped up beside (x, y).
    void PickColor(int x, int y);
    // The selected light takes the colour; 1 when that changed it.
    int SetSelectedColor(const RGB16& colour);
    // Tells the owner the selected row's light.
    void NotifySelection();

    // 'CLER', 'COPY', 'CUTT', 'PAST', 'DUPL', 'UNDO' on the editor's clipboard stream; 0 done,
    // negative for a failure (a clipboard without a record of lights is refused whole).
    int EditCommand(int32_t code, ChunkStream* clipboard);
    // Writing: the selected light's chunks. Reading: every light of the record, each appended
    // with its row; nothing is appended unless the whole record reads.
    int TransferSelected(ChunkStream* stream);

private:
    void AddRow(Light* light);
    // The last row selected and shown, and the window told.
    void SelectLastRow();
    void Tell(int kind, int code, int value);

    LightList* lights_ = nullptr;
    int picking_ = 0;
};
