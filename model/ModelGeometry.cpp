// The geometry of a model object: face numbering, the vertex and face builders of each kind,
// the world copy, and the extrusion edits that keep every surface on its face.
#include <algorithm>
#include <cmath>
#include <vector>

#include "model/PtrAt.h"
#include "model/MemberIndex.h"
#include "model/ModelObject.h"
#include "model/RenderNode.h"
#include "model/World.h"
#include "model/SlicePlane.h"
#include "model/Surface.h"
#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/Geometry.h"
#include "platform/Transform.h"

// ---- Counts and face numbers ----

int32_t ModelObject::OutlineCount() const { return outline != nullptr ? outline->GetCount() : 0; }

// Without an outline, the answer is the origin, because p is zeroed before the list is asked.
FixedPoint2 ModelObject::OutlinePoint(int32_t i) const
{
    FixedPoint2 p = {0, 0};
    if (outline != nullptr)
        outline->GetItem(i, &p);
    return p;
}

int32_t ModelObject::CountSlices() const { return slices != nullptr ? slices->GetCount() : 0; }

SlicePlane* ModelObject::GetSlice(int32_t index) const { return PtrAt<SlicePlane>(slices, index); }

// Answers -1, not 0, for a special kind other than the root. A range test such as face >=
// CountSurfaces() then refuses every face of that object.
int32_t ModelObject::CountSurfaces() const
{
    if (IsSpecial() && kind != kKindRoot)
        return -1;
    return CountBaseSurfaces() + CountSliceSurfaces();
}

// A prism over a 4-point outline has 2 caps and 4 sides, so 6 base faces. The same outline in
// style 5 with 3 segments has no cap and 6 rings, so 24. Slice faces are numbered after these, so
// a change to this count moves them all.
int32_t ModelObject::CountBaseSurfaces() const
{
    switch (kind) {
    case kKindRoot:
    case kKindGroup:
        return 0;
    case kKindExtrusion:
        return CountEndCaps() + CountSideSurfaces();
    case kKindPolyhedron:
        return meshFaces != nullptr ? meshFaces->GetCount() : 0;
    default:
        return -1;
    }
}

int32_t ModelObject::CountSliceSurfaces() const
{
    if (IsSpecial() && kind != kKindRoot)
        return -1;
    return CountSlices();
}

// Style 1 is flat at both ends. Styles 2 and 4 are flat at one end and run to a point at the
// other, and styles 3 and 5 run to a point at both, so they have no cap at all.
int32_t ModelObject::CountEndCaps() const
{
    if (kind != kKindExtrusion)
        return -1;
    switch (sweepStyle) {
    case 1:
        return 2;
    case 2:
    case 4:
        return 1;
    case 3:
    case 5:
        return 0;
    default:
        return -1;
    }
}

// A ring here is one row of side faces, one face per outline point, not a row of vertices. The
// triangles that meet at a point count as a ring too, so style 5 with 3 segments has 6 rings: 4
// bands of quads and 2 fans.
int32_t ModelObject::CountRings() const
{
    if (kind != kKindExtrusion)
        return -1;
    switch (sweepStyle) {
    case 1:
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return segmentCount;
    case 5:
        return 2 * segmentCount;
    default:
        return -1;
    }
}

int32_t ModelObject::CountSideSurfaces() const { return OutlineCount() * CountRings(); }

// The sign of end tells which way the cap faces along the axis, not which of the two stored
// heights it is at. Faces run from the higher end to the lower one, so a cap facing up the axis is
// face 0 and one facing down is the last base face. Where there is one cap it sits at topHeight,
// so comparing the heights tells which of the two numbers it has; the other end answers -1.
int32_t ModelObject::EndCapSurfaceIndex(int end) const
{
    int32_t caps = CountEndCaps();
    if (kind != kKindExtrusion || caps <= 0)
        return -1;
    if (end > 0)
        return (caps == 2 || bottomHeight <= topHeight) ? 0 : -1;
    return (caps == 2 || bottomHeight > topHeight) ? CountBaseSurfaces() - 1 : -1;
}

// Skips the leading cap if there is one, then counts whole rings. In a prism with 4 points, point
// 2 of ring 0 is face 1 + 2 = 3. The point is not checked against the outline: the insert and
// append edits pass the outline count itself to name the slot just after a ring.
int32_t ModelObject::SideSurfaceIndex(int32_t point, int32_t ring) const
{
    if (kind != kKindExtrusion)
        return -1;
    return (EndCapSurfaceIndex(1) >= 0 ? 1 : 0) + point + ring * OutlineCount();
}

// k may equal the present slice count, which gives the number the next slice's face will take;
// ApplySlice depends on that.
int32_t ModelObject::SliceSurfaceIndex(int32_t k) const
{
    if (IsSpecial())
        return -1;
    return k + CountBaseSurfaces();
}

