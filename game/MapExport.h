// One Hexen II map export from start to end: the empty-model check, the writer's set-up, both
// passes of the walk, and the file put in place only when every line was written. The answer
// says whether the compile front end may be started on the file.
#pragma once

#include <functional>
#include <string>

#include "game/MapWriter.h"

class World;

struct MapExportRequest {
    World* world = nullptr;
    std::string path;
    MapExportSetup setup;
    Fixed viewpoint[6] = {0, 0, 0, 0, 0, 0}; // position x, y, z; roll, pitch, heading
    int32_t skipOpaqueFeatures = 0;
    MapTextureLookup* textures = nullptr;
    // One walk of the model through the walker (the model's export walk), answering 0 when it
    // went to its end; called for the first pass, and again for the second when the first
    // answered 0 and the walker wants entities.
    std::function<int(SceneWalker&)> walk;
};

enum : int {
    kMapExportDone = 0,
    kMapExportEmpty = -1, // nothing written, after the alert
    kMapExportFailed = -2, // the file was not put in place, after the alert
};

int RunMapExport(const MapExportRequest& request);
