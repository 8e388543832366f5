/*
 * Scales an object's vertices and face normals to view pixels once per build, turns them by a
 * matrix in Project, and draws or hit-tests the faces from the turned arrays. A model needs an
 * object and a view first, then Project after each build or change of matrix, and only then
 * drawing or hit tests. Normals and facing are indexed by a face's place in Faces(), so that list
 * must stay the same between a build and its use. The lettered cube adds its pictures through
 * DecorateFace, called as each visible face is painted, and shares them between models by a user
 * count.
 */
#include "editors/WireframeModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

#include "editors/DesignViewState.h"
#include "model/ModelObject.h"
#include "model/RenderNode.h"
#include "model/SurfaceRender.h"
#include "platform/DynArray.h"
#include "platform/Geometry.h"
#include "platform/Polygon2D.h"
#include "platform/PortDrawing.h"
#include "platform/Transform.h"
#include "raster/PainterTypes.h"

namespace {

constexpr RGB16 kWireBlack = {0, 0, 0};

// Rounds a product with a 2.14 value to the nearest whole number, halves going up: 24576 (1.5)
// gives 2 and -24576 gives -1.
inline int32_t RoundShift14(int64_t v) { return int32_t((v + 0x2000) >> 14); }

// A missing vertex list or an index out of range gives the origin.
FixedPoint3 LocalVertex(const ModelObject* o, int32_t i)
{
    FixedPoint3 p = {0, 0, 0};
    if (o->localVertices != nullptr && i >= 0 && i < o->localVertices->GetCount())
        o->localVertices->GetItem(i, &p);
    return p;
}

int32_t LocalVertexCount(const ModelObject* o)
{
    return o->localVertices != nullptr ? o->localVertices->GetCount() : 0;
}

} // namespace

int WireframeModel::Init()
{
    object = nullptr;
    view = nullptr;
    points.clear();
    projected.clear();
    normals.clear();
    facing.clear();
    drawFlags = kWireFill | kWireFrame;
    needsBuild = 1;
    pivot = {0, 0, 0};
    return 1;
}

// Null polygons are skipped, so a face's place here can be lower than its number in the node.
std::vector<SurfaceRender*> WireframeModel::Faces() const
{
    std::vector<SurfaceRender*> out;
    RenderNode* node = object != nullptr ? object->renderNode : nullptr;
    // The faces' colours are the lighting's: an object read from a file has it on first use.
    if (node != nullptr)
        node->LightIfStale();
    for (int32_t k = 0; node != nullptr && k < node->CountPolygons(); k++)
        if (SurfaceRender* f = node->GetPolygon(k))
            out.push_back(f);
    return out;
}

