// The stored form of a model tree: the bodies of 'ROOT', 'PGRP' and 'PRSM' chunks, their members
// and the 'CONN' record of the surface links among the members. Reading checks every count and
// length against the bytes the chunk still holds and caps the nesting, so damaged input ends in
// an error instead of a half-read model.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "model/AttributeList.h"
#include "model/ChunkRead.h"
#include "model/DocumentEvents.h"
#include "model/PtrAt.h"
#include "model/ModelObject.h"
#include "model/RebuildHelpers.h"
#include "model/SlicePlane.h"
#include "model/Surface.h"
#include "model/World.h"
#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/LightList.h"
#include "platform/Services.h"
#include "platform/Stream.h"
#include "platform/Transform.h"

namespace {

// Damaged() turns positive stream answers into this code, while zero and negative results pass
// through unchanged.
constexpr int kDamaged = kStreamBadChunk;
// Deeper trees than any level holds are taken for damage, not recursed into.
constexpr int kMaxDepth = 64;
// Counts the ReadBody calls open on this thread. The depth test comes before the increment, so a
// refused body leaves the count as it was.
thread_local int readDepth = 0;

// The member ReadMember is reading, and whether ReadBody handed its shape to a helper.
thread_local ModelObject* t_readingMember = nullptr;
// ReadBody sets this as its last word on a queued member, and ReadMember reads and clears it right
// after the member's transfer. Reads of nested members clear it too, so it speaks for the member
// just finished.
thread_local ModelObject* t_queuedMember = nullptr;

// Members read whose places in their lists wait for helpers to build them, and those read
// after them, in the order read. A list read inside another member's body is joined before
// that body ends, so each owner's members are the last stretch of the list while it reads.
struct WaitingMember {
    // The object whose ReadMember made the entry, and so the parent the member joins later.
    ModelObject* owner;
    ModelObject* member;
    bool onHelper; // built by a helper, its rebuild not yet finished
};
thread_local std::vector<WaitingMember> t_waiting;

// Looking at the last entry is enough: a nested owner's entries are taken out before its body
// ends, so whatever this owner has waiting stands at the end of the list.
bool HasWaitingMembers(const ModelObject* owner)
{
    return !t_waiting.empty() && t_waiting.back().owner == owner;
}

// Bits of the reader's seen mask.
enum : uint16_t {
    // Shared by outline and mesh chunks, so an object takes the first of them and refuses a second
    // shape of either sort.
    kSeenShape = 0x0001,
    kSeenLights = 0x0002,
    kSeenColors = 0x0004,
    kSeenSlices = 0x0008,
    kSeenPosition = 0x0010,
    // No tag maps to this bit in SeenBit. AcceptChunk sets it at the first member or link chunk,
    // and from then on refuses surfaces and the chunks that may come once.
    kSeenMembers = 0x0020,
    kSeenName = 0x0040,
    kSeenData = 0x0080,
    kSeenUnit = 0x0100,
    kSeenTextures = 0x0200,
    kSeenShading = 0x0400,
    kSeenAnchor = 0x0800,
    kSeenAttributes = 0x1000,
};

constexpr int32_t kObjectTagName
    = MakeTag("NAME"),
    kTagData = MakeTag("DATA"), kTagAnchor = MakeTag("VRAN"), kTagAttributes = MakeTag("TDAT"),
    kTagUnit = MakeTag("UNIT"), kTagLights = MakeTag("LGHT"), kTagColors = MakeTag("COLR"),
    kTagShading = MakeTag("PLGR"), kTagOutline = MakeTag("POLY"), kTagMesh = MakeTag("MESH"),
    kTagSlices = MakeTag("SLIC"), kTagTextures = MakeTag("PLTX"), kTagSurface = MakeTag("SURF"),
    kTagPosition = MakeTag("POSN"), kTagGroup = MakeTag("PGRP"), kTagObject = MakeTag("PRSM"),
    kTagLinks = MakeTag("CONN");

// Sizes of fixed records, for the length checks.
constexpr int32_t kPositionBytes = 48; // four triples of 32-bit values
constexpr int32_t kSliceBytes = 16;

// Gives the bit of a chunk that may appear once in a body. Zero means the tag has no such bit, and
// AcceptChunk then refuses it; surfaces, members and links are dealt with before this is asked.
uint16_t SeenBit(int32_t tag)
{
    if (tag == kTagOutline || tag == kTagMesh)
        return kSeenShape;
    if (tag == kTagLights)
        return kSeenLights;
    if (tag == kTagColors)
        return kSeenColors;
    if (tag == kTagSlices)
        return kSeenSlices;
    if (tag == kTagPosition)
        return kSeenPosition;
    if (tag == kObjectTagName)
        return kSeenName;
    if (tag == kTagData)
        return kSeenData;
    if (tag == kTagUnit)
        return kSeenUnit;
    if (tag == kTagTextures)
        return kSeenTextures;
    if (tag == kTagShading)
        return kSeenShading;
    if (tag == kTagAnchor)
        return kSeenAnchor;
    if (tag == kTagAttributes)
        return kSeenAttributes;
    return 0;
}

// The body runs only after BeginChunk has returned 0, so EndChunk closes a chunk that was really
// opened.
template <typename F>
void WriteChunk(ChunkStream* s, int32_t tag, F body)
{
    if (s->BeginChunk(tag) == 0) {
        body();
        s->EndChunk();
    }
}

// A stream answer for a reader: a read cut short by the chunk's end is damage.
int Damaged(int r) { return r > 0 ? kDamaged : r; }

// The list holds pointers to one index list per face, so those go first and the outer list after
// them. The caller's pointer is cleared through the reference, and a null list is accepted.
void DestroyFaces(DynArray*& faces)
{
    for (int32_t i = 0; faces != nullptr && i < faces->GetCount(); i++)
        if (DynArray* f = PtrAt<DynArray>(faces, i))
            f->Destroy();
    if (faces != nullptr)
        faces->Destroy();
    faces = nullptr;
}

// The bytes left in the chunk into a new byte list (growth step 16); null on failure.
DynArray* ReadBytes(ChunkStream* s, int* r)
{
    // An empty chunk, or a negative count taken as zero, gives an empty list with *r at 0. Callers
    // can therefore tell it from a failure, which gives null with the reason in *r.
    int32_t left = std::max(s->ChunkBytesLeft(), 0);
    DynArray* list = DynArray::CreateForWrite(left, 1, 16);
    if (list == nullptr) {
        *r = kResultFailed;
        return nullptr;
    }
    if (left > 0 && (*r = Damaged(list->Transfer(s))) != 0) {
        list->Destroy();
        return nullptr;
    }
    *r = 0;
    return list;
}

// A null or empty list writes no bytes and counts as success. The cast is needed because the
// list's Transfer serves both directions and is not const.
int WriteBytes(ChunkStream* s, const DynArray* list)
{
    if (list == nullptr || list->GetCount() == 0)
        return 0;
    return const_cast<DynArray*>(list)->Transfer(s);
}

} // namespace

