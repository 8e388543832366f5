/*
 * Turns a list of design objects into a chunked clipboard record and back. A copy empties the
 * stream, writes a check word, then a version chunk, the object bodies and the texture table; a
 * paste checks the word and hands each chunk to a reader that builds new objects. One entry point
 * serves both directions and picks by the stream's mode, so the framing functions set that mode
 * before they call it. Zero means done, 1 means nothing there, and negative values report failure.
 */
#include "editors/DesignClipboard.h"

#include <cmath>

#include "model/ChunkRead.h"
#include "model/DesignObject.h"
#include "model/Document.h"
#include "model/TextureStore.h"
#include "model/World.h"
#include "platform/ChunkStream.h"
#include "platform/Services.h"

namespace {

constexpr int32_t kClipTagVersion = MakeTag("VERS");
constexpr int32_t kClipTagObject = MakeTag("PRSM");
constexpr int32_t kClipTagGroup = MakeTag("PGRP");
constexpr int32_t kClipTagMesh = MakeTag("MESH");
constexpr int32_t kClipTagTable = MakeTag("TXTB");
// Metres per inch: the unit of a record that names none.
constexpr double kClipInchUnit = 0.0254;

// The reader accepts just these three object tags, so a kind that needs a tag of its own has to be
// added in both places.
int32_t ClipTagFor(const ModelObject* o)
{
    if (o->kind == kKindGroup)
        return kClipTagGroup;
    return o->kind == kKindPolyhedron ? kClipTagMesh : kClipTagObject;
}

ModelObject* ModelRootOf(DesignDocument* document)
{
    // Null when any link is missing; the writer then lends no unit and the bodies go out with
    // whatever unit they have.
    return document != nullptr && document->world != nullptr ? document->world->root : nullptr;
}

int WriteClipObjects(ChunkStream* s, ModelObject* root, const std::vector<DesignObject*>& objects)
{
    int r = s->BeginChunk(kClipTagVersion);
    if (r == 0) {
        r = TransferVersion1(s);
        // The chunk is closed even when its content failed, so that begin and end stay paired.
        s->EndChunk();
    }
    const ModelUnit* unit = root != nullptr ? root->GetUnit() : nullptr;
    for (size_t i = 0; r == 0 && i < objects.size(); i++) {
        DesignObject* o = objects[i];
        // The body carries the model's unit, so that a document of another unit scales it.
        const bool ownUnit = o->unit != nullptr;
        if (unit != nullptr && !ownUnit)
            o->RescaleToUnit(unit);
        if ((r = s->BeginChunk(ClipTagFor(o))) != 0)
            break;
        // The body is chosen by IsGroup() but the tag by kind. The two must agree, because the
        // reader refuses a group tag over a non-group body and the reverse.
        r = o->IsGroup() ? o->TransferGroup(s) : o->Transfer(s);
        s->EndChunk();
        // The unit was lent for the write alone: an object that came without one gives it up
        // again, even if its transfer failed.
        if (!ownUnit)
            o->ClearUnit();
    }
    if (r == 0)
        r = TextureIO::TransferTableChunk(s);
    return r;
}

void DestroyClipObjects(std::vector<DesignObject*>* objects)
{
    for (DesignObject* o : *objects)
        o->Destroy();
    objects->clear();
}

int ReadClipObjects(ChunkStream* s, DesignDocument* document, std::vector<DesignObject*>* objects)
{
    World* world = document->world;
    ModelObject* root = world->root;
    return ReadWholeBody(s, kClipTagVersion, [&](int32_t tag) {
        int r = 0;
        if (tag == kClipTagObject || tag == kClipTagMesh || tag == kClipTagGroup) {
            auto* o = dynamic_cast<DesignObject*>(world->NewObject());
            if (o == nullptr) {
                r = kResultFailed;
            } else {
                o->Init(world);
                r = tag == kClipTagGroup ? o->TransferGroup(s) : o->Transfer(s);
                // The chunk's name and the body must agree: a group's body read as a shape (or
                // the other way round, leaving a group of nothing) is no object of either kind.
                const bool fits
                    = tag == kClipTagGroup ? o->IsGroup() && o->CountMembers() > 0 : !o->IsGroup();
                // The same code that ReadObjectsFromClipboard gives for a foreign check word, so
                // its caller cannot tell the two cases apart.
                if (r == 0 && (!fits || !o->IsValid() || o->IsSpecial()))
                    r = -3;
                if (r != 0) {
                    // Only the object at hand is destroyed here. Those already in the list are
                    // left to ReadClipboardRecord, which discards them when the whole read fails.
                    o->Destroy();
                } else {
                    if (o->unit == nullptr) {
                        ModelUnit inches;
                        inches.SetScale(kClipInchUnit);
                        o->RescaleToUnit(&inches);
                    }
                    if (const ModelUnit* unit = root != nullptr ? root->GetUnit() : nullptr)
                        o->RescaleToUnit(unit);
                    objects->push_back(o);
                }
            }
        } else if (tag == kClipTagTable) {
            r = TextureIO::StreamTable(s);
        }
        return r;
    });
}

int WriteClipboardRecord(
    ChunkStream* stream, DesignDocument* document, const std::vector<DesignObject*>& objects)
{
    if (stream == nullptr || document == nullptr)
        return -1;
    // Answered before any chunk is begun, so an empty list adds nothing to the stream.
    if (objects.empty())
        return 1;
    TextureIO::BeginTransfer(stream, &document->textures);
    const int r = WriteClipObjects(stream, ModelRootOf(document), objects);
    TextureIO::EndTransfer(stream);
    return r;
}

int ReadClipboardRecord(
    ChunkStream* stream, DesignDocument* document, std::vector<DesignObject*>* objects)
{
    if (stream == nullptr || document == nullptr || document->world == nullptr
        || objects == nullptr)
        return -1;
    objects->clear();
    TextureIO::BeginTransfer(stream, &document->textures);
    int r = ReadClipObjects(stream, document, objects);
    TextureIO::EndTransfer(stream);
    // One bad chunk rejects the whole record: with two good objects and a damaged third, the first
    // two are destroyed as well.
    if (r != 0)
        DestroyClipObjects(objects);
    else if (objects->empty())
        r = 1;
    return r;
}

} // namespace

