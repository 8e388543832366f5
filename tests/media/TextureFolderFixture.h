// A test with media services, the texture readers (and no other texture service) and the
// texture store in place, and a scratch folder of its own under KELBOR_HOME that is emptied
// before and removed after.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "formats/ByteIO.h"
#include "formats/Mip.h"
#include "formats/Wad2.h"
#include "codecs/BmpFile.h"
#include "apps/gridwork/MediaServices.h"
#include "apps/gridwork/TextureReaders.h"
#include "model/TextureStore.h"
#include "platform/ChunkStream.h"
#include "platform/K_Offscreen.h"
#include "platform/PortFixture.h"
#include "support/StreamBytes.h"
#include "tests/formats/WadBytes.h"

// Texture services that read pictures and WAD2 files as Gridwork does and show nothing: no
// conflict box (a taken name answers as a closed box), no windoid, no progress window.
class ReadingTextures : public TextureServices {
public:
    int ReadPicture(int32_t kind, const char* path, const uint8_t* lump, int32_t lumpSize,
        K_Offscreen** out) override
    {
        return gridwork_.ReadPicture(kind, path, lump, lumpSize, out);
    }
    int ListWadTextures(const char* path, std::vector<WadLumpChoice>* out) override
    {
        return gridwork_.ListWadTextures(path, out);
    }

private:
    GridworkTextures gridwork_;
};

class TextureFolderFixture : public PortFixture {
protected:
    explicit TextureFolderFixture(const char* folder) : folder_(folder) {}

    void SetUp() override
    {
        PortFixture::SetUp();
        InstallMediaServices();
        InstallGridworkTextures();
        InstallTextureServices(&readers_);
        TextureIO::Init();
        const char* home = std::getenv("KELBOR_HOME");
        dir_ = std::string(home && *home ? home : "/tmp") + "/" + folder_;
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override
    {
        TextureIO::Destroy();
        RemoveGridworkTextures();
        RemoveMediaServices();
        // A test may have taken the folder's write permission away.
        std::error_code ignored;
        std::filesystem::permissions(dir_, std::filesystem::perms::all, ignored);
        std::filesystem::remove_all(dir_);
        PortFixture::TearDown();
    }

    // Writes `o` as a 24-bit BMP file named `name` in the folder and disposes of it; the path.
    std::string WriteBmpFile(const std::string& name, K_Offscreen* o)
    {
        ChunkStream s(1);
        auto* writer = new BmpWriter;
        writer->Init(&s, o);
        EXPECT_EQ(writer->Export(24, 0, 0), 0);
        FreeImageFile(writer);
        o->Dispose();
        return WriteBytes(name, streambytes::Contents(s));
    }
    // Writes a WAD2 file of `Wad(lumps)` named `name` in the folder; the path.
    std::string WriteWad(const std::string& name, const std::vector<std::string>& lumps)
    {
        return WriteBytes(name, Wad(lumps));
    }
    std::string WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    std::string dir_;

private:
    ReadingTextures readers_;
    const char* folder_;
};