void WireframeModel::Build()
{
    // Leaves needsBuild set, which is how Project learns that there is nothing to turn.
    if (object == nullptr || view == nullptr)
        return;
    const Fixed zoom = view->GetZoom();
    Transform shape;
    // Only scale and shear are taken over; the turning comes later from Project's matrix.
    if (object->localTransform != nullptr) {
        shape.SetScale(object->localTransform->GetScale());
        shape.SetShear(object->localTransform->GetShear());
    }
    const std::vector<SurfaceRender*> faces = Faces();
    const int32_t n = LocalVertexCount(object);
    points.assign(size_t(n), WirePoint{0, 0, 0, 0});
    projected.assign(size_t(n), IntPoint{0, 0});
    // Zero counts as turned away, so a model that is built but not yet projected draws no face and
    // is hit nowhere.
    facing.assign(faces.size(), 0);
    normals.assign(faces.size() * 3, 0);
    for (int32_t i = 0; i < n; i++) {
        const FixedPoint3 v = shape.Apply(LocalVertex(object, i));
        int32_t scaled[4];
        view->ScaleVector(v.x, v.y, v.z, scaled);
        points[size_t(i)] = {scaled[0], scaled[1], scaled[2], scaled[3]};
    }
    const int16_t r = object->renderNode != nullptr ? object->renderNode->GetRadius() : 0;
    // Rounded from 16.16 to whole pixels; the half is added in 64 bits so it cannot overflow, and
    // the clamp keeps the result within int16.
    radius = int16_t(
        std::clamp<int64_t>((int64_t(FixMulShift(zoom, r, 0)) + 0x8000) >> 16, 0, INT16_MAX));

    const FixedPoint3 s = shape.GetScale(), h = shape.GetShear();
    const bool scaled = s.x != kFixedOne || s.y != kFixedOne || s.z != kFixedOne;
    const bool sheared = h.x != 0 || h.y != 0 || h.z != 0;
    FixedPoint3 inverse = {kFixedOne, kFixedOne, kFixedOne};
    if (scaled)
        inverse = {FixDiv(kFixedOne, s.x), FixDiv(kFixedOne, s.y), FixDiv(kFixedOne, s.z)};
    for (size_t k = 0; k < faces.size(); k++) {
        FixedPoint3 nv = {Fixed(faces[k]->normal[0]) << 16, Fixed(faces[k]->normal[1]) << 16,
            Fixed(faces[k]->normal[2]) << 16};
        if (scaled)
            nv = {FixMul(nv.x, inverse.x), FixMul(nv.y, inverse.y), FixMul(nv.z, inverse.z)};
        if (sheared) {
            // The normal of a sheared face: the shear's inverse transposed.
            nv.z = FixSub(
                nv.z, FixAdd(FixMul(nv.y, h.z), FixMul(nv.x, FixSub(h.y, FixMul(h.x, h.z)))));
            nv.y = FixSub(nv.y, FixMul(nv.x, h.x));
        }
        nv = shape.Apply(nv);
        uint32_t xy = 0;
        DesignViewState::ShortPointFromFixed(nv.x, nv.y, nv.z, &xy, &normals[3 * k + 2]);
        // x comes packed in the low word and y in the high word.
        normals[3 * k] = int16_t(xy & 0xFFFF);
        normals[3 * k + 1] = int16_t(xy >> 16);
    }
    needsBuild = 0;
}

// Treats each point as a row vector times m. The first column gives screen x, the third gives
// screen y, negated because y grows downwards, and the second is the depth, which a parallel
// projection drops. With the identity matrix, (10, 20, 30) lands on (10, -30).
void WireframeModel::Project(const int32_t m[9])
{
    if (object == nullptr)
        return;
    if (needsBuild)
        Build();
    // Still set when there is no view; the arrays may then be empty or belong to an earlier build.
    if (needsBuild)
        return;
    // The products are formed in 64 bits, since a pixel coordinate times a 2.14 value can pass 32.
    for (size_t i = 0; i < points.size(); i++) {
        const WirePoint& p = points[i];
        projected[i].x
            = RoundShift14(int64_t(p.x) * m[0]) + RoundShift14(int64_t(p.y) * m[3]) + RoundShift14(int64_t(p.z) * m[6]);
        projected[i].y
            = RoundShift14(-int64_t(p.x) * m[2]) + RoundShift14(-int64_t(p.y) * m[5]) + RoundShift14(-int64_t(p.z) * m[8]);
    }
    // Only the depth part of the normal is needed: negative means the face looks at the viewer.
    for (size_t k = 0; k < facing.size(); k++)
        facing[k] = int16_t(RoundShift14(int64_t(normals[3 * k]) * m[1])
            + RoundShift14(int64_t(normals[3 * k + 1]) * m[4]) + RoundShift14(int64_t(normals[3 * k + 2]) * m[7]));
}

void WireframeModel::Draw()
{
    if (object == nullptr)
        return;
    // A build here resets the projection, so faces show only after the next Project.
    if (needsBuild)
        Build();
    DrawFaces(drawFlags, -1);
}

// Highlighting replaces the model's own flags, so the face gets a frame and the contrast outline
// without the normal fill. An id of -1 would mean every face.
void WireframeModel::DrawFace(int32_t id, int highlight)
{
    if (object == nullptr || object->renderNode == nullptr)
        return;
    DrawFaces(highlight ? (kWireFrame | kWireContrast) : drawFlags, id);
}

void WireframeModel::HighlightAllFaces(DynArray* list)
{
    for (SurfaceRender* f : Faces()) {
        DrawFace(f->face, 1);
        // The id is listed even for a face that looks away and was therefore not drawn.
        if (list != nullptr) {
            const int32_t id = f->face;
            list->Append(&id);
        }
    }
}

