/*
 * Turns a map file into a design document: the text is read whole and parsed, the WAD2 files are
 * looked up, their textures loaded and the counts reported. The lookup reads the attributes of the
 * world's root, so it follows the parsing. The caller's services reach the reader's plain
 * callbacks through a context on ReadMapFile's stack. ImportMapDocument owns the new document
 * until it returns it, and destroys it on failure.
 */
#include "game/MapImport.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "model/Document.h"
#include "model/EntityRecord.h"
#include "model/ModelObject.h"
#include "model/World.h"
#include "platform/Path.h"
#include "platform/ResStrings.h"
#include "platform/Services.h"

namespace {

// A folder under a WAD2 name counts as missing; stat follows links, so a link to a regular file
// passes.
bool IsImportFile(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Takes either separator, whichever comes last: a\b/c.map gives c.map.
std::string AfterSeparator(const std::string& path)
{
    const size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? path : path.substr(at + 1);
}

// What the hooks receive as their void pointer. lastBlock is the position last shown, so the
// progress moves only when the position changes.
struct CancelContext {
    const MapImportServices* services;
    size_t lastBlock;
};

} // namespace

namespace {

std::string WorldWad(DesignDocument* document)
{
    EntityRecord record;
    // strnlen stops at the end of the field, so a value that fills it needs no terminator.
    if (document && document->world && document->world->root
        && record.LoadFrom(document->world->root->GetAttributes()) == 1 && record.wad[0])
        return std::string(record.wad, strnlen(record.wad, sizeof record.wad));
    return std::string();
}

// A name of the map's "wad" key as a path here: '\' separates folders as '/' does, and a
// relative name lies beside the map, not in the editor's working folder.
std::string ResolveWad(std::string name, const std::string& mapPath)
{
    for (char& c : name)
        if (c == '\\')
            c = '/';
    // The separators are already turned, so \wads\a.wad counts as absolute here, and C:/a.wad by
    // its colon. Otherwise the name is joined to the map's folder: gfx\a.wad named in /maps/e1.map
    // becomes /maps/gfx/a.wad.
    const bool drive = name.size() >= 2 && name[1] == ':';
    if (name.empty() || name[0] == '/' || drive || mapPath.empty())
        return name;
    const size_t slash = mapPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : mapPath.substr(0, slash + 1);
    return folder + name;
}

} // namespace

std::vector<std::string> ImportWadPaths(DesignDocument* document, const std::string& mapPath)
{
    std::vector<std::string> paths;
    const std::string value = WorldWad(document);
    size_t from = 0;
    // After a trailing ';' from equals the size, which substr still accepts, and the empty name is
    // dropped: "a.wad; ;b.wad;" gives a.wad and b.wad.
    while (from <= value.size() && !value.empty()) {
        const size_t semicolon = value.find(';', from);
        std::string name = value.substr(
            from, semicolon == std::string::npos ? std::string::npos : semicolon - from);
        while (!name.empty() && name.front() == ' ')
            name.erase(name.begin());
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        if (!name.empty())
            paths.push_back(ResolveWad(name, mapPath));
        if (semicolon == std::string::npos)
            break;
        from = semicolon + 1;
    }
    return paths;
}

std::vector<std::string> DocumentWadPaths(DesignDocument* document, const std::string& documentPath)
{
    if (!document)
        return {};
    // The imported map's folder wins even when the document has a file of its own.
    return ImportWadPaths(
        document, document->importedMap.empty() ? documentPath : document->importedMap);
}

std::string ImportWadPath(DesignDocument* document, std::string* title, const std::string& mapPath)
{
    // The first name is returned whether or not the file is there; the caller tests that.
    const std::vector<std::string> named = ImportWadPaths(document, mapPath);
    if (!named.empty()) {
        *title = "Find " + named[0] + ":";
        return named[0];
    }
    const std::string wad = ResString(6424);
    *title = "Find " + wad + ":";
    char folder[2048] = {};
    ProgramDirectory(folder);
    // Folder and name are joined as they stand, so the folder text has to end with its separator.
    return std::string(folder) + wad;
}

// Answers -1 when the file cannot be opened, before any hook is set or window shown, 1 when the
// reading was cancelled and 0 otherwise.
int MapReader::ReadMapFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return -1;
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    static const MapImportServices kNone;
    // Without services an empty set stands in. Each function may be empty, and calling an empty
    // std::function throws, so each is tested first.
    const MapImportServices& services = services_ ? *services_ : kNone;
    CancelContext context{&services, 0};
    cancelContext = &context;
    cancelCheck = [](void* c, size_t position, size_t) -> int {
        auto* ctx = static_cast<CancelContext*>(c);
        if (ctx->services->value && position != ctx->lastBlock) {
            ctx->lastBlock = position;
            ctx->services->value(int64_t(position));
        }
        return ctx->services->cancelled ? ctx->services->cancelled() : 0;
    };
    objectAddedContext = &context;
    objectAdded = [](void* c, ModelObject* object, int32_t code, int32_t notice) {
        auto* ctx = static_cast<CancelContext*>(c);
        if (ctx->services->objectAdded)
            ctx->services->objectAdded(object, code, notice);
    };
    // The texture step asks before each texture and shows how far it got.
    textureCancelCheck = [](void* c, int32_t index, int32_t) -> int {
        auto* ctx = static_cast<CancelContext*>(c);
        if (ctx->services->value)
            ctx->services->value(index);
        return ctx->services->cancelled ? ctx->services->cancelled() : 0;
    };
    // The hooks name this call's context: none of them outlives it.
    struct Unhook {
        MapReader* reader;
        // A destructor clears the hooks on every way out, also when the reading or a service
        // throws.
        ~Unhook()
        {
            reader->cancelCheck = nullptr;
            reader->cancelContext = nullptr;
            reader->objectAdded = nullptr;
            reader->objectAddedContext = nullptr;
            reader->textureCancelCheck = nullptr;
        }
    } unhook{this};

