// The document's camera as the model keeps it: a placement in 16.16, a recorded path of
// placements that can be gone through, played and copied, and its stored form. The walk view's
// `PathObserver` extends it with the projecting observer; a document made without the walk view
// keeps this part alone, so its path is saved and read all the same.
#pragma once

#include <cstdint>

#include "platform/Fixed.h"
#include "platform/Persistent.h"

class ChunkStream;
class Document;
class DynArray;
class World;

// One placement of a path: position in model units, orientation (roll, pitch, heading) in 1/256
// of a turn, all 16.16.
class PathPoint : public Persistent {
public:
    PathPoint() = default;
    PathPoint(const FixedPoint3& atPosition, const FixedPoint3& atOrientation)
        : position(atPosition), orientation(atOrientation)
    {
    }
    void Get(FixedPoint3* positionOut, FixedPoint3* orientationOut) const
    {
        *positionOut = position;
        *orientationOut = orientation;
    }
    void CopyFrom(const PathPoint& other)
    {
        position = other.position;
        orientation = other.orientation;
    }

    FixedPoint3 position{};
    FixedPoint3 orientation{};
};

// A path list: a DynArray of PathPoint pointers that owns its points.
DynArray* NewPathList();
int32_t PathCount(const DynArray* list);
PathPoint* PathAt(const DynArray* list, int32_t index);
// Frees every point and sets the count to 0.
void ClearPathList(DynArray* list);
// Frees the points and the list.
void DestroyPathList(DynArray* list);
// A new point appended; -4 when it could not be.
int AppendPathPoint(DynArray* list, const FixedPoint3& position, const FixedPoint3& orientation);

class ObserverPlacement {
public:
    ObserverPlacement() = default;
    ObserverPlacement(const ObserverPlacement&) = delete;
    ObserverPlacement& operator=(const ObserverPlacement&) = delete;
    virtual ~ObserverPlacement();

    // Placement and path cleared, an empty path list, no notify target. 0, or -4 without
    // memory.
    virtual int Init(World* world);
    virtual void Destroy() { delete this; }

    // Whole units and whole 1/256 turns (each rounded half up), then a point when recording.
    void PlaceAt(Fixed px, Fixed py, Fixed pz, Fixed roll, Fixed pitch, Fixed heading);
    void SetAnglesFixed(Fixed roll, Fixed pitch, Fixed heading);
    // No roll and no pitch; the heading stays. The walk view's observer levels itself.
    virtual void Level();
    // The position, and the orientation in radians.
    void GetPlacement(FixedPoint3* positionOut, FixedPoint3* radiansOut) const;
    virtual void SetLensPair(int16_t lens, int16_t film);
    virtual int16_t GetLens() const { return lens_; }
    virtual int16_t GetFilm() const { return film_; }
    // After the model changed under the observer (a document read): the walk view looks up the
    // space that holds it again.
    virtual void Relocate() {}

    void RecordPoint();
    // A point for a move of the walk: a new one once a frame of the path movie has passed since
    // the last point, else the last point takes the placement.
    void RecordWalkedPoint();
    // Recording on with clear 1 starts a new path; off with clear 0 keeps it.
    void SetRecording(int16_t value, int16_t clear);
    void ClearPath();
    int32_t PathLength() const { return PathCount(path); }
    const PathPoint* PointAt(int32_t index) const { return PathAt(path, index); }
    // 1 (after a beep) when the path is empty or n had to be clamped, else 0; goes to the
    // clamped point either way.
    int GoToPoint(int32_t n);
    // Plays from the current point to the end and on from the start, telling the notify target
    // to redraw after each point, until a key or mouse button is pressed.
    void PlayPath();
    // Copies of the points a..b (clamped; reversed when b < a) appended to `list` after it is
    // emptied. 0, or -4 without memory.
    int CopyPath(DynArray* list, int32_t a, int32_t b) const;
    // The stored form. Reading a form of a later version changes nothing; a damaged one (a bad
    // count, a cut record) is refused with the stream's error and changes nothing; a good one
    // replaces the placement, the lens and the whole path.
    int Serialize(ChunkStream* stream);

    Document* notifyTarget = nullptr;
    DynArray* path = nullptr;
    FixedPoint3 position{};
    FixedPoint3 previousPosition{};
    FixedPoint3 orientation{};
    FixedPoint3 previousOrientation{};
    int16_t recording = 0;
    int16_t currentPoint = 0;

protected:
    // Where the placement really goes: the base keeps the values; the walk view moves its
    // observer, which refreshes them.
    virtual void PlaceWhole(const int16_t p[3]);
    virtual void TurnWhole(int16_t roll, int16_t pitch, int16_t heading);
    // Going to a path point: the walk view takes the angles with exact sines and cosines.
    virtual void TakeExactAngles(Fixed, Fixed, Fixed) {}
    // The bookkeeping every setter does: the old placement kept, the new one in 16.16.
    void NotePosition(const int16_t p[3]);
    void NoteAngles(int16_t roll, int16_t pitch, int16_t heading);

private:
    // Milliseconds a frame of the path movie lasts, at the document's export frame rate.
    int32_t RecordInterval() const;
    static constexpr int32_t kDefaultMovieRate = 10;

    int16_t lens_ = 0;
    int16_t film_ = 0;
    uint32_t lastRecorded_ = 0;
};

// Makes the document's observer; the walk view installs its path observer here at start-up.
// Null: the model's own placement and path.
extern ObserverPlacement* (*NewObserverHook)();
