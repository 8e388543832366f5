// The entity side of each object: by pass, its block, comment line, classname and the keys its
// class uses, then its brushes.
#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>

#include "game/EntityClasses.h"
#include "game/EntityKeys.h"
#include "game/KeptKeys.h"
#include "game/MapPlanes.h"
#include "game/MapWriter.h"
#include "model/Attribute.h"
#include "model/AttributeList.h"
#include "model/EntityRecord.h"
#include "model/ModelObject.h"
#include "platform/Services.h"

namespace {

// A mask number of 1 picks mask1 and any other picks mask2, so a key's bit must lie between 0 and
// 63 within its own mask.
bool HasBit(uint64_t mask1, uint64_t mask2, const EntityKey& key)
{
    uint64_t mask = key.mask == 1 ? mask1 : mask2;
    return (mask >> key.bit) & 1;
}

// Nothing is escaped: key angle with value 90 gives "angle" "90" and a line end, and a quote
// inside the value would go out as it stands.
std::string KeyLine(const char* key, const std::string& value)
{
    return std::string("\"") + key + "\" \"" + value + "\"\r\n";
}

} // namespace

// Works in two passes. Pass 0 takes only class 1 objects outside a group; the later pass takes the
// rest, including class 1 objects inside an open group, which then count as the group's class. The
// result is 0 on every path, so it tells the caller nothing about skipped objects.
int MapWriter::WriteObjectEntity()
{
    EntityRecord own;
    const EntityRecord* record = nullptr;
    Attribute* attribute = nullptr;
    int32_t classId = 1;
    // Inside a group the group's record and class stand in for the object's own. The attribute
    // stays null then, so nothing can be stored back into the object.
    if (entityDepth > 0) {
        record = openGroupRecord;
        classId = openGroupClass;
    } else if (currentObject && currentObject->GetAttributes()
        && currentObject->GetAttributes()->FindByType(kAttributeHexen, &attribute)
        && attribute->GetEntityRecord(&own)) {
        record = &own;
        classId = own.class_id;
    }

    if (pass == 0) {
        if (entityDepth != 0 || classId != 1)
            return 0;
    } else if (classId == 1 && entityDepth == 0) {
        return 0;
    }

    const EntityClassInfo* info = EntityClassFind(classId);
    if (!info) {
        // Nothing the game could spawn: the block would only confuse the compiler.
        if (entityDepth == 0) {
            std::string alert = "WARNING: An object of unknown entity class "
                + std::to_string(classId) + " was not written.";
            AlertBox(alert.c_str());
        }
        return 0;
    }
    bool isGroup = currentObject && currentObject->IsGroup();
    // A group gets neither braces nor brushes here, only its comment line and keys. In pass 0 no
    // block is opened either, as RunMapExport has called WriteWorldSpawn before that walk.
    bool block = pass == 1 && entityDepth == 0 && !isGroup;
    if (block) {
        BeginEntityBlock(currentObject);
        WriteLine("{\r\n");
    }
    if (classId == 135)
        flags &= ~1u;

    if (record && record->imported_classname[0] && classId != 1) {
        // A line break in the name would end the comment and leave the rest as live map text, so
        // such a name is left out.
        if (!std::strpbrk(record->imported_classname, "\r\n"))
            WriteLine(std::string("//") + record->imported_classname + "\r\n");
    }
    if (entityDepth == 0 && record) {
        // WriteKeys may change the record it is given, so it works on a copy. The untouched
        // original is what shows below whether the message line number changed.
        EntityRecord keys = *record;
        KeptKeys kept;
        const bool haveKept = currentObject && LoadKeptKeys(currentObject->GetAttributes(), &kept);
        // The order matters: this sets up the kept keys, WriteKeys marks those it meets, and
        // WriteKeptKeys then writes what is left and lets go of the pointer to the local.
        UseKeptKeys(haveKept ? &kept : nullptr, false);
        WriteKeys(keys, classId, info->mask1, info->mask2);
        // The map's keys the record has no field for.
        WriteKeptKeys();
        // The level message's line number is stored in the object's record.
        if (attribute && keys.message_line != record->message_line) {
            uint8_t bytes[EntityRecord::kSize];
            keys.ToBytes(bytes);
            currentObject->GetAttributes()->SetData(
                attribute, bytes, uint32_t(EntityRecord::kSize));
        }
    }
    // An entity the map gave no brushes stands for none, whatever its class may have.
    KeptFromMap fromMap;
    const bool pointFromMap = !isGroup && currentObject
        && LoadKeptFromMap(currentObject->GetAttributes(), &fromMap) && fromMap.order >= 0
        && fromMap.faces.empty();
    if (!isGroup && !pointFromMap && (info->mask1 & kKeyBrushes)) {
        // A custom entity gets brushes only when its record has the custom geometry flag. For
        // other classes the brush bit in the mask is enough, and the record passed on may be null.
        if (classId != kEntityClassCustom
            || (record && (record->object_flags & kEntityCustomGeometry)))
            WriteBrushes(record);
    }
    if (block) {
        WriteLine("}\r\n");
        EndEntityBlock();
    }
    return 0;
}