// The three mappings are cyclic shifts of (u, v, h), so none of them mirrors the shape and the
// winding of the outline means the same on every axis. For axis 1, (u, v, h) = (2, 3, 9) becomes x
// 9, y 2, z 3.
FixedPoint3 ModelObject::MapToExtrusionAxis(Fixed u, Fixed v, Fixed h) const
{
    switch (extrusionAxis) {
    case 1:
        return {h, u, v};
    case 2:
        return {v, h, u};
    default:
        return {u, v, h};
    }
}

// The inverse of MapToExtrusionAxis with the height dropped; the two switches must be changed
// together.
FixedPoint2 ModelObject::MapFromExtrusionAxis(const FixedPoint3& p) const
{
    switch (extrusionAxis) {
    case 1:
        return {p.y, p.z};
    case 2:
        return {p.z, p.x};
    default:
        return {p.x, p.y};
    }
}

// Gives the zero vector where no simple answer exists: faces of a polyhedron, sides of swept
// styles, and sides of a prism whose ends are offset. A side normal has the length of its edge,
// not length one, so callers that need a unit vector must scale it.
FixedPoint3 ModelObject::SurfaceNormal(int32_t face) const
{
    const FixedPoint3 none = {0, 0, 0};
    if (IsSpecial() || face < 0 || face >= CountSurfaces())
        return none;
    int32_t base = CountBaseSurfaces();
    if (face >= base) {
        SlicePlane* slice = GetSlice(face - base);
        return slice != nullptr ? slice->GetNormal() : none;
    }
    if (kind != kKindExtrusion)
        return none;
    if (face == EndCapSurfaceIndex(1))
        return MapToExtrusionAxis(0, 0, kFixedOne);
    if (face == EndCapSurfaceIndex(-1))
        return MapToExtrusionAxis(0, 0, -kFixedOne);
    if (sweepStyle != 1 || HasExtrusionOffsets())
        return none;
    // Heights are compared by their whole part, with one added back below zero since the shift
    // rounds down: -1.5 gives -1. Ends at 2.25 and 2.75 both give 2, so such a thin prism has no
    // side normals.
    auto whole = [](Fixed h) { return (h >> 16) + (h < 0 ? 1 : 0); };
    if (whole(bottomHeight) == whole(topHeight))
        return none;
    int32_t n = OutlineCount();
    int32_t i = face - (EndCapSurfaceIndex(1) >= 0 ? 1 : 0);
    if (i < 0 || i >= n)
        return none;
    // Side i runs from the point before it to point i, and side 0 starts at the last point. The
    // normal is that edge turned a quarter: from (0, 0) to (4, 0) it is (0, 4) in the outline's
    // plane. BuildExtrusionNode pairs the points the same way.
    int32_t j = i == 0 ? n - 1 : i - 1;
    FixedPoint2 pi = OutlinePoint(i), pj = OutlinePoint(j);
    return MapToExtrusionAxis(FixSub(pj.y, pi.y), FixSub(pi.x, pj.x), 0);
}

// ---- Shape queries ----

bool ModelObject::IsExtrusionType3() const { return kind == kKindExtrusion && extrusionType == 3; }

bool ModelObject::IsPrismStyle() const { return kind == kKindExtrusion && sweepStyle == 1; }

bool ModelObject::IsSweepStyle2or3() const
{
    return kind == kKindExtrusion && (sweepStyle == 2 || sweepStyle == 3);
}

bool ModelObject::IsSweepStyle4or5() const
{
    return kind == kKindExtrusion && (sweepStyle == 4 || sweepStyle == 5);
}

// A prism also answers 1 here, although neither of its ends is swept; test the style first where
// that matters.
int ModelObject::SweepEndCount() const
{
    if (kind != kKindExtrusion)
        return 0;
    return (sweepStyle == 3 || sweepStyle == 5) ? 2 : 1;
}

// The first pair shifts the outline at the bottom height, the second at the top height. Any
// nonzero value may slant the sides, so SurfaceNormal no longer works them out from the outline
// alone.
bool ModelObject::HasExtrusionOffsets() const
{
    if (kind != kKindExtrusion)
        return false;
    return endOffsets[0] != 0 || endOffsets[1] != 0 || endOffsets[2] != 0 || endOffsets[3] != 0;
}

// The segment count matters in styles 4 and 5 alone; the other styles take no count from it. An
// outline needs at least three points to enclose anything.
bool ModelObject::IsValid() const
{
    switch (kind) {
    case kKindRoot:
    case kKindGroup:
        return true;
    case kKindPolyhedron:
        return meshVertices != nullptr && meshFaces != nullptr;
    case kKindExtrusion:
        return extrusionAxis >= 1 && extrusionAxis <= 3 && sweepStyle >= 1 && sweepStyle <= 5
            && OutlineCount() > 2 && (sweepStyle < 4 || segmentCount >= 1);
    default:
        return false;
    }
}

// ---- Building ----

