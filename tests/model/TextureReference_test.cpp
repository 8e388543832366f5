// A document saved with a texture of a WAD2 file as a reference to that file: reopened, the
// entry holds the texture of its name again; when the file is gone it stays, named, unloaded.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/ByteIO.h"
#include "formats/Mip.h"
#include "formats/Wad2.h"
#include "model/Document.h"
#include "model/DocumentFile.h"
#include "model/EntityRecord.h"
#include "model/ModelObject.h"
#include "model/TextureEntry.h"
#include "model/TextureStore.h"
#include "model/World.h"
#include "platform/Preferences.h"
#include "platform/Services.h"
#include "tests/media/TextureFolderFixture.h"
#include "tests/model/Tetrahedron.h"

namespace {

using Bytes = std::vector<uint8_t>;

class TextureReferenceTest : public TextureFolderFixture {
protected:
    TextureReferenceTest() : TextureFolderFixture("texture-reference") {}

    // A WAD of three walls written at `name`, its lumps listed, and a new level to use them in.
    void WallsAndLevel(const char* name)
    {
        wad = WriteWad(name, {"ash", "brick", "clay"});
        ASSERT_EQ(Textures().ListWadTextures(wad.c_str(), &lumps), 0);
        ASSERT_EQ(lumps.size(), 3u);
        d = new DesignDocument;
        ASSERT_EQ(d->Init(), 0);
        d->preferences->Export()->SetSaveFileType(0);
    }
    // An object of the level with the lump of the WAD file as its texture, `place` steps along x.
    void AddTexturedObject(const std::string& file, const WadLumpChoice& lump, int place)
    {
        auto* entry = new TextureEntry(&d->textures);
        entry->SetName(lump.name);
        ASSERT_EQ(entry->LoadImage(file.c_str(), lump.record), 0);
        ModelObject* o = d->world->NewObject();
        o->Init(d->world);
        MakeTetrahedron(o, {place << 20, 0, 0}, 8 << 16);
        d->world->root->AddChild(o);
        o->SetTexture(entry, 1);
    }
    std::string wad;
    std::vector<WadLumpChoice> lumps;
    DesignDocument* d = nullptr;
};

} // namespace

TEST_F(TextureReferenceTest, AWadTextureReferenceLoadsItsTextureAgainOrStaysNamed)
{
    ASSERT_NO_FATAL_FAILURE(WallsAndLevel("walls.wad"));
    // The middle texture of the file, on an object: not the file's first.
    auto* brick = new TextureEntry(&d->textures);
    brick->SetName("brick");
    ASSERT_EQ(brick->LoadImage(wad.c_str(), lumps[1].record), 0);
    ModelObject* o = d->world->NewObject();
    o->Init(d->world);
    MakeTetrahedron(o, {0, 0, 0}, 8 << 16);
    d->world->root->AddChild(o);
    o->SetTexture(brick, 1);
    const std::string path = dir_ + "/level.GWX";
    ASSERT_EQ(SaveDocumentFile(d, path.c_str(), kSaveDocument, 0), 0)
        << (PortAlerts().empty() ? std::string() : PortAlerts()[0]);
    delete d;

    DesignDocument* back = nullptr;
    ASSERT_EQ(OpenDocumentFile(path.c_str(), &back), 0);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->textures.GetCount(), 1);
    TextureEntry* again = back->textures.Get(0);
    EXPECT_STREQ(again->GetName(), "brick");
    ASSERT_TRUE(again->HasImage());
    EXPECT_STREQ(again->image->source->GetTypeText(), "WAD2");
    EXPECT_EQ(std::string(again->image->source->GetPath()), wad);
    ModelObject* object = back->world->root->GetMember(0);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetTexture(0), again);
    delete back;

    // The file gone: the entry stays with its name and its user, without pixels.
    std::filesystem::remove(wad);
    back = nullptr;
    ASSERT_EQ(OpenDocumentFile(path.c_str(), &back), 0);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->textures.GetCount(), 1);
    EXPECT_STREQ(back->textures.Get(0)->GetName(), "brick");
    EXPECT_FALSE(back->textures.Get(0)->HasImage());
    EXPECT_EQ(back->world->root->GetMember(0)->GetTexture(0), back->textures.Get(0));
    delete back;
}

namespace {

struct LocateLog {
    int asked = 0;
    std::string title;
    std::string answer;
};
LocateLog& Locate()
{
    static LocateLog log;
    return log;
}

} // namespace