    BeginTextures();
    const std::string line = "Reading: " + AfterSeparator(path);
    if (services.open)
        services.open("Kelbor Gridwork", line.c_str(), int64_t(text.size()));
    ReadMapText(text.data(), text.size());
    if (services.close)
        services.close();
    // A reading stopped half way keeps the objects already made; their textures are still
    // loaded and the report still says what was read.
    const bool stopped = Cancelled();
    // The answer was taken before the textures load, so a cancel during that step neither adds
    // this note nor makes the result 1.
    if (stopped)
        Note("The reading was cancelled: what was read before is in the level, the rest of the "
             "file is not.");

    // The WAD2 files the map names that are there; when none is, the person is asked for one.
    std::string title;
    // This is only the fallback, used when no named file exists: the first named file, else the
    // default one.
    std::string wad = ImportWadPath(document_, &title, path);
    std::vector<std::string> wads;
    for (const std::string& named : ImportWadPaths(document_, path)) {
        if (IsImportFile(named))
            wads.push_back(named);
        else
            NoteMissingWad(named);
    }
    if (wads.empty()) {
        // A default file that exists is taken without asking. If the map named files and none was
        // found, wad is the first of them, so the dialog opens.
        if (!IsImportFile(wad) && services.chooseWad) {
            std::string chosen;
            if (services.chooseWad(title.c_str(), &chosen))
                wad = chosen;
        }
        // Tested again because wad may now be the chosen path. After a cancelled dialog it is
        // still the missing file, and the list stays empty.
        if (IsImportFile(wad))
            wads.push_back(wad);
    }
    const std::string adding = "Adding WAD2 textures from \""
        + AfterSeparator(wads.empty() ? wad : wads[0]) + "\"...";
    // This window's total is a number of textures, matching the index its hook passes on, where
    // the first window's was the length of the text.
    if (services.open)
        services.open(
            "Kelbor Gridwork", adding.c_str(), textures_ != nullptr ? textures_->GetCount() : 0);
    LoadTextures(wads);
    if (services.close)
        services.close();

    // Sent once objects and textures are both in, after a cancelled reading too.
    if (document_)
        document_->HandleEvent(kEventDone, kDocumentRead);
    if (services.report)
        services.report("Hexen 2 Map Status", Counts());
    return stopped ? 1 : 0;
}

DesignDocument* ImportMapDocument(
    const std::string& path, const MapImportServices& services, ImportCounts* counts)
{
    auto* document = new DesignDocument;
    if (document->Init() != 0) {
        document->Destroy();
        return nullptr;
    }
    // The world is taken from the document only after Init has succeeded.
    MapReader reader(document->world);
    reader.SetDocument(document);
    reader.SetServices(&services);
    const int read = reader.ReadMapFile(path.c_str());
    // Only a negative answer is a failure: a cancelled reading gives 1 and its document is kept.
    // On failure counts is left untouched.
    if (read < 0) {
        // Unreadable: the document the user has stays as it is.
        AlertBox("The map file could not be read.");
        document->Destroy();
        return nullptr;
    }
    if (counts)
        *counts = reader.Counts();
    // Kept so that DocumentWadPaths can later resolve relative names from the map's folder.
    document->importedMap = path;
    return document;
}
