// The entity class catalogue: class numbers 1..216 with classname, display name and key masks.
#pragma once

#include <cstdint>

constexpr int32_t kEntityClassCount = 216;
constexpr int32_t kEntityClassGeometry = 1;
constexpr int32_t kEntityClassCustom = 2;

struct EntityClassInfo {
    int32_t id;
    const char* classname;
    const char* displayName;
    uint64_t mask1;
    uint64_t mask2;
};

// The row of a class, or null outside 1..216.
const EntityClassInfo* EntityClassFind(int32_t classId);

// Stores the masks of a class; stores nothing outside 1..216 (callers clear both first).
void EntityClassKeyMasks(int32_t classId, uint64_t* mask1, uint64_t* mask2);
int32_t EntityClassToListIndex(int32_t classId);
int32_t EntityClassFromListIndex(int32_t listIndex);
// "WorldSpawn" for 217, "Geometry" for any number outside 1..217.
const char* EntityClassDisplayName(int32_t classId);
// Null for Geometry, Custom and numbers outside the table.
const char* EntityClassName(int32_t classId);

// The map reader's lookup: the class whose classname is exactly this text, 0 when none. Every
// class of the catalogue is known (an entity of 205, 215 or 216 read as Custom lost the keys of
// its class).
int32_t EntityClassFromClassname(const char* classname);
// Classes whose "origin" is the floor under the object (the bottom of its box), not its centre.
bool EntityClassStandsOnFloor(int32_t classId);

// Mask bits with a meaning of their own beyond the key fields.
constexpr uint64_t kKeyClassname = 1ull << 0;
constexpr uint64_t kKeyOrigin = 1ull << 1;
constexpr uint64_t kKeyMangle = 1ull << 27;
constexpr uint64_t kKeyVAngle = 1ull << 59;
constexpr uint64_t kKeySpawnFlags = 1ull << 62;
constexpr uint64_t kKeyBrushes = 1ull << 63;
// Mask 2: any of the inventory counts.
constexpr uint64_t kKeyInventoryCounts = ((1ull << 42) - 1) & ~((1ull << 25) - 1);
