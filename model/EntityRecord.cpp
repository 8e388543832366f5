/*
 * Turns an entity record into its stored bytes and back, and moves those bytes between the record
 * and an attribute list. ToBytes and FromBytes both walk the fields through VisitFields, so one
 * table of offsets fixes the layout for writing and reading alike. StoreIn hands the bytes to the
 * list, while LoadFrom finds the attribute and leaves the reading to it.
 */
#include "model/EntityRecord.h"

#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "model/AttributeList.h"
#include "platform/ChunkStream.h"

namespace {

constexpr int32_t kTypeHexen = MakeTag("!hx2");

template <typename T>
void PutLittle(uint8_t* out, T value)
{
    uint32_t bits = 0;
    // A float is stored by its bit pattern: 100.0f is 0x42C80000 and goes out as 00 00 C8 42.
    // Converting it as a number would lose the fraction.
    if constexpr (std::is_same_v<T, float>)
        std::memcpy(&bits, &value, 4);
    else
        bits = uint32_t(value);
    for (size_t i = 0; i < sizeof(T); i++)
        out[i] = uint8_t(bits >> (8 * i));
}

template <typename T>
T GetLittle(const uint8_t* in)
{
    uint32_t bits = 0;
    for (size_t i = 0; i < sizeof(T); i++)
        bits |= uint32_t(in[i]) << (8 * i);
    if constexpr (std::is_same_v<T, float>) {
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    } else {
        // The cast brings back the sign of a narrow field: a stored byte FF is 255 in bits and -1
        // as an int8_t.
        return T(bits);
    }
}

} // namespace

void EntityRecord::SetDefaults()
{
    *this = EntityRecord();
    beginner = intermediate = advanced = expert = 1;
    deathmatch = 0;
    object_flags = kEntitySolid;
    abslight = 100.0f;
    dmg = 2;
    friction = 1;
    lifespan = 1;
    lightvalue1 = 200;
    lightvalue2 = 200;
    lip = 8;
    pausetime = 1;
    speed = 100;
    wait = 3;
    scale = 1;
    lifetime = 1;
    delay = 1;
    light = 300;
    exploderadius = 1;
}

void EntityRecord::ToBytes(uint8_t out[kSize]) const
{
    // Fields go out one at a time because the object in memory may hold padding: message_line is
    // stored at 3382, which is not a multiple of four.
    VisitFields(*this, [out](size_t offset, const auto& field) {
        using T = std::remove_cvref_t<decltype(field)>;
        if constexpr (std::is_array_v<T>)
            std::memcpy(out + offset, field, sizeof(T));
        else
            PutLittle(out + offset, field);
    });
}

int EntityRecord::FromBytes(const uint8_t* bytes, size_t length)
{
    if (bytes == nullptr || length != kSize)
        return -1;
    VisitFields(*this, [bytes](size_t offset, auto& field) {
        using T = std::remove_cvref_t<decltype(field)>;
        if constexpr (std::is_array_v<T>)
            std::memcpy(field, bytes + offset, sizeof(T));
        else
            field = GetLittle<T>(bytes + offset);
    });
    return 0;
}

void EntityRecord::Copy(EntityRecord* destination, const EntityRecord& source)
{
    if (destination == nullptr || destination == &source)
        return;
    *destination = source;
    // A stored text may come without its terminator; every reader of a copy gets one.
    for (char* text : {destination->imported_classname, destination->map, destination->message,
             destination->netname, destination->target, destination->targetname,
             destination->killtarget, destination->midi, destination->wad,
             destination->strings_file})
        text[kTextSize - 1] = 0;
}

int EntityRecord::LoadFrom(const AttributeList* list)
{
    Attribute* record = nullptr;
    if (list == nullptr || list->FindByType(kTypeHexen, &record) == 0)
        return 0;
    return record->CopyEntityRecord(this);
}

int EntityRecord::StoreIn(AttributeList* list) const
{
    if (list == nullptr)
        return 0;
    // Needs no clearing, since the visited fields cover all kSize bytes without a gap.
    uint8_t bytes[kSize];
    ToBytes(bytes);
    static const char kName[] = "Hexen";
    Attribute* record = nullptr;
    if (list->FindByType(kTypeHexen, &record) == 0)
        return list->Add(kTypeHexen, kName, 5, bytes, int32_t(kSize));
    // Data first: a refused name then leaves a whole record in place.
    if (list->SetData(record, bytes, int32_t(kSize)) == 0)
        return 0;
    return list->SetName(record, kName, 5);
}
