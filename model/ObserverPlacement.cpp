#include "model/ObserverPlacement.h"

#include <cstdint>

#include "model/Document.h"
#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/ObserverRecord.h"
#include "platform/PortDrawing.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "platform/Services.h"
#include "win32/windows.h"

ObserverPlacement* (*NewObserverHook)() = nullptr;

namespace {

// The stored form counts points in 16 bits: a path never grows past what it can hold.
constexpr int32_t kMaxPathPoints = INT16_MAX;

// Whole units, half up ((v >> 16) plus bit 15), held within 16 bits.
int16_t RoundToWhole(Fixed v)
{
    const int32_t whole = (v >> 16) + ((v >> 15) & 1);
    return int16_t(whole > INT16_MAX ? INT16_MAX : (whole < INT16_MIN ? INT16_MIN : whole));
}

FixedPoint3 WholeToFixed(const int16_t p[3])
{
    return FixedPoint3{Fixed(p[0]) * kFixedOne, Fixed(p[1]) * kFixedOne, Fixed(p[2]) * kFixedOne};
}

} // namespace

// Path lists.

DynArray* NewPathList() { return DynArray::Create(0, int32_t(sizeof(PathPoint*)), 4); }

int32_t PathCount(const DynArray* list) { return list ? list->GetCount() : 0; }

PathPoint* PathAt(const DynArray* list, int32_t index)
{
    if (!list || index < 0 || index >= list->GetCount())
        return nullptr;
    return *static_cast<PathPoint**>(list->ItemPtr(index));
}

void ClearPathList(DynArray* list)
{
    if (!list)
        return;
    for (int32_t i = 0; i < list->GetCount(); i++)
        FreeObject(PathAt(list, i));
    list->SetCount(0);
}

void DestroyPathList(DynArray* list)
{
    if (!list)
        return;
    ClearPathList(list);
    list->Destroy();
}

int AppendPathPoint(DynArray* list, const FixedPoint3& position, const FixedPoint3& orientation)
{
    if (!list)
        return kArrayNoMemory;
    auto* point = new PathPoint(position, orientation);
    if (list->Append(&point) < 0) {
        FreeObject(point);
        return kArrayNoMemory;
    }
    return 0;
}

// The placement and its path.

ObserverPlacement::~ObserverPlacement() { DestroyPathList(path); }

int ObserverPlacement::Init(World*)
{
    notifyTarget = nullptr;
    recording = 0;
    currentPoint = 0;
    position = previousPosition = orientation = previousOrientation = FixedPoint3{};
    DestroyPathList(path);
    path = NewPathList();
    return path ? 0 : kArrayNoMemory;
}

void ObserverPlacement::NotePosition(const int16_t p[3])
{
    previousPosition = position;
    position = WholeToFixed(p);
}

void ObserverPlacement::NoteAngles(int16_t roll, int16_t pitch, int16_t heading)
{
    previousOrientation = orientation;
    const int16_t a[3] = {int16_t(roll & 255), int16_t(pitch & 255), int16_t(heading & 255)};
    orientation = WholeToFixed(a);
}

void ObserverPlacement::PlaceWhole(const int16_t p[3]) { NotePosition(p); }

void ObserverPlacement::TurnWhole(int16_t roll, int16_t pitch, int16_t heading)
{
    NoteAngles(roll, pitch, heading);
}

void ObserverPlacement::SetLensPair(int16_t lens, int16_t film)
{
    lens_ = lens;
    film_ = film;
}

void ObserverPlacement::Level()
{
    if (orientation.x == 0 && orientation.y == 0)
        return;
    TurnWhole(0, 0, RoundToWhole(orientation.z));
}

void ObserverPlacement::SetAnglesFixed(Fixed roll, Fixed pitch, Fixed heading)
{
    TurnWhole(RoundToWhole(roll), RoundToWhole(pitch), RoundToWhole(heading));
}

void ObserverPlacement::PlaceAt(Fixed px, Fixed py, Fixed pz, Fixed roll, Fixed pitch, Fixed heading)
{
    const int16_t p[3] = {RoundToWhole(px), RoundToWhole(py), RoundToWhole(pz)};
    PlaceWhole(p);
    SetAnglesFixed(roll, pitch, heading);
    if (recording == 1)
        RecordPoint();
}

void ObserverPlacement::GetPlacement(FixedPoint3* positionOut, FixedPoint3* radiansOut) const
{
    // 1609 / 65536 is close to 2 pi / 256.
    constexpr Fixed kTurnToRadians = 1609;
    *positionOut = position;
    *radiansOut = FixedPoint3{FixMul(orientation.x, kTurnToRadians),
        FixMul(orientation.y, kTurnToRadians), FixMul(orientation.z, kTurnToRadians)};
}

int32_t ObserverPlacement::RecordInterval() const
{
    const Preferences* preferences = notifyTarget ? notifyTarget->GetPreferences() : nullptr;
    const int32_t rate = preferences ? preferences->Export()->value19 : 0;
    return 1000 / (rate > 0 ? rate : kDefaultMovieRate);
}

void ObserverPlacement::RecordPoint()
{
    if (PathCount(path) < kMaxPathPoints && AppendPathPoint(path, position, orientation) == 0)
        lastRecorded_ = GetTickCount();
}

