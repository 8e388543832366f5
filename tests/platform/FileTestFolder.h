// A fresh folder under the test's own home ($KELBOR_HOME) for every file test, and the alert
// and dialog hooks answered from the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/Path.h"
#include "platform/Services.h"
#include "win32/windows.h"

class FileTestFolder : public ::testing::Test {
protected:
    static std::vector<std::string>& Alerts()
    {
        static std::vector<std::string> alerts;
        return alerts;
    }
    static std::function<int(FileDialogRequest*)>& Dialog()
    {
        static std::function<int(FileDialogRequest*)> dialog;
        return dialog;
    }

    void SetUp() override
    {
        const char* home = std::getenv("KELBOR_HOME");
        ASSERT_TRUE(home && *home) << "tests run with KELBOR_HOME set";
        std::filesystem::create_directories(home);
        char temp[MAX_PATH];
        ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
        char name[MAX_PATH];
        ASSERT_NE(GetTempFileNameA(temp, "pf", 0, name), 0u);
        DeleteFileA(name);
        ASSERT_TRUE(CreateDirectoryA(name, nullptr));
        folder = name;
        Alerts().clear();
        Dialog() = nullptr;
        AlertBoxHook = [](const char* text) { Alerts().push_back(text); };
        FileDialogHook = [](FileDialogRequest* r) { return Dialog() ? Dialog()(r) : kDialogCancel; };
        savedFs = gFileSystem;
        ASSERT_NE(_getcwd(savedCwd, sizeof savedCwd), nullptr);
    }
    void TearDown() override
    {
        AlertBoxHook = nullptr;
        FileDialogHook = nullptr;
        gFileSystem = savedFs;
        _chdir(savedCwd);
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
    std::string Path(const std::string& name) const { return folder + "/" + name; }
    std::string Dir() const { return folder + "/"; }
    void WriteBytes(const std::string& name, const std::string& bytes) const
    {
        std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
        FILE* f = std::fopen(Path(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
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
    bool Present(const std::string& name) const { return std::filesystem::exists(Path(name)); }

    std::string folder;
    FileSystemInfo savedFs;
    char savedCwd[1024] = {};
};