void ModelObject::BuildGeometry()
{
    // The surfaces outlive a rebuild while the nodes and their polygons do not, so each surface
    // must forget its render records here. RefitSurfaces hands out the new ones once the shape is
    // complete.
    DestroyRenderNodes();
    for (int32_t i = 0; surfaces != nullptr && i < surfaces->GetCount(); i++)
        if (Surface* s = PtrAt<Surface>(surfaces, i))
            s->ClearRenderRecords();
    if (localVertices == nullptr)
        return;
    switch (kind) {
    // The root gets one node without polygons, so that its members have something to be linked to.
    // A group falls to the default case and gets no node: its members link to the nodes of the
    // owner above it.
    case kKindRoot:
        AddRenderNode(new RenderNode(this));
        break;
    case kKindExtrusion: {
        // Vertex indexes are 16-bit: a shape that would need more corners is not built.
        if (OutlineCount() < 3 || CountRings() < 1
            || int64_t(OutlineCount()) * (CountRings() + 1) + 2 > 0xFFFF) {
            // With no vertices and no node, the later steps of the rebuild simply find nothing to
            // cut, light or place.
            localVertices->SetCount(0);
            break;
        }
        // An outline whose turn cannot be told either way (degenerate, or beyond what the side
        // tests can measure) is left as it is, so rebuilding never flips it back and forth.
        if (PolygonWinding(outline) == 0) {
            // The stored outline itself is turned round, not a copy, so a point number kept from
            // before a rebuild may name another point after it.
            outline->Reverse();
            if (PolygonWinding(outline) != 1)
                outline->Reverse();
        }
        ExtrusionShape shape;
        if (sweepStyle == 1)
            BuildPrismVertices(&shape);
        else
            BuildSweepVertices(&shape);
        BuildExtrusionNode(shape);
        break;
    }
    // Face k of the mesh is always added as polygon k, even when corners were left out, so that
    // surface slots keep matching the mesh.
    case kKindPolyhedron: {
        localVertices->SetCount(0);
        if (meshVertices != nullptr)
            meshVertices->CopyTo(localVertices);
        RenderNode* node = new RenderNode(this);
        AddRenderNode(node);
        for (int32_t k = 0; meshFaces != nullptr && k < meshFaces->GetCount(); k++) {
            DynArray* face = PtrAt<DynArray>(meshFaces, k);
            std::vector<uint16_t> indices;
            for (int32_t i = 0; face != nullptr && i < face->GetCount(); i++) {
                uint16_t index = 0;
                face->GetItem(i, &index);
                // A face naming a vertex that is not there keeps its place but loses the corner.
                if (index < localVertices->GetCount())
                    indices.push_back(index);
            }
            node->AddPolygon(indices.data(), int32_t(indices.size()), k, FindSurface(k));
        }
        // Taken before any slice has cut the node, so these local bounds are those of the whole
        // shape. RecomputeBounds measures the node as it stands when called.
        node->ComputeBounds(kBoundsLocal);
        std::copy(node->GetBounds(), node->GetBounds() + 6, localBounds);
        break;
    }
    default:
        break;
    }
}

// Writes two rings of n corners, the higher end first, which is the order the face numbers expect.
// With 4 points, bottom 0 and top 10, the top ring takes vertices 0 to 3 and the bottom ring 4 to
// 7; with the heights exchanged, the bottom ring comes first.
void ModelObject::BuildPrismVertices(ExtrusionShape* shape)
{
    int32_t n = OutlineCount();
    // Every vertex is written below.
    localVertices->SetCountForWrite(2 * n);
    *shape = {n, 1, 1, 1};
    const bool bottomFirst = bottomHeight > topHeight;
    int32_t bottomStart = bottomFirst ? 0 : n, topStart = bottomFirst ? n : 0;
    for (int32_t i = 0; i < n; i++) {
        FixedPoint2 p = OutlinePoint(i);
        FixedPoint3 b = MapToExtrusionAxis(
            FixAdd(p.x, endOffsets[0]), FixAdd(p.y, endOffsets[1]), bottomHeight);
        FixedPoint3 t
            = MapToExtrusionAxis(FixAdd(p.x, endOffsets[2]), FixAdd(p.y, endOffsets[3]), topHeight);
        localVertices->SetItem(bottomStart + i, &b);
        localVertices->SetItem(topStart + i, &t);
    }
}

