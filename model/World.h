// The holder of one model: it makes the model root and every object, owns the root and carries
// the change stamp by which the 3-D views know that their results are stale.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Persistent.h"

class ModelObject;

class World : public Persistent {
public:
    // A world is not stored itself; its root is.
    int Transfer(ChunkStream*) override { return 0; }
    // A new zero-filled object whose Init has not run; null when out of memory.
    virtual ModelObject* NewObject();

    // Stamp 1 and a new root (kind 0xFF02, one empty render node). -4, and no root, when the
    // root cannot be had.
    int Attach(void* owner);
    // Destroys the model and the world.
    void Release();
    // Raises the stamp, passing over 0.
    void BumpChangeStamp();

    void* owner = nullptr;
    uint16_t changeStamp = 0;
    // Raised whenever the contacts between the render nodes of a space may change (an object
    // joins, leaves, moves or is rebuilt): a node's contact list is good for the value it was
    // made at (RenderNode::EnsureContacts).
    uint32_t contactGeneration = 1;
    // The last turn handed out to objects meeting their neighbours (ModelObject::meetOrder).
    uint64_t meetings = 0;
    ModelObject* root = nullptr;
    // What the last read of a document could not place and left out, for the note that opens
    // it: objects whose shape is not valid, surfaces of faces the object lacks (or read twice),
    // features that are no polygon, links naming a surface that is not there (or the surface
    // itself), traces whose file reference names no file they may take, textures named by a
    // number the texture table lacks, and objects that named a layer the document lacks (put in
    // the current layer); chunks inside records that their readers do not take, by the record's
    // tag and theirs; names cut at a zero byte they held; textures that had another's name.
    struct LeftOut {
        int32_t objects = 0;
        int32_t surfaces = 0;
        int32_t features = 0;
        int32_t links = 0;
        int32_t traces = 0;
        int32_t textures = 0;
        int32_t layers = 0;
        int32_t cutNames = 0;
        int32_t renamedTextures = 0;
        struct Record {
            int32_t record;
            int32_t tag;
            int32_t count;
        };
        std::vector<Record> records;
        void NoteRecord(int32_t record, int32_t tag)
        {
            for (Record& r : records)
                if (r.record == record && r.tag == tag) {
                    r.count++;
                    return;
                }
            records.push_back({record, tag, 1});
        }
        bool Any() const
        {
            return objects + surfaces + features + links + traces + textures + layers + cutNames
                    + renamedTextures
                > 0
                || !records.empty();
        }
    };
    LeftOut leftOut;
};
