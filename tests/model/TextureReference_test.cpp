// A document saved with a texture of a WAD2 file as a reference to that file: reopened, the
// entry holds the texture of its name again; when the file is gone it stays, named, unloaded.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/ByteIO.h"
#include "formats/Mip.h"
#include "formats/Wad2.h"
#include "model/Document.h"
#include "model/DocumentFile.h"
#include "model/ModelObject.h"
#include "model/TextureEntry.h"
#include "model/TextureStore.h"
#include "model/World.h"
#include "platform/Preferences.h"
#include "tests/media/TextureFolderFixture.h"
#include "tests/model/Tetrahedron.h"

namespace {

using Bytes = std::vector<uint8_t>;

class TextureReferenceTest : public TextureFolderFixture {
protected:
    TextureReferenceTest() : TextureFolderFixture("texture-reference") {}
};

} // namespace

TEST_F(TextureReferenceTest, AWadTextureReferenceLoadsItsTextureAgainOrStaysNamed)
{
    const std::string wad = dir_ + "/walls.wad";
    {
        const Bytes b = Wad({"ash", "brick", "clay"});
        std::ofstream(wad, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    std::vector<WadLumpChoice> lumps;
    ASSERT_EQ(WadTextureListHook(wad.c_str(), &lumps), 0);
    ASSERT_EQ(lumps.size(), 3u);

    auto* d = new DesignDocument;
    ASSERT_EQ(d->Init(), 0);
    d->preferences->Export()->SetSaveFileType(0);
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
