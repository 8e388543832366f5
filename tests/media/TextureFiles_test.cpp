// Adding textures from files: WAD2 imports with their limit, picture files under the progress
// window, the one alert of a failed add, replacing a texture's picture, and which document uses
// a texture.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/ByteIO.h"
#include "library/Galleries.h"
#include "library/textures/Wad2Textures.h"
#include "model/Document.h"
#include "model/DocumentFile.h"
#include "model/ModelObject.h"
#include "model/TextureEntry.h"
#include "model/World.h"
#include "platform/DynArray.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/Services.h"
#include "tests/media/TextureFolderFixture.h"
#include "tests/model/Tetrahedron.h"

namespace {

std::vector<std::string> g_alerts;
std::vector<std::string> g_progress;
std::vector<int32_t> g_pick;
int g_pickCalls = 0;

void RecordAlert(const char* text) { g_alerts.emplace_back(text); }

// The chooser picks `g_pick`, the progress window records what it shows, the Add Textures dialog
// answers as `choose` says and the announcements go to `announced` while it is set.
class RecordingTextures : public ReadingTextures {
public:
    int SelectTextures(const std::vector<WadLumpChoice>&, std::vector<int32_t>* picked) override
    {
        ++g_pickCalls;
        *picked = g_pick;
        return 0;
    }
    void OpenProgress(const char* message, int32_t total) override
    {
        g_progress.push_back(std::string("open ") + message + " " + std::to_string(total));
    }
    void ProgressLine(const char* text) override { g_progress.push_back(text); }
    void CloseProgress() override { g_progress.push_back("close"); }
    int ChooseTextureFiles(std::vector<std::string>* paths) override
    {
        return choose ? choose(paths) : ReadingTextures::ChooseTextureFiles(paths);
    }
    void TextureAnnounced(void*, TextureEntry* entry) override
    {
        if (announced)
            announced->push_back(entry->GetName());
    }

    int (*choose)(std::vector<std::string>* paths) = nullptr;
    std::vector<std::string>* announced = nullptr;
};

class TextureFilesTest : public TextureFolderFixture {
protected:
    TextureFilesTest() : TextureFolderFixture("texture-files") {}
    void SetUp() override
    {
        TextureFolderFixture::SetUp();
        g_alerts.clear();
        g_progress.clear();
        g_pick.clear();
        g_pickCalls = 0;
        AlertBoxHook = RecordAlert;
        before_ = InstallTextureServices(&textures_);
    }
    void TearDown() override
    {
        InstallTextureServices(before_);
        AlertBoxHook = nullptr;
        TextureFolderFixture::TearDown();
    }
    RecordingTextures textures_;
    TextureServices* before_ = nullptr;
    std::string Bmp(const std::string& name, uint8_t red)
    {
        K_Offscreen* o = NewOffscreen(8, 8, 24, 1);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                o->SetPixel(x, y, Rgb(red, uint8_t(x * 30), uint8_t(y * 30)));
        return WriteBmpFile(name, o);
    }
    void Fill(TextureList* list, int n)
    {
        for (int i = 0; i < n; ++i)
            (new TextureEntry(list))->SetName(("old" + std::to_string(i)).c_str());
    }
};

TEST_F(TextureFilesTest, WadImportKeepsTheListAtThreeHundred)
{
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i)
        names.push_back("wall" + std::to_string(9 - i)); // listed out of order, picked sorted
    const std::string wad = WriteWad("walls.wad", names);
    TextureList list;
    Fill(&list, 295);
    g_pick = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(AddTextureFiles(&list, {wad.c_str()}), 0);
    ASSERT_EQ(g_alerts.size(), 1u);
    EXPECT_EQ(g_alerts[0],
        "Cannot have more than 300 textures loaded at once.\n\nYou already have 295 textures "
        "loaded. Please remove some textures or select no more than 5 textures.");
    EXPECT_EQ(list.GetCount(), 295);

