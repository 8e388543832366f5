// A port fixture for the movie writers' tests: media services installed, file names as long as
// the program's start-up allows them, and a folder of the test's own for the movies.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "apps/gridwork/MediaServices.h"
#include "platform/Path.h"
#include "MediaPortFixture.h"
#include "platform/PortFixture.h"

class MovieFolderTest : public MediaPortFixture {
protected:
    explicit MovieFolderTest(const char* prefix) : prefix_(prefix) {}
    void SetUp() override
    {
        MediaPortFixture::SetUp();
        // As the program's start-up measures it.
        savedNameLength_ = g_fileSystem.maxNameLength;
        g_fileSystem.maxNameLength = 255;
        folder_ = std::string(std::getenv("KELBOR_HOME")) + "/" + prefix_ + "-"
            + std::to_string(::getpid());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder_);
        g_fileSystem.maxNameLength = savedNameLength_;
        MediaPortFixture::TearDown();
    }

    std::string prefix_;
    std::string folder_;
    int32_t savedNameLength_ = 8;
};
