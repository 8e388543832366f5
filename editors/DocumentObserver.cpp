/*
 * Projects the document's observer into a design view's pane pixels, then hit-tests it there or
 * draws its icon, heading line and drag marks. Hit testing, the line mark and the icon share one
 * projection, so what is drawn and what can be clicked agree. Placement angles are kept in 1/256
 * turns in 16.16, and only the angle getter and setter convert to and from radians. Moves and
 * turns go to the shared placement object, whose previous position and orientation let the old
 * icon be drawn again to remove it.
 */
#include "editors/DocumentObserver.h"

#include <array>
#include <cmath>
#include <cstdlib>

#include "editors/DesignViewState.h"
#include "model/ObserverPlacement.h"
#include "platform/PortDrawing.h"

namespace {

// 256 / 2 pi in 16.16: 1/256 turns per radian.
constexpr Fixed kTurnsPerRadian = 0x28BE61;

// 127 sin(2 pi i / 256), rounded.
std::array<int8_t, 256> BuildObserverSines()
{
    // Index 32 (an eighth turn) holds 90 and index 64 holds 127, so each value fits int8_t.
    std::array<int8_t, 256> t{};
    for (int i = 0; i < 256; i++)
        t[size_t(i)] = int8_t(std::lround(127.0 * std::sin(2.0 * M_PI * i / 256.0)));
    return t;
}
const std::array<int8_t, 256> kObserverSines = BuildObserverSines();

// The icons, ink '#': the observer seen from above (a ring about its eye) and from the side (a
// camera with its lens).
constexpr const char* kGlyphTopRows[16] = {
    "................",
    "................",
    ".....#####......",
    "...##.....##....",
    "..#.........#...",
    "..#.........#...",
    ".#...........#..",
    ".#.....#.....#..",
    ".#...........#..",
    "..#.........#...",
    "..#.........#...",
    "...##.....##....",
    ".....#####......",
    "................",
    "................",
    "................",
};
constexpr const char* kGlyphSideRows[16] = {
    "................",
    "................",
    "................",
    "...###..........",
    "..##########....",
    "..#........#..##",
    "..#........#.#.#",
    "..#...#....##..#",
    "..#........#.#.#",
    "..#........#..##",
    "..##########....",
    "................",
    "................",
    "................",
    "................",
    "................",
};

// Rounds down, not toward zero: -0.5 becomes -1.
int WholeWord(Fixed v) { return int(v >> 16); }

} // namespace

bool DocumentObserver::GlyphPixel(int glyph, int x, int y)
{
    if (x < 0 || y < 0 || x >= 16 || y >= 16)
        return false;
    // Any glyph number other than the top one gives the side picture.
    const char* const* rows = glyph == kObserverGlyphTop ? kGlyphTopRows : kGlyphSideRows;
    return rows[y][x] == '#';
}

IntPoint DocumentObserver::ProjectedPosition(
    const DesignViewState* view, const FixedPoint3& position) const
{
    // The view must not be null here; callers check it first. The third projected component is not
    // used.
    int32_t p[3] = {0, 0, 0};
    view->ProjectToPixels3(position.x, position.y, position.z, p);
    const IntPoint o = view->GetOrigin();
    return {p[0] - o.x, p[1] - o.y};
}

int DocumentObserver::HitTest(IntPoint* point, const DesignViewState* view) const
{
    if (observer == nullptr || view == nullptr)
        return 0;
    const IntPoint at = ProjectedPosition(view, observer->position);
    // Both limits are inclusive, so the target is 17 pixels square. On a miss the point stays as
    // it was.
    if (std::abs(point->x - at.x) <= 8 && std::abs(point->y - at.y) <= 8) {
        *point = at;
        return 1;
    }
    return 0;
}

FixedPoint3 DocumentObserver::GetAngles() const
{
    if (observer == nullptr)
        return {0, 0, 0};
    const FixedPoint3& o = observer->orientation;
    // A stored quarter turn, 64.0, comes back as 64 / 40.74 = 1.571 radians.
    return {
        FixDiv(o.x, kTurnsPerRadian), FixDiv(o.y, kTurnsPerRadian), FixDiv(o.z, kTurnsPerRadian)};
}

void DocumentObserver::SetAngles(Fixed a, Fixed b, Fixed c)
{
    if (observer == nullptr)
        return;
    // Must come before the new angles are set, while the placement still holds its old state.
    observer->previousPosition = observer->position;
    observer->SetAnglesFixed(
        FixMul(a, kTurnsPerRadian), FixMul(b, kTurnsPerRadian), FixMul(c, kTurnsPerRadian));
}

