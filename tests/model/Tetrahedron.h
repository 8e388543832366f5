// The smallest closed solid, for tests that need one object with faces.
#pragma once

#include <cstdint>

#include "model/ModelObject.h"
#include "platform/DynArray.h"

// Makes o the tetrahedron with its right-angled corner at `at` and edges of `size` along x, y
// and z. Leaving out faces (faceCount < 4) gives an open shell.
inline void MakeTetrahedron(ModelObject* o, FixedPoint3 at, Fixed size, int faceCount = 4)
{
    DynArray* vertices = DynArray::Create(0, int32_t(sizeof(FixedPoint3)), 4);
    for (FixedPoint3 p : {at, FixedPoint3{at.x + size, at.y, at.z},
             FixedPoint3{at.x, at.y + size, at.z}, FixedPoint3{at.x, at.y, at.z + size}})
        vertices->Append(&p);
    // Clockwise seen from outside.
    static const uint16_t lists[4][3] = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
    DynArray* faces = DynArray::Create(0, int32_t(sizeof(DynArray*)), 4);
    for (int k = 0; k < faceCount && k < 4; k++) {
        DynArray* face = DynArray::Create(0, 2, 4);
        for (uint16_t i : lists[k])
            face->Append(&i);
        faces->Append(&face);
    }
    o->MakePolyhedron(vertices, faces);
}
