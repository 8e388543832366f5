/*
 * Collects the face polygons of each surface while a scene is walked and offers them to a derived
 * class through virtual hooks. BeginGroup stores the object's points, BeginSurface starts one
 * polygon list for each side, AddPolygon cuts outlines into those lists or appends them, and
 * EndSurface calls SurfaceDone before freeing them. Polygons hold point ids, so groupPoints must
 * last until EndGroup and addedPoints until the surface ends. A record owns its ids and children:
 * when one is copied, one of the two must give up the pointers, or a list is destroyed twice.
 */
#include "game/BrushBuilder.h"

#include <cmath>

#include "model/Attribute.h"
#include "model/AttributeList.h"
#include "model/EntityRecord.h"
#include "model/ModelObject.h"
#include "model/Surface.h"
#include "model/TextureEntry.h"

namespace {

DynArray* NewRecordList() { return DynArray::Create(0, int32_t(sizeof(PolygonRecord)), 4); }

DynArray* NewPointList() { return DynArray::Create(0, int32_t(sizeof(Point3d)), 4); }

} // namespace

BrushBuilder::~BrushBuilder()
{
    DestroyFaceList(side0Faces);
    DestroyFaceList(side2Faces);
    DestroyFaceList(groupPolygons);
    for (DynArray** list : {&groupPoints, &addedPoints, &remapTable, &surfaceFace})
        if (*list) {
            (*list)->Destroy();
            *list = nullptr;
        }
}

void BrushBuilder::Init()
{
    SceneWalker::Init();
    skipOption = 0;
}

int BrushBuilder::Begin(MapSink* s, int32_t kind, double unit)
{
    SceneWalker::Begin(s, kind, unit);
    BeginFile(s, kind, unit);
    return 0;
}

int BrushBuilder::End()
{
    FinishFile();
    return SceneWalker::End();
}

int32_t BrushBuilder::SetSkipOption(int32_t value)
{
    int32_t old = skipOption;
    skipOption = value;
    return old;
}

// Recurses through copies of the children, so the pointers still stored in the children array are
// stale until that array is destroyed right after the loop. The record's own pointers are cleared,
// so a second call on it does nothing.
void BrushBuilder::DestroyRecord(PolygonRecord* record)
{
    if (record->ids) {
        record->ids->Destroy();
        record->ids = nullptr;
    }
    if (record->children) {
        int32_t n = record->children->GetCount();
        for (int32_t i = 0; i < n; i++) {
            PolygonRecord child;
            record->children->GetItem(i, &child);
            DestroyRecord(&child);
        }
        record->children->Destroy();
        record->children = nullptr;
    }
}

void BrushBuilder::DestroyFaceList(DynArray*& list)
{
    if (!list)
        return;
    int32_t n = list->GetCount();
    for (int32_t i = 0; i < n; i++) {
        PolygonRecord record;
        list->GetItem(i, &record);
        DestroyRecord(&record);
    }
    list->Destroy();
    list = nullptr;
}

int16_t BrushBuilder::AddPoint(const Point3d& p)
{
    int32_t count = addedPoints ? addedPoints->GetCount() : kMaxAddedPoints;
    if (count >= kMaxAddedPoints || addedPoints->Append(&p) < 0) {
        surfaceOverflow = true;
        return 0;
    }
    // The first point gets -1; with 32767 points stored the next gets -32768, the lowest int16,
    // hence the limit of 32768. 0 stays free to mean failure.
    return int16_t(-(count + 1));
}

int BrushBuilder::BeginGroup(DynArray* points, ColorPair front, ColorPair back, int32_t layer)
{
    DestroyFaceList(groupPolygons);
    if (groupPoints)
        groupPoints->Destroy();
    groupPoints = NewPointList();
    groupPolygons = NewRecordList();
    DynArray* copy = DynArray::Create(0, int32_t(sizeof(FixedPoint3)), 4);
    if (points && copy)
        CopyPoints(points, copy);
    int32_t n = copy ? copy->GetCount() : 0;
    // Stopping at 32767 points keeps the highest group id, 32767, within int16.
    for (int32_t i = 0; i < n && i < kMaxGroupPoints; i++) {
        FixedPoint3 f = {};
        copy->GetItem(i, &f);
        Point3d p = {FixedToDouble(f.x), FixedToDouble(f.y), FixedToDouble(f.z)};
        groupPoints->Append(&p);
    }
    if (copy)
        copy->Destroy();
    return 0;
}

