// What the picture and document readers need around them when they run outside the editor:
// the display, colour and port services and the media services, set up once for the process,
// with alerts swallowed. `withTextures` adds the texture readers and the texture store.
#pragma once

#include <cstddef>
#include <cstdint>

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
    AlertBoxHook = [](const char*) {};
    MeasureDisplay();
    InitColorEnvironments();
    InitScreenPorts();
    InstallMediaServices();
    if (withTextures) {
        InstallTextureReaders();
        TextureIO::Init();
    }
}

// Puts `size` bytes into the stream and turns it round for reading from the start.
inline void LoadForReading(ChunkStream* s, const uint8_t* data, size_t size)
{
    s->TransferBytes(const_cast<uint8_t*>(data), int32_t(size));
    s->SetMode(0);
    s->Seek(0);
}
