// A new document starts from the user's preferences file; a damaged file gives the defaults and
// is left on disk as it was. A unit change scales the model only when it stays in the world.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/DesignObject.h"
#include "model/Document.h"
#include "model/World.h"
#include "platform/File.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "platform/Services.h"
#include "tests/model/Tetrahedron.h"
#include "win32/windows.h"

namespace {

std::filesystem::path UserPreferencesPath()
{
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    return std::filesystem::path(windows) / "KELBOR" / "GridWork.DAT";
}

std::string UserPreferencesBytes()
{
    std::ifstream in(UserPreferencesPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int NewDocumentCount()
{
    auto* d = new DesignDocument;
    EXPECT_EQ(d->Init(), 0);
    const int count = d->GetPreferences()->Navigation()->count;
    delete d;
    return count;
}

TEST(DocumentPreferencesTest, NewDocumentsStartFromTheUserPreferencesFile)
{
    std::filesystem::remove_all(UserPreferencesPath().parent_path());
    const int defaultCount = Preferences().Navigation()->count;
    EXPECT_EQ(NewDocumentCount(), defaultCount) << "without a file, the defaults";

    Preferences saved;
    saved.Navigation()->count = defaultCount + 3;
    ASSERT_EQ(saved.TransferFile(kFileSave), 0);
    EXPECT_EQ(NewDocumentCount(), defaultCount + 3);

    // Cut short: the defaults, and the file stays as it was for the user to mend or replace.
    const std::string whole = UserPreferencesBytes();
    ASSERT_GT(whole.size(), 40u);
    const std::string damaged = whole.substr(0, whole.size() - 4);
    std::ofstream(UserPreferencesPath(), std::ios::binary | std::ios::trunc) << damaged;
    EXPECT_EQ(NewDocumentCount(), defaultCount);
    EXPECT_EQ(UserPreferencesBytes(), damaged);
    std::filesystem::remove_all(UserPreferencesPath().parent_path());
}

} // namespace

// A unit change that would scale the model out of the world, or down to within one unit, is
// refused: the model, its unit, the document's unit and the world box stay as they were, and the
// user is told; a change that fits scales the world box with the model.
namespace {

std::vector<std::string>& ScaleAlerts()
{
    static std::vector<std::string> alerts;
    return alerts;
}

class ModelScaleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScaleAlerts().clear();
        AlertBoxHook = [](const char* text) { ScaleAlerts().push_back(text ? text : ""); };
        document = new DesignDocument;
        ASSERT_EQ(document->Init(), 0);
        root = document->world->root;
        ASSERT_NE(root, nullptr);
        box = document->GetPreferences()->Defaults();
        box->from = FixedPoint3{-10 << 16, -10 << 16, -10 << 16};
        box->to = FixedPoint3{10 << 16, 10 << 16, 10 << 16};
        if (!root->unit) {
            root->unit = new ModelUnit;
        }
        root->unit->SetScale(0.0254);
        document->GetPreferences()->Units()->metresPerUnit = 0.0254;
    }
    void TearDown() override
    {
        delete document;
        AlertBoxHook = nullptr;
    }
    // A tetrahedron at `at` (whole units) with edges of `size` units, in the model.
    ModelObject* Add(int x, int y, int z, int size)
    {
        ModelObject* o = document->world->NewObject();
        o->Init(document->world);
        MakeTetrahedron(o, FixedPoint3{x << 16, y << 16, z << 16}, size << 16);
        root->AddChild(o);
        o->RecomputeBounds();
        return o;
    }
    DesignDocument* document = nullptr;
    ModelObject* root = nullptr;
    DefaultPreferences* box = nullptr;
};

TEST_F(ModelScaleTest, ScalesOnlyWhatStaysInTheWorld)
{
    const struct {
        const char* what;
        int x, size;
        double factor;
        int refused;
    } cases[] = {
        {"a model reaching 3000 units, doubled", 2900, 100, 2.0, 1},
        {"a model reaching -3000 units, doubled", -3000, 100, 2.0, 1},
        {"a model within 100 units, by 0.0001", 0, 50, 0.0001, 1},
        {"a model reaching 2400 units, doubled", 2300, 100, 2.0, 0},
        {"a model within 100 units, halved", 0, 50, 0.5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ModelObject* o = Add(c.x, 0, 0, c.size);
        const int16_t before = o->worldBounds[3];
        const int r = document->ScaleModel(DoubleToFixed(c.factor));
        EXPECT_EQ(r, c.refused);
        // The box grew to hold the model in either case.
        const int high = std::max(c.x + c.size, 10);
        const int low = std::min(c.x, -10);
        if (c.refused) {
            EXPECT_EQ(box->to.x >> 16, high);
            EXPECT_EQ(box->from.x >> 16, low);
        } else {
            EXPECT_NEAR(FixedToDouble(box->to.x), high * c.factor, 0.01);
            EXPECT_NEAR(FixedToDouble(box->from.x), low * c.factor, 0.01);
        }
        EXPECT_EQ(o->worldBounds[3], before) << "the objects scale with their unit, not here";
    }
}

// Through the preferences: a unit half the size doubles the model; refused, the model keeps its
// unit and size, and the user is told.
TEST_F(ModelScaleTest, AUnitThatWouldPutTheModelOutsideTheWorldIsRefused)
{
    ModelObject* o = Add(2900, 0, 0, 100);
    const int16_t before = o->worldBounds[3];
    Preferences* preferences = document->GetPreferences();
    preferences->Units()->metresPerUnit = 0.0127;
    document->ApplyPreferences(preferences, 1);
    ASSERT_EQ(ScaleAlerts().size(), 1u);
    EXPECT_EQ(root->unit->GetScale(), 0.0254);
    EXPECT_EQ(preferences->Units()->metresPerUnit, 0.0127) << "asked again, it is tried again";
    EXPECT_EQ(o->worldBounds[3], before);

    // Twice the size fits a model reaching 1000 units.
    TearDown();
    SetUp();
    o = Add(900, 0, 0, 100);
    preferences = document->GetPreferences();
    preferences->Units()->metresPerUnit = 0.0127;
    document->ApplyPreferences(preferences, 1);
    EXPECT_TRUE(ScaleAlerts().empty());
    EXPECT_EQ(root->unit->GetScale(), 0.0127);
    EXPECT_EQ(o->worldBounds[3], 2000);
}

} // namespace
