#include "game/MapWriter.h"


#include <algorithm>
#include <cstring>
#include <sys/stat.h>

#include "game/EntityClasses.h"
#include "game/GameSettings.h"
#include "game/KeptKeys.h"
#include "game/MapNumbers.h"
#include "game/MapPlanes.h"
#include "model/Attribute.h"
#include "model/AttributeList.h"
#include "model/EntityRecord.h"
#include "model/ModelObject.h"
#include "platform/ResStrings.h"
#include "platform/Services.h"
#include "win32/windows.h"

namespace {

constexpr int32_t kTextEntry = 256;

// The file a WAD name in the map names: the compilers take a relative name from the map's
// folder, not from where this program runs. False when there is no such file.
bool WadFileFrom(const std::string& mapPath, const std::string& name, struct stat* st)
{
    if (name.empty())
        return false;
    std::string path = name;
    if (name[0] != '/' && !mapPath.empty()) {
        const size_t slash = mapPath.find_last_of('/');
        path = (slash == std::string::npos ? std::string() : mapPath.substr(0, slash + 1)) + name;
    }
    return stat(path.c_str(), st) == 0 && S_ISREG(st->st_mode);
}

} // namespace

MapWriter::~MapWriter()
{
    delete openGroupRecord;
    if (nameList)
        nameList->Destroy();
    if (targetList)
        targetList->Destroy();
}

void MapWriter::WriteLine(const char* text)
{
    if (pendingBrush_) {
        pendingLines_.push_back(text);
        return;
    }
    if (holding_) {
        held_ += text;
        return;
    }
    int32_t n = int32_t(std::strlen(text));
    if (!stream || stream->Write(text, n) != 0)
        failedWrites++;
}

int MapWriter::BeginFile(MapSink* s, int32_t kind, double unit)
{
    entityDepth = 0;
    delete openGroupRecord;
    openGroupRecord = nullptr;
    if (pass == 0) {
        static const char* const kHeader[] = {
            "//KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK//\r\n",
            "// Hexen II map\r\n",
            "// Written by Gridwork\r\n",
            "// Coordinates in map units (5/6 of a model unit)\r\n",
            "// Compile with Kilnset\r\n",
            "// Do not edit the brushes by hand\r\n",
            "//KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK//\r\n",
        };
        for (const char* line : kHeader)
            WriteLine(line);
        scale = 5.0 / 6.0;
        flags = 1;
        if (nameList)
            nameList->Destroy();
        if (targetList)
            targetList->Destroy();
        nameList = DynArray::Create(0, kTextEntry, 8);
        targetList = DynArray::Create(0, kTextEntry, 8);
    }
    return 0;
}

int MapWriter::WriteWorldSpawn(ModelObject* root, const MapExportSetup& exportSetup)
{
    setup = exportSetup;
    stringsPath = GameStringsFile(GameFolderSetting(setup.programDirectory));
    std::string wadPath = setup.programDirectory + ResPath(6418);

    EntityRecord record;
    bool haveRecord = root && record.LoadFrom(root->GetAttributes()) == 1;
    std::string message;
    if (haveRecord) {
        message = record.message;
        if (record.wad[0])
            wadPath = record.wad;
        if (record.strings_file[0])
            stringsPath = record.strings_file;
    }
    KeptKeys kept;
    const bool haveKept = root && LoadKeptKeys(root->GetAttributes(), &kept);
    cornersAsRead = haveKept && (kept.flags & KeptKeys::kCornersAsRead);

    WriteLine("{\r\n");
    WriteLine(" \"classname\" \"worldspawn\" \r\n");
    // The compiler needs every WAD2 file the level's textures come from: those first, then the
    // level's own (or the default) when it is another, as one list separated by ';'.
    // Each file once, however it is named.
    std::vector<std::string> wads;
    std::vector<std::pair<dev_t, ino_t>> files;
    auto take = [&](const std::string& path) {
        struct stat st;
        if (!WadFileFrom(setup.mapPath, path, &st) || path.size() > 255
            || path.find(';') != std::string::npos
            || std::find(files.begin(), files.end(), std::make_pair(st.st_dev, st.st_ino))
                != files.end())
            return;
        files.emplace_back(st.st_dev, st.st_ino);
        wads.push_back(path);
    };
    for (const std::string& path : setup.textureWads)
        take(path);
    take(wadPath);
    std::string wadList;
    for (const std::string& path : wads)
        if (wadList.size() + path.size() + 1 <= 1023)
            wadList += (wadList.empty() ? "" : ";") + path;
    if (!wadList.empty())
        WriteTextKey(" \"wad\"", wadList.c_str());
    else
        // The path looked in, so the user knows where to put the file.
        AlertBox(("Could not find wad file.\n" + wadPath).c_str());
    if (!message.empty()) {
        if (message.find_first_of("\r\n") != std::string::npos) {
            AlertBox("WARNING: A message with a line break was not written.");
        } else if (WriteMessageLine(&record)) {
            // The line number lands in the stored record.
            Attribute* attribute = nullptr;
            if (root->GetAttributes()->FindByType(kAttributeHexen, &attribute)) {
                uint8_t bytes[EntityRecord::kSize];
                record.ToBytes(bytes);
                root->GetAttributes()->SetData(attribute, bytes, uint32_t(EntityRecord::kSize));
            }
        }
    }
    // "worldtype", "midi", "cd" and "light" from World Info; the map's own keys after them.
    UseKeptKeys(haveKept ? &kept : nullptr, true);
    EntityRecord none;
    for (auto [key, value] : WorldKeyValues(haveRecord ? record : none)) {
        if (KeptInPlace(&key, &value))
            WriteTextKey((" \"" + key + "\"").c_str(), value.c_str());
    }
    WriteKeptKeys();
    return 0;
}