// Vertices run from the higher end to the lower one: a point if that end is swept, rings growing
// towards the flat or middle ring, then the same in reverse. With 4 points and 3 segments swept
// both ways, the point is vertex 0, rings start at 1, 5, 9, 13 and 17, and the last point is
// vertex 21.
void ModelObject::BuildSweepVertices(ExtrusionShape* shape)
{
    const int32_t n = OutlineCount();
    const int32_t S = segmentCount < 1 ? 1 : segmentCount;
    const bool up = bottomHeight > topHeight;
    const bool both = sweepStyle == 3 || sweepStyle == 5;
    const bool startSwept = both || up;
    const bool finishSwept = both || !up;
    // H1 and O1 belong to the higher end and H2 and O2 to the lower one, whichever of bottom and
    // top that is. The rest of the method can then work downwards without asking again.
    const Fixed H1 = up ? bottomHeight : topHeight;
    const Fixed H2 = up ? topHeight : bottomHeight;
    const FixedPoint2 O1 = up ? FixedPoint2{endOffsets[0], endOffsets[1]}
                              : FixedPoint2{endOffsets[2], endOffsets[3]};
    const FixedPoint2 O2 = up ? FixedPoint2{endOffsets[2], endOffsets[3]}
                              : FixedPoint2{endOffsets[0], endOffsets[1]};

    shape->ringPoints = n;
    // Bands lie between neighbouring rings, so they are one fewer than the rings. The triangles at
    // each point are not among them: 3 segments on both ends make 5 rings and 4 bands.
    shape->bands = both ? 2 * S - 2 : S - 1;
    shape->firstCap = startSwept ? 0 : 1;
    shape->lastCap = finishSwept ? 0 : 1;
    // A is what one swept end adds to the full-size ring: S - 1 smaller rings and one point. If
    // the higher end is swept, those vertices come first and the full-size ring starts at A,
    // otherwise at 0.
    const int32_t A = (S - 1) * n + 1;
    // The rings and the points below write every vertex.
    localVertices->SetCountForWrite(n + (both ? 2 * A : A));
    const int32_t middle = startSwept ? A : 0;

    Fixed Hm, dH, R;
    FixedPoint2 Om, dO;
    const Fixed two = 2 * kFixedOne;
    if (both) {
        Hm = FixDiv(FixAdd(bottomHeight, topHeight), two);
        Om = {FixDiv(FixAdd(O1.x, O2.x), two), FixDiv(FixAdd(O1.y, O2.y), two)};
        // These are integer divisions of fixed-point values, so S steps may fall a little short of
        // the full distance. That is why the points below are placed from the exact heights and
        // offsets rather than from the running sums.
        dH = FixSub(H1, Hm) / S;
        dO = {FixSub(O1.x, Om.x) / S, FixSub(O1.y, Om.y) / S};
        R = FixSub(H1, Hm);
    } else {
        // The flat ring is always at the top height, the point at the bottom height.
        Hm = topHeight;
        Om = {endOffsets[2], endOffsets[3]};
        dH = FixSub(H1, H2) / S;
        dO = {FixSub(O1.x, O2.x) / S, FixSub(O1.y, O2.y) / S};
        R = FixSub(H1, H2);
    }
    BuildRingVertices(middle, Om.x, Om.y, Hm, kFixedOne);

    // t is the share of the way from the full-size ring to the point, and the scale follows a
    // quarter of an ellipse. Halfway up, t = 0.5 gives about 0.866, so the shape bulges rather
    // than tapering straight. The sign of t drops out in the square, which lets both ends share
    // this.
    auto ringScale = [&](Fixed h) {
        double t = FixedToDouble(FixDiv(FixSub(h, Hm), R));
        return DoubleToFixed(SafeSqrt(1.0 - t * t));
    };
    if (startSwept) {
        Fixed h = FixAdd(Hm, dH);
        FixedPoint2 o = {FixAdd(Om.x, dO.x), FixAdd(Om.y, dO.y)};
        // Rings are made from the full-size ring outwards but stored backwards, so that vertex
        // numbers still fall as the height rises. With one segment the loop does not run and the
        // end is a plain pyramid.
        for (int32_t d = 1; d <= S - 1; d++) {
            BuildRingVertices(middle - d * n, o.x, o.y, h, ringScale(h));
            h = FixAdd(h, dH);
            o = {FixAdd(o.x, dO.x), FixAdd(o.y, dO.y)};
        }
        FixedPoint3 point = MapToExtrusionAxis(O1.x, O1.y, H1);
        localVertices->SetItem(0, &point);
    }
    if (finishSwept) {
        Fixed h = FixSub(Hm, dH);
        FixedPoint2 o = {FixSub(Om.x, dO.x), FixSub(Om.y, dO.y)};
        // The mirror of the loop above: heights fall and vertex numbers rise from the full-size
        // ring.
        for (int32_t d = 1; d <= S - 1; d++) {
            BuildRingVertices(middle + d * n, o.x, o.y, h, ringScale(h));
            h = FixSub(h, dH);
            o = {FixSub(o.x, dO.x), FixSub(o.y, dO.y)};
        }
        FixedPoint3 point = MapToExtrusionAxis(O2.x, O2.y, H2);
        localVertices->SetItem(localVertices->GetCount() - 1, &point);
    }
}

// The outline shrinks about its own origin, not about its centre, and is shifted afterwards. At
// scale 0 every corner would fall on the offset, which is where the end point is put.
void ModelObject::BuildRingVertices(
    int32_t first, Fixed offsetX, Fixed offsetY, Fixed height, Fixed scale)
{
    for (int32_t i = 0; i < OutlineCount(); i++) {
        FixedPoint2 p = OutlinePoint(i);
        FixedPoint3 v = MapToExtrusionAxis(
            FixAdd(FixMul(p.x, scale), offsetX), FixAdd(FixMul(p.y, scale), offsetY), height);
        localVertices->SetItem(first + i, &v);
    }
}

