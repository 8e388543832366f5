// The entity side of each object: by pass, its block, comment line, classname and the keys its
// class uses, then its brushes.
#include <cstring>
#include <string>

#include "game/EntityClasses.h"
#include "game/EntityKeys.h"
#include "game/MapWriter.h"
#include "model/Attribute.h"
#include "model/AttributeList.h"
#include "model/EntityRecord.h"
#include "model/ModelObject.h"
#include "platform/Services.h"

namespace {

bool HasBit(uint64_t mask1, uint64_t mask2, const EntityKey& key)
{
    uint64_t mask = key.mask == 1 ? mask1 : mask2;
    return (mask >> key.bit) & 1;
}

std::string KeyLine(const char* key, const std::string& value)
{
    return std::string("\"") + key + "\" \"" + value + "\"\r\n";
}

} // namespace

int MapWriter::WriteObjectEntity()
{
    EntityRecord own;
    const EntityRecord* record = nullptr;
    Attribute* attribute = nullptr;
    int32_t classId = 1;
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
    bool block = pass == 1 && entityDepth == 0 && !isGroup;
    if (block)
        WriteLine("{\r\n");
    if (classId == 135)
        flags &= ~1u;

    if (record && record->imported_classname[0] && classId != 1) {
        if (!std::strpbrk(record->imported_classname, "\r\n"))
            WriteLine(std::string("//") + record->imported_classname + "\r\n");
    }
    if (entityDepth == 0 && record) {
        EntityRecord keys = *record;
        WriteKeys(keys, classId, info->mask1, info->mask2);
        // The level message's line number is stored in the object's record.
        if (attribute && keys.message_line != record->message_line) {
            uint8_t bytes[EntityRecord::kSize];
            keys.ToBytes(bytes);
            currentObject->GetAttributes()->SetData(
                attribute, bytes, uint32_t(EntityRecord::kSize));
        }
    }
    if (!isGroup && (info->mask1 & kKeyBrushes)) {
        if (classId != kEntityClassCustom
            || (record && (record->object_flags & kEntityCustomGeometry)))
            WriteBrushes(record);
    }
    if (block)
        WriteLine("}\r\n");
    return 0;
}

void MapWriter::WriteKeys(EntityRecord& r, int32_t classId, uint64_t mask1, uint64_t mask2)
{
    for (size_t i = 0; i < kEntityKeyCount; i++) {
        const EntityKey& k = kEntityKeys[i];
        if (!HasBit(mask1, mask2, k))
            continue;
        switch (k.kind) {
        case KeyKind::Classname:
            if (classId == kEntityClassCustom) {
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
        case KeyKind::Angle:
            // Up (-1) and down (-2) are held in the form alone, with the angle left at 0.
            if (r.angle != 0 || r.angle_form == 1 || r.angle_form == 2) {
                int32_t v = r.angle_form == 1 ? -2 : r.angle_form == 2 ? -1 : r.angle;
                WriteLine(KeyLine("angle", std::to_string(v)));
            }
            break;
        case KeyKind::Abslight:
            if (r.abslight != 100.0f)
                WriteLine(KeyLine("abslight", std::to_string(int32_t(r.abslight))));
            break;
        case KeyKind::IntNotZero:
            if (r.*k.intField != 0)
                WriteLine(KeyLine(k.key, std::to_string(r.*k.intField)));
            break;
        case KeyKind::IntNotValue:
            if (r.*k.intField != k.value)
                WriteLine(KeyLine(k.key, std::to_string(r.*k.intField)));
            break;
        case KeyKind::IntPositive:
            if (r.*k.intField > 0)
                WriteLine(KeyLine(k.key, std::to_string(r.*k.intField)));
            break;
        case KeyKind::Count:
            if (r.*k.countField != 0)
                WriteLine(KeyLine(k.key, std::to_string(unsigned(r.*k.countField))));
            break;
        case KeyKind::Text:
            if ((r.*k.textField)[0])
                WriteTextKey((std::string("\"") + k.key + "\"").c_str(), r.*k.textField);
            break;
        case KeyKind::Mangle:
            if (r.mangle_x >= 0 && r.mangle_y >= 0 && r.mangle_z >= 0
                && (r.mangle_x > 0 || r.mangle_y > 0 || r.mangle_z > 0))
                WriteLine(KeyLine("mangle",
                    std::to_string(r.mangle_x) + " " + std::to_string(r.mangle_y) + " "
                        + std::to_string(r.mangle_z)));
            break;
        case KeyKind::VAngle:
            if (r.v_angle_x != 0 && r.v_angle_y != 0 && r.v_angle_z != 0)
                WriteLine(KeyLine("v_angle",
                    std::to_string(r.v_angle_x) + " " + std::to_string(r.v_angle_y) + " "
                        + std::to_string(r.v_angle_z)));
            break;
        case KeyKind::Netname:
            if (r.netname[0] && classId != kEntityClassCustom)
                WriteTextKey("\"netname\"", r.netname);
            break;
        case KeyKind::Target:
            if (r.target[0] && WriteTextKey("\"target\"", r.target))
                Remember(targetList, r.target);
            break;
        case KeyKind::Targetname:
            if (r.targetname[0] && WriteTextKey("\"targetname\"", r.targetname))
                Remember(nameList, r.targetname);
            break;
        case KeyKind::SpawnFlags:
            WriteSpawnFlags(&r);
            break;
        case KeyKind::Style:
            WriteLine(KeyLine("style", std::to_string(r.style > 0 ? r.style : 0)));
            break;
        case KeyKind::Message:
            if (classId == 194) {
                uint32_t f = r.object_flags;
                const char* skill = (f & 1) ? "0"
                    : (f & 2)               ? "1"
                    : (f & 4)               ? "2"
                    : (f & 8)               ? "3"
                                            : nullptr;
                if (skill)
                    WriteLine(KeyLine("message", skill));
            } else if (r.message[0]) {
                r.message[EntityRecord::kTextSize - 1] = 0;
                if (std::strpbrk(r.message, "\r\n")) {
                    AlertBox("WARNING: A message with a line break was not written.");
                    break;
                }
                WriteMessageLine(&r);
            }
            break;
        }
    }
}