// ---- Bodies ----

int ModelObject::Transfer(ChunkStream* stream) { return TransferBody(stream, Body::Object); }

int ModelObject::TransferGroup(ChunkStream* stream) { return TransferBody(stream, Body::Group); }

int ModelObject::TransferRoot(ChunkStream* stream) { return TransferBody(stream, Body::Root); }

// Object, group and root bodies share this entry. The stream's direction picks the writer or the
// reader, and the body kind decides which chunks belong in it.
int ModelObject::TransferBody(ChunkStream* stream, Body body)
{
    if (stream == nullptr)
        return -1;
    return stream->IsWriting() == 1 ? WriteBody(stream, body) : ReadBody(stream, body);
}

// Writes the object's own chunks first and its members last. The order matters to the reader: once
// a member has arrived, AcceptChunk refuses surfaces and one-time chunks, so a chunk written after
// the members would be lost.
int ModelObject::WriteBody(ChunkStream* s, Body body)
{
    BeforeSave(s);
    if (name != nullptr)
        WriteChunk(s, kObjectTagName, [&] { WriteBytes(s, name); });
    if (data != nullptr)
        WriteChunk(s, kTagData, [&] { WriteBytes(s, data); });
    // The optional chunks are lambdas because the three bodies write them in different orders and
    // combinations. A chunk whose data is null is left out altogether.
    auto writeUnit = [&] {
        if (unit != nullptr)
            WriteChunk(s, kTagUnit, [&] { unit->Transfer(s); });
    };
    auto writeLights = [&] {
        if (lights != nullptr)
            WriteChunk(s, kTagLights, [&] { lights->Transfer(s); });
    };
    auto writeAnchor = [&] {
        if (HasAnchor())
            WriteChunk(s, kTagAnchor, [&] {
                if (DynArray* anchor = GetAnchor())
                    WriteBytes(s, anchor);
            });
    };
    auto writeAttributes = [&] {
        if (attributes != nullptr)
            WriteChunk(s, kTagAttributes, [&] { attributes->Transfer(s); });
    };
    // Only the world placement is stored. ReadChunk copies it into the local one when the chunk is
    // read back.
    auto writePosition = [&] { WriteChunk(s, kTagPosition, [&] { worldTransform->Transfer(s); }); };
    switch (body) {
    case Body::Root:
        writeUnit();
        writeLights();
        WriteChunk(s, kTagColors, [&] { TransferColors(s); });
        writeAttributes();
        break;
    case Body::Group:
        writeAnchor();
        writeAttributes();
        writeUnit();
        writePosition();
        break;
    case Body::Object:
        writeUnit();
        writeLights();
        WriteChunk(s, kTagColors, [&] { TransferColors(s); });
        WriteChunk(s, kTagShading, [&] {
            s->TransferValue(&insideShading, kValueByte);
            s->TransferValue(&outsideShading, kValueByte);
        });
        // The shape goes before the surfaces because ReadSurface compares each face number with
        // the surface count the object has at that moment.
        if (kind == kKindExtrusion)
            WriteChunk(s, kTagOutline, [&] { TransferOutline(s); });
        else if (kind == kKindPolyhedron)
            WriteChunk(s, kTagMesh, [&] { TransferMesh(s); });
        if (slices != nullptr)
            WriteChunk(s, kTagSlices, [&] { TransferSlices(s); });
        if (insideTexture != nullptr || outsideTexture != nullptr)
            WriteChunk(s, kTagTextures, [&] { TransferTextures(s); });
        WriteSurfaces(s);
        writePosition();
        writeAnchor();
        if (HasAttributes())
            writeAttributes();
        break;
    }
    AfterSave(s);
    // The object's own chunks are already written when the hook is asked. A nonzero answer stops
    // before the members, and the kResultStopped it causes ends the member loops of the parents as
    // well.
    int r = 0;
    if (ModelProgressHook != nullptr && ModelProgressHook(1, 1) != 0)
        r = kResultStopped;
    if (r == 0 && CountMembers() > 0)
        r = TransferMembers(s);
    return r;
}

