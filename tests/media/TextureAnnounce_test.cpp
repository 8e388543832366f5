// A texture added to a document's list is announced to the document (its Textures windoid shows
// it at once): a new name, and the second texture a "Rename New" makes; a kept old texture, and
// a list that no document owns, announce nothing.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "model/TextureEntry.h"
#include "tests/media/TextureFolderFixture.h"

namespace {

std::vector<std::pair<void*, std::string>> g_announceSeen;
int g_announceAnswer = 0;

// Announcements are recorded, a taken name gets `g_announceAnswer`.
class AnnounceRecorder : public ReadingTextures {
public:
    void TextureAnnounced(void* owner, TextureEntry* entry) override
    {
        g_announceSeen.emplace_back(owner, entry->GetName());
    }
    int AskTextureConflict(const char*, int) override { return g_announceAnswer; }
};

class TextureAnnounceTest : public TextureFolderFixture {
protected:
    TextureAnnounceTest() : TextureFolderFixture("texture-announce") {}
    void SetUp() override
    {
        TextureFolderFixture::SetUp();
        g_announceSeen.clear();
        before_ = InstallTextureServices(&recorder_);
    }
    void TearDown() override
    {
        InstallTextureServices(before_);
        TextureFolderFixture::TearDown();
    }
    AnnounceRecorder recorder_;
    TextureServices* before_ = nullptr;
    std::string Picture(const std::string& name)
    {
        K_Offscreen* o = NewOffscreen(8, 8, 24, 1);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                o->SetPixel(x, y, Rgb(uint8_t(x * 30), 90, uint8_t(y * 30)));
        return WriteBmpFile(name, o);
    }
};

TEST_F(TextureAnnounceTest, NewTexturesOfADocumentsListAreAnnounced)
{
    int document = 0;
    TextureList list;
    list.owner = &document;
    const std::string path = Picture("brick.bmp");
    ResetTextureConflicts(false);
    TextureEntry* first = nullptr;
    ASSERT_EQ(AddTexture(&list, "brick", path.c_str(), &first), 0);
    using Seen = std::vector<std::pair<void*, std::string>>;
    EXPECT_EQ(g_announceSeen, (Seen{{&document, "brick"}}));
    const struct {
        int answer;
        Seen seen;
    } cases[] = {
        {kTextureUseOld, {}},
        {kTextureUseNew, {}},
        {kTextureRenameNew, {{&document, "brick_2"}}},
        {0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        g_announceSeen.clear();
        g_announceAnswer = c.answer;
        TextureEntry* out = nullptr;
        ASSERT_EQ(AddTexture(&list, "brick", path.c_str(), &out), 0);
        EXPECT_EQ(g_announceSeen, c.seen);
    }
    list.DeleteAll(1);
    list.DeleteAll(0);

    // Without a document nobody is told.
    TextureList loose;
    g_announceSeen.clear();
    TextureEntry* out = nullptr;
    ASSERT_EQ(AddTexture(&loose, "brick", path.c_str(), &out), 0);
    EXPECT_TRUE(g_announceSeen.empty());
    loose.DeleteAll(0);
}

} // namespace
