/*
 * Checks how the compile settings travel between CompileSettings and gui.INI, and how they become
 * compiler switches. Most tests write a file, load it with LoadSettings and compare fields, or
 * save with SaveSettings and look at the stored text before loading it again. The switch tests
 * call the BspSwitches, LightSwitches and VisSwitches functions with a table and collect a note
 * for an option the table has no word for. The initial map path and the four-decimal number texts
 * are covered too.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "compile/compilers/Switches.h"
#include "compile/CompileSettings.h"
#include "kilnset_fixture.h"

using namespace kilnset;

namespace {

std::string Stored(const std::string& file, const char* section, const char* key)
{
    char buffer[260] = "";
    GetPrivateProfileStringA(section, key, "<none>", buffer, sizeof buffer, file.c_str());
    return buffer;
}

} // namespace

TEST_F(KilnsetTest, NoSettingsFileGivesTheDefaults)
{
    CompileSettings s = LoadSettings(dir);
    EXPECT_TRUE(s.bsp);
    EXPECT_FALSE(s.light);
    EXPECT_FALSE(s.vis);
    EXPECT_TRUE(s.remove);
    EXPECT_FALSE(s.launch);
    EXPECT_EQ(s.bspOptions.hullNum, "0");
    EXPECT_FALSE(s.bspOptions.noTjunc || s.bspOptions.noFill || s.bspOptions.noClip
        || s.bspOptions.onlyEnts || s.bspOptions.verbose || s.bspOptions.useHulls
        || s.bspOptions.waterVis);
    EXPECT_FALSE(s.extra);
    // The dist slider runs backwards: the value is (200 - position) / 100, so 100 means 1.0000.
    // Range runs forwards, position / 100, so 50 means .5000.
    EXPECT_EQ(s.distPos, 100);
    EXPECT_EQ(s.rangePos, 50);
    EXPECT_EQ(s.visOptions.testLevel, "2");
    EXPECT_TRUE(s.visOptions.gilMode);
    EXPECT_FALSE(s.visOptions.fast || s.visOptions.verbose);
}

TEST_F(KilnsetTest, CheckTextsClearOnlyOnFalse)
{
    WriteSettings("[DialogInfo]\nBSP=false\nLIGHT=0\nVIS=no\nRemove=False\n"
                  "[VisSettings]\nGilMode=\nFast=FALSE\n");
    CompileSettings s = LoadSettings(dir);
    EXPECT_FALSE(s.bsp);
    // Just the word FALSE, in any mix of case, clears a box. "0" and "no" are other texts and
    // leave it set.
    EXPECT_TRUE(s.light);
    EXPECT_TRUE(s.vis);
    EXPECT_FALSE(s.remove);
    EXPECT_TRUE(s.visOptions.gilMode); // empty gives the default
    EXPECT_FALSE(s.visOptions.fast);
}

TEST_F(KilnsetTest, NumbersReadTheirLeadingDigitsAndStayInRange)
{
    struct Case {
        const char* hull;
        const char* level;
        const char* dist;
        const char* range;
        std::string hullWant, levelWant;
        // Hull numbers are held to 0 to 5 and levels to 1 to 4, so "9" gives 5 and "-3" gives 1. A
        // text without leading digits counts as 0, which for the level is raised to 1, and for
        // dist means the far end, position 200. 1.6700 in single precision lies just under 1.67,
        // so it counts as 166 steps and gives 200 - 166 = 34; .2900 gives 28 in the same way.
        int distPos, rangePos;
    } cases[] = {
        {"3x", "4", "1.6700", ".2900", "3", "4", 34, 28},
        {"abc", "zz", "junk", "junk", "0", "1", 200, 0},
        {"9", "-3", "2.0000", ".0000", "5", "1", 0, 0},
        {"-2", "7", ".0000", "2.0", "0", "4", 200, 200},
        {"1", "3", "1e0", "5e-1", "1", "3", 100, 50},
    };
    for (const Case& c : cases) {
        WriteSettings(std::string("[BspSettings]\nHullNum=") + c.hull
            + "\n[VisSettings]\nTestLevel=" + c.level + "\n[LightSettings]\nDist=" + c.dist
            + "\nRange=" + c.range + "\n");
        CompileSettings s = LoadSettings(dir);
        EXPECT_EQ(s.bspOptions.hullNum, c.hullWant) << c.hull;
        EXPECT_EQ(s.visOptions.testLevel, c.levelWant) << c.level;
        EXPECT_EQ(s.distPos, c.distPos) << c.dist;
        EXPECT_EQ(s.rangePos, c.rangePos) << c.range;
    }
}

TEST_F(KilnsetTest, SliderPositionsAreSavedAsFourDecimalTexts)
{
    struct Case {
        int distPos;
        const char* dist;
        // The position after a save and a load. 33 is stored as (200 - 33) / 100 = 1.6700 and
        // comes back as 34, while 0, 100 and 200 stand for whole numbers, which single precision
        // holds exactly.
        int distBack;
    } cases[] = {{33, "1.6700", 34}, {0, "2.0000", 0}, {200, ".0000", 200}, {100, "1.0000", 100}};
    for (const Case& c : cases) {
        CompileSettings s;
        s.distPos = c.distPos;
        s.rangePos = 29;
        ASSERT_TRUE(SaveSettings(dir, s));
        EXPECT_EQ(Stored(Path("gui.INI"), "LightSettings", "Dist"), c.dist);
        EXPECT_EQ(Stored(Path("gui.INI"), "LightSettings", "Range"), ".2900");
        CompileSettings back = LoadSettings(dir);
        EXPECT_EQ(back.distPos, c.distBack) << c.distPos;
        EXPECT_EQ(back.rangePos, 28); // .2900 is 0.28999999 in single precision
    }
}

TEST_F(KilnsetTest, SettingsSurviveARestart)
{
    // Nearly every value set here differs from its default, so a field that was not saved or not
    // loaded shows up as the default in the second half.
    CompileSettings s;
    s.bsp = false;
    s.light = true;
    s.vis = true;
    s.remove = false;
    s.bspOptions.noFill = true;
    s.bspOptions.waterVis = true;
    s.bspOptions.hullNum = "4";
    s.extra = true;
    // 150 is stored as .5000 and 120 as 1.2000. Neither falls below its decimal value in single
    // precision, so unlike 33 and 29 above they come back unchanged.
    s.distPos = 150;
    s.rangePos = 120;
    s.visOptions.fast = true;
    s.visOptions.gilMode = false;
    s.visOptions.testLevel = "3";
    s.bspProgram = "/opt/hexen2/bin/qbsp";
    ASSERT_TRUE(SaveSettings(dir, s));
    std::string file = Path("gui.INI");
    EXPECT_EQ(Stored(file, "DialogInfo", "BSP"), "FALSE");
    EXPECT_EQ(Stored(file, "DialogInfo", "Launch"), "FALSE");
    EXPECT_EQ(Stored(file, "BspSettings", "HullNum"), "4");
    EXPECT_EQ(Stored(file, "LightSettings", "Dist"), ".5000");
    EXPECT_EQ(Stored(file, "LightSettings", "Range"), "1.2000");
    EXPECT_EQ(Stored(file, "VisSettings", "GilMode"), "FALSE");
    EXPECT_EQ(Stored(file, "Compilers", "Bsp"), "/opt/hexen2/bin/qbsp");
    // No light program was set, so no key is written. An empty Light= would read as "" here, and
    // the commented ;Light= line of a new file does not count as a key.
    EXPECT_EQ(Stored(file, "Compilers", "Light"), "<none>");

    CompileSettings back = LoadSettings(dir);
    EXPECT_FALSE(back.bsp);
    EXPECT_TRUE(back.light && back.vis);
    EXPECT_FALSE(back.remove);
    EXPECT_TRUE(back.bspOptions.noFill && back.bspOptions.waterVis);
    EXPECT_FALSE(back.bspOptions.noClip);
    EXPECT_EQ(back.bspOptions.hullNum, "4");
    EXPECT_TRUE(back.extra);
    EXPECT_EQ(back.distPos, 150);
    EXPECT_EQ(back.rangePos, 120);
    EXPECT_TRUE(back.visOptions.fast);
    EXPECT_FALSE(back.visOptions.gilMode);
    EXPECT_EQ(back.visOptions.testLevel, "3");
    EXPECT_EQ(back.bspProgram, "/opt/hexen2/bin/qbsp");
}

TEST_F(KilnsetTest, SetDefaultsKeepsTheBatchBoxAndThePrograms)
{
    CompileSettings s;
    s.createBatch = true;
    s.light = true;
    s.bsp = false;
    s.distPos = 3;
    s.visOptions.gilMode = false;
    s.visProgram = "vis-h2";
    // Resets the compile options but not what describes the user's setup: the named programs stay,
    // and so does the batch box.
    s.SetDefaults();
    EXPECT_TRUE(s.createBatch);
    EXPECT_TRUE(s.bsp);
    EXPECT_FALSE(s.light);
    EXPECT_EQ(s.distPos, 100);
    EXPECT_TRUE(s.visOptions.gilMode);
    EXPECT_EQ(s.visProgram, "vis-h2");
}

TEST_F(KilnsetTest, MapPathComesFromTheCommandLineElseZlmIni)
{
    EXPECT_EQ(InitialMapPath(dir, {}), "untitled.map");
    WriteBytes("ZLM.INI", "[QuakeInfo]\nMapName=/maps/keep.map\n");
    EXPECT_EQ(InitialMapPath(dir, {}), "/maps/keep.map");
    // With two arguments the second is the path, and a blank inside it is kept. A path on the
    // command line wins over the name still in ZLM.INI.
    EXPECT_EQ(InitialMapPath(dir, {"KILN!", "/maps/new one.map"}), "/maps/new one.map");
    EXPECT_EQ(InitialMapPath(dir, {"/maps/alone.map"}), "/maps/alone.map");
    // A key with an empty value counts as no name, so the fallback applies as if the file were
    // missing.
    WriteBytes("ZLM.INI", "[QuakeInfo]\nMapName=\n");
    EXPECT_EQ(InitialMapPath(dir, {}), "untitled.map");
}

TEST(KilnsetSwitches, OptionsMapToTheCompilersSwitches)
{
    auto join = [](const std::vector<std::string>& words) {
        std::string s;
        for (const std::string& w : words)
            s += (s.empty() ? "" : " ") + w;
        return s;
    };
    // A table that names a switch for every option.
    const SwitchTable all = SwitchTable::Every();
    BspOptions b;
    // The defaults give no words at all: every flag is off and hull "0" needs no switch.
    EXPECT_EQ(join(BspSwitches(b, all)), "");
    b.hullNum = "00";
    EXPECT_EQ(join(BspSwitches(b, all)), "-hullnum 00");
    // Filled by position: the seven flags, then the hull number. The switches come in an order of
    // their own, with -hullnum before -watervis, so moving a member would change what this line
    // means.
    b = BspOptions{true, true, true, true, true, true, true, "2"};
    EXPECT_EQ(join(BspSwitches(b, all)),
        "-notjunc -nofill -noclip -onlyents -verbose -usehulls -hullnum 2 -watervis");

    CompileSettings s;
    EXPECT_EQ(join(LightSwitches(s.Light(), all)), "-dist 1.0000 -range .5000");
    s.extra = true;
    // Dist is (200 - 33) / 100 = 1.6700 and range is 5 / 100 = .0500.
    s.distPos = 33;
    s.rangePos = 5;
    EXPECT_EQ(join(LightSwitches(s.Light(), all)), "-extra -dist 1.6700 -range .0500");

    VisOptions v;
    // Gil Mode is on by default, and the default level adds no -level switch.
    EXPECT_EQ(join(VisSwitches(v, all)), "-gilmode");
    v = VisOptions{true, true, false, "3"};
    EXPECT_EQ(join(VisSwitches(v, all)), "-fast -verbose -level 3");
}

// The default table fits the common Hexen II compilers: their vis has neither -verbose nor
// -gilmode, so those set options are left out, each with one line saying so.
TEST(KilnsetSwitches, DefaultsLeaveOutWhatTheCommonCompilersLack)
{
    std::vector<std::string> notes;
    VisOptions v{true, true, true, "3"};
    // All three flags are set, but the default table has a word for -fast alone. The other two are
    // dropped from the result and each leaves a note naming the key that would supply the switch.
    EXPECT_EQ(VisSwitches(v, SwitchTable{}, &notes),
        (std::vector<std::string>{"-fast", "-level", "3"}));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0],
        "Option \"Verbose\" left out: the visibility tool has no switch for it (VisVerbose= under "
        "[Switches] in gui.INI).");
    EXPECT_NE(notes[1].find("\"Gil Mode\""), std::string::npos) << notes[1];
    // The BSP and light calls below share the emptied list, so the last check covers both of them
    // and not the visibility notes.
    notes.clear();
    BspOptions b{true, true, true, true, true, true, true, "1"};
    EXPECT_EQ(BspSwitches(b, SwitchTable{}, &notes),
        (std::vector<std::string>{"-notjunc", "-nofill", "-noclip", "-onlyents", "-verbose",
            "-usehulls", "-hullnum", "1", "-watervis"}));
    CompileSettings s;
    s.extra = true;
    EXPECT_EQ(LightSwitches(s.Light(), SwitchTable{}, &notes),
        (std::vector<std::string>{"-extra", "-dist", "1.0000", "-range", ".5000"}));
    EXPECT_TRUE(notes.empty());
}

// The table in gui.INI: a key with an empty value means the compiler lacks the switch, a missing
// key keeps the default, and another spelling is passed as written.
TEST_F(KilnsetTest, SwitchTableComesFromGuiIniAndIsWrittenBackWhole)
{
    // Covers the forms a value can take: another spelling, an empty value, and one with blanks
    // around the equals sign and quotes, which are taken off.
    WriteSettings("[Switches]\nVisVerbose=-v\nBspWaterVis=\nLightExtra = \"-extra4\"\n");
    CompileSettings s = LoadSettings(dir);
    EXPECT_EQ(s.switches.visVerbose, "-v");
    EXPECT_EQ(s.switches.waterVis, "");
    EXPECT_EQ(s.switches.extra, "-extra4");
    EXPECT_EQ(s.switches.gilMode, "");
    EXPECT_EQ(s.switches.noTjunc, "-notjunc");
    std::vector<std::string> notes;
    s.bspOptions.waterVis = true;
    EXPECT_TRUE(BspSwitches(s.bspOptions, s.switches, &notes).empty());
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("BspWaterVis="), std::string::npos);

    ASSERT_TRUE(SaveSettings(dir, s));
    std::string ini = ReadBytes("gui.INI");
    // The empty keys must be written too. If BspWaterVis= were left out, the next load would find
    // no key and bring back the default switch, which this compiler lacks.
    for (const char* line : {"\nVisVerbose=-v\n", "\nBspWaterVis=\n", "\nVisGilMode=\n",
             "\nBspNoTjunc=-notjunc\n", "\nVisLevel=-level\n"})
        EXPECT_NE(ini.find(line), std::string::npos) << line << " in\n" << ini;
    CompileSettings again = LoadSettings(dir);
    EXPECT_EQ(again.switches.extra, "-extra4");
    EXPECT_EQ(again.switches.waterVis, "");
    again.SetDefaults();
    EXPECT_EQ(again.switches.visVerbose, "-v"); // the compilers' table is not an option
}

TEST(KilnsetSwitches, FourDecimalTexts)
{
    // 0.99996 is the delicate case: it is below 1 but rounds to 1.0000. The leading zero may be
    // dropped only after rounding; taking off the first digit because the value is below 1 would
    // leave .0000.
    struct Case {
        double v;
        const char* want;
    } cases[] = {{1.0, "1.0000"}, {0.5, ".5000"}, {0.05, ".0500"}, {1.67, "1.6700"}, {0.0, ".0000"},
        {0.99996, "1.0000"}, {2.0, "2.0000"}};
    for (const Case& c : cases)
        EXPECT_EQ(FourDecimalText(c.v), c.want) << c.v;
}

TEST_F(KilnsetTest, AFirstSettingsFileShowsWhereTheCompilersAreNamed)
{
    auto text = [&] {
        std::ifstream in(Path("gui.INI"));
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    CompileSettings s;
    ASSERT_TRUE(SaveSettings(dir, s));
    const std::string first = text();
    // A commented block: nothing is named until the user takes a ';' out.
    const size_t block = first.find("[Compilers]\n;Bsp=");
    ASSERT_NE(block, std::string::npos) << first;
    EXPECT_NE(first.find(";Light=", block), std::string::npos);
    EXPECT_NE(first.find(";Vis=", block), std::string::npos);
    // Lines starting with ';' are not read as keys, so the sample paths in the block do not become
    // program names.
    EXPECT_TRUE(LoadSettings(dir).bspProgram.empty());

    // A program named later lands in that section and the notes stay; a later save adds no
    // second block.
    s.visProgram = "/opt/h2/vis";
    ASSERT_TRUE(SaveSettings(dir, s));
    ASSERT_TRUE(SaveSettings(dir, s));
    const std::string later = text();
    EXPECT_EQ(LoadSettings(dir).visProgram, "/opt/h2/vis");
    EXPECT_NE(later.find(";Bsp=/usr/local/bin/qbsp"), std::string::npos);
    // The first and the last place found are the same, so the section occurs once even after the
    // repeated save.
    EXPECT_EQ(later.find("[Compilers]"), later.rfind("[Compilers]"));
    EXPECT_EQ(later.find(";Bsp="), later.rfind(";Bsp="));

    // A file the user already has is never given the block.
    std::filesystem::remove(Path("gui.INI"));
    // The stream is a temporary and closes at the end of this statement, so the text is in the
    // file before SaveSettings opens it.
    std::ofstream(Path("gui.INI")) << "[DialogInfo]\nBSP=TRUE\n";
    ASSERT_TRUE(SaveSettings(dir, s));
    EXPECT_EQ(text().find(';'), std::string::npos);
}
