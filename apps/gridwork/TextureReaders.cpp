/*
 * Reads BMP, PNG and WAD pictures into offscreens, lists the textures of a WAD, and joins the
 * texture services to the editor's dialogs and progress window. GridworkTextures only forwards:
 * its two reading methods go to the local functions of the same name, the rest to dialog, texture
 * pane and progress functions. Both readers open a PictureStream first, which chooses between file
 * and memory by the length of the path. Installing also sends the image codecs' progress to the
 * progress window through two hooks.
 */
#include "apps/gridwork/TextureReaders.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "framework/Dialogs.h"
#include "framework/FileMenu.h"
#include "framework/Progress.h"
#include "codecs/BmpFile.h"
#include "codecs/ImageCodec.h"
#include "codecs/PngImporter.h"
#include "media/Wad2Reader.h"
#include "media/WadTextureImporter.h"
#include "editors/dialogs/TextureDialogs.h"
#include "media/panels/TexturePanes.h"
#include "model/TextureStore.h"
#include "platform/File.h"
#include "platform/K_Offscreen.h"
#include "platform/Path.h"
#include "platform/Services.h"

namespace {

// A picture file open for reading: a file stream, or for a path longer than a path record holds
// the whole file read into memory.
class PictureStream {
public:
    // A constructor has no result to return, so failure shows as a null Get(), which callers check
    // before reading.
    explicit PictureStream(const char* path)
    {
        // A length equal to kPathCapacity already takes the memory route; only shorter paths go
        // into a PathRecord.
        if (std::strlen(path) >= size_t(kPathCapacity)) {
            std::ifstream in(path, std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
            // An empty file counts as a failure. The upper limit keeps the size from overflowing
            // the int32_t it is cast to below.
            if ((!in.good() && !in.eof()) || bytes.empty() || bytes.size() > size_t(INT32_MAX))
                return;
            memory_ = std::make_unique<ChunkStream>(1);
            if (memory_->TransferBytes(const_cast<char*>(bytes.data()), int32_t(bytes.size())) != 0) {
                memory_.reset();
                return;
            }
            memory_->SetMode(0);
            // The transfer wrote up to the end, while an importer has to begin at the first byte.
            memory_->Seek(0);
            return;
        }
        file_ = new File(kFileRead, 0, 0, nullptr, nullptr);
        PathRecord record;
        record.Set(path);
        file_->SetPathRecord(&record);
        if (file_->Open() != 0) {
            // A file that did not open is destroyed without Close, and the null keeps the
            // destructor from touching it again.
            file_->Destroy();
            file_ = nullptr;
        }
    }
    ~PictureStream()
    {
        if (file_) {
            file_->Close();
            file_->Destroy();
        }
    }
    // file_ is an owning raw pointer; a copy would close and destroy the same File twice.
    PictureStream(const PictureStream&) = delete;
    PictureStream& operator=(const PictureStream&) = delete;
    // At most one of the two is set. The stream stays owned by this object and must not be used
    // after it is gone.
    ChunkStream* Get() const { return file_ ? static_cast<ChunkStream*>(file_) : memory_.get(); }

private:
    File* file_ = nullptr;
    std::unique_ptr<ChunkStream> memory_;
};

int ReadWadTexture(ChunkStream* stream, const uint8_t* lump, int32_t lumpSize, K_Offscreen** out)
{
    // The lump is copied whole into a record, so its size has to match exactly.
    if (!lump || lumpSize != int32_t(sizeof(TextureLumpRecord)))
        return -1;
    TextureLumpRecord record;
    // Copied instead of cast, since a byte pointer need not be aligned for the record.
    std::memcpy(&record, lump, sizeof record);
    auto* importer = new WadTextureImporter;
    importer->Init(stream);
    importer->SetTexture(TextureLumpInfo::FromRecord(record));
    const int r = importer->Import(8);
    // The offscreen is taken out before the importer is closed, and passes to the caller.
    if (r == 0)
        *out = importer->TakeOffscreen();
    importer->Close();
    return r;
}

int ReadPicture(
    int32_t kind, const char* path, const uint8_t* lump, int32_t lumpSize, K_Offscreen** out)
{
    *out = nullptr;
    // Unknown kinds are refused before the file is opened. As *out was cleared first, each failure
    // leaves it null.
    if (kind != kImageWad && kind != kImageBmp && kind != kImagePngFile)
        return -1;
    PictureStream stream(path);
    if (!stream.Get())
        return -1;
    if (kind == kImageWad)
        return ReadWadTexture(stream.Get(), lump, lumpSize, out);
    ImageImporter* importer = nullptr;
    int depth = 8;
    if (kind == kImageBmp) {
        auto* bmp = new BmpReader;
        bmp->Init(stream.Get());
        importer = bmp;
    } else {
        importer = new PngImporter;
        importer->Init(stream.Get());
        depth = -1;
    }
    const int r = importer->Import(depth);
    if (r == 0)
        *out = importer->TakeOffscreen();
    // The importer reads from stream, so it is freed here, before the stream's destructor closes
    // the file.
    FreeImageFile(importer);
    return r;
}

int ListWadTextures(const char* path, std::vector<WadLumpChoice>* out)
{
    PictureStream stream(path);
    if (!stream.Get())
        return -1;
    WadLumpList lumps;
    const int r = LoadWadTextureList(stream.Get(), lumps);
    if (r != 0)
        return r;
    // Choices are appended and out is not cleared, so entries from an earlier file stay. If
    // loading the list fails, nothing is added.
    for (int32_t i = 0; i < lumps.GetCount(); ++i) {
        WadLumpChoice choice;
        // A name too long for the field is cut and still ends with a zero.
        std::snprintf(choice.name, sizeof choice.name, "%s", lumps.EntryName(i).c_str());
        const TextureLumpRecord record = lumps.Lump(i).ToRecord();
        // The bytes have the TextureLumpRecord layout that ReadWadTexture expects in its lump
        // argument.
        std::memcpy(choice.record, &record, sizeof choice.record);
        out->push_back(choice);
    }
    return 0;
}

// The progress window open around a texture import or a picture export follows its rows.
void ProgressTotal(int total)
{
    // Each new total starts again from 0, so a second picture does not carry on from the first
    // one's count.
    Progress_SetTotal(total);
    Progress_SetValue(0);
    Progress_Step(0);
}

void FollowRows(int value)
{
    Progress_SetValue(value);
    Progress_Step(0);
}

GridworkTextures g_textures;

} // namespace

int GridworkTextures::ReadPicture(
    int32_t kind, const char* path, const uint8_t* lump, int32_t lumpSize, K_Offscreen** out)
{
    // The leading :: reaches the local function; without it the method would call itself without
    // end.
    return ::ReadPicture(kind, path, lump, lumpSize, out);
}

int GridworkTextures::ListWadTextures(const char* path, std::vector<WadLumpChoice>* out)
{
    return ::ListWadTextures(path, out);
}

int GridworkTextures::SelectTextures(
    const std::vector<WadLumpChoice>& lumps, std::vector<int32_t>* picked)
{
    // The dialog's true becomes 0, matching the readers, where 0 is success.
    return SelectTexturesDialog::Run(lumps, picked) ? 0 : 1;
}

int GridworkTextures::ChooseTextureFiles(std::vector<std::string>* paths)
{
    return AddTexturesDialog(paths);
}

int GridworkTextures::AskTextureConflict(const char* message, int buttons)
{
    return TextureConflictBox(message, buttons);
}

void GridworkTextures::TextureAnnounced(void* owner, TextureEntry* entry)
{
    AnnounceTexture(owner, entry);
}

TextureEntry* GridworkTextures::CurrentTexture(DesignDocument* document)
{
    return SelectedTextureOf(document);
}

bool GridworkTextures::ChosenTexture(DesignDocument* document, TextureEntry** texture)
{
    return ChosenTextureOf(document, texture);
}

void GridworkTextures::OpenProgress(const char* message, int32_t total)
{
    OpenProgressWindow(message, "", total);
}

void GridworkTextures::ProgressLine(const char* text) { SetProgressLine(text); }

void GridworkTextures::ProgressValue(int32_t value) { SetProgressValue(value); }

void GridworkTextures::ProgressStep() { StepProgress(); }

void GridworkTextures::CloseProgress() { CloseProgressWindow(); }

void InstallGridworkTextures()
{
    InstallTextureServices(&g_textures);
    ImageProgressStartHook = ProgressTotal;
    ImageProgressHook = FollowRows;
}

void RemoveGridworkTextures()
{
    // All three are cleared without a look at who set them, unlike the hooks in
    // RemoveLibraryDrops.
    InstallTextureServices(nullptr);
    ImageProgressStartHook = nullptr;
    ImageProgressHook = nullptr;
}