// Each colour travels as four 16-bit words. The fourth word of the outside colour carries the
// opacity; that of the inside colour is written as 0 and ignored on reading.
int ModelObject::TransferColors(ChunkStream* s)
{
    uint16_t in[4] = {insideColor.red, insideColor.green, insideColor.blue, 0};
    uint16_t out[4] = {outsideColor.red, outsideColor.green, outsideColor.blue, opacity};
    int r = Stream::TransferByCode(s, in, kRecordColour32);
    if (r == 0)
        r = Stream::TransferByCode(s, out, kRecordColour32);
    // The fields change only when both colours have been read, so a chunk cut in the middle leaves
    // the old colours and opacity together.
    if (r == 0 && s->IsWriting() != 1) {
        insideColor = {in[0], in[1], in[2]};
        outsideColor = {out[0], out[1], out[2]};
        opacity = out[3];
    }
    return Damaged(r);
}

// One sequence of calls serves both directions: the locals start with the current values, which a
// writer sends and a reader overwrites. A new field must therefore be added to the sequence and,
// if it goes through a local, to the block that stores the read values.
int ModelObject::TransferOutline(ChunkStream* s)
{
    uint16_t count = uint16_t(OutlineCount());
    FixedPoint2 bottom = {endOffsets[0], endOffsets[1]}, top = {endOffsets[2], endOffsets[3]};
    uint16_t type = extrusionType, segments = uint16_t(segmentCount);
    int r = s->TransferValue(&type, kValueInt16);
    if (r == 0)
        r = s->TransferValue(&extrusionAxis, kValueByte);
    if (r == 0)
        r = s->TransferValue(&sweepStyle, kValueByte);
    if (r == 0)
        r = s->TransferValue(&segments, kValueInt16);
    if (r == 0)
        r = Stream::TransferByCode(s, &bottomHeight, kRecordFixed);
    if (r == 0)
        r = Stream::TransferByCode(s, &topHeight, kRecordFixed);
    if (r == 0)
        r = Stream::TransferByCode(s, &bottom, kRecordFixedPoint2);
    if (r == 0)
        r = Stream::TransferByCode(s, &top, kRecordFixedPoint2);
    if (r == 0)
        r = s->TransferValue(&count, kValueInt16);
    if (r != 0)
        return Damaged(r);
    if (s->IsWriting() != 1) {
        kind = kKindExtrusion;
        extrusionType = type;
        segmentCount = int16_t(segments);
        endOffsets[0] = bottom.x;
        endOffsets[1] = bottom.y;
        endOffsets[2] = top.x;
        endOffsets[3] = top.y;
        // A point takes 8 bytes, so a count of 100 needs 800 bytes still in the chunk. Testing
        // this before the list is sized keeps a damaged count from causing a large allocation.
        if (int64_t(count) * 8 > BodyBytesLeft(s))
            return kDamaged;
        // An outline list the object already has is reused and resized; a new one is made only
        // when there is none.
        if (outline == nullptr
            && (outline = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4)) == nullptr)
            return kResultFailed;
        if (outline->SetCountForWrite(count) != 0)
            return kResultFailed;
    }
    int32_t i = 0;
    for (; r == 0 && i < count; i++)
        r = Stream::TransferByCode(s, outline->ItemPtr(i), kRecordFixedPoint2);
    // Points a damaged outline never reached are zero, as in a cleared list.
    if (r != 0 && s->IsWriting() != 1 && i < count)
        std::memset(outline->ItemPtr(i), 0, size_t(count - i) * sizeof(FixedPoint2));
    return Damaged(r);
}