// Paints in node order with no depth sort, so where visible faces overlap the later one covers the
// earlier; HitFace keeps the last match for the same result.
void WireframeModel::DrawFaces(int flags, int32_t onlyId)
{
    if (view == nullptr || needsBuild)
        return;
    const IntPoint origin = view->GetOrigin();
    const int depth = view->GetColorDepth();
    const std::vector<SurfaceRender*> faces = Faces();
    Polygon2D* painter = Polygon2D::New();
    if (painter == nullptr)
        return;
    for (size_t i = 0; i < faces.size() && i < facing.size(); i++) {
        SurfaceRender* f = faces[i];
        // Edge-on faces (0) are culled together with those that look away.
        if (facing[i] >= 0 || (onlyId != -1 && f->face != onlyId))
            continue;
        const uint16_t c = f->opacity;
        const RGB16 colour = {f->outsideBase.red, f->outsideBase.green, f->outsideBase.blue};
        // Opacity picks the look: 0x0800 gives a black fill colour and frame pattern 1, 0x8000 the
        // face's colour and pattern 3, 0xFFFF the face's colour and pattern 1.
        const RGB16 fill = c < 0x1000 ? kWireBlack : colour;
        const int framePattern = c >= 0x1000 && c < 0xF000 ? 3 : 1;
        std::vector<int16_t> idx;
        for (uint16_t v : f->indices)
            idx.push_back(int16_t(v));
        const std::vector<IntPoint> clipped
            = ClipIndexedPolygonToRect(projected, idx, view->GetHitRect(), origin.x, origin.y);
        // Fewer than three corners left after clipping enclose no area.
        if (clipped.size() >= 3) {
            const int mode = ((flags & kWireFill) ? 8 : 0) | ((flags & kWireFrame) ? 4 : 0);
            if (mode != 0)
                painter->FillWinding(
                    clipped, mode, 0, 1, framePattern, &fill, &kWireBlack, 1, nullptr);
            if (flags & kWireContrast) {
                const uint16_t channels[3] = {fill.red, fill.green, fill.blue};
                // Dark fills and shallow depths get black, others the complement: 0xC000 in each
                // channel gives 0x3FFF.
                const RGB16 contrast = depth < 4 || AverageFourWords(channels) < 0x7FFF
                    ? kWireBlack
                    : RGB16{uint16_t(~fill.red), uint16_t(~fill.green), uint16_t(~fill.blue)};
                painter->FillWinding(clipped, kPaintFill, 1, 6, 0, &contrast, nullptr, 1, nullptr);
                painter->FillWinding(
                    clipped, kPaintStroke, 4, 0, 1, nullptr, &kWireBlack, 1, nullptr);
                // Restores the pen after the outline, before the decoration draws.
                PortPenNormal();
            }
        }
        // DecorateFace paints with the current pattern and colour, so both are set for each face.
        PortSetPattern(1);
        PortSetForeColor(kWireBlack);
        // Passes the face's place in the list, not its id; the lettered cube picks its picture by
        // it.
        DecorateFace(int32_t(i), f);
        if (onlyId != -1)
            break;
    }
    painter->Destroy();
}

// A point is inside when it is left of no edge, which holds only for convex faces whose corners
// run in one direction on screen. The point is compared with the projected points directly,
// without taking off the view's origin.
int32_t WireframeModel::HitFace(int32_t x, int32_t y) const
{
    int32_t result = -1;
    const std::vector<SurfaceRender*> faces = Faces();
    for (size_t i = 0; i < faces.size() && i < facing.size(); i++) {
        if (facing[i] >= 0)
            continue;
        const std::vector<uint16_t>& ix = faces[i]->indices;
        const size_t n = ix.size();
        bool left = false;
        for (size_t e = 0; e < n && !left; e++) {
            const uint16_t a = ix[e], b = ix[(e + 1) % n];
            if (a >= projected.size() || b >= projected.size()) {
                // A corner without a projected point rules the whole face out.
                left = true;
                break;
            }
            left = PointSideOfLine(
                       x, y, projected[a].x, projected[a].y, projected[b].x, projected[b].y)
                == kSideLeft;
        }
        if (!left && n > 0)
            result = faces[i]->face;
    }
    return result;
}