    g_alerts.clear();
    g_pick = {0, 2, 4, 6, 8};
    EXPECT_EQ(AddTextureFiles(&list, {wad.c_str()}), 0);
    EXPECT_TRUE(g_alerts.empty());
    ASSERT_EQ(list.GetCount(), 300);
    for (int i = 0; i < 5; ++i) {
        TextureEntry* e = list.Get(295 + i);
        EXPECT_STREQ(e->GetName(), ("wall" + std::to_string(2 * i)).c_str());
        ASSERT_NE(e->image, nullptr);
        EXPECT_EQ(e->image->kind, kImageWad);
    }
    // Each lump has its own image with its own pixels.
    EXPECT_NE(list.Get(295)->image, list.Get(296)->image);
    const std::vector<std::string> want
        = {"open Kelbor Gridwork 101", "Adding WAD2 textures from \"walls.wad\"...", "close"};
    EXPECT_EQ(std::vector<std::string>(g_progress.end() - 3, g_progress.end()), want);
    list.DeleteAll(0);
}

TEST_F(TextureFilesTest, FailedAddsAreReportedOnce)
{
    TextureList list;
    const std::string good = Bmp("good.bmp", 200);
    const std::string bad = dir_ + "/bad.bmp";
    std::ofstream(bad) << "not a picture";
    const std::string after = Bmp("after.bmp", 10);
    // The first failure stops the adding, with the one general message.
    EXPECT_NE(AddTextureFiles(&list, {good.c_str(), bad.c_str(), after.c_str()}), 0);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_STREQ(list.Get(0)->GetName(), "good");
    EXPECT_EQ(std::count(g_alerts.begin(), g_alerts.end(),
                  "Couldn't load all the textures.  Memory may be low."),
        1);
    EXPECT_NE(std::find(g_progress.begin(), g_progress.end(), "Adding BMP file \"good.bmp\"..."),
        g_progress.end());

    // A missing WAD2 file says so, and nothing more.
    g_alerts.clear();
    const std::string missing = dir_ + "/gone.wad";
    EXPECT_NE(AddTextureFiles(&list, {missing.c_str()}), 0);
    EXPECT_EQ(g_alerts,
        std::vector<std::string>{"Could not find kelbor.wad in the texture "
                                 "directory. Unable to load textures.\n"
            + missing});
    EXPECT_EQ(g_pickCalls, 0);

    // A file that is not a WAD2 file: the reader's own message only.
    g_alerts.clear();
    const std::string notWad = dir_ + "/fake.wad";
    std::ofstream(notWad) << "PACK and more bytes than a header";
    EXPECT_EQ(AddTextureFiles(&list, {notWad.c_str()}), kNotWad2File);
    EXPECT_EQ(g_alerts, std::vector<std::string>{"This file is not a WAD2 file."});
    EXPECT_EQ(list.GetCount(), 1);
    list.DeleteAll(0);
}

// A picture whose path is longer than a path record holds is read from that path whole: its
// source keeps the whole path, never one cut short.
TEST_F(TextureFilesTest, APictureBehindALongPathIsReadFromItsWholePath)
{
    std::string folder;
    while (folder.size() + dir_.size() < 300)
        folder += std::string(40, 'p') + "/";
    std::filesystem::create_directories(dir_ + "/" + folder);
    const std::string path = Bmp(folder + "far.bmp", 120);
    ASSERT_GT(path.size(), 259u);
    TextureList list;
    EXPECT_EQ(AddTextureFiles(&list, {path.c_str()}), 0);
    EXPECT_TRUE(g_alerts.empty()) << (g_alerts.empty() ? "" : g_alerts[0]);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_STREQ(list.Get(0)->GetName(), "far");
    ASSERT_NE(list.Get(0)->image, nullptr);
    ASSERT_NE(list.Get(0)->image->source, nullptr);
    EXPECT_EQ(std::string(list.Get(0)->image->source->GetPath()), path);
    K_Offscreen* picture = nullptr;
    ASSERT_EQ(list.Get(0)->image->source->LoadPicture(&picture), 0);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), 8);
    if (picture != list.Get(0)->image->source->GetFrame(0))
        picture->Dispose();
    list.DeleteAll(0);
}