int ModelObject::TransferMesh(ChunkStream* s)
{
    // The form is a vertex count, the vertices, a face count, and for each face an index count
    // followed by 16-bit indices. A null list, or a null face within the list, is written as a
    // count of 0.
    if (s->IsWriting() == 1) {
        uint16_t v = uint16_t(meshVertices != nullptr ? meshVertices->GetCount() : 0);
        int r = s->TransferValue(&v, kValueInt16);
        for (int32_t i = 0; r == 0 && i < v; i++)
            r = Stream::TransferByCode(s, meshVertices->ItemPtr(i), kRecordFixedPoint3);
        uint16_t f = uint16_t(meshFaces != nullptr ? meshFaces->GetCount() : 0);
        if (r == 0)
            r = s->TransferValue(&f, kValueInt16);
        for (int32_t k = 0; r == 0 && k < f; k++) {
            DynArray* face = PtrAt<DynArray>(meshFaces, k);
            uint16_t n = uint16_t(face != nullptr ? face->GetCount() : 0);
            r = s->TransferValue(&n, kValueInt16);
            for (int32_t i = 0; r == 0 && i < n; i++)
                r = s->TransferValue(face->ItemPtr(i), kValueInt16);
        }
        return r;
    }
    // The mesh is read into new lists, and the object's own lists are replaced only at the end.
    // Each step runs only while r is 0, so the first failure falls through to the shared cleanup.
    kind = kKindPolyhedron;
    uint16_t v = 0, f = 0;
    int r = Damaged(s->TransferValue(&v, kValueInt16));
    // A vertex is three 32-bit values, 12 bytes: a count of 10 needs 120 bytes left in the chunk.
    if (r == 0 && int64_t(v) * 12 > BodyBytesLeft(s))
        r = kDamaged;
    DynArray* vertices
        = r == 0 ? DynArray::CreateForWrite(v, int32_t(sizeof(FixedPoint3)), 4) : nullptr;
    if (r == 0 && vertices == nullptr)
        r = kResultFailed;
    for (int32_t i = 0; r == 0 && i < v; i++)
        r = Damaged(Stream::TransferByCode(s, vertices->ItemPtr(i), kRecordFixedPoint3));
    if (r == 0)
        r = Damaged(s->TransferValue(&f, kValueInt16));
    // Each face needs at least the 2 bytes of its index count, so 300 faces need 600 bytes or
    // more. This is only a lower bound; the indices are checked face by face below.
    if (r == 0 && int64_t(f) * 2 > BodyBytesLeft(s))
        r = kDamaged;
    DynArray* faces = r == 0 ? DynArray::Create(0, int32_t(sizeof(DynArray*)), 4) : nullptr;
    if (r == 0 && faces == nullptr)
        r = kResultFailed;
    for (int32_t k = 0; r == 0 && k < f; k++) {
        uint16_t n = 0;
        r = Damaged(s->TransferValue(&n, kValueInt16));
        if (r == 0 && int64_t(n) * 2 > BodyBytesLeft(s))
            r = kDamaged;
        DynArray* face = r == 0 ? DynArray::CreateForWrite(n, 2, 4) : nullptr;
        // Once appended, the face belongs to the outer list and is freed with it on a later
        // failure. A face that could not be appended is in no list and has to be destroyed here.
        if (r == 0 && (face == nullptr || faces->Append(&face) < 0)) {
            if (face != nullptr)
                face->Destroy();
            r = kResultFailed;
        }
        for (int32_t i = 0; r == 0 && i < n; i++)
            r = Damaged(s->TransferValue(face->ItemPtr(i), kValueInt16));
    }
    // Everything read so far is dropped and the old mesh lists stay in place. Either local may
    // still be null, depending on where the read stopped.
    if (r != 0) {
        if (vertices != nullptr)
            vertices->Destroy();
        DestroyFaces(faces);
        return r;
    }
    // Nothing can fail from here on, so the old lists can go before the new ones take their place.
    if (meshVertices != nullptr)
        meshVertices->Destroy();
    DestroyFaces(meshFaces);
    meshVertices = vertices;
    meshFaces = faces;
    return 0;
}

int ModelObject::TransferSlices(ChunkStream* s)
{
    if (s->IsWriting() == 1) {
        uint16_t count = uint16_t(CountSlices());
        int r = s->TransferValue(&count, kValueInt16);
        for (int32_t i = 0; r == 0 && i < count; i++)
            r = GetSlice(i)->Transfer(s);
        return r;
    }
    // New slices are appended to the object's list, which is made first if it does not exist.
    EnsureSliceList();
    if (slices == nullptr)
        return kResultFailed;
    uint16_t count = 0;
    int r = Damaged(s->TransferValue(&count, kValueInt16));
    // Each slice is taken to need at least kSliceBytes: a count of 5 with fewer than 80 bytes left
    // is damage.
    if (r == 0 && int64_t(count) * kSliceBytes > BodyBytesLeft(s))
        r = kDamaged;
    for (int32_t i = 0; r == 0 && i < count; i++) {
        SlicePlane* slice = NewSlice();
        if (slice == nullptr)
            return kResultFailed;
        r = slice->Transfer(s);
        // The list takes over the slice only when the append succeeds. In both failing cases, a
        // bad read or a failed append, the slice is not in the list and is deleted below.
        if (r == 0 && slices->Append(&slice) < 0)
            r = kResultFailed;
        if (r != 0)
            delete slice;
    }
    // The surface count is taken again now that the slices are in, so a surface list read earlier
    // has a slot for every face counted now.
    if (surfaces != nullptr && CountSurfaces() > 0)
        EnsureSurfaceSlots(CountSurfaces());
    return r;
}

int ModelObject::WriteSurfaces(ChunkStream* s)
{
    // Surfaces that are missing or carry no data are skipped, so each chunk begins with its face
    // number; the reader could not tell the place from the order.
    for (int32_t i = 0; surfaces != nullptr && i < surfaces->GetCount(); i++) {
        Surface* surface = PtrAt<Surface>(surfaces, i);
        if (surface == nullptr || !surface->HasData())
            continue;
        WriteChunk(s, kTagSurface, [&] {
            uint16_t face = uint16_t(i);
            if (s->TransferValue(&face, kValueInt16) == 0)
                surface->Transfer(s);
        });
    }
    return 0;
}

