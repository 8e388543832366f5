// A fresh folder for every test, made through the stand-in's own temporary-name call and removed
// with everything in it afterwards. Tests run with $KELBOR_HOME set to their own home.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "win32/windows.h"

class TempFolderTest : public ::testing::Test {
protected:
    explicit TempFolderTest(const char* prefix) : prefix_(prefix) {}

    void SetUp() override
    {
        const char* home = std::getenv("KELBOR_HOME");
        ASSERT_TRUE(home && *home) << "tests run with KELBOR_HOME set";
        char temp[MAX_PATH];
        ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
        // A name is never given twice in one run: what a program keeps per path for the whole
        // run (a settings file checked once) must not carry over from an earlier test's folder.
        static std::set<std::string> given;
        char name[MAX_PATH];
        do {
            ASSERT_NE(GetTempFileNameA(temp, prefix_, 0, name), 0u);
            DeleteFileA(name);
        } while (!given.insert(name).second);
        ASSERT_TRUE(CreateDirectoryA(name, nullptr));
        folder = name;
    }
    void TearDown() override
    {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }

    std::string Path(const std::string& name) const { return folder + "/" + name; }
    // Writes the file, making the folders on its way.
    void WriteBytes(const std::string& name, const std::string& bytes) const
    {
        std::error_code ignored;
        std::filesystem::create_directories(
            std::filesystem::path(Path(name)).parent_path(), ignored);
        FILE* f = std::fopen(Path(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // The file's bytes, or nothing when it cannot be read.
    std::string ReadBytes(const std::string& name) const
    {
        std::string text;
        if (FILE* f = std::fopen(Path(name).c_str(), "rb")) {
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
                text.append(buffer, n);
            std::fclose(f);
        }
        return text;
    }

    std::string folder;

private:
    const char* prefix_;
};
