// A tagged record attached to an object, surface or feature: a label, an anchor, a sound or the
// game-entity record. Numbers are the record's own; payloads are raw bytes.
#pragma once

#include <cstdint>

#include "platform/ChunkStream.h"

class EntityRecord;

constexpr int32_t kAttributeText = MakeTag("!txt");
constexpr int32_t kAttributeUrl = MakeTag("!url");
constexpr int32_t kAttributeHexen = MakeTag("!hx2");
// What an object read from a map keeps of it (its face lines, its entity's place); its payload
// belongs to the map exchange.
constexpr int32_t kAttributeHexenMap = MakeTag("!hxm");
constexpr int32_t kAttributeWave = MakeTag("@wav");
constexpr int32_t kAttributeSound = MakeTag("@snd");

// Offset of the zero-terminated path in a sound payload.
constexpr uint32_t kSoundPathOffset = 22;

class Attribute {
public:
    // An invalid (empty) record when the type is 0, neither name nor data is given, or the
    // buffers cannot be had.
    Attribute(
        int32_t type, const void* name, uint32_t nameLength, const void* data, uint32_t dataLength);
    virtual ~Attribute();
    Attribute(const Attribute&) = delete;
    Attribute& operator=(const Attribute&) = delete;

    int IsValid() const;
    int GetType(int32_t* type) const;
    int GetName(const uint8_t** bytes, uint32_t* length) const;
    int GetData(const uint8_t** bytes, uint32_t* length) const;

    // 1 and the data for a valid record of the getter's type; 0 and null otherwise.
    int GetText(const char** text) const;
    int GetUrl(const char** url) const;
    int GetSound(const uint8_t** payload) const;
    // The '!hx2' payload decoded; 0 (nothing written) unless it is a whole 3386-byte record.
    int GetEntityRecord(EntityRecord* record) const;
    int CopyEntityRecord(EntityRecord* destination) const;
    static void StoreEntityRecord(EntityRecord* destination, const EntityRecord& source);

    // Replace the name or the data; the old part stays when the new one cannot be had.
    int SetName(const void* bytes, uint32_t length);
    int SetData(const void* bytes, uint32_t length);

    // Type, name length, name, data length, data; -1 when the stream is not writing or the
    // record is invalid.
    int Transfer(ChunkStream* stream) const;

private:
    int32_t type_ = 0;
    uint8_t* name_ = nullptr;
    uint32_t nameLength_ = 0;
    uint8_t* data_ = nullptr;
    uint32_t dataLength_ = 0;
};