// Turns one field into the text of its key without touching the record. The result says whether
// the key is to be written; on false the output may still have been filled, so callers must not
// use it.
bool EntityKeyValue(const EntityKey& k, const EntityRecord& r, int32_t classId, std::string* out)
{
    // A field filled to its last byte has no terminator, so the length is bounded by the field
    // size.
    auto text = [](const char (&field)[EntityRecord::kTextSize]) {
        return std::string(field, strnlen(field, sizeof field));
    };
    switch (k.kind) {
    // WriteKeys writes these two by its own calls, so there is no value to give here.
    case KeyKind::Classname:
    case KeyKind::Origin:
        return false;
    case KeyKind::Angle:
        // Up (-1) and down (-2) are held in the form alone, with the angle left at 0.
        if (r.angle == 0 && r.angle_form != 1 && r.angle_form != 2)
            return false;
        *out = std::to_string(r.angle_form == 1 ? -2 : r.angle_form == 2 ? -1 : r.angle);
        return true;
    // 100 counts as unset. The test comes before the fraction is cut off, so 150.7 gives 150,
    // while 100.5 is not skipped and gives 100.
    case KeyKind::Abslight:
        if (r.abslight == 100.0f)
            return false;
        *out = std::to_string(int32_t(r.abslight));
        return true;
    case KeyKind::IntNotZero:
        if (r.*k.intField == 0)
            return false;
        *out = std::to_string(r.*k.intField);
        return true;
    // The value to leave out comes from the key table, so a 0 is written wherever the table holds
    // another number.
    case KeyKind::IntNotValue:
        if (r.*k.intField == k.value)
            return false;
        *out = std::to_string(r.*k.intField);
        return true;
    case KeyKind::IntPositive:
        if (r.*k.intField <= 0)
            return false;
        *out = std::to_string(r.*k.intField);
        return true;
    case KeyKind::Count:
        if (r.*k.countField == 0)
            return false;
        *out = std::to_string(unsigned(r.*k.countField));
        return true;
    case KeyKind::Text:
        *out = text(r.*k.textField);
        return !out->empty();
    // No part may be negative and at least one must be above zero: 0 90 0 is written, but -10 90 0
    // and 0 0 0 are not.
    case KeyKind::Mangle:
        if (!(r.mangle_x >= 0 && r.mangle_y >= 0 && r.mangle_z >= 0
                && (r.mangle_x > 0 || r.mangle_y > 0 || r.mangle_z > 0)))
            return false;
        *out = std::to_string(r.mangle_x) + " " + std::to_string(r.mangle_y) + " "
            + std::to_string(r.mangle_z);
        return true;
    case KeyKind::VAngle:
        if (!(r.v_angle_x != 0 && r.v_angle_y != 0 && r.v_angle_z != 0))
            return false;
        *out = std::to_string(r.v_angle_x) + " " + std::to_string(r.v_angle_y) + " "
            + std::to_string(r.v_angle_z);
        return true;
    case KeyKind::Netname:
        *out = text(r.netname);
        // A custom entity's netname holds its classname, which WriteKeys writes under that key, so
        // it must not appear a second time as netname.
        return !out->empty() && classId != kEntityClassCustom;
    case KeyKind::Target:
        *out = text(r.target);
        return !out->empty();
    case KeyKind::Targetname:
        *out = text(r.targetname);
        return !out->empty();
    case KeyKind::SpawnFlags: {
        const uint32_t v = SpawnFlagsValue(r);
        *out = std::to_string(v);
        return v != 0;
    }
    // Written even when 0, for each class that has the key; a negative style becomes 0.
    case KeyKind::Style:
        *out = std::to_string(r.style > 0 ? r.style : 0);
        return true;
    case KeyKind::Message:
        if (classId == 194) {
            const uint32_t f = r.object_flags;
            // The lowest set bit wins: flags of 6 have bits 2 and 4, so the value is 1. With none
            // of the low four bits set there is no key.
            const char* skill = (f & 1) ? "0"
                : (f & 2)               ? "1"
                : (f & 4)               ? "2"
                : (f & 8)               ? "3"
                                        : nullptr;
            if (!skill)
                return false;
            *out = skill;
            return true;
        }
        *out = text(r.message);
        return MessageIsLineNumber(out->c_str());
    }
    return false;
}

