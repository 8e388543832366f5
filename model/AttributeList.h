// An ordered list of attribute records, stored as the body of a 'TDAT' chunk.
#pragma once

#include <cstdint>

#include "model/Attribute.h"

class DynArray;

class AttributeList {
public:
    // Invalid (no name, no array) when the name or the array cannot be had.
    explicit AttributeList(const char* name = "");
    // Every valid record of source, in order; invalid and empty when a copy fails.
    explicit AttributeList(const AttributeList& source);
    virtual ~AttributeList();
    AttributeList& operator=(const AttributeList&) = delete;

    int IsValid() const;
    int Count(int32_t* count) const;
    int Item(int32_t index, Attribute** record) const;
    int FindByType(int32_t type, Attribute** record) const;
    const char* GetListName() const { return name_; }

    int Add(
        int32_t type, const void* name, uint32_t nameLength, const void* data, uint32_t dataLength);
    int SetName(Attribute* record, const void* bytes, uint32_t length);
    int SetData(Attribute* record, const void* bytes, uint32_t length);
    int Remove(Attribute** record);

    // Writes or reads the TDAT body by the stream's mode; reading appends to the records
    // already there. 0 or more on success, negative on failure.
    int Transfer(ChunkStream* stream);

    // Copies the '!txt' record's name, cut to capacity - 1 characters and terminated.
    int GetTextLabel(char* buffer, uint32_t capacity) const;
    int HasTextData() const;

private:
    int IndexOf(const Attribute* record) const;
    int Write(ChunkStream* stream);
    int Read(ChunkStream* stream);

    char* name_ = nullptr;
    DynArray* records_ = nullptr;
};

// The anchor URL held in a list, or null.
const char* UrlOf(const AttributeList* list);

// Puts `text` as the list's anchor URL, replacing the one it had; an empty or null text removes
// it. Nothing happens without a list.
void SetUrlIn(AttributeList* list, const char* text);
