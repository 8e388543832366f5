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
#include "platform/Services.h"

namespace {

bool IsFile(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string AfterSeparator(const std::string& path)
{
    const size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? path : path.substr(at + 1);
}

struct CancelContext {
    const MapImportServices* services;
    size_t lastBlock;
};

} // namespace

std::string ImportWadPath(DesignDocument* document, std::string* title)
{
    EntityRecord record;
    const bool named = document && document->world && document->world->root
        && record.LoadFrom(document->world->root->GetAttributes()) == 1 && record.wad[0];
    if (named) {
        std::string path(record.wad, strnlen(record.wad, sizeof record.wad));
        *title = "Find " + path + ":";
        return path;
    }
    *title = "Find kelbor.wad:";
    char folder[2048] = {};
    ProgramDirectory(folder);
    return std::string(folder) + "kelbor.wad";
}

DesignDocument* ImportMapDocument(
    const std::string& path, const MapImportServices& services, ImportCounts* counts)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        AlertBox("The map file could not be read.");
        return nullptr;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    auto* document = new DesignDocument;
    if (document->Init() != 0) {
        document->Destroy();
        return nullptr;
    }
    MapReader reader(document->world);
    reader.SetTextureList(&document->textures);
    reader.SetLayer(document->LayerAt(0));
    CancelContext context{&services, 0};
    reader.cancelContext = &context;
    reader.cancelCheck = [](void* c, size_t position, size_t) -> int {
        auto* ctx = static_cast<CancelContext*>(c);
        if (ctx->services->value && position != ctx->lastBlock) {
            ctx->lastBlock = position;
            ctx->services->value(int64_t(position));
        }
        return ctx->services->cancelled ? ctx->services->cancelled() : 0;
    };
    reader.objectAddedContext = &context;
    reader.objectAdded = [](void* c, ModelObject* object, int32_t code, int32_t notice) {
        auto* ctx = static_cast<CancelContext*>(c);
        if (ctx->services->objectAdded)
            ctx->services->objectAdded(object, code, notice);
    };
    // The texture step asks before each texture and shows how far it got.
    reader.textureCancelCheck = [](void* c, int32_t index, int32_t) -> int {
        auto* ctx = static_cast<CancelContext*>(c);
        if (ctx->services->value)
            ctx->services->value(index);
        return ctx->services->cancelled ? ctx->services->cancelled() : 0;
    };
    reader.BeginTextures();
    const std::string line = "Reading: " + AfterSeparator(path);
    if (services.open)
        services.open("Kelbor Gridwork", line.c_str(), int64_t(text.size()));
    reader.ReadMapText(text.data(), text.size());
    if (services.close)
        services.close();
    if (reader.Cancelled()) {
        // The reading stopped half way: the document the user has stays as it is.
        reader.textureCancelCheck = nullptr;
        reader.LoadTextures(nullptr);
        document->Destroy();
        return nullptr;
    }

    std::string title;
    std::string wad = ImportWadPath(document, &title);
    if (!IsFile(wad) && services.chooseWad) {
        std::string chosen;
        if (services.chooseWad(title.c_str(), &chosen))
            wad = chosen;
    }
    const std::string adding = "Adding WAD2 textures from \"" + AfterSeparator(wad) + "\"...";
    if (services.open)
        services.open("Kelbor Gridwork", adding.c_str(), document->textures.GetCount());
    reader.LoadTextures(wad.c_str());
    if (services.close)
        services.close();

    document->HandleEvent(1, kDocumentRead);
    if (counts)
        *counts = reader.Counts();
    if (services.report)
        services.report("Hexen 2 Map Status", reader.Counts());
    return document;
}
