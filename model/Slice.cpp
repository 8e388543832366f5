/*
 * Extends the cutting plane with a point and two corners that are set, scaled and streamed beside
 * it; the plane's own arithmetic stays with SlicePlane, which Scale calls last.
 */
#include "model/Slice.h"

#include "platform/ChunkStream.h"
#include "platform/Stream.h"

void Slice::Init(Fixed na, Fixed nb, Fixed nc, Fixed nd)
{
    point = {0, 0, 0};
    SetPlane(na, nb, nc, nd);
}

void Slice::SetCorners(Fixed x1, Fixed y1, Fixed x2, Fixed y2)
{
    corner1 = {x1, y1};
    corner2 = {x2, y2};
}

void Slice::GetCorners(FixedPoint2* first, FixedPoint2* second) const
{
    *first = corner1;
    *second = corner2;
}

void Slice::Scale(Fixed s)
{
    corner1.x = FixMul(corner1.x, s);
    corner1.y = FixMul(corner1.y, s);
    corner2.x = FixMul(corner2.x, s);
    corner2.y = FixMul(corner2.y, s);
    SlicePlane::Scale(s);
}

int Slice::TransferExtension(ChunkStream* stream)
{
    if (stream == nullptr)
        return 0;
    // The record opens with a triple that nothing here keeps: zeros when writing, thrown away when
    // reading. Without it the point would be taken from the wrong bytes.
    FixedPoint3 dropped = {0, 0, 0};
    Stream::TransferByCode(stream, &dropped, kRecordFixedPoint3);
    Stream::TransferByCode(stream, &point, kRecordRotation);
    Stream::TransferByCode(stream, &corner1, kRecordFixedPoint2);
    Stream::TransferByCode(stream, &corner2, kRecordFixedPoint2);
    return 0;
}
