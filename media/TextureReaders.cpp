/*
 * Loads a BMP or PNG file into a new offscreen for the texture store's hook. The kind picks the
 * importer, which then reads from a file opened on the path. The caller gets the offscreen only on
 * success, and otherwise finds null in *out.
 */
#include "media/TextureReaders.h"

#include "media/BmpFile.h"
#include "media/PngImporter.h"
#include "model/TextureStore.h"
#include "platform/File.h"
#include "platform/K_Offscreen.h"

namespace {

int ReadPicture(int32_t kind, const char* path, const uint8_t*, int32_t, K_Offscreen** out)
{
    *out = nullptr;
    ImageImporter* importer = nullptr;
    int depth = 8;
    if (kind == kImageBmp)
        importer = new BmpReader;
    else if (kind == kImagePngFile) {
        importer = new PngImporter;
        depth = -1;
    } else
        return -1;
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
    // The offscreen must be taken before FreeImageFile, which clears the importer's pointer
    // without disposing it.
    if (r == 0)
        *out = importer->TakeOffscreen();
    // The importer holds the file as its stream, so it goes before the file is closed and
    // destroyed.
    FreeImageFile(importer);
    file->Close();
    file->Destroy();
    return r;
}

} // namespace

void InstallTextureReaders() { TexturePictureReaderHook = ReadPicture; }
void RemoveTextureReaders() { TexturePictureReaderHook = nullptr; }