// Two textures of a WAD that has moved: the user is asked once where it is, by its name; both
// textures load from the chosen file, and the level's own record takes it as its WAD file.
TEST_F(TextureReferenceTest, AMovedWadIsLocatedOnceAndBecomesTheLevelsWad)
{
    std::filesystem::create_directories(dir_ + "/old");
    std::filesystem::create_directories(dir_ + "/new");
    ASSERT_NO_FATAL_FAILURE(WallsAndLevel("old/walls.wad"));
    EntityRecord world;
    world.class_id = 1;
    std::strcpy(world.message, "The Keep");
    std::strcpy(world.wad, wad.c_str());
    ASSERT_EQ(world.StoreIn(d->world->root->GetAttributes()), 1);
    for (int k : {0, 2})
        ASSERT_NO_FATAL_FAILURE(AddTexturedObject(wad, lumps[size_t(k)], k));
    const std::string path = dir_ + "/level.GWX";
    ASSERT_EQ(SaveDocumentFile(d, path.c_str(), kSaveDocument, 0), 0);
    delete d;

    const std::string moved = dir_ + "/new/walls.wad";
    std::filesystem::rename(wad, moved);
    Locate() = {};
    Locate().answer = moved;
    const auto saved = FileDialogHook;
    FileDialogHook = [](FileDialogRequest* r) {
        Locate().asked++;
        Locate().title = r->title ? r->title : "";
        std::snprintf(r->fileName, MAX_PATH, "%s", Locate().answer.c_str());
        return int(kDialogOk);
    };
    DesignDocument* back = nullptr;
    const int opened = OpenDocumentFile(path.c_str(), &back);
    FileDialogHook = saved;
    ASSERT_EQ(opened, 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Locate().asked, 1);
    EXPECT_NE(Locate().title.find("walls.wad"), std::string::npos) << Locate().title;
    ASSERT_EQ(back->textures.GetCount(), 2);
    for (int32_t i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        TextureEntry* e = back->textures.Get(i);
        ASSERT_TRUE(e->HasImage());
        EXPECT_EQ(std::string(e->image->source->GetPath()), moved);
    }
    EXPECT_STREQ(back->textures.Get(0)->GetName(), "ash");
    EXPECT_STREQ(back->textures.Get(1)->GetName(), "clay");
    EntityRecord after;
    ASSERT_EQ(after.LoadFrom(back->world->root->GetAttributes()), 1);
    EXPECT_EQ(std::string(after.wad), moved);
    EXPECT_STREQ(after.message, "The Keep");
    EXPECT_EQ(after.class_id, 1);
    delete back;
}

namespace {

struct WadQuestions {
    std::vector<std::string> titles;
    std::vector<std::string> folders;
    // By the name in the title: the path answered (none: Cancel).
    std::vector<std::pair<std::string, std::string>> answers;
};
WadQuestions& Questions()
{
    static WadQuestions q;
    return q;
}

} // namespace

// Two WAD files moved away from a level: each is asked for once, in a box that opens in the
// level's folder; every texture of a WAD comes from the answer for it, and a cancel is not asked
// again for the WAD's other textures.
TEST_F(TextureReferenceTest, EachMissingWadIsAskedForOnceFromTheLevelsFolder)
{
    std::filesystem::create_directories(dir_ + "/old");
    std::filesystem::create_directories(dir_ + "/new");
    ASSERT_NO_FATAL_FAILURE(WallsAndLevel("old/walls.wad"));
    const std::string floors = WriteWad("old/floors.wad", {"dirt", "flag", "moss"});
    std::vector<WadLumpChoice> floorLumps;
    ASSERT_EQ(Textures().ListWadTextures(floors.c_str(), &floorLumps), 0);
    // Three textures of the walls, two of the floors, each on an object of its own.
    const struct {
        const std::string* wad;
        const std::vector<WadLumpChoice>* lumps;
        size_t lump;
    } uses[] = {{&wad, &lumps, 0}, {&floors, &floorLumps, 1}, {&wad, &lumps, 1},
        {&floors, &floorLumps, 2}, {&wad, &lumps, 2}};
    int place = 0;
    for (const auto& u : uses)
        ASSERT_NO_FATAL_FAILURE(AddTexturedObject(*u.wad, (*u.lumps)[u.lump], place++));
    const std::string path = dir_ + "/level.GWX";
    ASSERT_EQ(SaveDocumentFile(d, path.c_str(), kSaveDocument, 0), 0);
    delete d;
    d = nullptr;
    std::filesystem::rename(wad, dir_ + "/new/walls.wad");
    std::filesystem::rename(floors, dir_ + "/new/floors.wad");

    const auto saved = FileDialogHook;
    FileDialogHook = [](FileDialogRequest* r) {
        WadQuestions& q = Questions();
        const std::string title = r->title ? r->title : "";
        q.titles.push_back(title);
        q.folders.push_back(r->initialDir ? r->initialDir : "");
        for (const auto& [name, answer] : q.answers)
            if (title.find(name) != std::string::npos && !answer.empty()) {
                std::snprintf(r->fileName, MAX_PATH, "%s", answer.c_str());
                return int(kDialogOk);
            }
        return int(kDialogCancel);
    };
    const struct {
        const char* what;
        std::string walls, floors; // the answers; empty: Cancel
    } cases[] = {
        {"both cancelled", "", ""},
        {"both found", dir_ + "/new/walls.wad", dir_ + "/new/floors.wad"},
        {"one found, one cancelled", "", dir_ + "/new/floors.wad"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Questions() = {};
        Questions().answers = {{"walls.wad", c.walls}, {"floors.wad", c.floors}};
        DesignDocument* back = nullptr;
        ASSERT_EQ(OpenDocumentFile(path.c_str(), &back), 0);
        ASSERT_NE(back, nullptr);
        const std::vector<std::string> asked = {
            "Where is \"walls.wad\"?", "Where is \"floors.wad\"?"};
        EXPECT_EQ(Questions().titles, asked);
        EXPECT_EQ(Questions().folders, std::vector<std::string>(2, dir_ + "/"));
        ASSERT_EQ(back->textures.GetCount(), 5);
        for (int32_t i = 0; i < 5; i++) {
            TextureEntry* e = back->textures.Get(i);
            SCOPED_TRACE(e->GetName());
            const bool ofWalls = uses[i].wad == &wad;
            const std::string& answer = ofWalls ? c.walls : c.floors;
            EXPECT_STREQ(e->GetName(), (*uses[i].lumps)[uses[i].lump].name);
            ASSERT_EQ(e->HasImage(), !answer.empty());
            if (!answer.empty()) {
                EXPECT_EQ(std::string(e->image->source->GetPath()), answer);
            }
        }
        delete back;
    }
    FileDialogHook = saved;
}
