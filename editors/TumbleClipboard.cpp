// The tumble editor's slices through the editor's clipboard: the check word "SLIC", then a
// version chunk, the unit of the model it was copied from ("UNIT"), the plane ("SLIC") and the
// angles and line the slice was drawn with ("ESLC"). A paste into a model of another unit
// scales the slice by the ratio of the two.
#include <cmath>
#include <vector>

#include "editors/DesignClipboard.h"
#include "editors/SliceList.h"
#include "editors/TumbleCanvas.h"
#include "editors/TumbleEditor.h"
#include "framework/ClipboardStream.h"
#include "model/ChangeGroup.h"
#include "model/ChunkRead.h"
#include "model/DesignObject.h"
#include "model/ObjectChange.h"
#include "model/Slice.h"
#include "platform/ChunkStream.h"
#include "platform/Services.h"
#include "model/DocumentEvents.h"

namespace {

constexpr int32_t kTumbleClipVersion = FourCC('V', 'E', 'R', 'S');
constexpr int32_t kTumbleClipPlane = FourCC('S', 'L', 'I', 'C');
constexpr int32_t kTumbleClipExtras = FourCC('E', 'S', 'L', 'C');
constexpr int32_t kTumbleClipUnit = FourCC('U', 'N', 'I', 'T');
// Metres per inch: the unit of a model that names none, as the design views' records take it.
constexpr double kTumbleClipInchUnit = 0.0254;
// The unit's one double.
constexpr int64_t kTumbleClipUnitBytes = 8;
// The plane's four values and the extension's record, as the slice writes them.
constexpr int64_t kTumbleClipPlaneBytes = 16;
constexpr int64_t kTumbleClipExtrasBytes = 40;

uint32_t TumbleLeadingWord(ChunkStream* s)
{
    int32_t size = 0;
    if (s == nullptr || s->GetSize(&size) != 0 || size < 4 || s->GetBuffer() == nullptr)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(s->GetBuffer()->Lock());
    if (bytes == nullptr)
        return 0;
    const uint32_t word = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16)
        | (uint32_t(bytes[2]) << 8) | bytes[3];
    s->GetBuffer()->Unlock();
    return word;
}

// The unit the object's model measures in.
void TumbleUnitOf(const DesignObject* object, ModelUnit* unit)
{
    unit->SetScale(kTumbleClipInchUnit);
    if (const ModelUnit* own = object != nullptr ? object->GetUnit() : nullptr)
        own->CopyTo(unit);
}

} // namespace

int ClipboardHoldsSlice()
{
    return TumbleLeadingWord(GetClipboardStream()) == uint32_t(kSliceClipboardWord) ? 1 : 0;
}

int ReadTumbleSliceRecord(ChunkStream* s, const ModelUnit& own, Slice* read)
{
    if (s == nullptr || read == nullptr)
        return -1;
    int32_t size = 0;
    s->GetSize(&size);
    ResetChunkNesting(s);
    s->SetMode(0);
    s->Seek(0);
    int r = size >= 4 && TransferCheckWord(s, kSliceClipboardWord) == 1 ? 0 : -3;
    bool damaged = false, havePlane = false;
    // A record without a unit is taken to be in the model's own.
    ModelUnit unit;
    own.CopyTo(&unit);
    if (r == 0)
        r = ReadBodyChunks(s, size, kTumbleClipVersion, &damaged, [&](int32_t tag) {
            int got = 0;
            if (tag == kTumbleClipPlane) {
                got = BodyBytesLeft(s) == kTumbleClipPlaneBytes ? read->SlicePlane::Transfer(s)
                                                                : -3;
                havePlane = got == 0;
            } else if (tag == kTumbleClipExtras) {
                // The angles and line belong to a plane read before them; alone they are skipped.
                if (havePlane)
                    got = BodyBytesLeft(s) == kTumbleClipExtrasBytes ? read->TransferExtension(s)
                                                                     : -3;
            } else if (tag == kTumbleClipUnit) {
                got = BodyBytesLeft(s) == kTumbleClipUnitBytes && unit.Transfer(s) == 0 ? 0 : -3;
            }
            return got;
        });
    if (r == 0 && (damaged || s->GetChunkError() != 0 || !havePlane))
        r = -3;
    if (r == 0) {
        // Into the model's unit; a ratio no 16.16 factor can carry is no slice of this model.
        double ratio = 1.0;
        if (!ClipboardUnitRatio(unit, &own, &ratio))
            r = -3;
        else if (ratio != 1.0)
            read->Scale(DoubleToFixed(ratio));
    }
    ResetChunkNesting(s);
    s->Seek(size);
    return r == 0 ? 0 : r < 0 ? r : -3;
}

int WriteTumbleSliceRecord(ChunkStream* s, Slice* slice, const ModelUnit& unit)
{
    if (s == nullptr || slice == nullptr)
        return -1;
    ResetChunkNesting(s);
    s->SetMode(1);
    s->Seek(0);
    s->SetSize(0);
    int r = TransferCheckWord(s, kSliceClipboardWord);
    if (r == 0 && (r = s->BeginChunk(kTumbleClipVersion)) == 0) {
        r = TransferVersion1(s);
        s->EndChunk();
    }
    if (r == 0 && (r = s->BeginChunk(kTumbleClipUnit)) == 0) {
        ModelUnit written;
        unit.CopyTo(&written);
        r = written.Transfer(s);
        s->EndChunk();
    }
    if (r == 0 && (r = s->BeginChunk(kTumbleClipPlane)) == 0) {
        r = slice->SlicePlane::Transfer(s);
        s->EndChunk();
    }
    if (r == 0 && (r = s->BeginChunk(kTumbleClipExtras)) == 0) {
        r = slice->TransferExtension(s);
        s->EndChunk();
    }
    if (r != 0 || s->GetChunkError() != 0) {
        ResetChunkNesting(s);
        s->Seek(0);
        s->SetSize(0);
        return -1;
    }
    return 0;
}

int TumbleCanvas::CopySlice()
{
    ChunkStream* s = GetClipboardStream();
    Slice* slice = owner_ != nullptr ? owner_->GetCurrentSlice() : nullptr;
    if (s == nullptr)
        return -1;
    if (slice == nullptr)
        return 1;
    ModelUnit unit;
    TumbleUnitOf(target_, &unit);
    return WriteTumbleSliceRecord(s, slice, unit);
}

int TumbleCanvas::PasteSlice()
{
    ChunkStream* s = GetClipboardStream();
    if (s == nullptr || target_ == nullptr)
        return -1;
    // Only a slice record is read, and all of it before the object changes: a damaged one
    // pastes nothing.
    ModelUnit own;
    TumbleUnitOf(target_, &own);
    Slice read;
    const int r = ReadTumbleSliceRecord(s, own, &read);
    if (r != 0)
        return r < 0 ? r : -3;

    ChangeGroup* group = nullptr;
    SliceChange* record = BeginSliceStep(change::kAddSlice, "Paste", &group);
    if (record == nullptr)
        return kResultFailed;
    FixedPoint2 c1, c2;
    read.GetCorners(&c1, &c2);
    record->SetPoint(read.GetPoint());
    record->SetSecondRect(read.a, read.b, read.c, read.d);
    record->SetFirstRect(c1, c2);
    const int32_t before = target_->CountSlices();
    const int done = Perform(group);
    ModelChanged();
    if (done != 0 || target_->CountSlices() != before + 1) {
        owner_->SlicesChanged(-1);
        return -1;
    }
    owner_->SlicesChanged(int(target_->CountSlices()) - 1);
    Refresh(kDrawWhole);
    return 0;
}
