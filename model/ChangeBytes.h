#pragma once

// The bytes a change record keeps of an owner's name or data list, and the swap that undo and
// redo make between the record and the owner. Objects and surface features keep those lists
// alike, so one piece serves both kinds of record.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "model/ChangeCodes.h"
#include "model/ChangeGroup.h"
#include "platform/DynArray.h"

// Codes of the two lists a bytes record may hold.
constexpr int32_t kChangeNameBytes = change::kNameBytes;
constexpr int32_t kChangeDataBytes = change::kDataBytes;

// Replaces the record's copy with `n` bytes from `from` (none when `from` is null or `n` not
// positive); 0, or -1 when the copy cannot be had, leaving the record empty.
inline int KeepChangeBytes(uint8_t** bytes, int32_t* count, const void* from, int32_t n)
{
    std::free(*bytes);
    *bytes = nullptr;
    *count = 0;
    if (from == nullptr || n <= 0)
        return 0;
    *bytes = static_cast<uint8_t*>(std::malloc(size_t(n)));
    if (*bytes == nullptr)
        return -1;
    std::memcpy(*bytes, from, size_t(n));
    *count = n;
    return 0;
}

// Copies the list's bytes into a new block; false when it cannot be had.
inline bool CopyListBytes(const DynArray* list, uint8_t** out, int32_t* n)
{
    *out = nullptr;
    *n = list != nullptr ? list->GetCount() * list->GetElementSize() : 0;
    if (*n <= 0) {
        *n = 0;
        return true;
    }
    *out = static_cast<uint8_t*>(std::malloc(size_t(*n)));
    if (*out == nullptr)
        return false;
    std::memcpy(*out, list->ItemPtr(0), size_t(*n));
    return true;
}

// Puts the record's bytes into the owner's list named by `code` and keeps what the owner had,
// so the same call undoes itself. 0, or -1 when the code names no list or the copy fails (then
// nothing has changed).
template <typename Owner>
int SwapChangeBytes(Owner* owner, int32_t code, uint8_t** bytes, int32_t* count, bool* absent)
{
    if (owner == nullptr || (code != kChangeNameBytes && code != kChangeDataBytes))
        return -1;
    DynArray*& list = code == kChangeNameBytes ? owner->name : owner->data;
    const bool wasAbsent = list == nullptr;
    uint8_t* present = nullptr;
    int32_t n = 0;
    if (!CopyListBytes(list, &present, &n))
        return -1;
    if (*absent) {
        if (list != nullptr)
            list->Destroy();
        list = nullptr;
    } else if (code == kChangeNameBytes) {
        owner->SetName(*bytes, *count);
    } else {
        owner->SetData(*bytes, *count);
    }
    std::free(*bytes);
    *bytes = present;
    *count = n;
    *absent = wasAbsent;
    return 0;
}

// What the bytes record of each family keeps: its own copy of the bytes, which its Apply swaps
// with its owner's list through SwapChangeBytes.
template <class Derived, class Base>
class BytesRecord : public ClonedRecord<Derived, Base> {
public:
    void Init() override
    {
        Base::Init();
        bytes = nullptr;
        count = 0;
        absent = false;
    }
    void Destroy() override
    {
        std::free(bytes);
        bytes = nullptr;
        Base::Destroy();
    }
    int CopyFieldsTo(Derived* clone) const
    {
        Base::CopyFieldsTo(clone);
        return clone->SetBytes(bytes, count);
    }
    // The record keeps its own copy; answers 0, or -1 when it cannot be had.
    int SetBytes(const void* from, int32_t n) { return KeepChangeBytes(&bytes, &count, from, n); }

    uint8_t* bytes = nullptr;
    int32_t count = 0;
    // The owner had no list at all (an empty one is stored differently).
    bool absent = false;
};