TEST_F(TextureFilesTest, ReplacingThePictureKeepsTheOldOneWhenTheNewFails)
{
    TextureList list;
    TextureEntry* e = nullptr;
    ASSERT_EQ(AddTexture(&list, "t", Bmp("red.bmp", 255).c_str(), &e), 0);
    ASSERT_EQ(e->LoadPixels(), 0);
    TextureImage* before = e->image;
    EXPECT_GE(
        Packed(e->GetFrame(0)->GetPixel(0, 0)) >> 16, 240u); // frames may keep 5 bits a channel

    const std::string broken = dir_ + "/broken.bmp";
    std::ofstream(broken) << "BM";
    EXPECT_NE(e->ReplaceFromFile(broken.c_str()), 0);
    EXPECT_EQ(e->image, before);
    EXPECT_GE(
        Packed(e->GetFrame(0)->GetPixel(0, 0)) >> 16, 240u); // frames may keep 5 bits a channel

    ASSERT_EQ(e->ReplaceFromFile(Bmp("dark.bmp", 0).c_str()), 0);
    EXPECT_NE(e->image, nullptr);
    ASSERT_NE(e->GetFrame(0), nullptr);
    EXPECT_LE(Packed(e->GetFrame(0)->GetPixel(0, 0)) >> 16, 8u);
    EXPECT_STREQ(e->image->source->GetPath(), (dir_ + "/dark.bmp").c_str());
    list.DeleteAll(0);
}

TEST_F(TextureFilesTest, UsedInAsksTheUsersDocument)
{
    Document a, b;
    ASSERT_EQ(a.Init(), 0);
    ASSERT_EQ(b.Init(), 0);
    TextureEntry* e = nullptr;
    ASSERT_EQ(AddTexture(&a.textures, "t", Bmp("t.bmp", 90).c_str(), &e), 0);
    EXPECT_TRUE(e->IsUsedIn(nullptr)); // held by its list
    EXPECT_FALSE(e->IsUsedIn(&a));
    ModelObject* o = b.world->NewObject();
    o->Init(b.world);
    MakeTetrahedron(o, {0, 0, 0}, 8 << 16);
    o->SetTexture(e, 0);
    EXPECT_TRUE(e->IsUsedIn(&b));
    EXPECT_FALSE(e->IsUsedIn(&a));
    o->SetTexture(nullptr, 0);
    EXPECT_FALSE(e->IsUsedIn(&b));
    o->Destroy();
}

} // namespace

namespace {

TEST_F(TextureFilesTest, AddTexturesStopsAtTheMaximumBeforeAnyDialog)
{
    static std::vector<std::string> picked;
    static int dialogs = 0;
    dialogs = 0;
    textures_.choose = [](std::vector<std::string>* paths) {
        ++dialogs;
        *paths = picked;
        return 0;
    };
    Document d;
    ASSERT_EQ(d.Init(), 0);
    picked = {Bmp("one.bmp", 10), Bmp("two.bmp", 200)};
    EXPECT_EQ(d.AddTextures(), 1);
    EXPECT_EQ(dialogs, 1);
    ASSERT_EQ(d.textures.GetCount(), 2);
    EXPECT_STREQ(d.textures.Get(1)->GetName(), "two");
    Fill(&d.textures, 298);
    EXPECT_EQ(d.AddTextures(), 0);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(g_alerts,
        std::vector<std::string>{"You already have 300 textures loaded.  This is "
                                 "the maximum allowed.  Please remove some "
                                 "textures before trying to add more textures."});
}

} // namespace

