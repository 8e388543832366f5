/*
 * Answers questions about entity classes from one table built at compile time. Class numbers run
 * without gaps from 1, so a number leads straight to its row, while a classname is searched for
 * from the top. The functions that go through EntityClassFind each turn its null into their own
 * answer for an unknown number.
 */
#include "game/EntityClasses.h"

#include <cstring>

namespace {

constexpr EntityClassInfo kClasses[] = {
#include "game/EntityClassTable.inc"
};
static_assert(sizeof(kClasses) / sizeof(kClasses[0]) == kEntityClassCount);

// Checking the row count alone would let two swapped rows through, and lookups by number would
// then return the wrong class.
constexpr bool NumberedInOrder()
{
    for (int32_t i = 0; i < kEntityClassCount; i++)
        if (kClasses[i].id != i + 1)
            return false;
    return true;
}
static_assert(NumberedInOrder(), "class rows must run 1..216 without gaps");

} // namespace

const EntityClassInfo* EntityClassFind(int32_t classId)
{
    if (classId < 1 || classId > kEntityClassCount)
        return nullptr;
    return &kClasses[classId - 1];
}

void EntityClassKeyMasks(int32_t classId, uint64_t* mask1, uint64_t* mask2)
{
    const EntityClassInfo* info = EntityClassFind(classId);
    if (!info)
        return;
    *mask1 = info->mask1;
    *mask2 = info->mask2;
}

int32_t EntityClassToListIndex(int32_t classId)
{
    return classId >= 1 && classId <= kEntityClassCount ? classId : 1;
}

int32_t EntityClassFromListIndex(int32_t listIndex)
{
    return listIndex >= 1 && listIndex <= kEntityClassCount ? listIndex : 1;
}

const char* EntityClassDisplayName(int32_t classId)
{
    // This number has no row, so it must be tested before the lookup.
    if (classId == kEntityClassCount + 1)
        return "WorldSpawn";
    const EntityClassInfo* info = EntityClassFind(classId);
    return info ? info->displayName : "Geometry";
}

const char* EntityClassName(int32_t classId)
{
    const EntityClassInfo* info = EntityClassFind(classId);
    return info ? info->classname : nullptr;
}

// The match is case-sensitive and the first row wins if several share a classname.
int32_t EntityClassFromClassname(const char* classname)
{
    if (!classname)
        return 0;
    for (const EntityClassInfo& info : kClasses) {
        // Rows may have no classname, and strcmp must not be given null.
        if (!info.classname)
            continue;
        if (std::strcmp(info.classname, classname) == 0)
            return info.id;
    }
    // Maps written before the catalogue took the game's spelling name the Egyptian torch so.
    if (std::strcmp(classname, "light_torch_egypt") == 0)
        return 160;
    return 0;
}

bool EntityClassStandsOnFloor(int32_t classId)
{
    // Classes 75 and 81 are left out of the run from 69 to 129.
    const int32_t c = classId;
    return (c >= 10 && c <= 11) || (c >= 69 && c <= 74) || (c >= 76 && c <= 80)
        || (c >= 82 && c <= 129) || c == 215;
}
