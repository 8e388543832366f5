// The document's observer as the design views show it: an icon at its position, turned to its
// heading in the view's plane, its hit test, the marks of a drag and the moves a design view
// makes. It works on the document's observer placement, which the walk view may extend.
#pragma once

#include <cstdint>

#include "platform/Fixed.h"
#include "platform/Geometry.h"

class DesignViewState;
class ObserverPlacement;

// Drag marks.
constexpr int kObserverMarkOctagon = 10;
constexpr int kObserverMarkLine = 11;

class DocumentObserver {
public:
    explicit DocumentObserver(ObserverPlacement* placement) : observer(placement) {}

    // 1 when the point is within 8 pixels in x and in y of the observer: the point is then
    // moved onto it.
    int HitTest(IntPoint* point, const DesignViewState* view) const;
    // The three angles in radians (16.16).
    FixedPoint3 GetAngles() const;
    // Radians; the old position is kept as the previous one.
    void SetAngles(Fixed a, Fixed b, Fixed c);
    // Moves by the vector, the old angles kept as the previous ones; a recording path gets the
    // new place.
    void MoveBy(Fixed dx, Fixed dy, Fixed dz);
    void DrawDragMark(const DesignViewState* view, int32_t x, int32_t y, int kind) const;
    void DrawIcon(const DesignViewState* view) const;
    // The icon at the previous placement, then at the current one: in XOR the old icon goes.
    void DrawIconWithPrevious(const DesignViewState* view) const;
    // angles: the three 1/256-turn words (roll, pitch, heading) in 16.16.
    void DrawGlyph(
        const DesignViewState* view, const FixedPoint3& position, const FixedPoint3& angles) const;
    void NoteView(const DesignViewState*) {}

    // Where the observer stands in pane pixels of the view.
    IntPoint ProjectedPosition(const DesignViewState* view, const FixedPoint3& position) const;
    // Whether glyph `glyph` (kObserverGlyphTop or kObserverGlyphSide) has ink at (x, y) of its
    // 16 x 16.
    static bool GlyphPixel(int glyph, int x, int y);

    ObserverPlacement* observer = nullptr;
    // The icon seen from above (top and bottom views) and from the side.
    uint8_t glyphTop = 134;
    uint8_t glyphSide = 135;
};

constexpr int kObserverGlyphTop = 134;
constexpr int kObserverGlyphSide = 135;