// Adds polygons strictly in face-number order: first cap or fan, the bands, last cap or fan. The
// running f must agree with EndCapSurfaceIndex and SideSurfaceIndex, or surfaces would land on the
// wrong faces. A 4-point prism gives cap 0-1-2-3 as face 0, side 0-3-7-4 as face 1 and cap 7-6-5-4
// as face 5.
void ModelObject::BuildExtrusionNode(const ExtrusionShape& shape)
{
    RenderNode* node = new RenderNode(this);
    AddRenderNode(node);
    const int32_t n = shape.ringPoints;
    int32_t v = 0, f = 0;
    auto prev = [n](int32_t i) { return i == 0 ? n - 1 : i - 1; };
    // A band's quads and a point's triangles are built in place: a shape has many.
    auto add = [&](std::initializer_list<int32_t> corners) {
        // Room for a quad, the largest shape passed to add; caps have as many corners as the
        // outline and go through a vector instead.
        uint16_t indices[4];
        int32_t count = 0;
        for (int32_t c : corners)
            indices[count++] = uint16_t(c);
        node->AddPolygon(indices, count, f, FindSurface(f));
        f++;
    };
    node->ReservePolygons(
        (shape.firstCap ? 1 : n) + shape.bands * n + (shape.lastCap ? 1 : n));
    if (shape.firstCap) {
        std::vector<uint16_t> cap;
        cap.reserve(size_t(n));
        for (int32_t i = 0; i < n; i++)
            cap.push_back(uint16_t(v + i));
        node->AddPolygon(cap.data(), n, f, FindSurface(f));
        f++;
    } else {
        // The point is a single vertex ahead of the first ring, so v moves on by one and then
        // names that ring.
        int32_t point = v;
        v += 1;
        for (int32_t i = 0; i < n; i++)
            add({point, v + prev(i), v + i});
    }
    for (int32_t band = 0; band < shape.bands; band++) {
        for (int32_t i = 0; i < n; i++)
            add({v + i, v + prev(i), v + prev(i) + n, v + i + n});
        // After the last band v names the last ring, which both the closing cap and the closing
        // fan start from. With no bands it is still the first ring, as a one-segment sweep needs.
        v += n;
    }
    if (shape.lastCap) {
        std::vector<uint16_t> cap;
        cap.reserve(size_t(n));
        // Corners go in the opposite order to the first cap, so that the two caps face away from
        // each other.
        for (int32_t i = n - 1; i >= 0; i--)
            cap.push_back(uint16_t(v + i));
        node->AddPolygon(cap.data(), n, f, FindSurface(f));
        f++;
    } else {
        int32_t point = v + n;
        for (int32_t i = 0; i < n; i++)
            add({v + i, v + prev(i), point});
    }
    node->ComputeBounds(kBoundsLocal);
    std::copy(node->GetBounds(), node->GetBounds() + 6, localBounds);
}

void ModelObject::UpdateWorldGeometry()
{
    // The hook calls out of the model, which a helper thread may not do.
    if (StreamBusyHook != nullptr && !OnHelper())
        StreamBusyHook(128);
    // The world transform is the local one followed by the parent's, so the parent must be up to
    // date first. Update and ScaleBy both finish an object before they turn to its members.
    localTransform->CopyTo(*worldTransform);
    if (parent != nullptr)
        worldTransform->Concat(*parent->worldTransform);
    if (localVertices != nullptr && worldVertices != nullptr) {
        int32_t count = localVertices->GetCount();
        worldVertices->SetCountForWrite(count);
        for (int32_t i = 0; i < count; i++) {
            FixedPoint3 p;
            localVertices->GetItem(i, &p);
            p = worldTransform->Apply(p);
            worldVertices->SetItem(i, &p);
        }
    }
    // The limits start inside out so that the first node sets them. An object without nodes keeps
    // them that way; for a group, UpdateGroupBounds must follow to give real values.
    int16_t b[6] = {32767, 32767, 32767, -32768, -32768, -32768};
    const bool lightLater = LightingLater();
    for (int32_t k = 0; k < CountRenderNodes(); k++) {
        RenderNode* node = GetRenderNode(k);
        node->ComputeBounds(kBoundsWorld);
        node->UpdateNormals(lightLater);
        const int16_t* nb = node->GetBounds();
        for (int a = 0; a < 3; a++) {
            b[a] = std::min(b[a], nb[a]);
            b[a + 3] = std::max(b[a + 3], nb[a + 3]);
        }
    }
    std::copy(b, b + 6, worldBounds);
    // Comes last because the index should be told once worldBounds holds the new values.
    MemberIndexBoundsChanged(this);
}

