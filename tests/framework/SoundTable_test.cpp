// The sound table: which sounds it takes, and what it hands the stand-in's PlaySound.
#include "framework/SoundTable.h"

#include "support/SoundFiles.h"
#include "support/TempFolder.h"
#include "win32/testing_media.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SoundTableTest : public TempFolderTest {
protected:
    SoundTableTest() : TempFolderTest("snd") {}
    void SetUp() override
    {
        TempFolderTest::SetUp();
        TestResetShellAndMedia();
        door = Path("door.wav");
        bell = Path("bell.wav");
        // The two lengths differ; the play test checks the frame count of 4000 to see that door's
        // own data was loaded.
        soundfiles::WriteWave(door, 4000);
        soundfiles::WriteWave(bell, 2000);
    }
    void TearDown() override
    {
        TestResetShellAndMedia();
        TempFolderTest::TearDown();
    }
    // Joins the entries in index order as name=path; so that one string comparison checks names,
    // paths and order together. An entry that GetEntry refuses is left out of the string.
    static std::string Listed(const SoundTable& table)
    {
        std::string s;
        int32_t count = 0;
        table.GetCount(&count);
        for (int32_t i = 0; i < count; i++) {
            const char* name = nullptr;
            const char* path = nullptr;
            if (table.GetEntry(i, &name, &path))
                s += std::string(name) + "=" + path + ";";
        }
        return s;
    }
    std::string door, bell;
};

} // namespace

TEST_F(SoundTableTest, TakesEachSoundOnceUnderOneNameAndOnePath)
{
    SoundTable table;
    // Starts at -1 so that the 0 below proves GetCount writes the count even when it returns false
    // for an empty table.
    int32_t count = -1;
    EXPECT_FALSE(table.GetCount(&count));
    EXPECT_EQ(count, 0);
    const struct {
        const char* what;
        const char* name;
        std::string path;
        int added;
    } cases[] = {
        {"a missing file", "gone", Path("gone.wav"), 0},
        {"no name", "", door, 0},
        {"no path", "door", "", 0},
        {"door with A", "door", door, 1},
        {"door with A again", "door", door, 0},
        {"door with B", "door", bell, 0},
        {"bell with A", "bell", door, 0},
        {"Door differs from door, but not its path", "Door", door, 0},
        {"bell with B", "bell", bell, 1},
    };
    // The rows run in order against one table, so each result depends on the rows before it. "bell
    // with A" is refused because door already holds that path, yet "bell with B" goes in, since a
    // refused row leaves neither its name nor its path behind.
    for (const auto& c : cases)
        EXPECT_EQ(table.AddSound(c.name, c.path.c_str()), c.added) << c.what;
    EXPECT_TRUE(table.GetCount(&count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Listed(table), "door=" + door + ";bell=" + bell + ";");
    const char* path = nullptr;
    EXPECT_TRUE(table.GetPath("bell", &path));
    EXPECT_EQ(path, bell);
    // Lookup minds the case: "bell" is listed, "Bell" is not found.
    EXPECT_FALSE(table.GetPath("Bell", &path));
    const char* name = nullptr;
    // With two entries the valid indexes are 0 and 1, so 2 is the first one past the end.
    EXPECT_FALSE(table.GetEntry(2, &name, &path));
    EXPECT_FALSE(table.GetEntry(-1, &name, &path));
    table.Destroy(0);
    EXPECT_FALSE(table.GetCount(&count));
}

TEST_F(SoundTableTest, PlaysByNameThroughPlaySoundOneAtATime)
{
    SoundTable table;
    ASSERT_EQ(table.AddSound("door", door.c_str()), 1);
    ASSERT_EQ(table.AddSound("bell", bell.c_str()), 1);
    // Nothing is played for no name, an unknown one or a disabled sound.
    EXPECT_EQ(table.Play("", 0, 127, 0, 1), 0);
    EXPECT_EQ(table.Play("gong", 0, 127, 0, 1), 0);
    EXPECT_EQ(table.Play("door", 0, 127, 0, 0), 0);
    EXPECT_TRUE(TestSoundLog().empty());

    // The second argument asks for a loop: 1 here sets now.loop, 0 for the bell below leaves it
    // clear.
    EXPECT_EQ(table.Play("door", 1, 127, 0, 1), 1);
    TestSoundInfo now;
    ASSERT_TRUE(TestCurrentSound(&now));
    EXPECT_TRUE(now.playing);
    EXPECT_TRUE(now.loop);
    EXPECT_FALSE(now.isDefault);
    EXPECT_EQ(now.source, door);
    EXPECT_EQ(now.frames, 4000u);

    // Any other sound ends the loop first.
    EXPECT_EQ(table.Play("bell", 0, 127, 0, 1), 1);
    ASSERT_TRUE(TestCurrentSound(&now));
    EXPECT_EQ(now.source, bell);
    EXPECT_FALSE(now.loop);
    // The log keeps door after bell has replaced it, whereas TestCurrentSound reports just the
    // latest sound.
    const std::vector<TestSoundInfo> log = TestSoundLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].source, door);
    EXPECT_EQ(log[1].source, bell);

    EXPECT_EQ(table.Stop(), 1);
    EXPECT_FALSE(TestCurrentSound(&now)); // nothing is current once stopped
    EXPECT_FALSE(now.playing);

    // A file that turned bad after it was listed plays nothing, not the default beep.
    std::ofstream(door, std::ios::binary) << "not a wave";
    // The temporary stream closed at the end of its statement, so the bad bytes are on disk before
    // Play reads the file. The entry is still listed, so the 0 comes from the file and not from
    // the lookup.
    EXPECT_EQ(table.Play("door", 0, 127, 0, 1), 0);
    for (const TestSoundInfo& s : TestSoundLog())
        EXPECT_FALSE(s.isDefault) << s.source;
}
