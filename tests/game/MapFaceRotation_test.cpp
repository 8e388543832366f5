// A face's texture rotation reaches the imported surface truncated to whole degrees; one beyond
// the 32-bit range is held at its end instead of being converted out of range.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/MapReader.h"
#include "model/Document.h"
#include "model/ModelObject.h"
#include "model/Surface.h"
#include "model/World.h"

TEST(MapImport, FaceRotationsAreTruncatedAndHeldInRange)
{
    struct Case {
        const char* rotation;
        int32_t want;
    } cases[] = {
        {"45", 45},
        {"359.99", 359},
        {"-45.9", -45},
        {"0", 0},
        {"100000", 100000},
        {"1e10", INT32_MAX},
        {"-1e10", INT32_MIN},
        // Beyond a float: the reader's single-precision value is infinite.
        {"1e300", INT32_MAX},
        {"-1e300", INT32_MIN},
    };
    for (const Case& c : cases) {
        const std::string face = std::string(" ( 100 100 0 ) ( 0 100 0 ) ( 0 0 0 ) stone 4 8 ")
            + c.rotation + " 0.5 2 -1\r\n";
        const std::string map = "{\r\n\"classname\" \"worldspawn\"\r\n{\r\n" + face
            + " ( 100 100 100 ) ( 100 0 100 ) ( 0 0 100 ) wall 0 0 0 1 1 -1\r\n"
              " ( 100 0 100 ) ( 100 0 0 ) ( 0 0 0 ) wall 0 0 0 1 1 -1\r\n"
              " ( 100 100 100 ) ( 0 100 100 ) ( 0 100 0 ) wall 0 0 0 1 1 -1\r\n"
              " ( 0 100 100 ) ( 0 0 100 ) ( 0 0 0 ) wall 0 0 0 1 1 -1\r\n"
              " ( 100 100 100 ) ( 100 100 0 ) ( 100 0 0 ) wall 0 0 0 1 1 -1\r\n"
              "}\r\n}\r\n";
        auto* d = new DesignDocument;
        ASSERT_EQ(d->Init(), 0);
        {
            MapReader reader(d->world);
            reader.SetTextureList(&d->textures);
            reader.BeginTextures();
            reader.ReadMapText(map.data(), map.size());
            ASSERT_EQ(reader.Counts().geometric_objects, 1) << c.rotation;
            // Both the surface and the import's record of the face carry it.
            Surface* first = d->world->root->GetMember(0)->GetSurface(0);
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(first->textureRotation, c.want) << c.rotation;
            ASSERT_FALSE(reader.FaceTextures().empty());
            EXPECT_EQ(reader.FaceTextures()[0].rotation, c.want) << c.rotation;
            EXPECT_EQ(first->textureOffsetX, 4) << c.rotation;
            reader.LoadTextures(nullptr);
        }
        d->Destroy();
    }
}
