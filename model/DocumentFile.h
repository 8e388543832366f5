// Opening a document file into a new design document, and saving a document safely: written to
// a temporary file beside the target and put in its place only when whole and of the right
// size, with a numbered backup of the old file kept while the save runs.
#pragma once
#include <cstdint>

class ChunkStream;
class DesignDocument;
class Document;
class File;

enum : int32_t {
    kSaveDocument = 1, // the document's own file, with a backup while saving
    kSaveCopy = 12, // another file; the document stays as it is
};

// The document written to the file the file object names; compression: 0 plain, 1 deflated.
// 0 on success; the document is clean after a kSaveDocument. The file object keeps its name.
int SaveDocumentFile(Document* document, File* file, int32_t kind, int32_t compression);
// The same for the file of a path, which a file object must hold whole.
int SaveDocumentFile(Document* document, const char* path, int32_t kind, int32_t compression);
// Whether the stream is a save's own file, which gathers what is written and patches chunk
// lengths in memory: a document's body is written to it directly, with no copy built first.
bool IsSaveFile(const ChunkStream* stream);
// A new design document read from the file, or an alert and no document at all.
int OpenDocumentFile(const char* path, DesignDocument** out);

// Tests: called before each block is written with the bytes written so far and the block's
// size; a non-zero answer fails the write, kWriteFailDiskFull as a full disk fails it.
enum : int {
    kWriteFailDiskFull = 2
};
extern int (*DocumentWriteFailHook)(int64_t written, int32_t bytes);
