// The planes of face lines as the Hexen II compilers read them: each plane point coordinate is
// cut to a whole number, and the plane is built from the three points. A face read from a map
// keeps the points the map gave it; any other face gets whole-number points chosen so that the
// plane the compilers build is the face's own.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "game/BrushBuilder.h"
#include "model/Attribute.h"
#include "platform/ChunkStream.h"

// Three-vector products in map units.
inline double Dot3(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline void Cross3(const double a[3], const double b[3], double out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

class AttributeList;
class ModelObject;

// Three points of a face line in the order written: (p0 - p1) x (p2 - p1) points out of the
// brush.
using FacePoints = std::array<Point3d, 3>;

// The unit normal (outwards) and distance of the plane of three points, as the compilers build
// it in doubles. False when the points lie on one line.
bool FacePlane(const FacePoints& points, double normal[3], double* distance);

// Whether planes with these unit normals (outwards) close a solid in every direction: no
// direction leads out past all of them.
bool NormalsCloseAround(const std::vector<std::array<double, 3>>& normals);

// How far a plane lies from where it should: the largest distance of a corner from it, in map
// units, and the angle between the normals, in degrees.
struct PlaneMiss {
    double distance = 0;
    double degrees = 0;
};
PlaneMiss MissOf(const FacePoints& points, const double normal[3], const Point3d* corners,
    int32_t count);

// The compilers' plane of whole-number points lies this close to the one asked for, or the best
// that points within kPlanePointLimit of the origin can do (see the .cpp).
constexpr double kPlaneMissDistance = 0.004;
constexpr double kPlaneMissDegrees = 0.004;
constexpr int64_t kPlanePointLimit = 65536;

// Whole-number points for the plane with the unit normal (outwards) through the face's corners
// (at least one). The miss against that plane, over the corners, when asked for. False only when
// the normal is zero.
bool WholePlanePoints(const double normal[3], const Point3d* corners, int32_t count,
    FacePoints* out, PlaneMiss* miss = nullptr);

// Whole-number points of the plane with the whole normal (outwards) through the face's corners,
// when the corners lie on such a plane (within 1e-4 unit): the plane of a face a map named by
// whole points, moved by whole units. False otherwise.
bool WholePlaneThrough(const int64_t normal[3], const Point3d* corners, int32_t count,
    FacePoints* out);

// What an imported object keeps of its map that the model does not hold: the three points of
// each face line of its brush, as the map gave them, the place of its entity among the map's
// blocks, and its own corners (model units, 16.16) as the import made them, so that the export
// tells a move from any other change and knows the move exactly. Kept in an attribute of its
// own: a reader that does not know it carries it along, and an object without one exports as
// before.
struct KeptFromMap {
    std::vector<FacePoints> faces;
    int32_t order = -1; // the entity's block among the map's blocks, from 0; -1 none
    std::vector<FixedPoint3> corners;
};

// The bytes: a version byte (1), then sections, each a tag byte, a 32-bit length and that many
// bytes; a reader skips a section it does not know. Section 1: the faces, each a form byte (0:
// nine 32-bit whole numbers; 1: nine doubles); section 2: the order, 32 bits; section 3: the
// corners, three 32-bit numbers each. Numbers big-endian.
std::vector<uint8_t> EncodeKeptFromMap(const KeptFromMap& kept);
// False, and nothing taken, for bytes that are not such a record.
bool DecodeKeptFromMap(const uint8_t* bytes, uint32_t length, KeptFromMap* kept);
bool LoadKeptFromMap(const AttributeList* list, KeptFromMap* kept);
// Stores them as the list's one such attribute; 1 on success.
int StoreKeptFromMap(AttributeList* list, const KeptFromMap& kept);
// Notes the object's corners as they lie now as its corners when read.
void KeepCornersAsRead(ModelObject* object);

// How an object read from a map has been moved since, exactly: its corners are those read, each
// moved by `by` (model units, 16.16). False when it has no corners kept, or when it was turned,
// resized or reshaped.
bool ExactMoveSinceRead(const ModelObject* object, const KeptFromMap& kept, FixedPoint3* by);
// The whole map units an exact move is written as, the same for every object moved by it: the
// nearest whole number along each axis, a half going up.
void WholeMapMove(const FixedPoint3& by, double whole[3]);