void ModelObject::RefitSurfaces()
{
    // Coordinates made for the old shape (or for a texture since taken away) are stale.
    for (int32_t n = 0; n < CountRenderNodes(); n++)
        for (int32_t i = 0; i < GetRenderNode(n)->CountPolygons(); i++)
            GetRenderNode(n)->GetPolygon(i)->DropTextureMappings();
    // An object being read is shown before any of its faces' places is asked for.
    const bool whenUsed = LightingLater();
    for (int32_t k = 0; surfaces != nullptr && k < surfaces->GetCount(); k++) {
        Surface* s = PtrAt<Surface>(surfaces, k);
        if (s == nullptr)
            continue;
        // A face may have no polygon, for instance when slices cut it away. Its surface is kept
        // for a later shape but holds no record meanwhile.
        if (SurfaceRender* record = GetSurfacePolygon(k); record != nullptr && whenUsed)
            s->PlaceOnWhenUsed(record, localVertices);
        else if (record != nullptr)
            s->PlaceOn(record, localVertices);
        else
            s->ClearRenderRecords();
    }
    // The flag says the surfaces have just been placed, so those still standing on their record
    // need not be placed again.
    ReprojectObjectTextures(true);
}

// Each node has one set of bounds that holds whatever was computed last, so the local values must
// be read out before the world ones are asked for. The nodes are left holding world bounds.
void ModelObject::RecomputeBounds()
{
    int16_t lb[6] = {32767, 32767, 32767, -32768, -32768, -32768};
    int16_t wb[6] = {32767, 32767, 32767, -32768, -32768, -32768};
    for (int32_t k = 0; k < CountRenderNodes(); k++) {
        RenderNode* node = GetRenderNode(k);
        node->ComputeBounds(kBoundsLocal);
        for (int a = 0; a < 3; a++) {
            lb[a] = std::min(lb[a], node->GetBounds()[a]);
            lb[a + 3] = std::max(lb[a + 3], node->GetBounds()[a + 3]);
        }
        node->ComputeBounds(kBoundsWorld);
        for (int a = 0; a < 3; a++) {
            wb[a] = std::min(wb[a], node->GetBounds()[a]);
            wb[a + 3] = std::max(wb[a + 3], node->GetBounds()[a + 3]);
        }
    }
    std::copy(lb, lb + 6, localBounds);
    std::copy(wb, wb + 6, worldBounds);
    MemberIndexBoundsChanged(this);
}

// ---- Surface slots ----

void ModelObject::InsertSurfaceSlots(int32_t at, int32_t count)
{
    if (surfaces == nullptr)
        return;
    // Slots past the end of the list are null already.
    if (at < 0 || at > surfaces->GetCount())
        return;
    // Null slots go in at the same place each time, so the surfaces from there on move up by
    // count. A slot at the very end of the list is allowed as well.
    Surface* none = nullptr;
    for (int32_t i = 0; i < count; i++)
        surfaces->InsertAt(at, &none);
}

// Each removal closes the gap, so the next slot to go is again at the same index. The list may be
// shorter than the face count, and the loop simply stops at its end.
void ModelObject::RemoveSurfaceSlots(int32_t at, int32_t count)
{
    if (surfaces == nullptr)
        return;
    for (int32_t i = 0; i < count && at >= 0 && at < surfaces->GetCount(); i++) {
        if (Surface* s = PtrAt<Surface>(surfaces, at))
            s->Destroy();
        surfaces->RemoveAt(at);
    }
}

// ---- Extrusion edits ----

void ModelObject::SetPrismEnds(int on)
{
    // The bottom is the end that changes between point and cap. When it is the higher end its cap
    // is face 0, otherwise the last base face. The slot is found from the old style, so sweepStyle
    // must change after the slots do: with 4 points in style 2 there are 5 base faces, and the new
    // cap takes slot 5.
    const bool up = bottomHeight > topHeight;
    if (on) {
        InsertSurfaceSlots(up ? 0 : CountBaseSurfaces(), 1);
        sweepStyle = 1;
    } else {
        RemoveSurfaceSlots(up ? 0 : CountBaseSurfaces() - 1, 1);
        sweepStyle = 2;
    }
}

// Swaps the flat end for a second set of rings, or back. With 4 points and 3 segments, style 4 has
// 13 base faces; the cap's slot goes and 12 empty ones take its place, giving the 24 of style 5.
// Going back, the half on the top height's side is dropped for one cap slot. The other half keeps
// its surfaces throughout.
void ModelObject::SetBothEndsSwept(int on)
{
    const bool up = bottomHeight > topHeight;
    if (on) {
        int32_t p = up ? CountBaseSurfaces() - 1 : 0;
        int32_t count = CountBaseSurfaces() - 1;
        RemoveSurfaceSlots(p, 1);
        InsertSurfaceSlots(p, count);
        sweepStyle = sweepStyle == 2 ? 3 : 5;
    } else {
        int32_t m = CountBaseSurfaces() / 2;
        int32_t p = up ? m : 0;
        RemoveSurfaceSlots(p, m);
        InsertSurfaceSlots(p, 1);
        sweepStyle = sweepStyle == 3 ? 2 : 4;
    }
}

