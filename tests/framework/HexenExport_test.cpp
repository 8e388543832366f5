// File > Hexen Export on a real document: off without objects, then the save dialog, the map
// file and the compile front end's start (missing here, so its error is reported).
#include "ShellFixture.h"

#include "framework/DesignDocumentServices.h"
#include "model/DesignObject.h"
#include "model/Document.h"
#include "model/World.h"
#include "platform/DynArray.h"
#include "tests/model/Tetrahedron.h"

namespace {

class HexenExportTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        SetDocumentServices(&design);
    }
    DesignDocument* Model()
    {
        auto* f = dynamic_cast<DocumentFrame*>(Front());
        auto* d = f ? dynamic_cast<DesignFrameDocument*>(f->GetDocument()) : nullptr;
        return d ? d->Model() : nullptr;
    }
    void HexenExport()
    {
        TestKeyDown(VK_MENU);
        TestKeyPress('F');
        TestKeyUp(VK_MENU);
        TestKeyPress('E');
        Pump();
        Pump();
    }
    DesignDocumentServices design;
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

    DesignDocument* d = Model();
    ModelObject* o = d->world->NewObject();
    o->Init(d->world);
    MakeTetrahedron(o, {0, 0, 0}, 60 << 16);
    d->world->root->AddChild(o);
    static_cast<DesignObject*>(o)->SetLayer(d->LayerAt(0), 1);

    TestClearMessageBoxLog();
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
    for (const auto& e : TestMessageBoxLog())
        reported = reported || e.text.rfind("Error: 2\n", 0) == 0;
    EXPECT_TRUE(reported);
}
