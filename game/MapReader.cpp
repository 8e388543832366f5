#include "game/MapReader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "game/EntityClasses.h"
#include "game/KeptKeys.h"
#include "game/MapPlanes.h"
#include "game/MapWriter.h"
#include "model/Attribute.h"
#include "model/AttributeList.h"
#include "model/DesignObject.h"
#include "model/Document.h"
#include "model/ModelObject.h"
#include "model/TextureEntry.h"
#include "model/TextureStore.h"
#include "model/World.h"
#include "platform/DynArray.h"

namespace {

// Leading blanks, a sign and digits; no digits give 0. Values beyond int32 are clamped.
int32_t ToInt(const char* text)
{
    errno = 0;
    long long v = std::strtoll(text, nullptr, 10);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return int32_t(v);
}

double ToReal(const char* text)
{
    double v = std::strtod(text, nullptr);
    return std::isfinite(v) ? v : 0.0;
}

// A face point's coordinate with its fraction; beyond the int32 range it is held at the ends, as
// whole numbers are (such a corner is refused later as outside the model).
double ToCoordinate(const char* text)
{
    const double v = ToReal(text);
    return std::min(std::max(v, -2147483648.0), 2147483647.0);
}

// The next token of s after position *at, skipping and ended by any of the separators.
bool Token(const char* s, size_t* at, const char* separators, std::string* out)
{
    size_t i = *at;
    size_t n = std::strlen(s);
    if (i > n)
        return false;
    while (i < n && std::strchr(separators, s[i]))
        i++;
    size_t start = i;
    while (i < n && !std::strchr(separators, s[i]))
        i++;
    if (i == start)
        return false;
    *out = std::string(s + start, i - start);
    *at = i < n ? i + 1 : i;
    return true;
}

// The key and value of a key line: the texts between its first and second and its third and
// fourth double quotes. False when a quote is missing.
bool SplitKeyLine(const char* line, std::pair<std::string, std::string>* out)
{
    const char* q[4];
    if (!FindQuotedPair(line, q))
        return false;
    *out = {std::string(q[0] + 1, q[1]), std::string(q[2] + 1, q[3])};
    return true;
}

void Triple(const std::string& value, int32_t out[3])
{
    size_t at = 0;
    std::string t;
    for (int i = 0; i < 3; i++)
        out[i] = Token(value.c_str(), &at, " ", &t) ? ToInt(t.c_str()) : 0;
}

struct IntKey {
    const char* key;
    int32_t EntityRecord::*field;
};

#define K(name)                                                                                    \
    {                                                                                              \
#name, &EntityRecord::name                                                                 \
    }
const IntKey kIntKeys[] = {K(aflag), K(anglespeed), K(angles_x), K(angles_y), K(avelocity_y),
    K(cnt), K(cnt_blast), K(color), K(count), K(counter), K(deactivated), K(delay), K(distance),
    K(dmg), K(experience_value), K(fadespeed), K(flag), K(flags), K(flags2), K(frags), K(friction),
    K(health), K(height), K(items), K(level), K(lifespan), K(lifetime), K(light), K(lightvalue1),
    K(lightvalue2), K(lip), K(mass), K(movedir), K(next_path_1), K(next_path_2), K(next_path_3),
    K(next_path_4), K(nextthink), K(no_puzzle_msg), K(nodrop), K(noise), K(noise1), K(path_id),
    K(pausetime), K(puzzle_id), K(puzzle_piece_1), K(puzzle_piece_2), K(puzzle_piece_3),
    K(puzzle_piece_4), K(rt_chance), K(scale), K(skin), K(soundtype), K(speed), K(stationary),
    K(strength), K(style), K(t_length), K(t_width), K(th_die), K(thingtype), K(v_angle_x),
    K(v_angle_y), K(v_angle_z), K(wait)};
#undef K

struct TextKey {
    const char* key;
    char (EntityRecord::*field)[EntityRecord::kTextSize];
};
const TextKey kTextKeys[]
    = {{"target", &EntityRecord::target}, {"targetname", &EntityRecord::targetname},
        {"killtarget", &EntityRecord::killtarget}, {"message", &EntityRecord::message},
        {"map", &EntityRecord::map}, {"netname", &EntityRecord::netname},
        {"wad", &EntityRecord::wad}, {"midifilename", &EntityRecord::midi}};

void CopyText(char (&field)[EntityRecord::kTextSize], const std::string& value)
{
    std::memset(field, 0, sizeof field);
    std::memcpy(field, value.data(), std::min(value.size(), sizeof field - 1));
}

} // namespace

