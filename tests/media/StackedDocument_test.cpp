// A document whose boxes all stand in one place, every one touching every other: opening it
// makes no contact between them until the walk view asks, and then each box meets every other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Document.h"
#include "model/DocumentFile.h"
#include "model/ModelObject.h"
#include "model/RenderNode.h"
#include "model/World.h"
#include "platform/DynArray.h"
#include "tests/media/TextureFolderFixture.h"

namespace {

constexpr Fixed F(double v) { return Fixed(v * 65536.0); }

class StackedDocumentTest : public TextureFolderFixture {
protected:
    StackedDocumentTest() : TextureFolderFixture("stacked-document") {}
};

TEST_F(StackedDocumentTest, OpeningMakesNoContactsTillTheyAreAskedFor)
{
    constexpr int kBoxes = 300;
    auto* d = new DesignDocument;
    ASSERT_EQ(d->Init(), 0);
    for (int i = 0; i < kBoxes; ++i) {
        DynArray* outline = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
        for (const FixedPoint2 p : {FixedPoint2{0, 0}, FixedPoint2{0, F(8)},
                 FixedPoint2{F(8), F(8)}, FixedPoint2{F(8), 0}})
            outline->Append(&p);
        ModelObject* o = d->world->NewObject();
        o->Init(d->world);
        o->MakeExtrusion(3, 1, outline, 0, F(8));
        outline->Destroy();
        d->world->root->AddChild(o);
    }
    const std::string path = dir_ + "/stack.GWX";
    ASSERT_EQ(SaveDocumentFile(d, path.c_str(), kSaveCopy, 1), 0);
    delete d;

    DesignDocument* back = nullptr;
    ASSERT_EQ(OpenDocumentFile(path.c_str(), &back), 0);
    ModelObject* root = back->world->root;
    ASSERT_EQ(root->CountMembers(), kBoxes);
    int64_t held = 0;
    for (int i = 0; i < kBoxes; ++i)
        held += root->GetMember(i)->GetRenderNode(0)->CountHeldContacts();
    EXPECT_EQ(held, 0) << "contacts made while the document was read";
    // Asked for, every box meets every other: twins at their common centre, without a direction.
    for (int i = 0; i < kBoxes; i += 37) {
        const RenderNode* n = root->GetMember(i)->GetRenderNode(0);
        ASSERT_EQ(n->CountContacts(), kBoxes - 1) << i;
        for (const RenderNode::Contact& c : n->GetContacts()) {
            EXPECT_EQ(std::vector<int16_t>(c.point, c.point + 3), (std::vector<int16_t>{4, 4, 4}));
            EXPECT_EQ(std::vector<int16_t>(c.normal, c.normal + 3), (std::vector<int16_t>{0, 0, 0}));
        }
    }
    delete back;
}

} // namespace