void DocumentObserver::MoveBy(Fixed dx, Fixed dy, Fixed dz)
{
    if (observer == nullptr)
        return;
    const FixedPoint3 p = observer->position;
    const FixedPoint3 o = observer->orientation;
    // PlaceAt keeps the old placement as the previous one and records the point on a
    // recording path.
    observer->PlaceAt(FixAdd(p.x, dx), FixAdd(p.y, dy), FixAdd(p.z, dz), o.x, o.y, o.z);
}

void DocumentObserver::DrawDragMark(
    const DesignViewState* view, int32_t x, int32_t y, int kind) const
{
    if (kind == kObserverMarkOctagon) {
        // The ninth corner repeats the first to close the outline. It spans -7 to +8 about the
        // point, the same 16-pixel box as the icon.
        const IntPoint corners[9] = {{x - 2, y - 7}, {x + 3, y - 7}, {x + 8, y - 2}, {x + 8, y + 3},
            {x + 3, y + 8}, {x - 2, y + 8}, {x - 7, y + 3}, {x - 7, y - 2}, {x - 2, y - 7}};
        PortMoveTo(corners[0].x, corners[0].y);
        for (int k = 1; k < 9; k++)
            PortLineTo(corners[k].x, corners[k].y);
    } else if (kind == kObserverMarkLine && observer != nullptr && view != nullptr) {
        const IntPoint at = ProjectedPosition(view, observer->position);
        PortMoveTo(at.x, at.y);
        PortLineTo(x, y);
    }
}

void DocumentObserver::DrawGlyph(
    const DesignViewState* view, const FixedPoint3& position, const FixedPoint3& angles) const
{
    if (view == nullptr)
        return;
    const IntPoint at = ProjectedPosition(view, position);
    const int first = WholeWord(angles.x), second = WholeWord(angles.y),
              third = WholeWord(angles.z);
    // The line below is drawn an eighth turn beyond a, so each case adds or subtracts 32 to make
    // up for it.
    int a = 0, glyph = kObserverGlyphSide;
    switch (view->GetDepthAxis()) {
    case 1:
        a = second - 32;
        break;
    case 2:
        a = 32 - first;
        break;
    default:
        // Heading 0 gives a = 32 and s = c = 90, so the line ends at (0, -11), straight up;
        // heading 64 points left.
        a = third + 32;
        glyph = kObserverGlyphTop;
        break;
    }
    // The mask wraps negative angles too: -32 becomes 224. The cosine is the sine a quarter turn
    // (64) further on.
    const int s = kObserverSines[size_t(a & 255)], c = kObserverSines[size_t((a + 64) & 255)];
    PortSetForeColor({0, 0, 0});
    PortMoveTo(at.x, at.y);
    // Adding 64 before the shift rounds to the nearest pixel; y is subtracted because screen y
    // grows downward.
    PortLineTo(at.x + (((c - s) * 8 + 64) >> 7), at.y - (((s + c) * 8 + 64) >> 7));
    // The picture goes on inverted, so drawing it twice takes it off again.
    HDC dc = GetCurrentDC();
    // Without a device context the heading line is already drawn and only the picture is left out.
    if (dc == nullptr)
        return;
    for (int y = 0; y < 16; y++) {
        int run = -1;
        // Runs one column past the edge so that ink reaching column 15 is still closed and drawn.
        for (int x = 0; x <= 16; x++) {
            const bool ink = x < 16 && GlyphPixel(glyph, x, y);
            if (ink && run < 0)
                run = x;
            if (!ink && run >= 0) {
                // The offset of 7 puts column 7, row 7, the eye of the top picture, exactly on the
                // projected point.
                PatBlt(dc, at.x - 7 + run, at.y - 7 + y, x - run, 1, DSTINVERT);
                run = -1;
            }
        }
    }
}

void DocumentObserver::DrawIcon(const DesignViewState* view) const
{
    if (observer == nullptr)
        return;
    PortSetTextMode(TRANSPARENT);
    PortSetPenMode(1);
    PortSetPattern(1);
    DrawGlyph(view, observer->position, observer->orientation);
    // Pen mode 7 and opaque text are set outright; the modes in force before the call are not
    // restored.
    PortSetPenMode(7);
    PortSetTextMode(OPAQUE);
}

void DocumentObserver::DrawIconWithPrevious(const DesignViewState* view) const
{
    if (observer == nullptr)
        return;
    PortSetTextMode(TRANSPARENT);
    PortSetPenMode(1);
    PortSetPattern(1);
    // If both placements project alike with the same picture, the two inversions cancel and no
    // picture shows.
    DrawGlyph(view, observer->previousPosition, observer->previousOrientation);
    DrawGlyph(view, observer->position, observer->orientation);
    PortSetPenMode(7);
    PortSetTextMode(OPAQUE);
}