void MapReader::SetReaderDefaults(EntityRecord* r)
{
    *r = EntityRecord();
    r->beginner = r->intermediate = r->advanced = r->expert = 1;
    r->speed = 120;
    r->wait = 5;
    r->lip = 3;
    r->dmg = 10;
    r->delay = 1;
    r->height = 200;
}

bool MapReader::NextLine(std::string* line)
{
    if (pos_ >= size_)
        return false;
    // A line ends with LF, CR LF or CR alone, and is read whole however long it is.
    std::string raw;
    while (pos_ < size_) {
        char c = text_[pos_++];
        if (c == '\r') {
            if (pos_ < size_ && text_[pos_] == '\n')
                pos_++;
            c = '\n';
        }
        raw.push_back(c);
        if (c == '\n')
            break;
    }
    line_++;
    size_t end = raw.size();
    while (end > 0 && std::strchr(" \t\n\r", raw[end - 1]))
        end--;
    if (end > 0)
        raw.resize(end);
    size_t start = 0;
    while (start < raw.size() && (raw[start] == ' ' || raw[start] == '\t'))
        start++;
    *line = raw.substr(start);
    // Embedded zero bytes end the line as the C string it was read into.
    size_t zero = line->find('\0');
    if (zero != std::string::npos)
        line->resize(zero);
    return true;
}

void MapReader::SetDocument(DesignDocument* document)
{
    document_ = document;
    if (!document)
        return;
    world_ = document->world;
    SetTextureList(&document->textures);
    SetLayer(document->LayerAt(0));
}

void MapReader::ReadMapText(const char* text, size_t size)
{
    counts_ = ImportCounts();
    cancelled_ = false;
    faceTextures_.clear();
    text_ = text;
    size_ = size;
    pos_ = 0;
    line_ = 0;
    valveLines_ = 0;
    cutShort_ = false;
    blocks_ = 0;
    block_ = 0;
    worldRead_ = false;
    bool first = true;
    std::string line;
    std::vector<int32_t> refused;
    while (!Stop() && NextLine(&line)) {
        char c = line.empty() ? 0 : line[0];
        if (c == 0 || c == '\n' || c == '/' || c == '\\')
            continue;
        if (c == '{') {
            block_ = blocks_++;
            ParseEntity(1, &refused);
            continue;
        }
        if (first)
            first = false;
        else
            counts_.unknown_lines++;
    }
    if (world_ && world_->root && world_->root->GetAttributes()) {
        // A document made from a map writes its corners as they lie.
        KeptKeys kept;
        LoadKeptKeys(world_->root->GetAttributes(), &kept);
        kept.flags |= KeptKeys::kCornersAsRead;
        // A map without a world block has no world type either.
        if (!worldRead_)
            kept.keys.push_back(
                {"worldtype", std::string(), true, WorldKeyValues(EntityRecord())[0].second, true});
        StoreKeptKeys(world_->root->GetAttributes(), kept);
    }
    for (int32_t at : refused)
        Note("The brush on line " + std::to_string(at)
            + " could not be made into a solid and was left out.");
    if (valveLines_ > 0)
        Note(std::to_string(valveLines_)
            + (valveLines_ == 1 ? " face line gives its" : " face lines give their")
            + " texture axes in the Valve 220 form: the texture names, offsets, rotations and "
              "scales were read, the axes were not.");
    text_ = nullptr;
}

void MapReader::Note(std::string text) { counts_.notes.push_back(std::move(text)); }

bool MapReader::Stop()
{
    if (!cancelled_ && cancelCheck && cancelCheck(cancelContext, pos_, size_) != 0)
        cancelled_ = true;
    return cancelled_;
}

