/*
 * Keeps the map keys that an entity's record would not give back unchanged, and packs them into
 * one attribute of the object. KeepKeys compares the keys read with the lines the writer would
 * produce, as listed by RecordKeyValues or WorldKeyValues, and records only the differences.
 * StoreKeptKeys encodes the result into the attribute list and LoadKeptKeys decodes it again.
 * Encoder and decoder share one byte layout, so they must change together, and the version byte
 * with them.
 */
#include "game/KeptKeys.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "game/EntityClasses.h"
#include "game/EntityKeys.h"
#include "game/MapWriter.h"
#include "model/Attribute.h"
#include "model/AttributeList.h"
#include "model/EntityRecord.h"

namespace {

constexpr uint8_t kVersion = 1;

// The text must not contain a zero byte itself, since Take would end it there and read the rest as
// the next string.
void Put(std::vector<uint8_t>* out, const std::string& text)
{
    out->insert(out->end(), text.begin(), text.end());
    out->push_back(0);
}

// Looks for the ending zero only within the bytes left, so a string without one fails and does not
// run past the end. The position moves past the zero only on success.
bool Take(const uint8_t* bytes, uint32_t length, uint32_t* at, std::string* text)
{
    const void* end = *at < length ? std::memchr(bytes + *at, 0, length - *at) : nullptr;
    if (!end)
        return false;
    const uint32_t n = uint32_t(static_cast<const uint8_t*>(end) - (bytes + *at));
    text->assign(reinterpret_cast<const char*>(bytes + *at), n);
    *at += n + 1;
    return true;
}

// A full field has no ending zero, so the length is bounded by the array.
std::string Field(const char (&text)[EntityRecord::kTextSize])
{
    return std::string(text, strnlen(text, sizeof text));
}

} // namespace

std::vector<uint8_t> EncodeKeptKeys(const KeptKeys& kept)
{
    std::vector<uint8_t> out = {kVersion, kept.flags};
    for (const KeptKey& k : kept.keys) {
        Put(&out, k.key);
        Put(&out, k.value);
        // A key the map had but the writer does not write gets 0, one written differently gets 1,
        // and one only the writer has gets 3.
        out.push_back(uint8_t((k.written ? 1 : 0) | (k.absent ? 2 : 0)));
        Put(&out, k.writtenValue);
    }
    return out;
}

bool DecodeKeptKeys(const uint8_t* bytes, uint32_t length, KeptKeys* kept)
{
    if (!bytes || length < 2 || bytes[0] != kVersion)
        return false;
    // Filled on the side and moved out at the end, so a failure halfway leaves the caller's keys
    // as they were.
    KeptKeys out;
    out.flags = bytes[1];
    uint32_t at = 2;
    while (at < length) {
        KeptKey k;
        if (!Take(bytes, length, &at, &k.key) || !Take(bytes, length, &at, &k.value) || at >= length
            || bytes[at] > 3)
            return false;
        k.written = (bytes[at] & 1) != 0;
        // The byte is passed only on this second read; the line above must still see it.
        k.absent = (bytes[at++] & 2) != 0;
        if (!Take(bytes, length, &at, &k.writtenValue))
            return false;
        out.keys.push_back(std::move(k));
    }
    *kept = std::move(out);
    return true;
}

bool LoadKeptKeys(const AttributeList* list, KeptKeys* kept)
{
    Attribute* a = nullptr;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    return list && list->FindByType(kAttributeHexenKeys, &a) && a && a->GetData(&data, &length) == 1
        && DecodeKeptKeys(data, length, kept);
}

int StoreKeptKeys(AttributeList* list, const KeptKeys& kept)
{
    if (!list)
        return 0;
    const std::vector<uint8_t> bytes = EncodeKeptKeys(kept);
    Attribute* a = nullptr;
    // An existing attribute is overwritten, which keeps it the only one of its type that this
    // function makes.
    if (list->FindByType(kAttributeHexenKeys, &a) && a)
        return list->SetData(a, bytes.data(), uint32_t(bytes.size()));
    return list->Add(kAttributeHexenKeys, "HEXEN 2 KEYS", 12, bytes.data(), uint32_t(bytes.size()));
}

