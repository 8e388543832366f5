// gui.INI edited elsewhere may hold a lone carriage return or a NUL inside a line: the value
// ends there, so the settings read are ones the save can write back as they were read.
#include <gtest/gtest.h>

#include "compile/CompileSettings.h"
#include "kilnset_fixture.h"

using namespace kilnset;

class KilnsetSettingsLineBreaks : public KilnsetTest {};

TEST_F(KilnsetSettingsLineBreaks, ALoneCarriageReturnEndsTheValue)
{
    WriteSettings("[Compilers]\nBsp=/opt/q1/qbsp\rLight=x\nVis=vis\r\r\n"
                  "[DialogInfo]\nVIS=FALSE\rBSP=FALSE\nLIGHT=TRUE\r\n");
    CompileSettings s = LoadSettings(dir);
    EXPECT_EQ(s.bspProgram, "/opt/q1/qbsp");
    EXPECT_EQ(s.visProgram, "vis");
    EXPECT_FALSE(s.vis);
    EXPECT_TRUE(s.light);
    ASSERT_TRUE(SaveSettings(dir, s));
    CompileSettings again = LoadSettings(dir);
    EXPECT_EQ(again.bspProgram, "/opt/q1/qbsp");
    EXPECT_EQ(again.visProgram, "vis");
    EXPECT_FALSE(again.vis);
}

TEST_F(KilnsetSettingsLineBreaks, ANulEndsTheValue)
{
    static const char kText[]
        = "[Compilers]\nLight=light\0junk\nBsp=\"q bsp\" \t\0x\n[DialogInfo]\nVIS=FALSE\0x\n";
    WriteSettings(std::string(kText, sizeof kText - 1));
    CompileSettings s = LoadSettings(dir);
    EXPECT_EQ(s.lightProgram, "light");
    // Read as from a line that ends at the NUL: blanks and quotes come off.
    EXPECT_EQ(s.bspProgram, "q bsp");
    EXPECT_FALSE(s.vis);
    ASSERT_TRUE(SaveSettings(dir, s));
    EXPECT_EQ(LoadSettings(dir).lightProgram, "light");
}
