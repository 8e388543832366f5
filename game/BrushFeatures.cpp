// Feature outlines clipped to face polygons and cut into them, and the renumbering of a
// surface's made points into the object's points.
#include "game/BrushBuilder.h"
#include "platform/Services.h"

// Walks the list depth first: a record with ids is cut by the feature, one with children passes
// the feature on to them. Each record is a copy, so it is stored back or the list would miss what
// the cut changed in it.
void BrushBuilder::AddFeatures(DynArray* faceList, const PolygonRecord& feature)
{
    int32_t n = faceList->GetCount();
    for (int32_t i = 0; i < n; i++) {
        PolygonRecord record;
        faceList->GetItem(i, &record);
        if (record.ids) {
            DynArray* clipped = BuildFeaturePolygon(record.ids, feature.ids);
            if (clipped) {
                SetCursorKind(kCursorBusy); // one step of the busy cursor per cut
                CutOpening(&record, clipped);
                clipped->Destroy();
            }
        } else if (record.children) {
            AddFeatures(record.children, feature);
        }
        faceList->SetItem(i, &record);
    }
}

// Clips a copy of the outline by each face edge in turn, leaving the part inside a convex face.
// The outline stays as it was, but the face is cleaned in place. The caller owns the result and
// must destroy it.
DynArray* BrushBuilder::BuildFeaturePolygon(DynArray* face, const DynArray* outline)
{
    CleanPolygon(face, kSideTolerance);
    int32_t n = face->GetCount();
    if (n <= 2 || !outline)
        return nullptr;
    DynArray* polygon = NewIdList();
    if (!polygon)
        return nullptr;
    if (outline->CopyTo(polygon) != 0) {
        polygon->Destroy();
        return nullptr;
    }
    for (int32_t i = 0; i < n && polygon->GetCount() > 0; i++) {
        int16_t a = 0, b = 0;
        face->GetItem(i, &a);
        face->GetItem(i + 1 < n ? i + 1 : 0, &b);
        ClipByEdge(polygon, PointById(a), PointById(b));
    }
    // Clipping can leave doubled points and corners on a straight line; these must go before the
    // corners are counted.
    CleanPolygon(polygon, kLevelTolerance);
    if (polygon->GetCount() <= 2) {
        polygon->Destroy();
        return nullptr;
    }
    return polygon;
}

// Works in place: before each step j is the index of the next corner and j - 1 that of the current
// one, and each branch restores this for the changed list.
void BrushBuilder::ClipByEdge(DynArray* polygon, const Point3d& a, const Point3d& b)
{
    int32_t n = polygon->GetCount();
    if (n == 0)
        return;
    // Answer 3 also counts as inside, so points on the edge stay, and an edge of no length clips
    // nothing.
    auto inside = [&](const Point3d& p) { return TurnDirection(p, a, b, kSideTolerance) != 0; };
    int16_t firstId = 0;
    polygon->GetItem(0, &firstId);
    // Kept aside because entry 0 may be replaced or removed before the last step needs it as its
    // end.
    Point3d first = PointById(firstId);
    bool firstIn = inside(first);
    Point3d current = first;
    bool currentIn = firstIn;
    int32_t j = 1;
    for (int32_t step = 0; step < n; step++) {
        Point3d next;
        bool nextIn;
        if (step < n - 1) {
            int16_t id = 0;
            polygon->GetItem(j, &id);
            next = PointById(id);
            nextIn = inside(next);
        } else {
            next = first;
            nextIn = firstIn;
        }
        if (currentIn != nextIn) {
            double t = CrossingParameter(next, current, a, b);
            Point3d x = {current.x + t * (next.x - current.x), current.y + t * (next.y - current.y),
                current.z + t * (next.z - current.z)};
            int16_t xid = AddPoint(x);
            if (!currentIn) {
                // An outside corner gives its slot to the crossing; an inside one keeps its own
                // and the crossing goes in behind it. With A and C in and B out, A B C becomes A x
                // B C, then A x y C.
                polygon->SetItem(j - 1, &xid);
                j += 1;
            } else {
                polygon->InsertAt(j, &xid);
                j += 2;
            }
        } else if (!currentIn) {
            polygon->RemoveAt(j - 1);
        } else {
            j += 1;
        }
        current = next;
        currentIn = nextIn;
    }
}

void BrushBuilder::RemapSharedVertices(PolygonRecord* record, int reverse)
{
    if (record->ids) {
        if (record->ids->GetCount() <= 2) {
            record->ids->Destroy();
            record->ids = nullptr;
            return;
        }
        if (reverse)
            record->ids->Reverse();
        int32_t n = record->ids->GetCount();
        for (int32_t i = 0; i < n; i++) {
            int16_t id = 0;
            record->ids->GetItem(i, &id);
            if (id >= 0)
                continue;
            // Id -3 gives entry 2. If groupPoints holds 40 points, the point is appended at index
            // 40, the entry becomes 40 and the new id 41; later uses of -3 find the entry and
            // share that point.
            int32_t k = -int32_t(id) - 1;
            int16_t entry = 0;
            remapTable->GetItem(k, &entry);
            if (entry == 0) {
                int32_t length = groupPoints->GetCount();
                Point3d p;
                if (length >= kMaxGroupPoints || !GetPointById(id, &p)
                    || groupPoints->Append(&p) < 0) {
                    // No id left for the point: the polygon cannot be named, so it is dropped.
                    surfaceOverflow = true;
                    record->ids->Destroy();
                    record->ids = nullptr;
                    return;
                }
                entry = int16_t(length);
                remapTable->SetItem(k, &entry);
            }
            int16_t newId = int16_t(entry + 1);
            record->ids->SetItem(i, &newId);
        }
        if (groupPolygons->Append(record) < 0) {
            record->ids->Destroy();
        }
        // After a successful append groupPolygons holds the id list, so the record lets go of it
        // without destroying it.
        record->ids = nullptr;
        return;
    }
    if (record->children) {
        int32_t n = record->children->GetCount();
        for (int32_t i = 0; i < n; i++) {
            PolygonRecord child;
            record->children->GetItem(i, &child);
            RemapSharedVertices(&child, reverse);
            // Stored back so that the face list destroyed below no longer points at ids now held
            // by groupPolygons.
            record->children->SetItem(i, &child);
        }
        DestroyFaceList(record->children);
    }
}