int ModelObject::ReadSurface(ChunkStream* s)
{
    uint16_t face = 0;
    int r = Damaged(s->TransferValue(&face, kValueInt16));
    if (r != 0)
        return r;
    // Each face the object has is written once: a surface for a face it lacks, or for one met
    // before, is left out, and the reader told.
    const int32_t count = CountSurfaces();
    // Makes the slots before one is looked at. If the face is within the count and its slot is
    // still missing, the list could not grow, which is a failure and not damage.
    EnsureSurfaceSlots(count);
    if (face < count && (surfaces == nullptr || face >= surfaces->GetCount()))
        return kResultFailed;
    // With 6 surfaces, a chunk for face 7 is left out, and so is a second chunk for face 5. The
    // answer is 0, so the rest of the object is still read.
    if (face >= count || PtrAt<Surface>(surfaces, face) != nullptr) {
        if (world != nullptr)
            world->leftOut.surfaces++;
        return 0;
    }
    Surface* surface = NewSurface();
    if (surface == nullptr)
        return kResultFailed;
    // The surface is tied to this object before its data is read, and enters its slot only after a
    // complete read; until then it is destroyed here on failure.
    surface->Init(this);
    r = surface->Transfer(s);
    if (r != 0) {
        surface->Destroy();
        return Damaged(r);
    }
    surfaces->SetItem(face, &surface);
    return 0;
}

// ---- Members and links ----

int ModelObject::TransferMembers(ChunkStream* s)
{
    // Only writing goes through this loop. Reading takes members one chunk at a time through
    // ReadChunk and ReadMember.
    if (s->IsWriting() != 1)
        return 0;
    int r = 0;
    bool linked = false;
    for (int32_t i = 0; r == 0 && i < CountMembers(); i++) {
        ModelObject* m = GetMember(i);
        if (m == nullptr)
            continue;
        const bool group = m->IsGroup();
        if ((r = s->BeginChunk(group ? kTagGroup : kTagObject)) != 0)
            break;
        // This recurses through WriteBody, so each member's chunk encloses the chunks of its whole
        // subtree.
        r = group ? m->TransferGroup(s) : m->Transfer(s);
        s->EndChunk();
        if (!group && (m->HasSurfaceLinks(nullptr, 0) || m->HasSurfaceLinks(nullptr, 1)))
            linked = true;
    }
    // Links name members by number, so their record follows all the members; the reader then has
    // both ends at hand. It is written only when a member that is not a group reports a link.
    if (r == 0 && linked && (r = s->BeginChunk(kTagLinks)) == 0) {
        r = TransferConnections(s, nullptr);
        s->EndChunk();
    }
    return r;
}

int ModelObject::TransferConnections(ChunkStream* s, const DynArray* dropped)
{
    if (s->IsWriting() == 1) {
        // The number of links is known only after all surfaces have written theirs. A zero count
        // is written here first and replaced at this position afterwards.
        const int32_t at = s->GetPosition();
        uint16_t count = 0;
        int r = s->TransferValue(&count, kValueInt16);
        int32_t records = 0;
        for (int32_t i = 0; r == 0 && i < CountMembers(); i++) {
            ModelObject* m = GetMember(i);
            for (int32_t f = 0;
                 m != nullptr && m->surfaces != nullptr && r == 0 && f < m->surfaces->GetCount();
                 f++)
                if (Surface* surface = PtrAt<Surface>(m->surfaces, f))
                    r = surface->WriteLinks(s, int16_t(i), int16_t(f), members, &records);
        }
        if (r == 0) {
            // The end is noted before the count is filled in and sought again after it, so the
            // next chunk data continues behind the links and not behind the count.
            const int32_t end = s->GetPosition();
            count = uint16_t(records);
            r = s->TransferValueAt(&count, kValueInt16, at);
            s->Seek(end);
        }
        return r;
    }
    uint16_t count = 0;
    int r = Damaged(s->TransferValue(&count, kValueInt16));
    if (r != 0)
        return r;
    // A link is four 16-bit numbers, 8 bytes: member and surface of one end, then member and
    // surface of the other.
    if (int64_t(count) * 8 > BodyBytesLeft(s))
        return kDamaged;
    const int32_t m = CountMembers();
    // Counts the dropped members numbered below v, which is how far a stored number must move
    // down. With members 1 and 3 dropped, stored member 4 becomes 2, member 2 becomes 1 and member
    // 0 stays. It is called only when there is a dropped list.
    auto below = [dropped](int32_t v) {
        int32_t n = 0;
        for (int32_t i = 0; i < dropped->GetCount(); i++) {
            uint16_t d = 0;
            dropped->GetItem(i, &d);
            n += d < v ? 1 : 0;
        }
        return n;
    };
    for (int32_t k = 0; k < count; k++) {
        int16_t v[4] = {0, 0, 0, 0};
        for (int16_t& x : v)
            if (r == 0)
                r = Damaged(s->TransferValue(&x, kValueInt16));
        if (r != 0)
            return r;
        int32_t a = v[0], b = v[2];
        if (dropped != nullptr) {
            uint16_t ua = uint16_t(a), ub = uint16_t(b);
            // A link to a dropped member is passed over without adding to leftOut.links, since the
            // member itself has been counted as a left-out object. The test uses the stored
            // numbers, so it must come before they are moved down.
            if ((a >= 0 && dropped->Find(&ua) >= 0) || (b >= 0 && dropped->Find(&ub) >= 0))
                continue;
            if (a >= 0)
                a -= below(a);
            if (b >= 0)
                b -= below(b);
        }
        // Links are written between members that are there: any other number was damaged. A
        // link whose surfaces are not there is left out, and the reader told.
        if (b < 0 || b >= m || a < -1 || a >= m)
            return kDamaged;
        // A first member of -1 stands for this object itself, linking its own surface to one of
        // its members. The second end must be a member.
        ModelObject* first = a >= 0 ? GetMember(a) : this;
        ModelObject* second = GetMember(b);
        Surface* from = first->GetSurface(v[1]);
        Surface* to = second->GetSurface(v[3]);
        // A member's surfaces are never linked among themselves: a link of one member to
        // itself, like one that cannot be made, is left out.
        if (from != nullptr && to != nullptr && first != second)
            first->ConnectSurfaces(v[1], second, v[3]);
        // The link is looked up after the attempt, so one that ConnectSurfaces did not make is
        // counted together with those whose ends are missing.
        if (from == nullptr || to == nullptr || first == second || !from->IsLinked(second, to, -1)) {
            if (world != nullptr)
                world->leftOut.links++;
        }
    }
    return 0;
}

