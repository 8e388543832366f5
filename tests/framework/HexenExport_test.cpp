// File > Hexen Export on a real document: off without objects, then the save dialog, the map
// file and the compile front end's start (missing here, so its error is reported).
#include "DesignShellFixture.h"

#include "model/DesignObject.h"
#include "model/Document.h"
#include "model/World.h"

namespace {

class HexenExportTest : public DesignShellTest {
protected:
    void HexenExport() { FileMenuItem('E'); }
};

} // namespace

TEST_F(HexenExportTest, FileMenuExportsTheFrontDocument)
{
    ASSERT_EQ(Start(""), 0);
    ASSERT_NE(Model(), nullptr);
    // An empty model: the item is there but does nothing.
    const std::filesystem::path path = dir / "level.map";
    TestScriptFileName(path.string().c_str());
    HexenExport();
    EXPECT_EQ(TestScriptsLeft(), 1);
    TestClearScripts();

    AddTetrahedron(0, 60, false);

    ClearBoxLog();
    TestScriptFileName(path.string().c_str());
    HexenExport();
    EXPECT_EQ(TestScriptsLeft(), 0);
    ASSERT_TRUE(std::filesystem::exists(path));
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("\"classname\" \"worldspawn\""), std::string::npos);
    EXPECT_NE(text.find(" ( "), std::string::npos);
    // No front end beside the test program: its failed start is the only message.
    bool reported = false;
    for (const auto& e : BoxLog())
        reported = reported || e.text.rfind("Error: 2\n", 0) == 0;
    EXPECT_TRUE(reported);
}
