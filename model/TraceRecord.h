// A traced picture of a design document: the group in the document's trace root whose placement
// puts the trace in the level, the file that names the traced picture (BMP, DXF or TIFF) and
// three placement values. The document keeps its records as read and writes them back.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Fixed.h"

class ChunkStream;
class DesignObject;
class File;

class TraceRecord {
public:
    // No trace group, no file, placement values 0, 0 and 1.0.
    void Init();
    // The 'TRAC' body by the stream's direction. Reading refuses a file of another type than
    // BMP, DXF or TIFF with an alert and -1 (and `typeRefused`), a reference that names no
    // file it may take with -1, and a body whose chunks do not add up with kStreamBadChunk; the
    // trace group must be set before.
    int Transfer(ChunkStream* stream);
    // Destroys the file object and frees the record; the trace group belongs to its root.
    void Destroy();

    DesignObject* traceGroup = nullptr;
    File* traceFile = nullptr;
    Fixed placementValues[3] = {0, 0, kFixedOne};
    // The file reference as it was read: written back unchanged, so that a document whose traced
    // picture is not on this machine keeps the path it named.
    std::vector<uint8_t> fileReference;
    bool hasFileReference = false;
    // The group was put into the trace root (which then owns it).
    bool attached = false;
    // The last read refused the file's type, and said so.
    bool typeRefused = false;
};

// The three file types a trace may name ('BMP\0', 'DXF\0', 'TIF\0').
bool IsTraceFileType(int32_t type);