int ModelObject::ReadMember(ChunkStream* s, DynArray** dropped, bool isGroup)
{
    if (s->IsWriting() == 1)
        return 0;
    // An object without a world cannot make members, so the read fails here. Past this point world
    // is known to be set and is used without a test.
    ModelObject* m = world != nullptr ? world->NewObject() : nullptr;
    if (m == nullptr)
        return kResultFailed;
    m->Init(world);
    // What the member's own read leaves out goes with it when the member itself is left out.
    const World::LeftOut leftBefore = world->leftOut;
    // Member reads nest, so the outer member is put back afterwards. ReadBody compares this
    // pointer with its own object to know that it is reading a member, whose shape may go to a
    // helper.
    ModelObject* const outer = t_readingMember;
    t_readingMember = m;
    int r = isGroup ? m->TransferGroup(s) : m->Transfer(s);
    t_readingMember = outer;
    const bool onHelper = t_queuedMember == m;
    t_queuedMember = nullptr;
    if (r == 0 && m->IsValid()) {
        // The members meet once the list is read; they join it in the order read.
        if (onHelper || HasWaitingMembers(this))
            t_waiting.push_back({this, m, onHelper});
        else
            AddChildDeferred(m);
        return 0;
    }
    // A helper may still be building this member's shape, so it must finish before the member is
    // destroyed below.
    if (onHelper)
        rebuildhelpers::Wait();
    // A member read whole whose shape cannot be built is left out, and the reader told.
    if (r == 0) {
        // Restoring the counts first makes the whole member count as one left-out object, without
        // the surfaces, links or inner members its own read had left out.
        world->leftOut = leftBefore;
        world->leftOut.objects++;
    }
    // A dropped member's number counts those read before it.
    JoinWaitingMembers();
    if (dropped != nullptr) {
        if (*dropped == nullptr)
            *dropped = DynArray::Create(0, 2, 4);
        if (*dropped != nullptr) {
            // Members dropped so far plus members joined give the number in the stored list. If 0
            // and 2 were kept and 1 was dropped, a bad fourth member gets 1 + 2 = 3, its stored
            // number.
            uint16_t index = uint16_t((*dropped)->GetCount() + CountMembers());
            (*dropped)->Append(&index);
        }
    }
    m->Destroy();
    // This is 0 for a member that was merely left out, so the parent reads on; an error from the
    // member's read ends the parent's read as well.
    return r;
}

void ModelObject::JoinWaitingMembers()
{
    // Does nothing when no entry of this owner is waiting, so it can be called wherever the member
    // list has to be complete.
    if (!HasWaitingMembers(this))
        return;
    // The helpers must be done before FinishRebuildAlone runs on what they built.
    rebuildhelpers::Wait();
    // Walks back over this owner's entries and leaves those of enclosing owners. With entries A
    // for G and then B and C for H, a call on H takes B and C, in that order.
    auto first = t_waiting.end();
    while (first != t_waiting.begin() && std::prev(first)->owner == this)
        --first;
    // The entries are copied out and erased before any member is finished or added, so the shared
    // list is already settled while those calls run.
    const std::vector<WaitingMember> mine(first, t_waiting.end());
    t_waiting.erase(first, t_waiting.end());
    for (const WaitingMember& w : mine) {
        if (w.onHelper)
            w.member->FinishRebuildAlone();
        AddChildDeferred(w.member);
    }
}

// ---- Reading a body ----

