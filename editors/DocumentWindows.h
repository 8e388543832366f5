// A design document's windows as a whole: which are open and visible, their layout written into
// the document's window placements (preference group 6) and opened again from them.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/Fixed.h"
#include "win32/types.h"

class Document;
class DocumentFrame;
class ViewEntry;
class Preferences;

// Placement kinds of the layout.
enum : int16_t {
    kPlacementWalk = 7, // walk or gallery window
    kPlacementTools = 8, // the tool palette's windoid
    kPlacementInfoBar = 9, // the depth windoid
    kPlacementContent = 12, // the document area (the frame's MDI client) on the screen
    kPlacementTextures = 13,
    kPlacementSurfaceBack = 15,
    kPlacementSurfaceFront = 16,
    kPlacementTumble = 17,
    kPlacementLighting = 18,
    kPlacementLayers = 19, // the Layers windoid
    kPlacementSlices = 21,
};

// A design view's placement kind by its orientation (1 top .. 6 left), 0 for none.
int16_t DesignPlacementKind(int orientation);
// The orientation a design view placement reopens with, 0 when the kind is no design view. A
// front (5) or right (4) view comes back as a top view.
int DesignOrientationOfPlacement(int16_t kind);

// One window's place in a layout: its client rectangle on the screen, its zoom, its kind.
struct LayoutEntry {
    RECT rect{};
    Fixed scale = kFixedOne;
    int16_t kind = 0;
};
// Where the document's windows are now, in the order the layout stores them: the visible
// windoids, the frame's content, then each window of the document.
std::vector<LayoutEntry> CurrentWindowLayout(const Document* document);

// Bits of the document's visible windoids.
enum : int32_t {
    kWindoidTools = 1,
    kWindoidInfoBar = 2, // the depth windoid, holding the design view's depth ruler
    kWindoidTextures = 4,
    kWindoidDocument = 0x20, // the document's own kind: it has no window
    kWindoidLayers = 0x80,
    kWindoidSlices = 0x200,
};
int32_t GetVisibleWindoids(const Document* document);
// The panes of the document's windoid of that kind ('k' Layers, 'l' Slices) are made active or
// inactive; a windoid not made yet has nothing to change.
void ActivateWindoidPanes(Document* document, int kind, int active);

// Whole-window mode: with the flag's low byte set the child's view fills the document area and
// the windoids are hidden (which of them showed is kept); cleared, the view stands where it stood
// and each windoid shows again as it did. 0, or -1 when there was nothing to do.
int RestoreWindows(Document* document, ViewEntry* child, int32_t flag);
int IsWholeWindow(const Document* document);

// The layout into the preferences' placements. A document with no window keeps the layout it
// has.
void SaveWindowLayout(Document* document, Preferences* preferences);
// Non-zero when a window stands elsewhere (or at another zoom) than the stored layout says.
int WindowLayoutChanged(const Document* document);
// Opens the frame's document windows from its stored layout, or at the program's default places
// when the layout is the default one or damaged; 0 once a design window is open.
int RestoreWindowLayout(DocumentFrame* frame);
// Controllers whose window is gone are dropped from the document.
void RemoveWindowlessChildren(Document* document);