// Each cleared skill field adds its bit, so a set bit means absence. With object flags 1, beginner
// cleared and the other three set, the result is 0x101; with all four cleared it is 0xF01.
uint32_t SpawnFlagsValue(const EntityRecord& record)
{
    // All eight spawn flags the dialog and the reader hold.
    uint32_t value = record.object_flags & 0xFF;
    if (record.expert && !record.beginner && !record.intermediate && !record.advanced) {
        value |= 0x700;
    } else {
        if (!record.beginner)
            value |= 0x100;
        if (!record.intermediate)
            value |= 0x200;
        if (!record.advanced)
            value |= 0x400;
        if (!record.expert)
            value |= 0x800;
    }
    return value;
}

// Only the pointer is held, so the kept keys must outlive the writing until WriteKeptKeys or
// another call here replaces it. The used marks are sized to match, one for each kept key.
void MapWriter::UseKeptKeys(const KeptKeys* kept, bool world)
{
    keptKeys_ = kept;
    keptWorld_ = world;
    keptUsed_.assign(kept ? kept->keys.size() : 0, false);
    writtenKeys_.clear();
}

// Returns whether the caller should write the line, and may swap in the map's own key and value.
// If the map said 090 and the import wrote 90, a field still giving 90 sends out 090, while one
// edited to 45 sends out 45.
bool MapWriter::KeptInPlace(std::string* key, std::string* value)
{
    // Noted under the writer's own name before the loop can change it, and even if the line is
    // then dropped, so WriteKeptKeys adds no second key of that name.
    writtenKeys_.push_back(*key);
    for (size_t i = 0; keptKeys_ && i < keptKeys_->keys.size(); i++) {
        const KeptKey& k = keptKeys_->keys[i];
        if (keptUsed_[i]
            || !(keptWorld_ ? strcasecmp(k.key.c_str(), key->c_str()) == 0 : k.key == *key))
            continue;
        // Each entry matches once, so when a name is repeated the next call moves on to the next
        // entry.
        keptUsed_[i] = true;
        // The field still says what the import made of the map's text: the text goes out, or
        // nothing when the map had no such key.
        if (k.written && k.writtenValue == *value) {
            if (k.absent)
                return false;
            *key = k.key;
            *value = k.value;
        }
        return true;
    }
    return true;
}