bool ModelObject::AcceptChunk(int32_t tag, uint16_t* seen)
{
    // Surfaces may repeat, one chunk for each face, but must come before the first member, because
    // the rebuild at that point uses them.
    if (tag == kTagSurface)
        return (*seen & kSeenMembers) == 0;
    if (tag == kTagObject || tag == kTagGroup || tag == kTagLinks) {
        // Roots and groups have no shape of their own and take members at once. Any other object
        // must have had its outline or mesh chunk before it can hold members.
        if (kind != kKindRoot && kind != kKindGroup && (*seen & kSeenShape) == 0)
            return false;
        if ((*seen & kSeenMembers) == 0) {
            // The object's own geometry and surfaces stand before its members arrive.
            RebuildRead();
            *seen |= kSeenMembers;
        }
        return true;
    }
    uint16_t bit = SeenBit(tag);
    if (bit == 0)
        return false;
    // A chunk is refused when its kind was met before or when members have begun. The first NAME
    // chunk is read, for instance, and a second goes to ReadUnknownChunk without ending the read.
    bool refused = (*seen & (bit | kSeenMembers)) != 0;
    *seen |= bit;
    return !refused;
}

int ModelObject::ReadBody(ChunkStream* s, Body body)
{
    // Set before any chunk is read, because AcceptChunk looks at the kind to decide whether
    // members may come without a shape.
    if (body == Body::Group)
        kind = kKindGroup;
    // With a limit of 64, the outermost body runs at depth 0 and the 64th at 63; one more level is
    // refused as damage.
    if (readDepth >= kMaxDepth)
        return kDamaged;
    readDepth++;
    int r = 0;
    // While reading, the hook gets the stream position and 0. It is asked before and after the
    // chunks, and a nonzero answer ends the read with kResultStopped.
    if (ModelProgressHook != nullptr && ModelProgressHook(s->GetPosition(), 0) != 0)
        r = kResultStopped;
    uint16_t seen = 0;
    DynArray* dropped = nullptr;
    bool damaged = false;
    if (r == 0)
        r = ReadChunkList(s, &damaged, [&](int32_t tag) {
            return AcceptChunk(tag, &seen) ? ReadChunk(s, body, tag, &dropped)
                                           : ReadUnknownChunk(s, tag);
        });
    // Bytes left over that make no chunk header are a cut or damaged chunk.
    if (r == 0 && damaged)
        r = kDamaged;
    // Runs after a failed read too: entries left in the thread's list would point to an owner
    // about to be destroyed.
    JoinWaitingMembers();
    // If members were seen, AcceptChunk has already rebuilt the object before the first of them,
    // so only a body without members is built here.
    if (r == 0 && (seen & kSeenMembers) == 0) {
        // A member's shape is built on a helper while the next is read.
        if (t_readingMember == this && rebuildhelpers::Queue(this))
            t_queuedMember = this;
        else
            RebuildRead();
    }
    // The numbers of dropped members matter only to link records in this same body, so the list
    // goes when the body ends.
    if (dropped != nullptr)
        dropped->Destroy();
    if (r == 0 && ModelProgressHook != nullptr && ModelProgressHook(s->GetPosition(), 0) != 0)
        r = kResultStopped;
    readDepth--;
    return r;
}

// Reads one accepted chunk into its field. The body kind is checked with the tag, so a chunk that
// does not belong in this body falls through to the end, where it is noted and skipped.
int ModelObject::ReadChunk(ChunkStream* s, Body body, int32_t tag, DynArray** dropped)
{
    const bool root = body == Body::Root, group = body == Body::Group,
               object = body == Body::Object;
    int r = 0;
    if (tag == kObjectTagName || tag == kTagData) {
        DynArray* bytes = ReadBytes(s, &r);
        if (bytes != nullptr) {
            // The old list is freed only after the new bytes are read, so a failed read keeps the
            // earlier name or data.
            DynArray*& slot = tag == kObjectTagName ? name : data;
            if (slot != nullptr)
                slot->Destroy();
            slot = bytes;
        }
        return r;
    }
    if (tag == kTagUnit) {
        ModelUnit* u = new (std::nothrow) ModelUnit();
        if (u == nullptr)
            return kResultFailed;
        // The unit is read into a new object first; the current one is cleared only when that has
        // succeeded.
        if ((r = WholeRecord(s, u->Transfer(s))) != 0) {
            delete u;
            return r;
        }
        ClearUnit();
        unit = u;
        return 0;
    }
    if (tag == kTagLights && (root || object)) {
        LightList* list = LightList::Create();
        if (list == nullptr)
            return kResultFailed;
        if ((r = WholeRecord(s, list->Transfer(s))) != 0) {
            list->DeleteAll();
            return r;
        }
        SetLights(list);
        PropagateColor();
        return 0;
    }
    if (tag == kTagColors && (root || object))
        return WholeRecord(s, TransferColors(s));
    // Shading, like textures below, is accepted in a root body as well, although WriteBody writes
    // neither for a root.
    if (tag == kTagShading && (root || object)) {
        r = Damaged(s->TransferValue(&insideShading, kValueByte));
        return WholeRecord(s, r == 0 ? s->TransferValue(&outsideShading, kValueByte) : r);
    }
    if (tag == kTagOutline && object)
        return WholeRecord(s, TransferOutline(s));
    if (tag == kTagMesh && object)
        return WholeRecord(s, TransferMesh(s));
    if (tag == kTagSlices && object)
        return WholeRecord(s, TransferSlices(s));
    if (tag == kTagTextures && (root || object))
        return Damaged(TransferTextures(s));
    if (tag == kTagSurface && object)
        return ReadSurface(s);
    if (tag == kTagPosition && (group || object)) {
        // The length is checked before anything is read, so a short chunk is refused with both
        // transforms unchanged.
        if (BodyBytesLeft(s) < kPositionBytes)
            return kDamaged;
        worldTransform->Transfer(s);
        worldTransform->CopyTo(*localTransform);
        return WholeRecord(s, 0);
    }
    if (tag == kTagAnchor && (group || object)) {
        // The whole chunk is taken as text and cut at its first zero byte; an empty chunk sets an
        // empty anchor.
        int32_t left = std::max(s->ChunkBytesLeft(), 0);
        std::string text(size_t(left), '\0');
        if (left > 0 && (r = Damaged(s->TransferBytes(text.data(), left))) != 0)
            return r;
        SetAnchorUrl(TextUpToZero(text));
        return 0;
    }
    if (tag == kTagAttributes) {
        AttributeList* list = new (std::nothrow) AttributeList("");
        if (list == nullptr)
            return kResultFailed;
        // The list answers a failure with a negative number, and any other result counts as
        // success. Whatever went wrong, the caller is told of damage and the old attributes stay.
        if (WholeRecord(s, list->Transfer(s) < 0 ? -1 : 0) != 0) {
            delete list;
            return kDamaged;
        }
        delete attributes;
        attributes = list;
        return 0;
    }
    // A member always holds its own chunks: an empty one had its length damaged, and what it
    // held would be read as its parent's.
    if (tag == kTagObject || tag == kTagGroup)
        return BodyBytesLeft(s) > 0 ? ReadMember(s, dropped, tag == kTagGroup) : kDamaged;
    if (tag == kTagLinks) {
        // Links are read between members that have met.
        JoinWaitingMembers();
        // When no member was dropped the list pointer is null, and the stored numbers are used as
        // they are.
        return WholeRecord(s, TransferConnections(s, *dropped));
    }
    // A chunk of another kind of body: no writer puts it here.
    return ModelObject::ReadUnknownChunk(s, tag);
}