void MapReader::BeginTextures()
{
    if (!textures_)
        return;
    TextureIO::BeginTransfer(nullptr, textures_);
    nextTextureIndex_ = 1;
    transfer_ = true;
}

int32_t MapReader::LoadTextures(const char* wadPath)
{
    std::vector<std::string> paths;
    if (wadPath && *wadPath)
        paths.push_back(wadPath);
    return LoadTextures(paths);
}

void MapReader::NoteMissingWad(const std::string& path)
{
    Note("The WAD file \"" + path + "\" that the map names was not found: its textures were not "
         "loaded.");
}

int32_t MapReader::LoadTextures(const std::vector<std::string>& wadPaths)
{
    if (!textures_ || !transfer_)
        return 0;
    std::vector<std::vector<WadLumpChoice>> lumps(wadPaths.size());
    for (size_t w = 0; w < wadPaths.size(); w++)
        Textures().ListWadTextures(wadPaths[w].c_str(), &lumps[w]);
    int32_t loaded = 0;
    const int32_t count = textures_->GetCount();
    for (int32_t i = 0; i < count; i++) {
        if (textureCancelCheck && textureCancelCheck(cancelContext, i, count) != 0)
            break;
        TextureEntry* t = textures_->Get(i);
        if (!t || t->HasImage())
            continue;
        for (size_t w = 0; w < wadPaths.size(); w++) {
            const WadLumpChoice* lump = nullptr;
            for (const WadLumpChoice& l : lumps[w])
                if (strcasecmp(l.name, t->GetName()) == 0)
                    lump = &l;
            // A texture no file has stays unloaded: the surfaces that use it still hold it.
            if (!lump || t->LoadImage(wadPaths[w].c_str(), lump->record) != 0
                || t->ReloadAll() != 0)
                continue;
            ++t->referenceCount;
            loaded++;
            break;
        }
    }
    TextureIO::EndTransfer(nullptr);
    transfer_ = false;
    return loaded;
}

// A brush entity: a group centred on its members' bounds that takes their place in the model.
ModelObject* MapReader::MakeEntityGroup(const std::vector<ModelObject*>& children)
{
    ModelObject* group = world_->NewObject();
    if (!group)
        return nullptr;
    group->Init(world_);
    auto* design = dynamic_cast<DesignObject*>(group);
    if (design && layer_)
        design->SetLayer(layer_, 0);
    group->MakeGroup();
    // Members that the builder put into rooms come back to the root first, so that all of them
    // leave one parent.
    ModelObject* root = world_->root;
    for (ModelObject* child : children)
        if (child->parent != root) {
            if (child->parent)
                child->parent->RemoveChild(child);
            root->AddChild(child);
        }
    DynArray* list = design ? DynArray::Create(0, int32_t(sizeof(ModelObject*)), 4) : nullptr;
    if (list) {
        for (ModelObject* child : children)
            list->Append(&child);
        design->GroupObjects(list);
        list->Destroy();
    } else {
        root->AddChild(group);
        for (ModelObject* child : children) {
            root->RemoveChild(child);
            group->AddChild(child);
        }
    }
    if (!group->parent)
        root->AddChild(group);
    // The new entity stands selected.
    if (design)
        design->SetMark(8);
    return group;
}

// Past the nesting cap a block is skipped whole, braces counted, without recursion.
void MapReader::SkipBlock()
{
    counts_.unknown_lines++;
    int open = 1;
    std::string line;
    while (open > 0 && NextLine(&line)) {
        if (!line.empty() && line[0] == '{')
            open++;
        else if (!line.empty() && line[0] == '}')
            open--;
    }
}

namespace {

// Whether the writer writes a key of this kind for the class.
bool ClassHasKey(int32_t classId, KeyKind kind)
{
    const EntityClassInfo* info = EntityClassFind(classId);
    for (size_t i = 0; info && i < kEntityKeyCount; i++)
        if (kEntityKeys[i].kind == kind)
            return ((kEntityKeys[i].mask == 1 ? info->mask1 : info->mask2) >> kEntityKeys[i].bit) & 1;
    return false;
}

// How the report names an entity: its classname as read.
std::string EntityNameOf(const EntityRecord& record)
{
    if (record.class_id == -1)
        return "worldspawn";
    if (record.class_id == kEntityClassCustom)
        return std::string(record.imported_classname,
            strnlen(record.imported_classname, sizeof record.imported_classname));
    const char* name = EntityClassName(record.class_id);
    return name ? name : "";
}

} // namespace

