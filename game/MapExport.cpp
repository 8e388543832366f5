#include "game/MapExport.h"

#include "game/MapFileSink.h"
#include "model/ModelObject.h"
#include "model/World.h"
#include "platform/Services.h"

int RunMapExport(const MapExportRequest& request)
{
    // A model whose objects were all deleted is as empty as a new one.
    ModelObject* root = request.world ? request.world->root : nullptr;
    if (!root || root->CountObjects(0) == 0 || !request.walk) {
        AlertBox("The model is empty.  You cannot export an empty model.");
        return kMapExportEmpty;
    }
    MapFileSink sink;
    if (sink.Open(request.path) != 0) {
        AlertBox("The map file could not be written. Nothing was exported.");
        return kMapExportFailed;
    }
    MapWriter writer;
    writer.Init();
    writer.ApplySettings(request.skipOpaqueFeatures);
    writer.SetSkipOption(request.skipOpaqueFeatures);
    writer.textures = request.textures;
    const Fixed* v = request.viewpoint;
    writer.SetViewpoint(v[0], v[1], v[2], v[3], v[4], v[5]);
    writer.Begin(&sink, 1, 2.54);
    MapExportSetup setup = request.setup;
    setup.mapPath = request.path;
    writer.WriteWorldSpawn(root, setup);
    int walked = request.walk(writer);
    if (walked == 0 && writer.WantsEntities() != 0) {
        writer.EndFirstPass();
        writer.pass = 1;
        walked = request.walk(writer);
    }
    writer.End();
    // A walk that stopped short leaves a map without its entities: it does not replace the file.
    if (walked != 0 || writer.failedWrites > 0 || sink.Commit() != 0) {
        sink.Abandon();
        AlertBox("The map file could not be written. Nothing was exported.");
        return kMapExportFailed;
    }
    return kMapExportDone;
}
