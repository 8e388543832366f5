/*
 * Peeks at a file's header and gives frames a plain document that owns an empty World but has no
 * file format, so its Read fails and its Write fails with an alert.
 */
#include "framework/DocumentServices.h"

#include "model/World.h"
#include "platform/File.h"
#include "platform/Services.h"

#include <cstdio>
#include <cstring>

int32_t DocumentServices::ReadMarker(File* file)
{
    if (!file || file->Open() != 0)
        return 0;
    uint8_t bytes[12] = {};
    int32_t got = file->ReadRaw(bytes, 1, 12);
    file->Seek(0);
    file->Close();
    if (got != 12)
        return 0;
    // The third word is put together byte by byte, whatever the machine's byte order: 00 00 01 02
    // gives 258.
    return (int32_t)(((uint32_t)bytes[8] << 24) | ((uint32_t)bytes[9] << 16)
        | ((uint32_t)bytes[10] << 8) | bytes[11]);
}

UntitledDocument::~UntitledDocument()
{
    if (world_)
        world_->Release();
}

int UntitledDocument::InitNew(int)
{
    // A second call keeps the existing world and succeeds. After a failed Attach, world_ goes back
    // to null so the destructor does not release it again.
    if (world_)
        return 0;
    world_ = new World();
    if (world_->Attach(this) != 0) {
        world_->Release();
        world_ = nullptr;
        return -1;
    }
    return 0;
}

int UntitledDocument::Read(const char*)
{
    // Without the document reader no file can be read; the frame says which file failed.
    return -1;
}

int UntitledDocument::Write(File* file, int)
{
    char path[kPathCapacity] = {};
    if (file != nullptr)
        file->GetFullPath(path);
    char text[1100];
    snprintf(text, sizeof text, "Error in saving file \"%s.\"", path);
    AlertBox(text);
    return -1;
}