// Rings are added or removed next to the full-size ring, so those nearest the points keep their
// surfaces. With 4 points swept both ways, going from 3 segments to 2 gives p = 12 - 4 = 8 and k =
// 8: slots 8 to 15 go, and the 16 left are two rings of 4 on each side.
void ModelObject::SetSegments(int a)
{
    const bool up = bottomHeight > topHeight;
    const bool both = sweepStyle == 3 || sweepStyle == 5;
    const int32_t n = OutlineCount();
    const int32_t S = segmentCount;
    int32_t p = (up || both) ? S * n : 1;
    int32_t diff = (a - S) * n;
    if (diff < 0 && (up || both))
        p += diff;
    int32_t k = diff < 0 ? -diff : diff;
    if (both)
        k *= 2;
    if (a > S)
        InsertSurfaceSlots(p, k);
    else
        RemoveSurfaceSlots(p, k);
    segmentCount = int16_t(a);
    // Styles 2 and 3 stand for one segment, and 4 and 5 for more, so the style has to follow the
    // count.
    if (a != 1) {
        if (sweepStyle == 2)
            sweepStyle = 4;
        else if (sweepStyle == 3)
            sweepStyle = 5;
    } else {
        if (sweepStyle == 4)
            sweepStyle = 2;
        else if (sweepStyle == 5)
            sweepStyle = 3;
    }
}

// Moves to the wanted style in small steps, each of which shifts the surface slots to suit, and
// rebuilds once at the end. Style 4 or 5 asked for with one segment ends as 2 or 3.
void ModelObject::SetSweepStyle(int style, int segments)
{
    if (kind != kKindExtrusion || style < 1 || style > 5)
        return;
    if (style <= 3 || segments < 1)
        segments = 1;
    // A segment count beyond what the 16-bit vertex indexes can reach is refused.
    if (int64_t(segments) * 2 * OutlineCount() + 2 > 0xFFFF)
        return;
    const bool both = style == 3 || style == 5;
    // The order of the tests matters, since the sweep edits expect a shape that is no longer a
    // prism. From style 1 to style 5 with 3 segments, the passes go 1, 2, 3, 5 and the fourth
    // stops. On the way back to 1, the segments fall to one first, then the second swept end goes,
    // then the bottom gets its cap.
    for (int guard = 0; guard < 8; guard++) {
        const bool prism = sweepStyle == 1;
        const bool curBoth = sweepStyle == 3 || sweepStyle == 5;
        const int curSeg = segmentCount;
        if ((style == 1) == prism && both == curBoth && segments == curSeg)
            break;
        if (prism && style != 1)
            SetPrismEnds(0);
        else if (!curBoth && both)
            SetBothEndsSwept(1);
        else if (segments != curSeg)
            SetSegments(segments);
        else if (curBoth && !both)
            SetBothEndsSwept(0);
        else if (!prism && style == 1)
            SetPrismEnds(1);
    }
    Rebuild();
}

void ModelObject::UpdateSweepEnds(int segments)
{
    if (kind == kKindExtrusion && (sweepStyle == 4 || sweepStyle == 5))
        SetSweepStyle(sweepStyle, segments);
}

void ModelObject::OffsetHeights(Fixed db, Fixed dt)
{
    if (kind != kKindExtrusion)
        return;
    bottomHeight = FixAdd(bottomHeight, db);
    topHeight = FixAdd(topHeight, dt);
    Rebuild();
}

void ModelObject::OffsetEnds(Fixed dbx, Fixed dby, Fixed dtx, Fixed dty)
{
    if (kind != kKindExtrusion)
        return;
    endOffsets[0] = FixAdd(endOffsets[0], dbx);
    endOffsets[1] = FixAdd(endOffsets[1], dby);
    endOffsets[2] = FixAdd(endOffsets[2], dtx);
    endOffsets[3] = FixAdd(endOffsets[3], dty);
    Rebuild();
}

// Exchanges the ends. With a single cap, which stays at topHeight, the flat end changes sides, so
// its surface moves from the first base slot to the last or the reverse. It is taken out with
// plain RemoveAt because RemoveSurfaceSlots would destroy it. The clamp covers a list shorter than
// the face count.
void ModelObject::FlipExtrusion()
{
    if (kind != kKindExtrusion)
        return;
    if (surfaces != nullptr && (sweepStyle == 2 || sweepStyle == 4)) {
        int32_t base = CountBaseSurfaces();
        int32_t p = bottomHeight > topHeight ? base - 1 : 0;
        if (p >= 0 && p < surfaces->GetCount()) {
            Surface* s = PtrAt<Surface>(surfaces, p);
            surfaces->RemoveAt(p);
            surfaces->InsertAt(std::clamp(base - p - 1, 0, surfaces->GetCount()), &s);
        }
    }
    std::swap(bottomHeight, topHeight);
    std::swap(endOffsets[0], endOffsets[2]);
    std::swap(endOffsets[1], endOffsets[3]);
    Rebuild();
}