ModelObject* MapReader::ParseEntity(int depth, std::vector<int32_t>* refused)
{
    const int32_t startLine = line_;
    EntityRecord record;
    SetReaderDefaults(&record);
    int32_t origin[3] = {0, 0, 0};
    double originFraction[3] = {0, 0, 0};
    DynArray* faces = DynArray::Create(0, int32_t(sizeof(MapFace)), 1);
    std::vector<ModelObject*> children;
    std::vector<int32_t> refusedChildren;
    bool done = false;
    ModelObject* result = nullptr;
    // Every key line of the block, as read.
    std::vector<std::pair<std::string, std::string>> keys;
    int32_t unknownKeys = 0;
    bool keysKept = false;
    MapFace face;
    std::string line;
    while (!done && !Stop() && NextLine(&line)) {
        char c = line.empty() ? 0 : line[0];
        if (c == 0 || c == '/' || c == '\\')
            continue;
        if (c == '\n') {
            counts_.unknown_lines++;
        } else if (c == '"') {
            std::pair<std::string, std::string> pair;
            const bool keyLine = SplitKeyLine(line.c_str(), &pair);
            if (keyLine && pair.first == "origin") {
                // The origin's fractions, beyond the whole units the record's reading takes.
                size_t at = 0;
                std::string t;
                for (int k = 0; k < 3; k++) {
                    const double v
                        = Token(pair.second.c_str(), &at, " ", &t) ? ToReal(t.c_str()) : 0.0;
                    originFraction[k] = std::fabs(v) < 2147483647.0 ? v - std::trunc(v) : 0.0;
                }
            }
            if (keyLine)
                keys.push_back(std::move(pair));
            // A key no field holds is kept with the entity; it counts as not recognised only
            // when the block makes no entity to keep it.
            if (!SetKey(line.c_str(), &record, origin)) {
                if (keyLine)
                    unknownKeys++;
                else
                    counts_.unknown_lines++;
            }
        } else if (c == '(') {
            face = MapFace();
            if (ParseFaceLine(line.c_str(), &face)) {
                record.class_id = 1;
                if (face.valve220)
                    valveLines_++;
                face.vertices = DynArray::Create(0, int32_t(3 * sizeof(double)), 1);
                if (faces && face.vertices && faces->Append(&face) >= 0)
                    face.vertices = nullptr;
                if (face.vertices)
                    face.vertices->Destroy();
            } else {
                counts_.unknown_lines++;
            }
        } else if (c == '{') {
            if (depth >= kMaxNesting) {
                SkipBlock();
            } else if (ModelObject* child = ParseEntity(depth + 1, &refusedChildren)) {
                children.push_back(child);
            }
        } else if (c == '}') {
            done = true;
        } else {
            counts_.unknown_lines++;
        }
    }
    if (!done && !cancelled_ && depth == 1 && !cutShort_) {
        // The end of the file came first: said once, for the outermost block still open.
        cutShort_ = true;
        Note("The file is cut short: it ends before the block that begins on line "
            + std::to_string(startLine) + " is closed, and that block was left out.");
    }

    if (done && faces) {
        if (record.class_id == 1) {
            result = BuildBrush(faces);
            if (result) {
                counts_.geometric_objects++;
            } else {
                counts_.invalid_geometries++;
                if (refused)
                    refused->push_back(startLine);
            }
        } else if (record.class_id == -1) {
            int32_t t = int32_t(record.object_flags);
            record.object_flags = t == 1 ? 0x20000 : t == 2 ? 0x10000 : t == 3 ? 0x40000 : 0x8000;
            // The world's keys World Info has a field for: its CD track, MIDI file and light.
            for (const auto& [key, value] : keys) {
                if (strcasecmp(key.c_str(), "cd") == 0)
                    record.soundtype = ToInt(value.c_str());
                else if (key == "midi")
                    CopyText(record.midi, value);
                else if (key == "light")
                    record.abslight = float(ToInt(value.c_str()));
            }
            if (world_ && world_->root) {
                AttachEntityRecord(world_->root, record);
                KeptKeys kept = KeepKeys(keys, WorldKeyValues(record), true);
                kept.flags |= KeptKeys::kCornersAsRead;
                // A map without a world type gets none while World Info leaves it alone.
                const auto own = std::find_if(keys.begin(), keys.end(),
                    [](const std::pair<std::string, std::string>& k) { return k.first == "worldtype"; });
                if (own == keys.end())
                    kept.keys.push_back(
                        {"worldtype", std::string(), true, WorldKeyValues(record)[0].second, true});
                StoreKeptKeys(world_->root->GetAttributes(), kept);
                worldRead_ = true;
                keysKept = true;
            }
        } else if (record.class_id >= 2) {
            ModelObject* object = nullptr;
            if (record.class_id == kEntityClassCustom) {
                // The writer takes a custom object's classname from its netname, and writes its
                // brushes only when told to. A "netname" of the map is kept with the entity's
                // other keys.
                std::memcpy(record.netname, record.imported_classname, sizeof record.netname);
                record.netname[sizeof record.netname - 1] = 0;
                if (!children.empty())
                    record.object_flags |= kEntityCustomGeometry;
            }
            if (record.class_id == 148 && record.height != 0) {
                // The writer lifts a platform's brushes by its height: they come back down by
                // as much, so that each export puts them where the map had them.
                int32_t lift[3] = {0, 0, 0};
                if (MakeVertex(0, 0, record.height, lift))
                    for (ModelObject* child : children) {
                        child->SetTranslation(0, 0, -lift[2]);
                        KeepCornersAsRead(child);
                    }
            }
            if (!children.empty() && world_ && world_->root) {
                object = MakeEntityGroup(children);
            } else {
                object = MakePointEntityBox(origin, record.box_mode, record.box_size_x,
                    record.box_size_y, record.box_size_z, originFraction);
                if (!object) {
                    counts_.invalid_geometries++;
                    Note("The entity \"" + EntityNameOf(record) + "\" on line "
                        + std::to_string(startLine)
                        + " lies outside the model's range and was left out.");
                }
            }
            if (object) {
                AttachEntityRecord(object, record);
                KeptKeys kept = KeepKeys(keys, RecordKeyValues(record, record.class_id), false);
                // The origin as the map wrote it, with where the entity stood: while it stands
                // there the text goes out unchanged, and an entity the map gave none gets none.
                double centre[3];
                if (EntityCentre(object, centre)) {
                    KeptKey written{"origin", std::string(), true, CentreText(centre), true};
                    for (const auto& [key, value] : keys)
                        if (key == "origin")
                            written.value = value, written.absent = false;
                    kept.keys.push_back(std::move(written));
                }
                // A message of an entity whose class writes none is kept as the map had it.
                if (!ClassHasKey(record.class_id, KeyKind::Message))
                    for (const auto& [key, value] : keys)
                        if (key == "message")
                            kept.keys.push_back({key, value, false, std::string(), false});
                if (!kept.keys.empty())
                    StoreKeptKeys(object->GetAttributes(), kept);
                KeptFromMap place;
                LoadKeptFromMap(object->GetAttributes(), &place);
                place.order = block_;
                StoreKeptFromMap(object->GetAttributes(), place);
                keysKept = true;
                counts_.entities++;
            }
        }
        if (!refusedChildren.empty()) {
            const std::string name = EntityNameOf(record);
            for (int32_t at : refusedChildren)
                Note("The brush on line " + std::to_string(at)
                    + (name.empty() ? std::string(" in the block")
                                    : " of the entity \"" + name + "\"")
                    + " on line " + std::to_string(startLine)
                    + " could not be made into a solid and was left out.");
        }
    }
    if (!keysKept)
        counts_.unknown_lines += unknownKeys;
    for (int32_t i = 0; faces && i < faces->GetCount(); i++) {
        MapFace f;
        faces->GetItem(i, &f);
        if (f.vertices)
            f.vertices->Destroy();
    }
    if (faces)
        faces->Destroy();
    return record.class_id == 1 ? result : nullptr;
}