int TransferClipboard(
    ChunkStream* stream, DesignDocument* document, std::vector<DesignObject*>* objects)
{
    if (stream == nullptr || objects == nullptr)
        return -1;
    return stream->IsWriting() ? WriteClipboardRecord(stream, document, *objects)
                               : ReadClipboardRecord(stream, document, objects);
}

int CopyObjectsToClipboard(
    ChunkStream* clipboard, DesignDocument* document, const std::vector<DesignObject*>& objects)
{
    if (clipboard == nullptr)
        return -1;
    return CopyRecordToClipboard(clipboard, kClipboardObjectsWord, objects.empty(), [&] {
        // TransferClipboard takes a list it may change, so it gets a copy of the const one. Only
        // the pointers are copied; the objects written are the caller's own.
        std::vector<DesignObject*> copied = objects;
        return TransferClipboard(clipboard, document, &copied);
    });
}

int ReadObjectsFromClipboard(
    ChunkStream* clipboard, DesignDocument* document, std::vector<DesignObject*>* objects)
{
    if (clipboard == nullptr || objects == nullptr)
        return -1;
    // Cleared here too, because an empty clipboard or a foreign check word returns without running
    // the reader. The old pointers are dropped, not destroyed.
    objects->clear();
    return ReadRecordFromClipboard(clipboard, kClipboardObjectsWord, -3,
        [&] { return TransferClipboard(clipboard, document, objects); });
}

int CopyRecordToClipboard(
    ChunkStream* clipboard, int32_t word, bool nothing, const std::function<int()>& write)
{
    ResetChunkNesting(clipboard);
    clipboard->SetMode(kStreamWriting);
    clipboard->Seek(0);
    clipboard->SetSize(0);
    // Tested after the emptying, so copying an empty selection still discards the previous record.
    if (nothing)
        return 1;
    int r = TransferCheckWord(clipboard, word);
    if (r == 0)
        r = write();
    // Any non-zero answer from the callback counts as a failure here, including a positive 1.
    if (r != 0) {
        // A record cut short is no record: the clipboard is left empty.
        clipboard->Seek(0);
        clipboard->SetSize(0);
    }
    return r;
}

int ReadRecordFromClipboard(
    ChunkStream* clipboard, int32_t word, int otherRecord, const std::function<int()>& read)
{
    int32_t size = 0;
    clipboard->GetSize(&size);
    if (size <= 0)
        return 1;
    ResetChunkNesting(clipboard);
    clipboard->SetMode(kStreamReading);
    clipboard->Seek(0);
    // When reading, a matching check word answers 1, not 0 as when writing. The length is tested
    // first, so a clipboard of 3 bytes yields otherRecord without the word being read.
    const int r = StreamBytesLeft(clipboard) >= 4 && TransferCheckWord(clipboard, word) == 1
        ? read()
        : otherRecord;
    // Left at its end, as after the copy: the views take a clipboard with bytes in it for one
    // they can paste.
    ResetChunkNesting(clipboard);
    clipboard->Seek(size);
    return r;
}

bool ClipboardUnitRatio(const ModelUnit& from, const ModelUnit* to, double* ratio)
{
    const double r = from.RatioTo(to);
    // The finite test is needed because NaN would pass both comparisons. The limits themselves are
    // allowed: 1/4096 is 16 in 16.16 and 4096 is 2^28, which fits in 32 bits. A ratio of 5000,
    // zero or a negative one is refused, and *ratio stays untouched.
    if (!std::isfinite(r) || r < 1.0 / 4096 || r > 4096)
        return false;
    *ratio = r;
    return true;
}
