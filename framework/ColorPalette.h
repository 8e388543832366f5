// The colour picker the editor shares: the pop-up colour palette (current-colour well, two rows
// of recent colours, standard colours), the colour bar of the view panes and the swatch button
// of dialogs.
#pragma once
#include "framework/Commands.h"
#include "framework/Controls.h"
#include "framework/Palette.h"
#include "platform/ColorEnvironment.h"

#include <cstdint>

class ChunkStream;
class Preferences;
struct RecentColours;

// The palette's areas under the mouse.
enum ColorPaletteArea : int {
    kColorAreaNone = 0,
    kColorAreaWell = 1,
    kColorAreaRecent = 2,
    kColorAreaStandard = 3,
};

class ColorPalette : public Pane {
public:
    static constexpr int kRecentColumns = 15;
    static constexpr int kRecentRows = 2;
    static constexpr int kRecentCell = 16;

    explicit ColorPalette(int flags = 0);
    ~ColorPalette() override;

    // The recent colours the palette shows and records into: a document's (group 4 of its
    // preferences) or, until one is given, its own.
    void UseRecentColours(RecentColours* record);
    RecentColours* GetRecentColours() const { return recent_; }

    // Pops the palette up at (x, y) of the calling pane, beside `placement` (screen
    // coordinates); non-zero with the chosen colour in *colour.
    int Pick(int x, int y, RGB16* colour, const RECT* placement);
    // What the release chose: 1 with the colour made current, else 0.
    int Choose();
    // Makes the colour current (null keeps it) and puts it first among the recent colours.
    void SelectColor(const RGB16* colour);
    RGB16 GetFirstColor() const;
    RGB16 GetEntry(int column, int row) const;
    RGB16 StandardColor(int column, int row) const;
    int TransferEntries(ChunkStream* stream);

    RGB16 GetCurrentColor() const { return current_; }
    void SetCurrentColor(const RGB16& colour) { current_ = colour; }
    int GetHitArea() const { return hitArea_; }
    int GetHitColumn() const { return hitColumn_; }
    int GetHitRow() const { return hitRow_; }
    int GetLayoutMode() const { return layoutMode_; }
    int GetStandardColumns() const { return standardColumns_; }
    int GetStandardRows() const { return standardRows_; }
    const RECT& WellRect() const { return well_; }
    const RECT& RecentRect() const { return recentGrid_; }
    const RECT& StandardRect() const { return standardGrid_; }
    // The well's colour as last drawn.
    RGB16 GetShownColor() const { return shown_; }

    void Draw(int kind, int hScroll, int vScroll) override;
    void ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag) override;
    void TrackControls(int x, int y, int flags, int inside) override;

private:
    void SetLayoutMode(int mode);
    void DrawWell(const RGB16& colour);
    void DrawStandardGrid();
    void MoveHighlight(const RECT* cell, int previousArea);
    int StandardCellAt(int x, int y, int* column, int* row) const;

    int32_t standardCellWidth_ = 0, standardCellHeight_ = 0;
    int32_t standardColumns_ = 0, standardRows_ = 0;
    RECT well_{}, recentGrid_{}, standardGrid_{};
    RGB16 current_{0, 0, 0};
    RGB16 shown_{0, 0, 0};
    RecentColours* recent_ = nullptr;
    RecentColours* own_ = nullptr;
    int32_t hitArea_ = kColorAreaNone;
    int32_t hitColumn_ = 0, hitRow_ = 0;
    RECT highlight_{};
    int32_t layoutMode_ = 3;
};

// The layout mode of the standard grid for a screen depth: 1 (16 greys) below 4 bits, else 3.
int ColorPaletteModeForDepth(int depth);
// A standard colour of a layout mode's grid.
RGB16 StandardPaletteColor(int mode, int column, int row);
// The palette that picks from a document's recent colours (group 4 of its preferences); one per
// preferences, made on first use. Null without preferences.
ColorPalette* DocumentColorPalette(Preferences* preferences);
// The document's preferences go: its palette goes with them.
void ReleaseDocumentColorPalette(Preferences* preferences);

// The colour that new edits of a view apply: holding the mouse on it pops the palette up, a
// double click or the command 'COLR' applies it.
class ColorBar : public Pane {
public:
    static constexpr const char* kHelpText = "Use the Color Bar to change the color of an object.";

    explicit ColorBar(int flags = 0) : Pane(flags) {}

    // The owner; its document's palette and the first recent colour.
    void SetPane(PaletteOwner* view);
    PaletteOwner* GetOwnerView() const { return owner_; }
    void SetColor(const RGB16& colour) { colour_ = colour; }
    RGB16 GetColor() const { return colour_; }
    void SelectInPalette(const RGB16& colour);
    ColorPalette* GetPalette() const { return palette_; }
    void SetPalette(ColorPalette* palette) { palette_ = palette; }

    void ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag) override;
    void Draw(int kind, int hScroll, int vScroll) override;
    void MouseDown(int x, int y, int flags) override;
    void MouseUp(int x, int y, int flags) override;
    int DoCommand(int32_t code, int32_t arg) override;
    void TrackControls(int x, int y, int flags, int inside) override;
    void MouseMoved(int x, int y, int flags) override;

private:
    void NotifyOwner();

    PaletteOwner* owner_ = nullptr;
    RGB16 colour_{0xFFFF, 0xFFFF, 0xFFFF};
    int32_t downTime_ = 0;
    ColorPalette* palette_ = nullptr;
};

// A dialog control: a 44 x 12 swatch beside its label; a click on the swatch pops the palette up.
class ColorSwatchButton : public TextControl {
public:
    ColorSwatchButton() = default;
    void Draw() override;
    int Click(int x, int y, int flags) override;
    void SetRect(const RECT* rect) override;

    void SetColor(const RGB16& colour) { colour_ = colour; }
    RGB16 GetColor() const { return colour_; }
    void SetRightAligned(int flag);
    void SetPalette(ColorPalette* palette) { palette_ = palette; }
    ColorPalette* GetPalette() const { return palette_; }
    const RECT& SwatchRect() const { return swatch_; }
    const RECT& TextRect() const { return textRect_; }

private:
    ColorPalette* palette_ = nullptr;
    RGB16 colour_{0xFFFF, 0xFFFF, 0xFFFF};
    RECT swatch_{};
    RECT textRect_{};
    int32_t rightAligned_ = 0;
};
