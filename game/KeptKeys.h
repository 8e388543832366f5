// The keys of an imported entity that its entity record cannot hold as the map gave them, kept
// with the object in an attribute of their own, so that an export writes them again. A reader
// that does not know the attribute carries it along untouched; a document without one exports
// as before.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/EntityKeys.h"
#include "platform/ChunkStream.h"

class AttributeList;

constexpr int32_t kAttributeHexenKeys = MakeTag("!hxk");

struct KeptKey {
    std::string key;
    std::string value; // as the map gave it
    // What the writer wrote for this key from the record just after the import: while it still
    // writes that, the field holds what the import made of the value, and the map's own text
    // is written in its place. A field changed since then writes its own value instead.
    bool written = false;
    std::string writtenValue;
    // The map had no such key: the writer's value for it, while unchanged, is not written
    // either (a reader's default in a field would otherwise reach the game as a new key).
    bool absent = false;
};

struct KeptKeys {
    // On the model root: the document came from a map, and its corners are written as they
    // lie, fractions and all, not rounded to whole units.
    static constexpr uint8_t kCornersAsRead = 1;
    uint8_t flags = 0;
    std::vector<KeptKey> keys;
};

// The bytes of the attribute: a version byte (1), the flags byte, then per key its key, value
// and written value each ended by a zero byte, with a byte before the written value: bit 0
// written, bit 1 absent from the map.
std::vector<uint8_t> EncodeKeptKeys(const KeptKeys& kept);
// False, and nothing taken, for bytes that are not such a record.
bool DecodeKeptKeys(const uint8_t* bytes, uint32_t length, KeptKeys* kept);

// The list's kept keys; false when it has none (or none that can be read).
bool LoadKeptKeys(const AttributeList* list, KeptKeys* kept);
// Stores them as the list's one kept-keys attribute; 1 on success.
int StoreKeptKeys(AttributeList* list, const KeptKeys& kept);

// The value the writer writes for one key of a record, or false when it writes none of it
// ("classname", "origin" and a "message" text that goes to the strings file have no value of
// the record's alone).
bool EntityKeyValue(
    const EntityKey& key, const EntityRecord& record, int32_t classId, std::string* value);
// The "spawnflags" value: the eight spawn flags and the skill bits; 0 writes no line.
uint32_t SpawnFlagsValue(const EntityRecord& record);

// The key lines the writer writes for an entity's record and class, as key and value, in the
// writer's order: the keys that come from the record's fields alone (not "classname", "origin"
// or a "message" text that goes to the strings file).
std::vector<std::pair<std::string, std::string>> RecordKeyValues(
    const EntityRecord& record, int32_t classId);
// The same for the world's record ("worldtype", "midi", "cd", "light").
std::vector<std::pair<std::string, std::string>> WorldKeyValues(const EntityRecord& record);

// The keys read for one entity, kept where its record does not say the same: each key with
// the writer's value for it (looked up exactly, or regardless of case for the world's keys),
// and each key the writer writes that the map did not have.
KeptKeys KeepKeys(const std::vector<std::pair<std::string, std::string>>& read,
    const std::vector<std::pair<std::string, std::string>>& writes, bool world);
