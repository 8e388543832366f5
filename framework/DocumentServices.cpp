#include "framework/DocumentServices.h"

#include "model/World.h"
#include "platform/File.h"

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
    return (int32_t)(((uint32_t)bytes[8] << 24) | ((uint32_t)bytes[9] << 16)
        | ((uint32_t)bytes[10] << 8) | bytes[11]);
}

UntitledDocument::~UntitledDocument()
{
    if (world_)
        world_->Release();
}

int UntitledDocument::Open(int, File* file)
{
    // Reading a document file needs the model's document reader; without it only new documents
    // open, and a file is reported as not loadable.
    if (file)
        return 0;
    world_ = new World();
    if (world_->Attach(this) != 0) {
        world_->Release();
        world_ = nullptr;
        return 0;
    }
    return 1;
}

int UntitledDocument::Save(int)
{
    // No document writer yet: the save fails, so nothing is reported as saved.
    return -1;
}

void UntitledDocument::GetTitle(char* buffer, int size) const
{
    snprintf(buffer, (size_t)size, "%s", "Untitled");
}