bool MessageIsLineNumber(const char* message)
{
    // Whole numbers only: a map read back holds the strings file's line number as its text.
    if (!message || !*message)
        return false;
    size_t n = 0;
    for (; message[n]; n++)
        if (message[n] < '0' || message[n] > '9' || n >= 9)
            return false;
    return true;
}

bool MapWriter::WriteMessageLine(EntityRecord* record)
{
    if (MessageIsLineNumber(record->message)) {
        // Already the number of a line of the strings file: written as it is, and neither the
        // strings file nor the document's message list is touched.
        WriteLine(std::string("\"message\" \"") + record->message + "\"\r\n");
        return false;
    }
    if (CopyUserMessage(record) != 0) {
        // No line of the strings file to name (no strings file, no document file): the text
        // goes out as it is, not as a line 0 that names nothing and would lose it.
        WriteLine(std::string("\"message\" \"") + record->message + "\"\r\n");
        return false;
    }
    WriteLine(std::string("\"message\" \"") + std::to_string(record->message_line) + "\" //"
        + record->message + "\r\n");
    return true;
}

void MapWriter::BeginEntityBlock(const ModelObject* object)
{
    if (!cornersAsRead || pass != 1 || holding_)
        return;
    KeptFromMap kept;
    const bool fromMap = object && LoadKeptFromMap(object->GetAttributes(), &kept) && kept.order >= 0;
    heldOrder_ = fromMap ? kept.order : INT32_MAX;
    held_.clear();
    holding_ = true;
}

void MapWriter::EndEntityBlock()
{
    if (!holding_)
        return;
    holding_ = false;
    heldBlocks_.push_back({heldOrder_, std::move(held_)});
    held_.clear();
}

