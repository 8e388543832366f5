// A fresh folder under the test's own home ($KELBOR_HOME) for every file test, and the alert
// and dialog hooks answered from the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/Path.h"
#include "platform/Services.h"
#include "support/TempFolder.h"
#include "win32/windows.h"

class FileTestFolder : public TempFolderTest {
protected:
    // The hooks set in SetUp capture nothing, so they reach this list through a static function.
    // It outlives a single test, which is why SetUp clears it.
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

    FileTestFolder() : TempFolderTest("pf") {}

    void SetUp() override
    {
        if (const char* home = std::getenv("KELBOR_HOME"); home && *home)
            std::filesystem::create_directories(home);
        TempFolderTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the set-up would carry on regardless.
        if (HasFatalFailure())
            return;
        Alerts().clear();
        Dialog() = nullptr;
        AlertBoxHook = [](const char* text) { Alerts().push_back(text); };
        // An unset Dialog() counts as Cancel; calling an empty std::function would throw.
        FileDialogHook
            = [](FileDialogRequest* r) { return Dialog() ? Dialog()(r) : kDialogCancel; };
        // Saved before a test changes the limits, for TearDown to restore.
        savedFs = g_fileSystem;
        ASSERT_NE(_getcwd(savedCwd, sizeof savedCwd), nullptr);
    }
    void TearDown() override
    {
        AlertBoxHook = nullptr;
        FileDialogHook = nullptr;
        g_fileSystem = savedFs;
        // A test may have changed into its own folder, so the directory is restored before the
        // base class tears down.
        _chdir(savedCwd);
        TempFolderTest::TearDown();
    }
    std::string Dir() const { return folder + "/"; }
    bool Present(const std::string& name) const { return std::filesystem::exists(Path(name)); }

    FileSystemInfo savedFs;
    char savedCwd[1024] = {};
};