// Fits the box's diagonal to the shorter side, so the box stays inside however it is turned: a 30
// x 40 x 0 box has diagonal 50, and a 200 x 100 rectangle gives zoom 2.0.
Fixed WireframeModel::FitZoom(const IntRect& rect) const
{
    if (object == nullptr)
        return 0;
    const int16_t* b = object->localBounds;
    const double dx = double(b[3]) - b[0], dy = double(b[4]) - b[1], dz = double(b[5]) - b[2];
    double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    const double s = double(w < h ? w : h);
    // An empty box would divide by zero.
    if (d == 0)
        d = 1.0;
    return DoubleToFixed(s / d);
}

// ---------------------------------------------------------------------------------------------
// The lettered cube

namespace {

// Five columns by nine rows (left pixel 0x10), drawn on a 64 x 64 picture in cells of 6.
struct LetterShape {
    uint8_t rows[9];
};
// Places 0..5: "B", "L", an underlined "b", "R", "T", "F".
constexpr LetterShape kLetterShapes[6] = {
    {{0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E, 0x00, 0x00}},
    {{0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F, 0x00, 0x00}},
    {{0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1E, 0x00, 0x1F}},
    {{0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11, 0x00, 0x00}},
    {{0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x00}},
    {{0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10, 0x00, 0x00}},
};
// Centres the 30 x 54 letter area in the picture: 17 pixels are left at either side, 5 above and
// below.
constexpr int kLetterCell = 6, kLetterLeft = 17, kLetterTop = 5, kLetterSize = 64;

using LetterPicture = std::array<uint8_t, kLetterSize * kLetterSize>;
struct SharedLetters {
    LetterPicture pictures[6];
    // Counts the models whose Init took the pictures; the last one to go deletes them.
    int users = 0;
};
SharedLetters* g_letters = nullptr;

// The corner of the picture at each face corner: start of the walk per face.
constexpr int kLetterStart[6] = {2, 3, 0, 1, 0, 0};
// With kLetterV, walks the picture's corners (0,1), (1,1), (1,0), (0,0).
constexpr int kLetterU[4] = {0, 1, 1, 0};
constexpr int kLetterV[4] = {1, 1, 0, 0};

} // namespace

bool LabelledCubeModel::LetterPixel(int place, int u, int v)
{
    if (place < 0 || place > 5 || u < 0 || v < 0 || u >= kLetterSize || v >= kLetterSize)
        return false;
    const int col = (u - kLetterLeft) / kLetterCell, row = (v - kLetterTop) / kLetterCell;
    // The left and top tests are needed beside the cell tests because division truncates towards
    // zero: u = 12 would give column 0.
    if (u < kLetterLeft || v < kLetterTop || col >= 5 || row >= 9)
        return false;
    return (kLetterShapes[place].rows[row] & (0x10 >> col)) != 0;
}

int LabelledCubeModel::LabelUsers() { return g_letters != nullptr ? g_letters->users : 0; }

LabelledCubeModel::~LabelledCubeModel()
{
    // A model that never loaded holds no count and must not lower it.
    if (!loaded_ || g_letters == nullptr)
        return;
    if (--g_letters->users == 0) {
        delete g_letters;
        g_letters = nullptr;
    }
}

int LabelledCubeModel::Init()
{
    WireframeModel::Init();
    // A repeated Init resets the model but must not count it twice.
    if (loaded_)
        return 1;
    if (g_letters == nullptr) {
        g_letters = new (std::nothrow) SharedLetters();
        if (g_letters == nullptr)
            return 0;
        for (int p = 0; p < 6; p++)
            for (int v = 0; v < kLetterSize; v++)
                for (int u = 0; u < kLetterSize; u++)
                    g_letters->pictures[p][size_t(v * kLetterSize + u)] = LetterPixel(p, u, v);
    }
    g_letters->users++;
    loaded_ = 1;
    return 1;
}

void LabelledCubeModel::Build()
{
    if (object != nullptr)
        WireframeModel::Build();
}