void MapWriter::WriteHeldBlocks()
{
    EndEntityBlock();
    std::stable_sort(heldBlocks_.begin(), heldBlocks_.end(),
        [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [order, text] : heldBlocks_)
        WriteLine(text);
    heldBlocks_.clear();
}

int MapWriter::EndFirstPass()
{
    if (pass == 0) {
        WriteLine("}\r\n");
        entityDepth = 0;
    }
    return 0;
}

int MapWriter::BeginEntityGroup(int32_t layer, int32_t, int32_t)
{
    EntityRecord record;
    bool have = currentObject && record.LoadFrom(currentObject->GetAttributes()) == 1;
    int32_t classId = have ? record.class_id : 1;
    if (classId == 1)
        return 0;
    if (!EntityClassFind(classId)) {
        // No entity the game could spawn: the members go out as objects of their own.
        std::string alert = "WARNING: A group of unknown entity class " + std::to_string(classId)
            + " was not written as an entity.";
        if (pass == 1)
            AlertBox(alert.c_str());
        return 0;
    }
    if (entityDepth == 0) {
        delete openGroupRecord;
        openGroupRecord = new EntityRecord(record);
        openGroupClass = classId;
        if (pass == 1) {
            BeginEntityBlock(currentObject);
            WriteLine("{\r\n");
        }
        WriteObjectEntity();
        entityDepth = 1;
    } else {
        entityDepth++;
    }
    return 0;
}

int MapWriter::EndEntityGroup()
{
    EntityRecord record;
    bool have = currentObject && record.LoadFrom(currentObject->GetAttributes()) == 1;
    if (!have || record.class_id == 1 || !EntityClassFind(record.class_id))
        return 0;
    if (entityDepth > 0) {
        entityDepth--;
        if (entityDepth == 0 && pass == 1) {
            WriteLine("}\r\n");
            EndEntityBlock();
        }
    }
    return 0;
}

int MapWriter::FinishFile()
{
    if (pass != 1)
        return 0;
    delete openGroupRecord;
    openGroupRecord = nullptr;
    WriteHeldBlocks();
    if (flags & 1) {
        AlertBox("WARNING: No player start position defined, placing one at the current view "
                 "position in the walkview. If the observer is not inside a room he may fall into "
                 "space when Hexen 2 is started.");
        WritePlayerStart();
    }
    if (flags & 2)
        AlertBox("WARNING: One or more geometric items without a texture were found.");
    auto contains = [](DynArray* list, const char* text) {
        for (int32_t i = 0; list && i < list->GetCount(); i++)
            if (std::strcmp(static_cast<const char*>(list->ItemPtr(i)), text) == 0)
                return true;
        return false;
    };
    char alert[600];
    for (int32_t i = 0; nameList && i < nameList->GetCount(); i++) {
        const char* name = static_cast<const char*>(nameList->ItemPtr(i));
        if (!contains(targetList, name)) {
            std::snprintf(alert, sizeof alert,
                "ERROR: An object was named '%s' but is not targeted. All objects with names must "
                "be targeted.",
                name);
            AlertBox(alert);
        }
    }
    for (int32_t i = 0; targetList && i < targetList->GetCount(); i++) {
        const char* target = static_cast<const char*>(targetList->ItemPtr(i));
        if (!contains(nameList, target)) {
            std::snprintf(alert, sizeof alert,
                "ERROR: A target '%s' was used that is not the name of any object. All targets "
                "must be actual object names.",
                target);
            AlertBox(alert);
        }
    }
    for (DynArray** list : {&nameList, &targetList})
        if (*list) {
            (*list)->Destroy();
            *list = nullptr;
        }
    return 0;
}

int MapWriter::WritePlayerStart()
{
    char x[64], y[64], z[64], angle[64];
    FormatDecimal(x, sizeof x, FixedToDouble(viewPosition[0]) * scale, 0);
    FormatDecimal(y, sizeof y, FixedToDouble(viewPosition[1]) * scale, 0);
    FormatDecimal(z, sizeof z, FixedToDouble(viewPosition[2]) * scale, 0);
    FormatDecimal(angle, sizeof angle, FixedToDouble(viewOrientation[2]) * 57.29619266799721, 0);
    WriteLine("{\r\n");
    WriteLine(" \"classname\" \"info_player_start\" \r\n");
    WriteLine(std::string(" \"origin\" \"") + x + " " + y + " " + z + "\"\r\n");
    WriteLine(std::string(" \"angle\" \"") + angle + "\"\r\n");
    WriteLine("}\r\n");
    return 0;
}

void MapWriter::Remember(DynArray* list, const char* text)
{
    if (!list)
        return;
    for (int32_t i = 0; i < list->GetCount(); i++)
        if (std::strncmp(static_cast<const char*>(list->ItemPtr(i)), text, kTextEntry) == 0)
            return;
    char entry[kTextEntry] = {};
    std::strncpy(entry, text, kTextEntry - 1);
    list->Append(entry);
}

// A key line with a text value; a value that would break the line or the quoting is left out.
bool MapWriter::WriteTextKey(const char* key, const char* value)
{
    if (std::strpbrk(value, "\"\r\n")) {
        std::string alert = std::string("WARNING: The value of ") + key
            + " holds a quote or a line break and was not written.";
        AlertBox(alert.c_str());
        return false;
    }
    WriteLine(std::string(key) + " \"" + value + "\"\r\n");
    return true;
}