int MapReader::ParseFaceLine(const char* line, MapFace* face)
{
    size_t at = 0;
    std::string t;
    double* points[3] = {face->point1, face->point2, face->point3};
    for (int p = 0; p < 3; p++) {
        if (!Token(line, &at, p == 0 ? " ,\t(" : " ,\t)(", &t))
            return 0;
        points[p][0] = ToCoordinate(t.c_str());
        for (int k = 1; k < 3; k++) {
            if (!Token(line, &at, " ,\t", &t))
                return 0;
            points[p][k] = ToCoordinate(t.c_str());
        }
    }
    if (!Token(line, &at, " ,\t)", &t))
        return 0;
    // The name as the map writes it: the compilers tell "+atria" from "+ATRIA".
    std::memset(face->texture, 0, sizeof face->texture);
    for (size_t i = 0; i < t.size() && i < sizeof face->texture - 1; i++)
        face->texture[i] = t[i];
    face->valve220 = false;
    const char* rest = line + std::min(at, std::strlen(line));
    while (*rest == ' ' || *rest == '\t')
        rest++;
    if (*rest == '[') {
        // [ ux uy uz offset ] [ vx vy vz offset ] rotation xscale yscale: the two bracketed
        // axes, then the three numbers every face line ends with.
        std::string n[11];
        size_t brackets = 0;
        for (const char* q = rest; *q; q++)
            brackets += (*q == '[' || *q == ']') ? 1 : 0;
        size_t from = 0;
        for (std::string& v : n)
            if (!Token(rest, &from, " ,\t[]", &v))
                return 0;
        if (brackets != 4)
            return 0;
        face->x_offset = ToInt(n[3].c_str());
        face->y_offset = ToInt(n[7].c_str());
        face->rotation = float(ToReal(n[8].c_str()));
        face->x_scale = float(ToReal(n[9].c_str()));
        face->y_scale = float(ToReal(n[10].c_str()));
        face->valve220 = true;
        return 1;
    }
    std::string v[5];
    for (std::string& s : v)
        if (!Token(line, &at, " ,\t", &s))
            return 0;
    face->x_offset = ToInt(v[0].c_str());
    face->y_offset = ToInt(v[1].c_str());
    face->rotation = float(ToReal(v[2].c_str()));
    face->x_scale = float(ToReal(v[3].c_str()));
    face->y_scale = float(ToReal(v[4].c_str()));
    return 1;
}

