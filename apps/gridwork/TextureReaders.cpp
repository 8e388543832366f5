#include "apps/gridwork/TextureReaders.h"

#include "media/BmpFile.h"
#include "media/PngImporter.h"
#include "library/textures/WadTextureImporter.h"
#include <climits>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <cstring>
#include <string>
#include <vector>
#include "model/TextureStore.h"
#include "platform/File.h"
#include "platform/K_Offscreen.h"
#include "platform/Path.h"
#include "platform/Services.h"

namespace {

int ReadWadTexture(const char* path, const uint8_t* lump, int32_t lumpSize, K_Offscreen** out)
{
    if (!lump || lumpSize != int32_t(sizeof(TextureLumpRecord)))
        return -1;
    TextureLumpRecord record;
    std::memcpy(&record, lump, sizeof record);
    WadTextureImporter importer;
    importer.Init(path);
    importer.SetTexture(TextureLumpInfo::FromRecord(record));
    const int r = importer.Import(8);
    if (r == 0)
        *out = importer.TakeOffscreen();
    importer.Close();
    return r;
}

int ReadPicture(
    int32_t kind, const char* path, const uint8_t* lump, int32_t lumpSize, K_Offscreen** out)
{
    *out = nullptr;
    if (kind == kImageWad)
        return ReadWadTexture(path, lump, lumpSize, out);
    ImageImporter* importer = nullptr;
    int depth = 8;
    if (kind == kImageBmp)
        importer = new BmpReader;
    else if (kind == kImagePngFile) {
        importer = new PngImporter;
        depth = -1;
    } else
        return -1;
    if (std::strlen(path) >= size_t(kPathCapacity)) {
        // Longer than a path record holds: the picture is read whole through memory.
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        if (!in.good() && !in.eof()) {
            FreeImageFile(importer);
            return -1;
        }
        ChunkStream memory(1);
        int r = bytes.empty() || bytes.size() > size_t(INT32_MAX) ? -1
            : memory.TransferBytes(const_cast<char*>(bytes.data()), int32_t(bytes.size()));
        if (r == 0) {
            memory.SetMode(0);
            memory.Seek(0);
            if (kind == kImageBmp)
                static_cast<BmpReader*>(importer)->Init(&memory);
            else
                importer->Init(&memory);
            r = importer->Import(depth);
            if (r == 0)
                *out = importer->TakeOffscreen();
        }
        FreeImageFile(importer);
        return r;
    }
    File* file = new File(kFileRead, 0, 0, nullptr, nullptr);
    PathRecord record;
    record.Set(path);
    file->SetPathRecord(&record);
    if (file->Open() != 0) {
        FreeImageFile(importer);
        file->Destroy();
        return -1;
    }
    if (kind == kImageBmp)
        static_cast<BmpReader*>(importer)->Init(file);
    else
        importer->Init(file);
    const int r = importer->Import(depth);
    if (r == 0)
        *out = importer->TakeOffscreen();
    FreeImageFile(importer);
    file->Close();
    file->Destroy();
    return r;
}

int ListWadTextures(const char* path, std::vector<WadLumpChoice>* out)
{
    WadLumpList lumps;
    std::string alert;
    const int r = LoadWadTextureList(path, lumps, &alert);
    if (r != 0) {
        if (!alert.empty())
            AlertBox(alert.c_str());
        return r;
    }
    for (int32_t i = 0; i < lumps.GetCount(); ++i) {
        WadLumpChoice choice;
        std::snprintf(choice.name, sizeof choice.name, "%s", lumps.EntryName(i).c_str());
        const TextureLumpRecord record = lumps.Lump(i).ToRecord();
        std::memcpy(choice.record, &record, sizeof choice.record);
        out->push_back(choice);
    }
    return 0;
}

} // namespace

void InstallTextureReaders()
{
    TexturePictureReaderHook = ReadPicture;
    WadTextureListHook = ListWadTextures;
}
void RemoveTextureReaders()
{
    TexturePictureReaderHook = nullptr;
    WadTextureListHook = nullptr;
}
