// The tumble editor's slices through the editor's clipboard: the check word "SLIC", then a
// version chunk, the plane ("SLIC") and the angles and line the slice was drawn with ("ESLC").
#include <vector>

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

namespace {

constexpr int32_t kTumbleClipVersion = FourCC('V', 'E', 'R', 'S');
constexpr int32_t kTumbleClipPlane = FourCC('S', 'L', 'I', 'C');
constexpr int32_t kTumbleClipExtras = FourCC('E', 'S', 'L', 'C');
// The plane's four values and the extension's record, as the slice writes them.
constexpr int64_t kTumbleClipPlaneBytes = 16;
constexpr int64_t kTumbleClipExtrasBytes = 40;

// A read stopped inside a damaged record leaves chunks open: the clipboard starts over at the
// outermost level for the next reader.
void TumbleClipReset(ChunkStream* s)
{
    while (s->GetChunkLength() >= 0)
        s->PopChunk();
    s->ClearChunkError();
}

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

} // namespace

int ClipboardHoldsSlice()
{
    return TumbleLeadingWord(GetClipboardStream()) == uint32_t(kSliceClipboardWord) ? 1 : 0;
}

int TumbleCanvas::CopySlice()
{
    ChunkStream* s = GetClipboardStream();
    Slice* slice = owner_ != nullptr ? owner_->GetCurrentSlice() : nullptr;
    if (s == nullptr)
        return -1;
    if (slice == nullptr)
        return 1;
    TumbleClipReset(s);
    s->SetMode(1);
    s->Seek(0);
    s->SetSize(0);
    int r = TransferCheckWord(s, kSliceClipboardWord);
    if (r == 0 && (r = s->BeginChunk(kTumbleClipVersion)) == 0) {
        r = TransferVersion1(s);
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
        TumbleClipReset(s);
        s->Seek(0);
        s->SetSize(0);
        return -1;
    }
    return 0;
}

int TumbleCanvas::PasteSlice()
{
    ChunkStream* s = GetClipboardStream();
    if (s == nullptr || target_ == nullptr)
        return -1;
    int32_t size = 0;
    s->GetSize(&size);
    TumbleClipReset(s);
    s->SetMode(0);
    s->Seek(0);
    // Only a slice record is read, and all of it before the object changes: a damaged one
    // pastes nothing.
    int r = size >= 4 && TransferCheckWord(s, kSliceClipboardWord) == 1 ? 0 : -3;
    bool damaged = false, havePlane = false;
    Slice read;
    while (r == 0) {
        const int32_t at = s->GetPosition();
        const int32_t tag = NextBodyChunk(s, &damaged);
        if (tag == 0) {
            if (at < size)
                damaged = true;
            break;
        }
        if (tag == kTumbleClipPlane) {
            r = BodyBytesLeft(s) == kTumbleClipPlaneBytes ? read.SlicePlane::Transfer(s) : -3;
            havePlane = r == 0;
        } else if (tag == kTumbleClipExtras) {
            // The angles and line belong to a plane read before them; alone they are skipped.
            if (havePlane)
                r = BodyBytesLeft(s) == kTumbleClipExtrasBytes ? read.TransferExtension(s) : -3;
        } else if (tag == kTumbleClipVersion) {
            r = BodyBytesLeft(s) >= 4 ? TransferVersion1(s) : -3;
        }
        s->EndChunk();
    }
    if (r == 0 && (damaged || s->GetChunkError() != 0 || !havePlane))
        r = -3;
    TumbleClipReset(s);
    s->Seek(size);
    if (r != 0)
        return r < 0 ? r : -3;

    ChangeGroup* group = Undo_NewGroup(kChangeModel);
    auto* record = group != nullptr ? dynamic_cast<SliceChange*>(MakeChangeRecord(group, 39))
                                    : nullptr;
    if (record == nullptr) {
        Undo_NewGroup(kChangeNone);
        return -4;
    }
    group->SetName("Paste");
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
    Refresh(1);
    return 0;
}