int ModelObject::ReadUnknownChunk(ChunkStream*, int32_t tag)
{
    // The chunk is noted under the tag of the body that held it, and the answer 0 lets the read go
    // on with the next one.
    NoteUnknownRecord(kind == kKindRoot    ? MakeTag("ROOT")
            : kind == kKindGroup           ? kTagGroup
                                           : kTagObject,
        tag);
    return 0;
}

// ---- Whole chunks ----

int ReadObjectChunk(ChunkStream* stream, World* world, ModelObject** result)
{
    // Cleared before the other arguments are checked, so the caller finds null after every
    // failure.
    if (result != nullptr)
        *result = nullptr;
    if (stream == nullptr || world == nullptr || result == nullptr)
        return -1;
    int32_t tag = stream->NextChunk();
    // No next chunk can mean a broken header, reported as damage, or simply that none is left,
    // which gives -1.
    if (tag == 0)
        return stream->GetChunkError() != 0 ? kDamaged : -1;
    if (tag != kTagObject && tag != kTagGroup) {
        // The chunk has been opened by now, so it is closed on this path too before the wrong tag
        // is reported.
        stream->EndChunk();
        return -1;
    }
    ModelObject* object = world->NewObject();
    if (object == nullptr) {
        stream->EndChunk();
        return kResultFailed;
    }
    object->Init(world);
    int r = tag == kTagGroup ? object->TransferGroup(stream) : object->Transfer(stream);
    stream->EndChunk();
    // An invalid object is an error here, where ReadMember would leave it out and go on: there is
    // no parent to read on with.
    if (r == 0 && !object->IsValid())
        r = kDamaged;
    if (r != 0) {
        object->Destroy();
        return Damaged(r);
    }
    *result = object;
    return 0;
}

int WriteObjectChunk(ChunkStream* stream, ModelObject* object)
{
    // Refuses a stream opened for reading, since the transfer calls below would otherwise read
    // into the object.
    if (stream == nullptr || object == nullptr || stream->IsWriting() != 1)
        return -1;
    const bool group = object->IsGroup();
    int r = stream->BeginChunk(group ? kTagGroup : kTagObject);
    if (r != 0)
        return r;
    r = group ? object->TransferGroup(stream) : object->Transfer(stream);
    // The chunk is closed even when the body failed, and the body's result is what the caller
    // gets.
    stream->EndChunk();
    return r;
}

int ReadRootBody(ChunkStream* stream, World* world)
{
    // Takes the body alone: no chunk is opened, closed or checked for its tag here.
    if (stream == nullptr || world == nullptr || stream->IsWriting() == 1)
        return -1;
    ModelObject* root = world->NewObject();
    if (root == nullptr)
        return kResultFailed;
    root->Init(world);
    // Must come before the read: AcceptChunk allows members without a shape only in a root or a
    // group.
    root->MakeRoot();
    int r = root->TransferRoot(stream);
    if (r != 0) {
        root->Destroy();
        return Damaged(r);
    }
    // The old tree is destroyed only after the new one has been read, so a failed read leaves the
    // world with the root it had.
    if (world->root != nullptr)
        world->root->Destroy();
    world->root = root;
    return 0;
}
