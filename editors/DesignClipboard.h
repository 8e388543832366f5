// The clipboard record of a design view's objects: after the clipboard's check word 'PRSM', a
// 'VERS' chunk, one chunk per object ('PRSM' extruded outline, 'PGRP' group, 'MESH' polyhedron)
// holding the object's own body in the model's unit, and the 'TXTB' table of the textures they
// use. It carries objects between views and between documents.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class ChunkStream;
class ModelUnit;
class DesignDocument;
class DesignObject;

constexpr int32_t kClipboardObjectsWord = 0x5052534D; // 'PRSM'

// The record of objects of the document's model, as the stream goes. Writing: the objects
// listed; 0 written, 1 nothing to write, negative on a failed write. Reading: new objects of the
// document's world into the list, in its model's unit, outside the model; 0 with the objects, 1
// when the record holds none, negative when it is damaged, with nothing read kept and the list
// left empty.
int TransferClipboard(
    ChunkStream* stream, DesignDocument* document, std::vector<DesignObject*>* objects);

// The whole clipboard: emptied, its check word and the record written. 0, 1 or negative as above.
int CopyObjectsToClipboard(
    ChunkStream* clipboard, DesignDocument* document, const std::vector<DesignObject*>& objects);
// The clipboard read back from its start: refused (negative) when its check word is not 'PRSM'.
int ReadObjectsFromClipboard(
    ChunkStream* clipboard, DesignDocument* document, std::vector<DesignObject*>* objects);

// The factor that takes what a record copied in unit `from` holds into unit `to`; false when no
// 16.16 factor can carry it (a unit of no size, or one beyond 4096 times either way), which
// makes the record a damaged one.
bool ClipboardUnitRatio(const ModelUnit& from, const ModelUnit* to, double* ratio);

// The framing every view's clipboard record shares. Copying: the clipboard emptied and, unless
// there is nothing to copy (1), the check word and what `write` writes; a record cut short
// leaves the clipboard empty. Reading: 1 for an empty clipboard, `otherRecord` for one whose
// check word is not `word`, else what `read` answers; the clipboard is left at its end, as after
// the copy, for the next paste.
int CopyRecordToClipboard(
    ChunkStream* clipboard, int32_t word, bool nothing, const std::function<int()>& write);
int ReadRecordFromClipboard(
    ChunkStream* clipboard, int32_t word, int otherRecord, const std::function<int()>& read);
