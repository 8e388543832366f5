// The game-entity record of an object or of the model root: class, skill and spawn flags,
// geometry mode and every Hexen II key value. Stored byte for byte (little-endian, 3386 bytes)
// as the data of the object's '!hx2' attribute.
#pragma once

#include <cstddef>
#include <cstdint>

class AttributeList;

// object_flags bits.
enum : uint32_t {
    kEntityExpandOut = 0x100,
    kEntityExpandIn = 0x200,
    kEntitySolid = 0x400,
    kEntityWorldMedieval = 0x8000,
    kEntityWorldMesoAmerican = 0x10000,
    kEntityWorldEgyptian = 0x20000,
    kEntityWorldGrecoRoman = 0x40000,
    kEntityCustomGeometry = 0x800000,
};

// The CD tracks a level's music may name, in World Info and in Game Options alike.
constexpr int32_t kCdTrackFirst = 0;
constexpr int32_t kCdTrackLast = 20;

class EntityRecord {
public:
    static constexpr size_t kSize = 3386;
    static constexpr size_t kTextSize = 256;

    // The values the entity dialog gives a new record; the skill boxes start set.
    void SetDefaults();

    // The stored bytes, field by field.
    void ToBytes(uint8_t out[kSize]) const;
    // 0, or -1 (nothing changed) for a length other than kSize.
    int FromBytes(const uint8_t* bytes, size_t length);

    // Every field of source; text fields are cut to 255 characters and terminated.
    static void Copy(EntityRecord* destination, const EntityRecord& source);

    // The first '!hx2' record of the list: 1 and its contents, 0 when there is none or it is not
    // a whole record.
    int LoadFrom(const AttributeList* list);
    // Replaces the first '!hx2' record's name ("Hexen") and data, or adds one; 1 on success,
    // 0 when the list refuses (the old contents stay).
    int StoreIn(AttributeList* list) const;

    // Calls f(offset, field) for every field in stored order.
    template <typename R, typename F>
    static void VisitFields(R& r, F&& f)
    {
        f(0, r.class_id);
        f(4, r.beginner);
        f(8, r.intermediate);
        f(12, r.advanced);
        f(16, r.expert);
        f(20, r.deathmatch);
        f(24, r.object_flags);
        f(28, r.imported_classname);
        f(284, r.abslight);
        f(288, r.aflag);
        f(292, r.angle_form);
        f(296, r.angle);
        f(300, r.anglespeed);
        f(304, r.angles_x);
        f(308, r.angles_y);
        f(312, r.color);
        f(316, r.counter);
        f(320, r.cnt);
        f(324, r.deactivated);
        f(328, r.dmg);
        f(332, r.experience_value);
        f(336, r.fadespeed);
        f(340, r.flag);
        f(344, r.flags2);
        f(348, r.frags);
        f(352, r.friction);
        f(356, r.health);
        f(360, r.height);
        f(364, r.items);
        f(368, r.level);
        f(372, r.lifespan);
        f(376, r.lightvalue1);
        f(380, r.lightvalue2);
        f(384, r.lip);
        f(388, r.mangle_x);
        f(392, r.mangle_y);
        f(396, r.mangle_z);
        f(400, r.map);
        f(656, r.mass);
        f(660, r.message);
        f(916, r.movedir);
        f(920, r.netname);
        f(1176, r.nextthink);
        f(1180, r.next_path_1);
        f(1184, r.next_path_2);
        f(1188, r.next_path_3);
        f(1192, r.next_path_4);
        f(1196, r.noise);
        f(1200, r.nodrop);
        f(1204, r.no_puzzle_msg);
        f(1208, r.path_id);
        f(1212, r.pausetime);
        f(1216, r.puzzle_piece_1);
        f(1220, r.puzzle_piece_2);
        f(1224, r.puzzle_piece_3);
        f(1228, r.puzzle_piece_4);
        f(1232, r.rt_chance);
        f(1236, r.skin);
        f(1240, r.soundtype);
        f(1244, r.speed);
        f(1248, r.stationary);
        f(1252, r.strength);
        f(1256, r.target);
        f(1512, r.targetname);
        f(1768, r.th_die);
        f(1772, r.thingtype);
        f(1776, r.t_length);
        f(1780, r.t_width);
        f(1784, r.wait);
        f(1788, r.angles_z);
        f(1792, r.flags);
        f(1796, r.noise1);
        f(1800, r.v_angle_x);
        f(1804, r.v_angle_y);
        f(1808, r.v_angle_z);
        f(1812, r.avelocity_y);
        f(1816, r.killtarget);
        f(2072, r.count);
        f(2076, r.scale);
        f(2080, r.lifetime);
        f(2084, r.distance);
        f(2088, r.delay);
        f(2092, r.style);
        f(2096, r.puzzle_id);
        f(2100, r.light);
        f(2104, r.cnt_blast);
        f(2108, r.cnt_teleport);
        f(2112, r.midi);
        f(2368, r.wad);
        f(2624, r.strings_file);
        f(2880, r.cnt_torch);
        f(2881, r.cnt_h_boost);
        f(2882, r.cnt_sh_boost);
        f(2883, r.cnt_mana_boost);
        f(2884, r.cnt_tome);
        f(2885, r.cnt_summon);
        f(2886, r.cnt_flight);
        f(2887, r.cnt_glyph);
        f(2888, r.cnt_haste);
        f(2889, r.cnt_polymorph);
        f(2890, r.cnt_invisibility);
        f(2891, r.cnt_cubeofforce);
        f(2892, r.cnt_invincibility);
        f(2893, r.bluemana);
        f(2894, r.greenmana);
        f(2895, r.reserved2895);
        f(2896, r.exploderadius);
        f(2900, r.reserved2900);
        f(3125, r.box_mode);
        f(3126, r.box_size_x);
        f(3127, r.box_size_y);
        f(3128, r.box_size_z);
        f(3129, r.reserved3129);
        f(3382, r.message_line);
    }

