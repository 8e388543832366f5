// What the picture and document readers need around them when they run outside the editor:
// the display, colour and port services and the media services, set up once for the process,
// with alerts swallowed. `withTextures` adds the texture readers and the texture store.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fuzz/ChunkInput.h"
#include "fuzz/DisplaySetup.h"
#include "apps/gridwork/MediaServices.h"
#include "apps/gridwork/TextureReaders.h"
#include "model/TextureStore.h"
#include "platform/ChunkStream.h"
#include "platform/Port.h"
#include "platform/Services.h"

inline void SetupMediaOnce(bool withTextures)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    SetupDisplayOnce();
    InstallMediaServices();
    if (withTextures) {
        InstallGridworkTextures();
        TextureIO::Init();
    }
}