namespace {

TEST_F(TextureFilesTest, TexturesOfADocumentFileAreAddedFromItsTable)
{
    for (int compression : {0, 1}) {
        SCOPED_TRACE(compression);
        DesignDocument d;
        ASSERT_EQ(d.Init(), 0);
        TextureEntry* e = nullptr;
        ASSERT_EQ(AddTexture(&d.textures, "brick", Bmp("brick.bmp", 120).c_str(), &e), 0);
        ModelObject* o = d.world->NewObject();
        o->Init(d.world);
        MakeTetrahedron(o, {0, 0, 0}, 8 << 16);
        d.world->root->AddChild(o);
        o->SetTexture(e, 0);
        const std::string path = dir_ + "/level.GWX";
        ASSERT_EQ(SaveDocumentFile(&d, path.c_str(), kSaveCopy, compression), 0);

        TextureList list;
        EXPECT_EQ(AddTextureFiles(&list, {path.c_str()}), 0);
        ASSERT_EQ(list.GetCount(), 1);
        EXPECT_STREQ(list.Get(0)->GetName(), "brick");
        ASSERT_NE(list.Get(0)->image, nullptr);
        EXPECT_STREQ(list.Get(0)->image->source->GetPath(), (dir_ + "/brick.bmp").c_str());
        EXPECT_NE(
            std::find(g_progress.begin(), g_progress.end(), "Adding Gridwork model \"level.GWX\"..."),
            g_progress.end());
        EXPECT_TRUE(g_alerts.empty());
        list.DeleteAll(1); // the table read holds each entry once
    }
}

// Locks nest: the first lock locks the pixels of every image in use, the last unlock unlocks
// them, an image destroyed meanwhile is passed over.
TEST_F(TextureFilesTest, LockingImagesInUseNests)
{
    DesignDocument d;
    ASSERT_EQ(d.Init(), 0);
    TextureEntry *used = nullptr, *idle = nullptr, *gone = nullptr;
    ASSERT_EQ(AddTexture(&d.textures, "used", Bmp("used.bmp", 10).c_str(), &used), 0);
    ASSERT_EQ(AddTexture(&d.textures, "idle", Bmp("idle.bmp", 20).c_str(), &idle), 0);
    ASSERT_EQ(AddTexture(&d.textures, "gone", Bmp("gone.bmp", 30).c_str(), &gone), 0);
    ModelObject* o = d.world->NewObject();
    o->Init(d.world);
    used->AddObjectUser(o);
    gone->AddObjectUser(o);
    ASSERT_GT(used->image->pixelUse, 0);
    ASSERT_EQ(idle->image->pixelUse, 0);
    auto nest = [](TextureEntry* e) {
        K_Offscreen* frame = e->image->source->GetFrame(0);
        return frame ? frame->GetNestCount() : -1;
    };
    ASSERT_EQ(nest(used), 0);
    const int idleBefore = nest(idle);

    TextureIO::LockImages();
    TextureIO::LockImages();
    EXPECT_EQ(TextureIO::LockDepth(), 2);
    EXPECT_EQ(nest(used), 1);
    EXPECT_EQ(nest(gone), 1);
    EXPECT_EQ(nest(idle), idleBefore);
    // An image that goes while locked.
    gone->RemoveObjectUser(o);
    gone->DetachUsers();
    gone->referenceCount = 0;
    gone->Destroy();
    TextureIO::UnlockImages();
    EXPECT_EQ(nest(used), 1);
    TextureIO::UnlockImages();
    EXPECT_EQ(TextureIO::LockDepth(), 0);
    EXPECT_EQ(nest(used), 0);
    // An unlock too many changes nothing.
    TextureIO::UnlockImages();
    EXPECT_EQ(TextureIO::LockDepth(), 0);
    EXPECT_EQ(nest(used), 0);
    used->RemoveObjectUser(o);
    o->Destroy();
}

// A texture table whose picture file is gone: a gallery read drops the texture; a document read
// takes the last gallery's picture of that same file, else drops it too. Document reads
// announce their textures, library reads do not.
TEST_F(TextureFilesTest, MissingPicturesAndTheGalleryVariants)
{
    const std::string picture = Bmp("brick.bmp", 77);
    const std::string table = dir_ + "/table.GWX";
    {
        TextureList source;
        TextureEntry* e = nullptr;
        ASSERT_EQ(AddTexture(&source, "brick", picture.c_str(), &e), 0);
        File out(kFileSave, 0, 0, nullptr, nullptr);
        PathRecord record;
        record.Set(table.c_str());
        out.SetPathRecord(&record);
        ASSERT_EQ(out.Open(), 0);
        TextureIO::BeginTransfer(&out, &source);
        ASSERT_EQ(TextureIO::IndexForEntry(e), 1);
        ASSERT_EQ(TextureIO::TransferTableChunk(&out), 0);
        TextureIO::EndTransfer(&out);
        out.Close();
        source.DeleteAll(1);
        source.DeleteAll(0);
    }
    // The gallery that showed the picture keeps it in memory.
    TextureList gallery;
    TextureEntry* shown = nullptr;
    ASSERT_EQ(AddTexture(&gallery, "brick", picture.c_str(), &shown), 0);
    ASSERT_EQ(shown->LoadPixels(), 0);
    std::filesystem::remove(picture);

    static std::vector<std::string> announced;
    announced.clear();
    textures_.announced = &announced;
    int owner = 0;
    enum Read {
        kGallery,
        kDocumentWithGallery,
        kDocumentAlone,
        kLibraryWithGallery
    };
    for (Read read : {kGallery, kDocumentWithGallery, kDocumentAlone, kLibraryWithGallery}) {
        SCOPED_TRACE(int(read));
        TextureIO::SetLastGalleryList(read == kDocumentAlone ? nullptr : &gallery);
        TextureList list;
        list.owner = &owner;
        File in(kFileRead, 0, 0, nullptr, nullptr);
        PathRecord record;
        record.Set(table.c_str());
        in.SetPathRecord(&record);
        ASSERT_EQ(in.Open(), 0);
        if (read == kGallery)
            TextureIO::BeginGalleryTransfer(&in, &list);
        else
            TextureIO::BeginTransfer(&in, &list);
        EXPECT_EQ(TextureIO::IsGalleryTransfer(), read == kGallery);
        EXPECT_EQ(TextureIO::TransferTableChunk(&in), 0);
        if (read == kLibraryWithGallery)
            TextureIO::EndLibraryTransfer(&in);
        else
            TextureIO::EndTransfer(&in);
        EXPECT_FALSE(TextureIO::IsGalleryTransfer());
        in.Close();
        if (read == kDocumentWithGallery || read == kLibraryWithGallery) {
            ASSERT_EQ(list.GetCount(), 1);
            EXPECT_STREQ(list.Get(0)->GetName(), "brick");
            // The gallery's picture itself, with its pixels.
            EXPECT_EQ(list.Get(0)->image, shown->image);
            EXPECT_NE(list.Get(0)->GetFrame(0), nullptr);
        } else if (read == kDocumentAlone) {
            // A document keeps the entry its file left without pixels: named, for its users.
            ASSERT_EQ(list.GetCount(), 1);
            EXPECT_STREQ(list.Get(0)->GetName(), "brick");
            EXPECT_EQ(list.Get(0)->image, nullptr);
        } else {
            EXPECT_EQ(list.GetCount(), 0);
        }
        EXPECT_EQ(announced,
            read == kDocumentWithGallery || read == kDocumentAlone
                ? std::vector<std::string>{"brick"}
                : std::vector<std::string>{});
        announced.clear();
        list.DeleteAll(1);
        list.DeleteAll(0);
    }
    textures_.announced = nullptr;
    TextureIO::SetLastGalleryList(nullptr);
    EXPECT_TRUE(g_alerts.empty());
    gallery.DeleteAll(1);
    gallery.DeleteAll(0);
}

// The texture libraries in the folder "TEXTURES" beside the program are the texture galleries,
// read at start-up: a texture whose picture file is gone is dropped from the gallery, the rest
// are kept; the last gallery is the one a document looks in for a picture whose file is gone.
TEST_F(TextureFilesTest, TheTexturesFolderIsReadAsTextureGalleries)
{
    const std::string brick = Bmp("brick.bmp", 77);
    const std::string gone = Bmp("gone.bmp", 33);
    std::filesystem::create_directories(dir_ + "/TEXTURES");
    const std::string library = dir_ + "/TEXTURES/walls.TLB";
    const std::string document = dir_ + "/level.GWX";
    for (const std::string& path : {library, document}) {
        TextureList source;
        TextureEntry* kept = nullptr;
        TextureEntry* lost = nullptr;
        ASSERT_EQ(AddTexture(&source, "brick", brick.c_str(), &kept), 0);
        ASSERT_EQ(AddTexture(&source, "gone", gone.c_str(), &lost), 0);
        File out(kFileSave, 0, 0, nullptr, nullptr);
        PathRecord record;
        record.Set(path.c_str());
        out.SetPathRecord(&record);
        ASSERT_EQ(out.Open(), 0);
        TextureIO::BeginTransfer(&out, &source);
        ASSERT_EQ(TextureIO::IndexForEntry(kept), 1);
        ASSERT_EQ(TextureIO::IndexForEntry(lost), 2);
        ASSERT_EQ(TextureIO::TransferTableChunk(&out), 0);
        TextureIO::EndTransfer(&out);
        out.Close();
        source.DeleteAll(1);
        source.DeleteAll(0);
    }
    std::filesystem::remove(gone);

    LoadGalleriesFrom(dir_.c_str());
    ASSERT_EQ(GalleryTextureListCount(), 1);
    TextureList* gallery = CurrentGalleryTextureList();
    ASSERT_NE(gallery, nullptr);
    ASSERT_EQ(gallery->GetCount(), 1);
    TextureEntry* shown = gallery->Get(0);
    EXPECT_STREQ(shown->GetName(), "brick");
    ASSERT_NE(shown->image, nullptr);
    EXPECT_EQ(shown->fileIndex, -1);
    // The gallery shows its picture; then the file goes.
    ASSERT_EQ(shown->LoadPixels(), 0);
    std::filesystem::remove(brick);

    // A document naming both pictures takes the gallery's brick; "gone" stays a named entry.
    TextureList list;
    File in(kFileRead, 0, 0, nullptr, nullptr);
    PathRecord record;
    record.Set(document.c_str());
    in.SetPathRecord(&record);
    ASSERT_EQ(in.Open(), 0);
    TextureIO::BeginTransfer(&in, &list);
    EXPECT_EQ(TextureIO::TransferTableChunk(&in), 0);
    TextureIO::EndTransfer(&in);
    in.Close();
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_STREQ(list.Get(0)->GetName(), "brick");
    EXPECT_EQ(list.Get(0)->image, shown->image);
    EXPECT_STREQ(list.Get(1)->GetName(), "gone");
    EXPECT_EQ(list.Get(1)->image, nullptr);
    list.DeleteAll(1);
    list.DeleteAll(0);
    EXPECT_TRUE(g_alerts.empty());

    UnloadGalleries();
    EXPECT_EQ(GalleryTextureListCount(), 0);
    // With no library there, one empty gallery.
    std::filesystem::remove(library);
    LoadGalleriesFrom(dir_.c_str());
    ASSERT_EQ(GalleryTextureListCount(), 1);
    EXPECT_EQ(CurrentGalleryTextureList()->GetCount(), 0);
    UnloadGalleries();
}

} // namespace