int BrushBuilder::EndGroup()
{
    // The hook may need the group's points and polygons, so it runs before they are freed.
    WriteObjectEntity();
    DestroyFaceList(groupPolygons);
    if (groupPoints) {
        groupPoints->Destroy();
        groupPoints = nullptr;
    }
    return 0;
}

int BrushBuilder::BeginSurface(
    DynArray* indices, ColorPair side0, ColorPair side2, Fixed nx, Fixed ny, Fixed nz)
{
    DestroyFaceList(side0Faces);
    DestroyFaceList(side2Faces);
    if (addedPoints)
        addedPoints->Destroy();
    surfaceOverflow = false;

    double x = FixedToDouble(nx), y = FixedToDouble(ny), z = FixedToDouble(nz);
    NormaliseVector3(&x, &y, &z);
    normal[0] = x;
    normal[1] = y;
    normal[2] = z;
    // The largest component names the axis and its sign the direction: (0, 0.6, -0.8) gives -3. On
    // a tie x goes before y, and y before z.
    double ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    if (ax >= ay && ax >= az)
        axis = x > 0 ? 1 : -1;
    else if (ay >= ax && ay >= az)
        axis = y > 0 ? 2 : -2;
    else
        axis = z > 0 ? 3 : -3;

    PolygonRecord own;
    own.sideTag = 3;
    own.colorA = side0.a;
    own.colorB = side0.b;
    for (int i = 0; i < 3; i++)
        own.normal[i] = normal[i];
    own.axis = axis;
    own.face = currentFace;
    own.surface = currentFace ? currentFace->surface : nullptr;
    own.ids = NewIdList();
    int32_t n = indices ? indices->GetCount() : 0;
    for (int32_t i = 0; i < n && own.ids; i++) {
        int16_t index = 0;
        indices->GetItem(i, &index);
        int16_t id = int16_t(index + 1);
        own.ids->Append(&id);
    }

    // The copy shares own's ids pointer until it gets a list of its own below; otherwise both
    // DestroyRecord calls would free the same list.
    PolygonRecord back = own;
    back.sideTag = 2;
    back.colorA = side2.a;
    back.colorB = side2.b;
    back.ids = NewIdList();

    side2Faces = NewRecordList();
    side0Faces = NewRecordList();
    if (back.ids && HasClockwiseCorner(back.ids) && side2Faces && side2Faces->Append(&back) >= 0)
        back.ids = nullptr;
    DestroyRecord(&back);
    if (surfaceFace) {
        surfaceFace->Destroy();
        surfaceFace = nullptr;
    }
    if (own.ids && HasClockwiseCorner(own.ids) && side0Faces) {
        // A separate copy, because CutOpening destroys a face's ids once it is cut, while later
        // features still have to be clipped to the whole face. If the copy fails, surfaceFace
        // stays null and features are not clipped.
        surfaceFace = NewIdList();
        if (surfaceFace && own.ids->CopyTo(surfaceFace) != 0) {
            surfaceFace->Destroy();
            surfaceFace = nullptr;
        }
        if (side0Faces->Append(&own) >= 0)
            own.ids = nullptr;
    }
    DestroyRecord(&own);

    addedPoints = NewPointList();
    return 0;
}

// Asks the feature's own texture first, then the surface's, then the object's. Tags 1 and 3 look
// up side 0, other tags side 2.
int BrushBuilder::SurfaceHasImage(const PolygonRecord& record) const
{
    if (record.feature && record.feature->texture && record.feature->texture->HasImage())
        return 1;
    int side = (record.sideTag == 1 || record.sideTag == 3) ? 0 : 2;
    if (record.surface) {
        TextureEntry* t = record.surface->GetTexture(side);
        if (t && t->HasImage())
            return 1;
    }
    if (record.face && record.face->object) {
        TextureEntry* t = record.face->object->GetTexture(side);
        if (t && t->HasImage())
            return 1;
    }
    return 0;
}

