/*
 * Keeps two records of the observer's place in step: the integer fields of Observer and the
 * placement noted by ObserverPlacement. Setters note the new value and then pass it to Observer;
 * moves let Observer act first and copy its fields back through Refresh. After a move, a walked
 * point may be recorded and a sound started.
 */
#include "walkview/PathObserver.h"
#include "model/SoundServices.h"

ObserverPlacement* NewPathObserver() { return new PathObserver(); }

int PathObserver::Init(World* w)
{
    lastSpace = nullptr;
    const int r = Observer::Init(w);
    // Runs even when the first call failed; the first error is the one returned.
    const int own = ObserverPlacement::Init(w);
    return r != 0 ? r : own;
}

void PathObserver::SetPosition(const int16_t p[3])
{
    NotePosition(p);
    Observer::SetPosition(p);
}

void PathObserver::SetAngles(int16_t newRoll, int16_t newPitch, int16_t newHeading)
{
    NoteAngles(newRoll, newPitch, newHeading);
    Observer::SetAngles(newRoll, newPitch, newHeading);
}

void PathObserver::PlaceWhole(const int16_t p[3])
{
    space = nullptr;
    if (touchingSpaces)
        touchingSpaces->SetCount(0);
    SetPosition(p);
    FindContainingSpace();
}

void PathObserver::Refresh()
{
    const int16_t p[3] = {x, y, z};
    NotePosition(p);
    NoteAngles(roll, pitch, heading);
}

void PathObserver::Level()
{
    Observer::Level();
    Refresh();
}

void PathObserver::AfterMove()
{
    Refresh();
    if (recording == 1)
        RecordWalkedPoint();
    PlayObjectSound();
}

void PathObserver::Move(int forward, int side, int up, int dHeading, int dPitch, int dRoll)
{
    Observer::Move(forward, side, up, dHeading, dPitch, dRoll);
    AfterMove();
}

void PathObserver::MoveWithCollision(
    int forward, int side, int up, int dHeading, int dPitch, int dRoll)
{
    Observer::MoveWithCollision(forward, side, up, dHeading, dPitch, dRoll);
    AfterMove();
}

void PathObserver::PlayObjectSound()
{
    // lastSpace survives a stay in no space, so returning to the same one starts nothing new.
    if (space == nullptr || space == lastSpace)
        return;
    SoundService().StopWalkSound();
    lastSpace = space;
    SoundRecord sound;
    if (FindObjectSound(space, &sound) == 1 && sound.enabled != 0)
        SoundService().PlayWalkSound(
            sound.name.c_str(), sound.flags[0], sound.a, sound.b, sound.enabled);
}