std::vector<std::pair<std::string, std::string>> RecordKeyValues(
    const EntityRecord& record, int32_t classId)
{
    std::vector<std::pair<std::string, std::string>> out;
    const EntityClassInfo* info = EntityClassFind(classId);
    if (!info)
        return out;
    for (size_t i = 0; i < kEntityKeyCount; i++) {
        const EntityKey& k = kEntityKeys[i];
        const uint64_t mask = k.mask == 1 ? info->mask1 : info->mask2;
        std::string value;
        // The class's mask decides whether a key applies and EntityKeyValue whether it has a value
        // to write; the table's order becomes the order of the lines.
        if (((mask >> k.bit) & 1) && EntityKeyValue(k, record, classId, &value))
            out.emplace_back(k.key, value);
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> WorldKeyValues(const EntityRecord& record)
{
    const uint32_t f = record.object_flags;
    // The first bit found in this order wins, and a record with none of them counts as 0, the same
    // as medieval.
    const int32_t worldType = (f & kEntityWorldMedieval) ? 0
        : (f & kEntityWorldEgyptian)                     ? 1
        : (f & kEntityWorldMesoAmerican)                 ? 2
        : (f & kEntityWorldGrecoRoman)                   ? 3
                                                         : 0;
    std::vector<std::pair<std::string, std::string>> out
        = {{"worldtype", std::to_string(worldType)}};
    const std::string midi = Field(record.midi);
    if (!midi.empty())
        out.emplace_back("midi", midi);
    if (record.soundtype > 0)
        out.emplace_back("cd", std::to_string(record.soundtype));
    // Compared and written as a whole number: 200.7 gives "200", and 0.9 gives no line.
    if (int32_t(record.abslight) >= 1)
        out.emplace_back("light", std::to_string(int32_t(record.abslight)));
    return out;
}

KeptKeys KeepKeys(const std::vector<std::pair<std::string, std::string>>& read,
    const std::vector<std::pair<std::string, std::string>>& writes, bool world)
{
    KeptKeys kept;
    for (size_t i = 0; i < read.size(); i++) {
        // Named references, not a structured binding: clang 14 cannot capture a binding.
        const std::string& key = read[i].first;
        const std::string& value = read[i].second;
        // The writer makes these from the object itself: its class, its place, the strings
        // file and the texture files found.
        if (key == "classname" || key == "origin" || key == "message" || (world && key == "wad"))
            continue;
        // The last line of a key wins, as in the record.
        bool later = false;
        // Of two "target" lines the first is dropped here and only the second is compared.
        for (size_t j = i + 1; j < read.size() && !later; j++)
            later = read[j].first == key;
        if (later)
            continue;
        KeptKey k{key, value, false, std::string()};
        for (const auto& [wkey, wvalue] : writes)
            if (world ? strcasecmp(wkey.c_str(), key.c_str()) == 0 : wkey == key) {
                k.written = true;
                k.writtenValue = wvalue;
            }
        // Written the same way as read: nothing to keep.
        if (k.written && k.writtenValue == value && !world)
            continue;
        // For the world an equal value is not enough, because the match above ignored case: "CD"
        // with the value the writer gives to "cd" is still kept, and only an exact spelling is
        // dropped.
        if (k.written && k.writtenValue == value && world
            && std::find_if(
                   writes.begin(), writes.end(), [&key](const auto& w) { return w.first == key; })
                != writes.end())
            continue;
        kept.keys.push_back(std::move(k));
    }
    // The second pass works the other way round and finds keys the writer adds. It searches the
    // whole list read, including the keys the first pass skipped.
    for (const auto& [wkey, wvalue] : writes) {
        bool read_ = false;
        for (const auto& r : read)
            read_ = read_
                || (world ? strcasecmp(wkey.c_str(), r.first.c_str()) == 0 : wkey == r.first);
        // "worldtype" is the world's own line, written always.
        if (!read_ && !(world && wkey == "worldtype"))
            kept.keys.push_back({wkey, std::string(), true, wvalue, true});
    }
    return kept;
}