// Clears kEntitySolid and sets kEntityExpandOut in the object's entity record. A record whose
// solid flag is already clear is left alone, so the repeated calls from AddPolygon are harmless;
// an object without the attribute gets a default record with class_id 1.
void BrushBuilder::MakeObjectHollow()
{
    AttributeList* list = currentObject ? currentObject->GetAttributes() : nullptr;
    if (!list)
        return;
    Attribute* attribute = nullptr;
    uint8_t bytes[EntityRecord::kSize];
    if (list->FindByType(kAttributeHexen, &attribute)) {
        EntityRecord record;
        if (!attribute->GetEntityRecord(&record) || !(record.object_flags & kEntitySolid))
            return;
        record.object_flags &= ~uint32_t(kEntitySolid);
        record.object_flags |= kEntityExpandOut;
        record.ToBytes(bytes);
        list->SetData(attribute, bytes, uint32_t(EntityRecord::kSize));
        return;
    }
    EntityRecord record;
    record.SetDefaults();
    record.class_id = 1;
    record.object_flags = (record.object_flags & ~uint32_t(kEntitySolid)) | kEntityExpandOut;
    record.ToBytes(bytes);
    list->Add(kAttributeHexen, "HEXEN 2", 7, bytes, uint32_t(EntityRecord::kSize));
}

