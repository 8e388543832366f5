/*
 * Pins down the table of entity classes that links an id to its list position, display name,
 * classname and two key masks. Ids run from 1 to kEntityClassCount, and the tests cover ids
 * outside that range as well as selected rows. Later tests walk the whole table, first for stray
 * mask bits and repeated classnames, then to send each classname back through the reader's lookup,
 * which has to return the id it came from.
 */
#include "game/EntityClasses.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

TEST(EntityClasses, ListPositionsAndNamesOutsideTheTable)
{
    struct Case {
        int32_t id;
        int32_t list;
        const char* display;
    } cases[] = {
        {0, 1, "Geometry"},
        {1, 1, "Geometry"},
        {2, 2, "Custom"},
        {216, 216, "(Light) Small Walltorch"},
        {217, 1, "WorldSpawn"},
        {218, 1, "Geometry"},
        {-5, 1, "Geometry"},
    };
    // Inside the table both conversions return the id itself, and outside it both fall back to 1.
    // Id 217 also falls back to position 1 but has a display name of its own.
    for (const Case& c : cases) {
        EXPECT_EQ(EntityClassToListIndex(c.id), c.list) << c.id;
        EXPECT_EQ(EntityClassFromListIndex(c.id), c.list) << c.id;
        EXPECT_STREQ(EntityClassDisplayName(c.id), c.display) << c.id;
    }
}

TEST(EntityClasses, MasksUntouchedOutsideTheTable)
{
    for (int32_t id : {0, 217, -1}) {
        // The start values are nonzero so that clearing the masks would show up as well as filling
        // them. A caller has to initialise both, since an id outside the table leaves them as they
        // were.
        uint64_t m1 = 0x1234, m2 = 0x5678;
        EntityClassKeyMasks(id, &m1, &m2);
        EXPECT_EQ(m1, 0x1234u);
        EXPECT_EQ(m2, 0x5678u);
    }
}

TEST(EntityClasses, SelectedRows)
{
    struct Case {
        int32_t id;
        const char* classname;
        uint64_t m1, m2;
    } cases[] = {
        {1, nullptr, 0x8000000000000000ull, 0},
        {2, nullptr, 0xD064000040001013ull, 0x000003FFFFE00002ull},
        {69, "obj_ballista", 0x4024000000081417ull, 0x000003FFFE200100ull},
        {135, "info_player_start", 0x0000000000000013ull, 0},
        {143, "func_door", 0xD026790044481031ull, 0x0000000000200000ull},
        {205, "fx_particle_explosion", 0x0002000000000303ull, 0x0000040000000000ull},
        {216, "light_torch_small_walltorch", 0x4020000000000013ull, 0x0000000001C0A000ull},
    };
    for (const Case& c : cases) {
        // Every row expects a nonzero first mask, so a lookup that wrote nothing would fail here.
        uint64_t m1 = 0, m2 = 0;
        EntityClassKeyMasks(c.id, &m1, &m2);
        EXPECT_EQ(m1, c.m1) << c.id;
        EXPECT_EQ(m2, c.m2) << c.id;
        if (c.classname)
            EXPECT_STREQ(EntityClassName(c.id), c.classname);
        else
            EXPECT_EQ(EntityClassName(c.id), nullptr);
    }
    // Custom writes a classname (from its net name) although it has none of its own.
    EXPECT_TRUE(EntityClassFind(2)->mask1 & kKeyClassname);
    EXPECT_FALSE(EntityClassFind(1)->mask1 & kKeyClassname);
}

TEST(EntityClasses, UnusedBitsAreClearInEveryClass)
{
    const int unused1[] = {6, 7, 11, 13, 15, 32, 39, 42, 47, 51, 61};
    uint64_t all1 = 0, all2 = 0;
    std::set<std::string> names;
    for (int32_t id = 1; id <= kEntityClassCount; id++) {
        // Merging the masks of all classes lets one test per bit cover the whole table.
        all1 |= EntityClassFind(id)->mask1;
        all2 |= EntityClassFind(id)->mask2;
        if (const char* n = EntityClassName(id)) {
            EXPECT_TRUE(names.insert(n).second) << "duplicate classname " << n;
        }
    }
    for (int b : unused1)
        EXPECT_FALSE(all1 & (1ull << b)) << b;
    EXPECT_FALSE(all2 & 1ull);
    EXPECT_FALSE(all2 & (1ull << 16));
    EXPECT_FALSE(all2 & (1ull << 17));
    // Bit 42 is the highest one in use, set by class 205 above, so everything from bit 43 up must
    // be clear.
    EXPECT_EQ(all2 >> 43, 0u);
    // Classes 1 and 2 have no classname, which leaves 214 of the 216.
    EXPECT_EQ(names.size(), 214u);
}

TEST(EntityClasses, ReaderLookupKnowsEveryClass)
{
    EXPECT_EQ(EntityClassFromClassname("monster_archer"), 3);
    EXPECT_EQ(EntityClassFromClassname("art_HealthBoost"), 44);
    EXPECT_EQ(EntityClassFromClassname("art_healthboost"), 0); // case matters
    // Mended: the three classes the reader's table left out are known too.
    EXPECT_EQ(EntityClassFromClassname("fx_particle_explosion"), 205);
    EXPECT_EQ(EntityClassFromClassname("obj_catapult2"), 215);
    EXPECT_EQ(EntityClassFromClassname("light_torch_small_walltorch"), 216);
    // The lookup answers 0 for a name it does not know, and 0 is not the id of any class in the
    // table.
    EXPECT_EQ(EntityClassFromClassname("worldspawn"), 0);
    EXPECT_EQ(EntityClassFromClassname(""), 0);
    int recognised = 0;
    // The round trip depends on classnames being unique: if two classes shared one, at most one of
    // them could get its own id back.
    for (int32_t id = 1; id <= kEntityClassCount; id++)
        if (const char* n = EntityClassName(id))
            recognised += EntityClassFromClassname(n) == id;
    EXPECT_EQ(recognised, 214); // every class with a classname
}
