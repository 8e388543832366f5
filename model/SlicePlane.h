// A plane that cuts an object: a·x + b·y + c·z + d = 0 in the object's coordinates. Points where
// the value is negative are cut away and the cut is closed by a cap face.
#pragma once

#include "platform/Fixed.h"
#include "platform/Persistent.h"

class SlicePlane : public Persistent {
public:
    // The plane record: a, b, c, d as 16.16 values. Answers 0; a stream error shows in the
    // stream and in the enclosing chunk.
    int Transfer(ChunkStream* stream) override;
    virtual void Init(Fixed pa, Fixed pb, Fixed pc, Fixed pd) { SetPlane(pa, pb, pc, pd); }

    void SetPlane(Fixed a, Fixed b, Fixed c, Fixed d);
    void GetPlane(Fixed* a, Fixed* b, Fixed* c, Fixed* d) const;
    // The outward normal of the cap face: (-a, -b, -c), pointing into the removed side.
    FixedPoint3 GetNormal() const;
    // For a model whose points are multiplied by s.
    void Scale(Fixed s);
    // a·x + b·y + c·z + d in 64 bits (units of 2^-32): negative on the side that is cut away.
    int64_t Evaluate(const FixedPoint3& p) const;
    bool Removes(const FixedPoint3& p) const { return Evaluate(p) < 0; }

    Fixed a = 0;
    Fixed b = 0;
    Fixed c = 0;
    Fixed d = 0;
};
