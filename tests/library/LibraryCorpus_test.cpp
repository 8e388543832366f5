// The library fuzz target's corpus is made by the library writer itself. With
// KELBOR_WRITE_LIBRARY_CORPUS=1 this test writes it into the source tree; otherwise it checks
// that the corpus there is still what the writer makes.
#include "LibraryFixture.h"

#include <cstdlib>
#include <map>

using namespace libtest;

namespace {

class LibraryCorpusTest : public LibraryTestBase {
protected:
    // Each corpus file by name.
    std::map<std::string, Bytes> MakeCorpus()
    {
        std::map<std::string, Bytes> out;
        const std::string path = Path("corpus.AMZ");
        EXPECT_EQ(WriteNewLibraryFile(path.c_str()), 0);
        out["empty"] = ReadFileBytes(path);

        LibraryIconList index;
        EXPECT_EQ(ReadLibraryFile(path.c_str(), &index), 0);
        File* file = LibraryFileObject(path);
        const char* kinds[3] = {"PRSM", "PGRP", "FEAT"};
        for (int i = 0; i < 3; ++i) {
            ChunkStream body(1);
            MakeBody(body, kinds[i], 6 + 5 * i, uint8_t(i));
            EXPECT_EQ(index.InsertItem(file, i, &body), 0);
        }
        EXPECT_EQ(index.RenameItem(file, 0, "Door"), 0);
        EXPECT_EQ(index.RenameItem(file, 2, "Wall torch"), 0);
        out["three_items"] = ReadFileBytes(path);

        const RECT frame = {0, 0, kIconSize, kIconSize};
        const RGB16 white = {0xFFFF, 0xFFFF, 0xFFFF};
        K_Offscreen colour, mono;
        EXPECT_EQ(colour.Init(&frame, 8, &white, 0, 0), 0);
        EXPECT_EQ(mono.Init(&frame, 1, &white, 0, 0), 0);
        for (int y = 10; y < 40; ++y)
            for (int x = 5; x < 45; ++x) {
                colour.SetPixel(x, y, RGB16{0xFFFF, uint16_t(y * 1000), 0});
                mono.SetPixel(x, y, RGB16{0, 0, 0});
            }
        LibraryIcon icon;
        icon.colourPicture = &colour;
        icon.monochromePicture = &mono;
        icon.colourRect = icon.monochromeRect = frame;
        icon.cameraPosition = {100, -200, 300};
        icon.cameraOrientation = {0, 32, 128};
        EXPECT_EQ(index.WriteIcon(file, 1, icon), 0);
        out["with_icon"] = ReadFileBytes(path);
        file->Destroy();
        // Nothing of the icon's pictures stays with the index.
        static_cast<LibraryIconItem*>(index.GetItem(1))->TakeIcon();

        // Made elsewhere: colour tables for the icons in the item, not in the records.
        const Bytes record = TablelessImageRecord(kIconSize, kIconSize, 1);
        const Bytes group = ColourTableGroup(2, {0, 0x3366CC});
        out["item_colour_tables"] = LibraryBytes({ItemBytes("PRSM",
            {Chunk("NAME", NameData("Tiles")), Chunk("CGRP", group),
                IconChunk(2, {Chunk("BMAP", record), Chunk("BMAP", record)})})});
        // A library cut short in its second item.
        Bytes cut = out["three_items"];
        cut.resize(cut.size() - 20);
        out["truncated"] = cut;
        return out;
    }
};

TEST_F(LibraryCorpusTest, TheFuzzCorpusIsWhatTheWriterMakes)
{
    const char* source = std::getenv("KELBOR_SOURCE_DIR");
    ASSERT_TRUE(source && *source) << "tests run with KELBOR_SOURCE_DIR set";
    const std::string folder = std::string(source) + "/fuzz/library/corpus/library_fuzz";
    const std::map<std::string, Bytes> corpus = MakeCorpus();
    const char* write = std::getenv("KELBOR_WRITE_LIBRARY_CORPUS");
    if (write && std::string(write) == "1") {
        std::filesystem::create_directories(folder);
        for (const auto& [name, bytes] : corpus)
            WriteFileBytes(folder + "/" + name, bytes);
    }
    for (const auto& [name, bytes] : corpus) {
        EXPECT_EQ(ReadFileBytes(folder + "/" + name), bytes)
            << name << " differs from what the writer makes: run this test with "
            << "KELBOR_WRITE_LIBRARY_CORPUS=1 to write the corpus again";
    }
    // The corpus reads as it should: the writer's files whole, the cut one refused.
    for (const auto& [name, bytes] : corpus) {
        WriteFileBytes(Path("check.AMZ"), bytes);
        LibraryIconList list;
        EXPECT_EQ(ReadLibraryFile(Path("check.AMZ").c_str(), &list) == 0, name != "truncated") << name;
    }
}

} // namespace