int MapReader::SetKey(const char* line, EntityRecord* r, int32_t origin[3])
{
    const char* q[4];
    if (!FindQuotedPair(line, q))
        return 0;
    std::string key(q[0] + 1, q[1]);
    std::string value(q[2] + 1, q[3]);
    for (const IntKey& k : kIntKeys)
        if (key == k.key) {
            r->*k.field = ToInt(value.c_str());
            return 1;
        }
    for (const TextKey& k : kTextKeys)
        if (key == k.key) {
            // Line 0 of the strings file is no message: earlier exports wrote it, with the text
            // in a comment after it, when they had no strings file to add the text to.
            if (key == "message" && value == "0") {
                const char* comment = std::strstr(q[3] + 1, "//");
                value = comment ? std::string(comment + 2) : std::string();
            }
            CopyText(r->*k.field, value);
            return 1;
        }
    int32_t t[3];
    if (key == "classname") {
        ClassIdFromName(value.c_str(), r);
    } else if (key == "origin") {
        Triple(value, origin);
    } else if (key == "angle") {
        int32_t v = ToInt(value.c_str());
        if (v == -1) {
            r->angle_form = 2;
        } else if (v == -2) {
            r->angle_form = 1;
        } else {
            r->angle_form = 0;
            r->angle = v;
        }
    } else if (key == "mangle") {
        Triple(value, t);
        r->mangle_x = t[0], r->mangle_y = t[1], r->mangle_z = t[2];
        r->angle_form = 3;
    } else if (key == "manglex") {
        r->mangle_x = ToInt(value.c_str());
    } else if (key == "mangley") {
        r->mangle_y = ToInt(value.c_str());
    } else if (key == "manglez") {
        r->mangle_z = ToInt(value.c_str());
    } else if (key == "v_angle") {
        Triple(value, t);
        r->v_angle_x = t[0], r->v_angle_y = t[1], r->v_angle_z = t[2];
        r->angle_form = 3;
    } else if (key == "angles") {
        Triple(value, t);
        r->angles_x = t[0], r->angles_y = t[1];
    } else if (key == "abslight") {
        r->abslight = float(ToInt(value.c_str()));
    } else if (key == "spawnflags") {
        int32_t v = ToInt(value.c_str());
        r->object_flags = uint32_t(v) & 0xFF;
        r->beginner = (v & 0x100) ? 0 : 1;
        r->intermediate = (v & 0x200) ? 0 : 1;
        r->advanced = (v & 0x400) ? 0 : 1;
        r->expert = (v & 0x800) ? 0 : 1;
    } else if (key == "worldtype") {
        r->object_flags = uint32_t(ToInt(value.c_str()));
    } else {
        return 0;
    }
    return 1;
}