    int32_t class_id = 0;
    int32_t beginner = 0;
    int32_t intermediate = 0;
    int32_t advanced = 0;
    int32_t expert = 0;
    int32_t deathmatch = 0;
    uint32_t object_flags = 0;
    char imported_classname[256] = {};
    float abslight = 0.0f;
    int32_t aflag = 0;
    int32_t angle_form = 0;
    int32_t angle = 0;
    int32_t anglespeed = 0;
    int32_t angles_x = 0;
    int32_t angles_y = 0;
    int32_t color = 0;
    int32_t counter = 0;
    int32_t cnt = 0;
    int32_t deactivated = 0;
    int32_t dmg = 0;
    int32_t experience_value = 0;
    int32_t fadespeed = 0;
    int32_t flag = 0;
    int32_t flags2 = 0;
    int32_t frags = 0;
    int32_t friction = 0;
    int32_t health = 0;
    int32_t height = 0;
    int32_t items = 0;
    int32_t level = 0;
    int32_t lifespan = 0;
    int32_t lightvalue1 = 0;
    int32_t lightvalue2 = 0;
    int32_t lip = 0;
    int32_t mangle_x = 0;
    int32_t mangle_y = 0;
    int32_t mangle_z = 0;
    char map[256] = {};
    int32_t mass = 0;
    char message[256] = {};
    int32_t movedir = 0;
    char netname[256] = {};
    int32_t nextthink = 0;
    int32_t next_path_1 = 0;
    int32_t next_path_2 = 0;
    int32_t next_path_3 = 0;
    int32_t next_path_4 = 0;
    int32_t noise = 0;
    int32_t nodrop = 0;
    int32_t no_puzzle_msg = 0;
    int32_t path_id = 0;
    int32_t pausetime = 0;
    int32_t puzzle_piece_1 = 0;
    int32_t puzzle_piece_2 = 0;
    int32_t puzzle_piece_3 = 0;
    int32_t puzzle_piece_4 = 0;
    int32_t rt_chance = 0;
    int32_t skin = 0;
    int32_t soundtype = 0;
    int32_t speed = 0;
    int32_t stationary = 0;
    int32_t strength = 0;
    char target[256] = {};
    char targetname[256] = {};
    int32_t th_die = 0;
    int32_t thingtype = 0;
    int32_t t_length = 0;
    int32_t t_width = 0;
    int32_t wait = 0;
    int32_t angles_z = 0;
    int32_t flags = 0;
    int32_t noise1 = 0;
    int32_t v_angle_x = 0;
    int32_t v_angle_y = 0;
    int32_t v_angle_z = 0;
    int32_t avelocity_y = 0;
    char killtarget[256] = {};
    int32_t count = 0;
    int32_t scale = 0;
    int32_t lifetime = 0;
    int32_t distance = 0;
    int32_t delay = 0;
    int32_t style = 0;
    int32_t puzzle_id = 0;
    int32_t light = 0;
    int32_t cnt_blast = 0;
    int32_t cnt_teleport = 0;
    char midi[256] = {};
    char wad[256] = {};
    char strings_file[256] = {};
    uint8_t cnt_torch = 0;
    uint8_t cnt_h_boost = 0;
    uint8_t cnt_sh_boost = 0;
    uint8_t cnt_mana_boost = 0;
    uint8_t cnt_tome = 0;
    uint8_t cnt_summon = 0;
    uint8_t cnt_flight = 0;
    uint8_t cnt_glyph = 0;
    uint8_t cnt_haste = 0;
    uint8_t cnt_polymorph = 0;
    uint8_t cnt_invisibility = 0;
    uint8_t cnt_cubeofforce = 0;
    uint8_t cnt_invincibility = 0;
    uint8_t bluemana = 0;
    uint8_t greenmana = 0;
    uint8_t reserved2895[1] = {};
    int32_t exploderadius = 0;
    uint8_t reserved2900[225] = {};
    int8_t box_mode = 0;
    int8_t box_size_x = 0;
    int8_t box_size_y = 0;
    int8_t box_size_z = 0;
    uint8_t reserved3129[253] = {};
    int32_t message_line = 0;
};