int BrushBuilder::AddPolygon(
    DynArray* points, uint32_t colorA, uint32_t colorB, int32_t side, int32_t source)
{
    uint16_t kind = uint16_t(colorB >> 16);
    if (skipOption && kind >= 0xF000 && currentFeature && !currentFeature->hasFlatOutline
        && side != 1000)
        return 0;
    // For source 1, a kind of 0xF000 or more on side 0 is dropped. Other polygons go on as kind 0,
    // so kind 0xFF00 on side 2 ends in the branches for kinds below 0x1000.
    if (source == 1 && side != 1000) {
        if (kind >= 0xF000 && side == 0)
            return 0;
        kind = 0;
    }
    if (source == 2 && kind >= 0x1000)
        return 0;
    if (side == 1000)
        return 0;
    if (source == 1 && kind >= 0x1000)
        return 0;

    MakeObjectHollow();

    int32_t n = points ? points->GetCount() : 0;
    if (n <= 2 || !addedPoints)
        return 0;

    PolygonRecord r;
    r.colorA = colorA;
    r.colorB = (colorB & 0xFFFF) | (uint32_t(kind) << 16);
    for (int i = 0; i < 3; i++)
        r.normal[i] = normal[i];
    r.axis = 0;
    r.feature = currentFeature;
    r.fromOutline = 1;
    r.ids = NewIdList();
    if (!r.ids)
        return 0;
    for (int32_t k = 0; k < n; k++) {
        FixedPoint3 f = {};
        points->GetItem(source == 1 ? n - 1 - k : k, &f);
        Point3d p = {FixedToDouble(f.x), FixedToDouble(f.y), FixedToDouble(f.z)};
        int16_t id = AddPoint(p);
        if (id == 0) {
            DestroyRecord(&r);
            return 0;
        }
        r.ids->Append(&id);
    }
    // Source 1 points were read backwards above; if that leaves no clockwise corner they are
    // turned round again, since CutOpening ignores an opening without one.
    if (source == 1 && !HasClockwiseCorner(r.ids))
        r.ids->Reverse();
    // A feature drawn partly past its surface's edge: only the part on the face is cut and
    // written, so it never sticks out of the surface it sits on; wholly off it, nothing is.
    if (source == 3 && surfaceFace) {
        DynArray* onFace = BuildFeaturePolygon(surfaceFace, r.ids);
        r.ids->Destroy();
        r.ids = onFace;
        if (!onFace)
            return 0;
    }

    // When both sides are needed, r goes to the side-2 list and r2 to the side-0 list: that is
    // with side 1, or with a kind below 0xF000 whatever the side. Otherwise r alone serves its one
    // side and r2 stays without ids.
    PolygonRecord r2 = r;
    r2.ids = nullptr;
    if (side == 1 || kind < 0xF000) {
        r.sideTag = 2;
        r2.sideTag = 3;
        r2.ids = NewIdList();
        if (!r2.ids || r.ids->CopyTo(r2.ids) != 0) {
            DestroyRecord(&r);
            DestroyRecord(&r2);
            return 0;
        }
    } else {
        r.sideTag = side == 0 ? 3 : 2;
    }

    auto cutInto = [&](DynArray* list, const PolygonRecord& outline) {
        if (list && list->GetCount() > 0)
            AddFeatures(list, outline);
    };
    // Judges a list by its first record, which BeginSurface makes the surface's own polygon when
    // it stores one.
    auto firstIsSolid = [](DynArray* list) {
        PolygonRecord first;
        return list && list->GetCount() > 0 && list->GetItem(0, &first) == 0
            && first.KindWord() >= 0x1000;
    };
    // Moves the record into the list, or frees it if that fails; either way it ends up empty, so
    // destroying it again at the end does nothing.
    auto append = [](DynArray* list, PolygonRecord& record) {
        if (list && record.ids && list->Append(&record) >= 0)
            record.ids = nullptr;
        DestroyRecord(&record);
    };

    // The outline is cut into the faces before it is appended, or it would be among the faces
    // being cut.
    if (kind >= 0xF000) {
        if (side == 0) {
            cutInto(side0Faces, r);
            append(side0Faces, r);
        } else if (side == 1) {
            cutInto(side0Faces, r2);
            cutInto(side2Faces, r);
            append(side0Faces, r2);
            append(side2Faces, r);
        } else {
            cutInto(side2Faces, r);
            append(side2Faces, r);
        }
    } else if (kind >= 0x1000) {
        // Kinds from 0x1000 to 0xEFFF are appended on both sides, but cut only a list whose first
        // polygon has a kind of at least 0x1000.
        if (firstIsSolid(side2Faces))
            cutInto(side2Faces, r);
        if (firstIsSolid(side0Faces))
            cutInto(side0Faces, r2);
        append(side2Faces, r);
        append(side0Faces, r2);
    } else if (SurfaceHasImage(r)) {
        // The kind word becomes 0xFF00 and the low 16 bits stay: colorB 0x00000080 turns into
        // 0xFF000080. r has neither surface nor face set, so the image found is the feature's own.
        // No face is cut here.
        r.colorB = (r.colorB & 0xFFFF) | (0xFF00u << 16);
        r2.colorB = r.colorB;
        append(side2Faces, r);
        append(side0Faces, r2);
    } else {
        // Without an image the outline only cuts the faces and is not stored itself.
        if (firstIsSolid(side2Faces))
            cutInto(side2Faces, r);
        if (firstIsSolid(side0Faces))
            cutInto(side0Faces, r2);
        DestroyRecord(&r);
        DestroyRecord(&r2);
    }
    DestroyRecord(&r);
    DestroyRecord(&r2);
    return 0;
}

int BrushBuilder::EndSurface()
{
    int32_t added = addedPoints ? addedPoints->GetCount() : 0;
    remapTable = DynArray::Create(added, 2, 4);
    if (!surfaceOverflow && remapTable && groupPolygons) {
        for (DynArray* list : {side2Faces, side0Faces}) {
            int32_t n = list ? list->GetCount() : 0;
            for (int32_t i = 0; i < n; i++) {
                PolygonRecord record;
                list->GetItem(i, &record);
                RemapSharedVertices(&record, list == side0Faces);
                // GetItem filled a copy, so the remapped record has to be written back.
                list->SetItem(i, &record);
            }
        }
    }
    if (surfaceOverflow)
        droppedSurfaces++;
    // Runs after an overflow too, with surfaceOverflow still set and the lists not remapped; it is
    // the last use of them before they are freed.
    SurfaceDone();
    DestroyFaceList(side2Faces);
    DestroyFaceList(side0Faces);
    for (DynArray** list : {&addedPoints, &remapTable, &surfaceFace})
        if (*list) {
            (*list)->Destroy();
            *list = nullptr;
        }
    return 0;
}