// The new point splits the side that ended at index, or side 0 when it goes after the last point.
// Links of the split side are dropped, as it no longer covers the same area.
void ModelObject::InsertOutlinePoint(int32_t index, const FixedPoint2& point)
{
    const int32_t n = OutlineCount();
    if (kind != kKindExtrusion || index < 0 || index > n)
        return;
    const int32_t q = index == n ? 0 : index;
    // Works from the last ring back so that the slots of earlier rings have not moved yet, and
    // leaves the outline for last because SideSurfaceIndex multiplies by its count. With 4 points
    // in style 3 and index 1, slots go in at 5 and then at 1.
    for (int32_t r = CountRings() - 1; r >= 0; r--) {
        UnlinkSurfaces(SideSurfaceIndex(q, r), nullptr, -1, -1);
        InsertSurfaceSlots(SideSurfaceIndex(index, r), 1);
    }
    outline->InsertAt(index, &point);
    Rebuild();
}

// The sides before and after the point become one, so both lose their links. The later side keeps
// its surface and the earlier one's slot goes. An outline of three points is refused, since two
// enclose nothing.
void ModelObject::DeleteOutlinePoint(int32_t index)
{
    const int32_t n = OutlineCount();
    if (kind != kKindExtrusion || index < 0 || index >= n || n <= 3)
        return;
    const int32_t q = index + 1 == n ? 0 : index + 1;
    for (int32_t r = CountRings() - 1; r >= 0; r--) {
        UnlinkSurfaces(SideSurfaceIndex(index, r), nullptr, -1, -1);
        UnlinkSurfaces(SideSurfaceIndex(q, r), nullptr, -1, -1);
        RemoveSurfaceSlots(SideSurfaceIndex(index, r), 1);
    }
    outline->RemoveAt(index);
    Rebuild();
}

// Adds copies of the last point and empty slots for their sides, without rebuilding, so the caller
// can move the points first and must rebuild afterwards. Each pass uses the current outline count,
// which is why the outline grows inside the loop.
void ModelObject::AppendOutlinePoints(int32_t count)
{
    const int32_t n = OutlineCount();
    if (kind != kKindExtrusion || count < 0 || n == 0)
        return;
    const FixedPoint2 last = OutlinePoint(n - 1);
    for (int32_t c = 0; c < count; c++) {
        for (int32_t r = CountRings() - 1; r >= 0; r--)
            InsertSurfaceSlots(SideSurfaceIndex(n, r), 1);
        outline->InsertAt(n, &last);
    }
}

// Later points close up after each removal, so the same index s is removed count times. Like
// AppendOutlinePoints it leaves the rebuild to the caller.
void ModelObject::TrimOutlinePoints(int32_t count)
{
    const int32_t n = OutlineCount();
    if (kind != kKindExtrusion || count < 0 || count > n - 3)
        return;
    const int32_t s = n - count;
    for (int32_t c = 0; c < count; c++) {
        for (int32_t r = CountRings() - 1; r >= 0; r--)
            RemoveSurfaceSlots(SideSurfaceIndex(s, r), 1);
        outline->RemoveAt(s);
    }
}

void ModelObject::MoveOutlinePoint(int32_t index, Fixed dx, Fixed dy)
{
    const int32_t n = OutlineCount();
    if (kind != kKindExtrusion || index < 0 || index >= n)
        return;
    MoveListedPoints(outline, index, false, dx, dy);
    Rebuild();
}

void ModelObject::MoveOutlineEdge(int32_t index, Fixed dx, Fixed dy)
{
    const int32_t n = OutlineCount();
    if (kind != kKindExtrusion || index < 0 || index >= n)
        return;
    MoveListedPoints(outline, index, true, dx, dy);
    Rebuild();
}

// ---- Slices ----

void ModelObject::EnsureSliceList()
{
    if (slices == nullptr)
        slices = DynArray::Create(0, int32_t(sizeof(SlicePlane*)), 4);
}

// The object keeps the slice and deletes it in Destroy. The slot is added before the slice, while
// the slice count still gives the new face's number; afterwards it would be one too high.
void ModelObject::ApplySlice(SlicePlane* slice)
{
    if (slice == nullptr || IsSpecial())
        return;
    EnsureSliceList();
    if (slices == nullptr)
        return;
    InsertSurfaceSlots(SliceSurfaceIndex(CountSlices()), 1);
    slices->Append(&slice);
    Rebuild();
}

// The slice is handed back rather than deleted, so it belongs to the caller again. Its face number
// is worked out while it is still listed, and links are dropped before the surface is destroyed.
void ModelObject::RemoveSlice(SlicePlane* slice)
{
    if (slices == nullptr || slice == nullptr)
        return;
    int k = slices->Find(&slice);
    if (k < 0)
        return;
    int32_t f = SliceSurfaceIndex(k);
    UnlinkSurfaces(f, nullptr, -1, -1);
    RemoveSurfaceSlots(f, 1);
    slices->RemoveAt(k);
    Rebuild();
}