// Finds the affine map from picture to screen from the face's first three corners, then walks the
// screen pixels and looks each one up through the inverse map, so the letter has no holes at any
// size.
void LabelledCubeModel::DecorateFace(int32_t index, SurfaceRender* face)
{
    if (!loaded_ || g_letters == nullptr || index < 0 || index > 5 || face == nullptr
        || face->indices.size() < 3 || view == nullptr)
        return;
    // The picture's corner at face corner k, y mirrored within the picture. The corners lie on
    // its edges, 0 to 64, and sampling takes pixel centres, so the 65 edge lines mirror onto
    // each other: mirroring the 64 rows instead would show the picture a row out of place.
    const size_t n = face->indices.size();
    std::vector<FixedPoint2> corners;
    for (size_t k = 0; k < n && k < 4; k++) {
        const int c = int(k + size_t(kLetterStart[index])) % 4;
        corners.push_back({kLetterU[c] * kLetterSize << 16, kLetterV[c] * kLetterSize << 16});
    }
    struct Corner {
        double x, y;
    };
    std::vector<Corner> uv;
    for (const FixedPoint2& q : FlipPolygonY(corners, kLetterSize + 1, 0))
        uv.push_back({q.x / 65536.0, q.y / 65536.0});
    const IntPoint origin = view->GetOrigin();
    IntPoint p[3];
    for (int k = 0; k < 3; k++) {
        const uint16_t i = face->indices[size_t(k)];
        if (i >= projected.size())
            return;
        p[k] = {projected[i].x - origin.x, projected[i].y - origin.y};
    }
    // The projection is parallel, so a face's picture maps affinely: screen = p0 + A (uv - uv0).
    const double du1 = uv[1].x - uv[0].x, dv1 = uv[1].y - uv[0].y;
    const double du2 = uv[2].x - uv[0].x, dv2 = uv[2].y - uv[0].y;
    const double det = du1 * dv2 - du2 * dv1;
    // The three picture corners lie on one line, so no map exists.
    if (det == 0)
        return;
    const double sx1 = p[1].x - p[0].x, sy1 = p[1].y - p[0].y;
    const double sx2 = p[2].x - p[0].x, sy2 = p[2].y - p[0].y;
    // A = S * U^-1 with S = [s1 s2], U = [d1 d2].
    const double a = (sx1 * dv2 - sx2 * dv1) / det, b = (sx2 * du1 - sx1 * du2) / det;
    const double c = (sy1 * dv2 - sy2 * dv1) / det, d = (sy2 * du1 - sy1 * du2) / det;
    const double sdet = a * d - b * c;
    // The face is nearly edge-on; the inverse below divides by this value.
    if (std::fabs(sdet) < 1e-9)
        return;
    int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    for (size_t k = 0; k < n; k++) {
        const uint16_t i = face->indices[k];
        if (i >= projected.size())
            return;
        minX = std::min(minX, projected[i].x - origin.x);
        maxX = std::max(maxX, projected[i].x - origin.x);
        minY = std::min(minY, projected[i].y - origin.y);
        maxY = std::max(maxY, projected[i].y - origin.y);
    }
    const IntRect& clip = view->GetHitRect();
    // Keeps the letter 5 pixels inside the hit rectangle, as no other clipping is done here.
    minX = std::max(minX, clip.left + 5), maxX = std::min(maxX, clip.right - 5);
    minY = std::max(minY, clip.top + 5), maxY = std::min(maxY, clip.bottom - 5);
    const LetterPicture& pic = g_letters->pictures[index];
    for (int32_t y = minY; y < maxY; y++) {
        int32_t runStart = -1;
        // Runs one step past the last pixel, where set stays false, so a run reaching the right
        // edge is still painted.
        for (int32_t x = minX; x <= maxX; x++) {
            bool set = false;
            if (x < maxX) {
                // The pixel's centre back in the picture.
                const double ex = x + 0.5 - p[0].x, ey = y + 0.5 - p[0].y;
                const double u = uv[0].x + (d * ex - b * ey) / sdet;
                const double v = uv[0].y + (-c * ex + a * ey) / sdet;
                if (u >= 0 && v >= 0 && u < kLetterSize && v < kLetterSize)
                    set = pic[size_t(int(v) * kLetterSize + int(u))] != 0;
            }
            if (set && runStart < 0)
                runStart = x;
            if (!set && runStart >= 0) {
                // Right and bottom are exclusive: set pixels 10 to 13 give a rectangle from 10 to
                // 14.
                const RECT r = {runStart, y, x, y + 1};
                PortPaintRect(&r);
                runStart = -1;
            }
        }
    }
}
