// The editor's sound table: made at start-up, filled with the sounds a document names when it is
// read, played for the walk view through the stand-in's PlaySound, and gone at shut-down.
#include "DesignShellFixture.h"

#include "framework/SoundTable.h"
#include "framework/SoundTable.h"
#include "model/Attribute.h"
#include "model/AttributeList.h"
#include "support/SoundFiles.h"
#include "walkview/Observer.h"
#include "win32/testing_media.h"

namespace {

class ShellSoundsTest : public DesignShellTest {
protected:
    void SetUp() override
    {
        DesignShellTest::SetUp();
        TestResetShellAndMedia();
        InstallSoundServices(&sounds_);
    }
    void TearDown() override
    {
        DesignShellTest::TearDown();
        InstallSoundServices(nullptr);
        TestResetShellAndMedia();
    }
    SoundTableServices sounds_;
};

} // namespace

TEST_F(ShellSoundsTest, ReadDocumentsListTheirSoundsAndTheWalkViewPlaysThem)
{
    ASSERT_EQ(GetSoundTable(), nullptr);
    ASSERT_EQ(Start(""), 0);
    SoundTable* table = GetSoundTable();
    ASSERT_NE(table, nullptr);

    // A level whose object sounds a gong when walked into.
    const std::string gong = (dir / "gong.wav").string();
    soundfiles::WriteWave(gong, 3000);
    DesignDocument* d = Model();
    ASSERT_NE(d, nullptr);
    ModelObject* o = d->world->NewObject();
    o->Init(d->world);
    MakeTetrahedron(o, {0, 0, 0}, 40 << 16);
    d->world->root->AddChild(o);
    static_cast<DesignObject*>(o)->SetLayer(d->LayerAt(0), 1);
    d->SetDirty(1);
    AttributeList* list = o->GetAttributes();
    ASSERT_NE(list, nullptr);
    const std::string data = soundfiles::SoundRecordBytes(gong, 0, 1);
    ASSERT_EQ(list->Add(kAttributeWave, "gong", 4, data.data(), uint32_t(data.size())), 1);
    int32_t count = 0;
    EXPECT_FALSE(table->GetCount(&count)); // made here, not read: not listed yet

    const std::filesystem::path level = dir / "sounds.GWX";
    TestScriptFileName(level.string().c_str());
    Chord(VK_CONTROL, 'S');
    ASSERT_TRUE(std::filesystem::exists(level));
    // An open file is not read again: the level is closed, then opened.
    Chord(VK_CONTROL, 'W');
    ASSERT_EQ(Model(), nullptr);
    TestScriptFileName(level.string().c_str());
    Chord(VK_CONTROL, 'O');
    ASSERT_NE(Model(), nullptr);

    ASSERT_TRUE(table->GetCount(&count));
    EXPECT_EQ(count, 1);
    const char* path = nullptr;
    ASSERT_TRUE(table->GetPath("gong", &path));
    EXPECT_EQ(std::string(path), gong);

    // The walk view's collision sound goes through the table to PlaySound.
    // The clock holds still, so the sound's 375 ms are the test's to spend.
    TestSetTickCount(100000);
    SoundService().PlayWalkSound("gong", 0, 127, 0, 1);
    TestSoundInfo now;
    ASSERT_TRUE(TestCurrentSound(&now));
    EXPECT_EQ(now.source, gong);
    EXPECT_TRUE(now.playing);
    EXPECT_FALSE(now.loop);
    EXPECT_EQ(now.frames, 3000u);
    TestAdvanceClock(400);
    ASSERT_TRUE(TestCurrentSound(&now));
    EXPECT_FALSE(now.playing);
    // A disabled sound is not played; a looping one plays until the walk view stops it.
    const size_t played = TestSoundLog().size();
    SoundService().PlayWalkSound("gong", 0, 127, 0, 0);
    EXPECT_EQ(TestSoundLog().size(), played);
    SoundService().PlayWalkSound("gong", 1, 127, 0, 1);
    TestAdvanceClock(5000);
    ASSERT_TRUE(TestCurrentSound(&now));
    EXPECT_TRUE(now.playing);
    EXPECT_TRUE(now.loop);
    SoundService().StopWalkSound();
    EXPECT_FALSE(TestCurrentSound(&now)); // nothing is current once stopped
    EXPECT_FALSE(now.playing);

    // Shut-down takes the table away: the walk view's sounds play nothing after it.
    Stop();
    EXPECT_EQ(GetSoundTable(), nullptr);
    const size_t logged = TestSoundLog().size();
    SoundService().PlayWalkSound("gong", 0, 127, 0, 1);
    EXPECT_EQ(TestSoundLog().size(), logged);
}
