/*
 * Saves and restores one trace record: three placement values, then a position chunk and, when
 * there is a file, a chunk with its reference. One transfer routine serves both directions and
 * asks the stream which way it runs, so the write and read halves must keep to the same layout.
 * Reading keeps the reference's raw bytes beside the file object built from them, and a later
 * write prefers those bytes. Failures come out either as a bad chunk or as a negative code such as
 * -1 for a file that was refused.
 */
#include "model/TraceRecord.h"

#include <cstdio>
#include <string>

#include "model/ChunkRead.h"
#include "model/DesignObject.h"
#include "platform/ChunkStream.h"
#include "platform/File.h"
#include "platform/Services.h"
#include "platform/Transform.h"

namespace {

constexpr int32_t kTraceTagPosition = MakeTag("POSN");
constexpr int32_t kTraceTagFile = MakeTag("FILE");

constexpr int32_t kTracePositionBytes = 48;

// Stops at the first value that fails, leaving the later ones untouched.
int TransferPlacementValues(ChunkStream* s, Fixed values[3])
{
    int r = 0;
    for (int i = 0; i < 3 && r == 0; i++)
        r = s->TransferValue(&values[i], kValueInt32);
    return r;
}

} // namespace

bool IsTraceFileType(int32_t type)
{
    return type == MakeTag("BMP") || type == MakeTag("DXF") || type == MakeTag("TIF");
}

void TraceRecord::Init()
{
    // Pointers are only cleared here, not released, so a file the record already holds must be
    // destroyed beforehand.
    traceGroup = nullptr;
    traceFile = nullptr;
    placementValues[0] = placementValues[1] = 0;
    placementValues[2] = kFixedOne;
    fileReference.clear();
    hasFileReference = false;
}

void TraceRecord::Destroy()
{
    if (traceFile != nullptr)
        traceFile->Destroy();
    traceFile = nullptr;
    // The record frees itself, so it must come from new and no pointer to it may be used
    // afterwards. The group is left alone.
    delete this;
}

int TraceRecord::Transfer(ChunkStream* s)
{
    int r = TransferPlacementValues(s, placementValues);
    if (r != 0)
        return r > 0 && s->IsWriting() != 1 ? kStreamBadChunk : r;
    if (s->IsWriting() == 1) {
        if ((r = s->BeginChunk(kTraceTagPosition)) != 0)
            return r;
        // Without a group a default transform is still written, because the reader expects a
        // position chunk to have its full length.
        if (traceGroup != nullptr && traceGroup->worldTransform != nullptr)
            r = traceGroup->worldTransform->Transfer(s);
        else
            r = Transform().Transfer(s);
        // The chunk is closed before the result is tested, so a failed transfer does not leave it
        // open.
        s->EndChunk();
        if (r != 0)
            return r;
        // A record read without a file is written without one: an empty file chunk would not
        // read back.
        if (!hasFileReference && traceFile == nullptr)
            return 0;
        if ((r = s->BeginChunk(kTraceTagFile)) != 0)
            return r;
        if (hasFileReference) {
            if (!fileReference.empty())
                r = s->TransferBytes(fileReference.data(), int32_t(fileReference.size()));
        } else if (traceFile != nullptr) {
            traceFile->SetBaseFile(dynamic_cast<File*>(s));
            r = traceFile->Transfer(s);
        }
        s->EndChunk();
        return r;
    }
    bool damaged = false;
    r = ReadChunkList(s, &damaged, [&](int32_t tag) {
        if (tag == kTraceTagFile) {
            // A reference is written as one whole path chunk: anything else was damaged.
            if (!HoldsOneWholeChunk(s, MakeTag("FPTH")))
                return r = kStreamBadChunk;
            // The reference's bytes are kept as they stand, then read for the file they name.
            hasFileReference = KeepChunkBytes(s, &fileReference);
            if (!hasFileReference)
                r = kStreamBadChunk;
            if (r == 0) {
                // A second file chunk in the same record replaces the file from the first.
                if (traceFile != nullptr)
                    traceFile->Destroy();
                traceFile = new File(kFileNamed, 0, 0, nullptr, nullptr);
                traceFile->SetBaseFile(dynamic_cast<File*>(s));
                r = traceFile->Transfer(s);
                traceFile->SetBaseFile(nullptr);
                // A result of -1 skips the type check and its alert; with other results a wrong
                // type turns the answer into -1.
                if (r != -1 && !IsTraceFileType(traceFile->GetType())) {
                    char name[256] = {};
                    traceFile->GetName(name);
                    std::string text = "\"" + std::string(name)
                        + "\" does not have a valid filetype and cannot be loaded.";
                    AlertBox(text.c_str());
                    typeRefused = true;
                    r = -1;
                }
            }
        } else if (tag == kTraceTagPosition) {
            // A transform is written whole: any other length was damaged.
            if (s->ChunkBytesLeft() != kTracePositionBytes)
                return r = kStreamBadChunk;
            Transform placed;
            placed.SetIdentity();
            r = placed.Transfer(s);
            // The transform is read even when no group can take it, which uses up the chunk's
            // bytes.
            if (r == 0 && traceGroup != nullptr && traceGroup->worldTransform != nullptr
                && traceGroup->localTransform != nullptr) {
                placed.CopyTo(*traceGroup->worldTransform);
                placed.CopyTo(*traceGroup->localTransform);
                traceGroup->Rebuild();
            }
        } else {
            NoteUnknownRecord(MakeTag("TRAC"), tag);
        }
        return r;
    });
    // A record cut short or whose chunks do not add up is damage; one whose file cannot be
    // taken answers -1.
    if ((r == 0 && damaged) || r > 0)
        r = kStreamBadChunk;
    return r;
}
