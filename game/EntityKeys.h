// The entity keys the map writer writes, in writing order: each with its key mask bit, its
// record field and the value that is not written. The map reader reads keys through the same
// table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/EntityRecord.h"

enum class KeyKind : uint8_t {
    Classname,
    Origin,
    Angle,
    Abslight,
    IntNotZero, // written when the field is not 0
    IntNotValue, // written when the field is not `value`
    IntPositive, // written when the field is greater than 0
    Count, // 8-bit inventory count, written when not 0
    Text, // written when not empty
    Mangle,
    VAngle,
    Netname,
    Target,
    Targetname,
    SpawnFlags,
    Style,
    Message,
};

struct EntityKey {
    uint8_t mask; // 1 or 2
    uint8_t bit;
    const char* key;
    KeyKind kind;
    int32_t EntityRecord::*intField = nullptr;
    uint8_t EntityRecord::*countField = nullptr;
    char (EntityRecord::*textField)[EntityRecord::kTextSize] = nullptr;
    int32_t value = 0;
};

extern const EntityKey kEntityKeys[];
extern const size_t kEntityKeyCount;