void MapReader::ClassIdFromName(const char* classname, EntityRecord* r)
{
    r->class_id = 0;
    if (std::strcmp(classname, "worldspawn") == 0) {
        r->class_id = -1;
        r->box_mode = r->box_size_x = r->box_size_y = r->box_size_z = 0;
        return;
    }
    int32_t id = EntityClassFromClassname(classname);
    if (id >= 3) {
        r->class_id = id;
        // An object whose origin the writer puts on its floor stands on it, so that it comes
        // back where it was.
        r->box_mode = EntityClassStandsOnFloor(id) ? 3 : 1;
        r->box_size_x = r->box_size_y = r->box_size_z = 10;
        return;
    }
    r->class_id = kEntityClassCustom;
    std::memset(r->imported_classname, 0, sizeof r->imported_classname);
    std::strncpy(r->imported_classname, classname, sizeof r->imported_classname - 1);
    r->box_mode = 8;
    r->box_size_x = 8;
    r->box_size_y = 8;
}

int MapReader::AttachEntityRecord(ModelObject* object, const EntityRecord& record)
{
    AttributeList* list = object ? object->GetAttributes() : nullptr;
    if (!list)
        return 0;
    uint8_t bytes[EntityRecord::kSize];
    record.ToBytes(bytes);
    Attribute* a = nullptr;
    if (list->FindByType(kAttributeHexen, &a)) {
        list->SetName(a, "HEXEN 2", 7);
        return list->SetData(a, bytes, uint32_t(EntityRecord::kSize));
    }
    return list->Add(kAttributeHexen, "HEXEN 2", 7, bytes, uint32_t(EntityRecord::kSize));
}

std::vector<std::string> ImportReportLines(const ImportCounts& c)
{
    struct Line {
        int32_t count;
        const char* one;
        const char* many;
    } lines[] = {{c.geometric_objects, "Geometric Object", "Geometric Objects"},
        {c.entities, "Hexen 2 Entitiy", "Hexen 2 Entities"},
        {c.invalid_geometries, "Invalid Geometry", "Invalid Geometries"},
        {c.unknown_lines, "Unknown Line", "Unknown Lines"}};
    std::vector<std::string> out;
    for (const Line& l : lines) {
        char text[64];
        std::snprintf(text, sizeof text, "%i %s", l.count, l.count == 1 ? l.one : l.many);
        out.push_back(text);
    }
    return out;
}

std::vector<std::string> ImportReportNotes(const ImportCounts& counts)
{
    constexpr size_t kShown = 10;
    std::vector<std::string> out;
    for (size_t i = 0; i < counts.notes.size() && i < kShown; i++)
        out.push_back(counts.notes[i]);
    if (counts.notes.size() > kShown) {
        const size_t more = counts.notes.size() - kShown;
        out.push_back("... and " + std::to_string(more) + " more.");
    }
    return out;
}

int32_t ImportReportWidth(const int32_t widths[5])
{
    int32_t widest = 0;
    for (int i = 0; i < 5; i++)
        widest = std::max(widest, widths[i]);
    return widest + 36 < 180 ? 216 : widest + 36;
}
