// Every document's observer: the projecting observer with its placement kept in 16.16, the path
// it records and plays, its stored form, and the sound of the object it walks into.
#pragma once

#include "model/ObserverPlacement.h"
#include "walkview/Observer.h"

class PathObserver : public Observer, public ObserverPlacement {
public:
    int Transfer(ChunkStream* stream) override { return Serialize(stream); }
    int Init(World* world) override;
    void Destroy() override { delete this; }
    void SetPosition(const int16_t p[3]) override;
    void SetAngles(int16_t roll, int16_t pitch, int16_t heading) override;
    void Level() override;
    void Move(int forward, int side, int up, int dHeading, int dPitch, int dRoll) override;
    void MoveWithCollision(
        int forward, int side, int up, int dHeading, int dPitch, int dRoll) override;

    void SetLensPair(int16_t newLens, int16_t newFilm) override { SetLens(newLens, newFilm); }
    int16_t GetLens() const override { return lens; }
    int16_t GetFilm() const override { return film; }
    void Relocate() override
    {
        lastSpace = nullptr;
        FindContainingSpace();
    }

    // After each move: when the observer entered a space other than the last one, the sound of
    // that space's object, if it has one that is enabled.
    void PlayObjectSound();

    // The containing space whose sound was handled last.
    RenderNode* lastSpace = nullptr;

protected:
    // Placed from outside the walk (the document, a path point): the containing space is looked
    // up from the root, since the model may have changed under the last one.
    void PlaceWhole(const int16_t p[3]) override;
    void TurnWhole(int16_t newRoll, int16_t newPitch, int16_t newHeading) override
    {
        SetAngles(newRoll, newPitch, newHeading);
    }
    void TakeExactAngles(Fixed newRoll, Fixed newPitch, Fixed newHeading) override
    {
        SetAnglesExact(newRoll, newPitch, newHeading);
    }

private:
    // Position and orientation from the integer fields, the old ones kept.
    void Refresh();
    void AfterMove();
};

// The document's observer, for `NewObserverHook`.
ObserverPlacement* NewPathObserver();