void MapWriter::WriteKeptKeys()
{
    for (size_t i = 0; keptKeys_ && i < keptKeys_->keys.size(); i++) {
        const KeptKey& k = keptKeys_->keys[i];
        // An origin the map gave an entity whose class has none of its own.
        if (k.key == "origin" && !keptWorld_) {
            if (!keptUsed_[i] && !k.absent)
                WriteKeptOrigin(k);
            continue;
        }
        // A key the writer wrote at the import but no longer writes was changed since.
        if (keptUsed_[i] || k.written || k.absent
            || std::find(writtenKeys_.begin(), writtenKeys_.end(), k.key) != writtenKeys_.end())
            continue;
        const std::string key = (keptWorld_ ? " \"" : "\"") + k.key + "\"";
        // A quote or line break in the name would break the quoted pair apart, so such a key is
        // dropped without an alert.
        if (k.key.find_first_of("\"\r\n") == std::string::npos)
            WriteTextKey(key.c_str(), k.value.c_str());
    }
    UseKeptKeys(nullptr, false);
}

// Keys come out in the order of the key table, limited to those the class masks allow. The record
// can be changed on the way, so callers pass a copy if they need the original.
void MapWriter::WriteKeys(EntityRecord& r, int32_t classId, uint64_t mask1, uint64_t mask2)
{
    for (size_t i = 0; i < kEntityKeyCount; i++) {
        const EntityKey& k = kEntityKeys[i];
        if (!HasBit(mask1, mask2, k))
            continue;
        switch (k.kind) {
        case KeyKind::Classname:
            if (classId == kEntityClassCustom) {
                // The alert does not stop the export: the remaining keys are still written,
                // without a classname line.
                if (!r.netname[0])
                    AlertBox("A custom object has no classname. All custom objects must have "
                             "valid classnames.");
                else
                    WriteTextKey("\"classname\"", r.netname);
            } else {
                WriteLine(KeyLine("classname", EntityClassName(classId)));
            }
            break;
        case KeyKind::Origin:
            WriteOrigin(&r);
            break;
        case KeyKind::SpawnFlags:
            WriteSpawnFlags(&r);
            break;
        case KeyKind::Message:
            if (classId == 194) {
                std::string key = k.key, value;
                if (EntityKeyValue(k, r, classId, &value) && KeptInPlace(&key, &value))
                    WriteLine(KeyLine(key.c_str(), value));
            } else if (r.message[0]) {
                // The search below needs a terminator, so a message that fills the whole field
                // loses its last character.
                r.message[EntityRecord::kTextSize - 1] = 0;
                if (std::strpbrk(r.message, "\r\n")) {
                    AlertBox("WARNING: A message with a line break was not written.");
                    break;
                }
                // Messages do not pass through KeptInPlace here, so the name is noted by hand to
                // keep WriteKeptKeys from adding another.
                writtenKeys_.push_back("message");
                WriteMessageLine(&r);
            }
            break;
        default: {
            std::string key = k.key, value;
            // A field with no value never reaches KeptInPlace, so its kept entry stays unused. If
            // the import had written that key, WriteKeptKeys skips it too, and a cleared field
            // stays cleared.
            if (!EntityKeyValue(k, r, classId, &value) || !KeptInPlace(&key, &value))
                break;
            const bool text = k.kind == KeyKind::Text || k.kind == KeyKind::Netname
                || k.kind == KeyKind::Target || k.kind == KeyKind::Targetname;
            if (!text) {
                WriteLine(KeyLine(key.c_str(), value));
                break;
            }
            // Text that WriteTextKey turns down is not remembered, so the two lists below hold
            // only names it accepted, in the form that KeptInPlace left them.
            if (!WriteTextKey(("\"" + key + "\"").c_str(), value.c_str()))
                break;
            if (k.kind == KeyKind::Target)
                Remember(targetList, value.c_str());
            else if (k.kind == KeyKind::Targetname)
                Remember(nameList, value.c_str());
            break;
        }
        }
    }
}