void ObserverPlacement::RecordWalkedPoint()
{
    // The walk moves as often as the view can draw, hundreds of times a second; the path keeps
    // one placement per frame of the movie made from it, the last one reached in that frame, so
    // that the movie lasts as long as the walk did.
    const int32_t count = PathCount(path);
    if (count > 0 && GetTickCount() - lastRecorded_ < uint32_t(RecordInterval()))
        PathAt(path, count - 1)->CopyFrom(PathPoint(position, orientation));
    else
        RecordPoint();
}

void ObserverPlacement::SetRecording(int16_t value, int16_t clear)
{
    recording = value;
    if (clear == 1)
        ClearPath();
}

void ObserverPlacement::ClearPath()
{
    ClearPathList(path);
    currentPoint = 0;
}

int ObserverPlacement::GoToPoint(int32_t n)
{
    const int32_t count = PathCount(path);
    if (count == 0) {
        SysBeep(1);
        return 1;
    }
    const int32_t clamped = n < 0 ? 0 : (n > count - 1 ? count - 1 : n);
    currentPoint = int16_t(clamped);
    const PathPoint* point = PathAt(path, clamped);
    const FixedPoint3 at = point->position, turn = point->orientation;
    PlaceAt(at.x, at.y, at.z, turn.x, turn.y, turn.z);
    TakeExactAngles(turn.x, turn.y, turn.z);
    if (clamped != n) {
        SysBeep(1);
        return 1;
    }
    return 0;
}

namespace {

// Whether input waiting in the queue ends a playback: a key stroke or a click, pressed and let
// go. A key release alone (of the key that started it) is taken from the queue and does not.
bool PlaybackInterrupted()
{
    if (PollInputQueue(QS_KEY | QS_MOUSEBUTTON) != 0)
        return true;
    // Taken only while no press waits, so that a press and its release stay together.
    MSG m;
    if (!PeekMessage(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE | PM_NOYIELD))
        PeekMessage(&m, nullptr, WM_KEYUP, WM_KEYUP, PM_REMOVE | PM_NOYIELD);
    return false;
}

} // namespace

void ObserverPlacement::PlayPath()
{
    if (PathCount(path) == 0)
        return;
    path->Lock();
    // Playing while recording would append to the very path being played.
    const int16_t wasRecording = recording;
    recording = 0;
    if (currentPoint < 0 || currentPoint >= PathCount(path))
        currentPoint = 0;
    for (int32_t i = currentPoint;; i = i + 1 < PathCount(path) ? i + 1 : 0) {
        currentPoint = int16_t(i);
        const PathPoint* point = PathAt(path, i);
        // A view told of the last point may have cleared the path.
        if (!point)
            break;
        PlaceAt(point->position.x, point->position.y, point->position.z, point->orientation.x,
            point->orientation.y, point->orientation.z);
        if (notifyTarget)
            notifyTarget->HandleEvent(kEventRedraw, kDocumentRedraw);
        if (PlaybackInterrupted())
            break;
    }
    recording = wasRecording;
    path->Unlock();
}

int ObserverPlacement::CopyPath(DynArray* list, int32_t a, int32_t b) const
{
    if (!list)
        return kArrayNoMemory;
    ClearPathList(list);
    const int32_t count = PathCount(path);
    if (count == 0)
        return 0;
    auto clamp = [count](int32_t v) { return v < 0 ? 0 : (v > count - 1 ? count - 1 : v); };
    a = clamp(a);
    b = clamp(b);
    const int32_t step = b < a ? -1 : 1;
    for (int32_t i = a;; i += step) {
        const PathPoint* point = PathAt(path, i);
        if (AppendPathPoint(list, point->position, point->orientation) != 0)
            return kArrayNoMemory;
        if (i == b)
            break;
    }
    return 0;
}

int ObserverPlacement::Serialize(ChunkStream* s)
{
    ObserverRecord record;
    if (s->IsWriting() == 1) {
        record.position = position;
        record.orientation = orientation;
        record.lens = GetLens();
        record.film = GetFilm();
        record.pointCount = PathCount(path);
        record.points = new ObserverPathPoint[size_t(record.pointCount) + 1];
        for (int32_t i = 0; i < record.pointCount; i++)
            PathAt(path, i)->Get(&record.points[i].position, &record.points[i].orientation);
        return record.Transfer(s);
    }
    // The record sets the count only when it read a whole form of a version it knows.
    record.pointCount = -1;
    if (const int r = record.Transfer(s); r != 0)
        return r;
    if (record.pointCount < 0)
        return 0;
    DynArray* read = NewPathList();
    for (int32_t i = 0; read && i < record.pointCount; i++)
        if (AppendPathPoint(read, record.points[i].position, record.points[i].orientation) != 0) {
            DestroyPathList(read);
            read = nullptr;
        }
    if (!read)
        return kArrayNoMemory;
    SetLensPair(record.lens, record.film);
    const FixedPoint3 at = record.position, turn = record.orientation;
    const int16_t p[3] = {RoundToWhole(at.x), RoundToWhole(at.y), RoundToWhole(at.z)};
    PlaceWhole(p);
    SetAnglesFixed(turn.x, turn.y, turn.z);
    DestroyPathList(path);
    path = read;
    currentPoint = 0;
    return 0;
}
