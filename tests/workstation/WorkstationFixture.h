// A temporary folder, an application object whose settings file lies in it, and a fresh
// headless desktop with an empty message-box log.
#pragma once
#include "formats/GameFolder.h"
#include "mfc/CWinApp.h"
#include "support/TempFolder.h"
#include "win32/testing.h"
#include "win32/windows.h"
#include "workstation/formats/PakFile.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// The texts of the message boxes shown so far, in order.
inline std::vector<std::string> MessageTexts()
{
    std::vector<std::string> texts;
    for (const TestMessageBoxEntry& e : TestMessageBoxLog())
        texts.push_back(e.text);
    return texts;
}

// The suite's game folder as kilnset --set-game-folder stores it, taken away again with this.
class StoredGameFolder {
public:
    explicit StoredGameFolder(const std::string& folder)
    {
        HKEY key = nullptr;
        stored = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kGameFolderKey, 0, nullptr, 0,
                     KEY_ALL_ACCESS, nullptr, &key, nullptr)
            == ERROR_SUCCESS;
        if (!stored)
            return;
        RegSetValueExA(key, kGameFolderValue, 0, REG_SZ,
            reinterpret_cast<const BYTE*>(folder.c_str()), DWORD(folder.size() + 1));
        RegCloseKey(key);
    }
    ~StoredGameFolder() { RegDeleteKeyA(HKEY_LOCAL_MACHINE, kGameFolderKey); }
    StoredGameFolder(const StoredGameFolder&) = delete;
    StoredGameFolder& operator=(const StoredGameFolder&) = delete;

    bool stored = false;
};

// A Hexen II folder made at `game`, its palette lump inside data1/pak0.pak. Its path, or "" when
// the pack could not be made.
inline std::string GameWithPackedPalette(const std::string& game, const std::string& lump)
{
    std::filesystem::create_directories(game + "/data1/pack/gfx");
    std::ofstream(game + "/data1/pack/gfx/palette.lmp", std::ios::binary) << lump;
    const std::string pack = CreatePak(game + "/data1/pack", true);
    if (pack.empty())
        return "";
    std::filesystem::rename(pack, game + "/data1/pak0.pak");
    std::filesystem::remove_all(game + "/data1/pack");
    return game;
}

// A program object on a fresh desktop of the size given, no message boxes logged, its settings
// file in the test's folder.
class ProgramSettingsTest : public TempFolderTest {
protected:
    ProgramSettingsTest(const char* prefix, int width, int height)
        : TempFolderTest(prefix), desktopWidth(width), desktopHeight(height)
    {
    }
    virtual CWinApp& Program() = 0;

    void SetUp() override
    {
        TempFolderTest::SetUp();
        TestResetDesktop(desktopWidth, desktopHeight);
        TestClearMessageBoxLog();
        ini = Path("Pakbench.INI");
        Program().m_pszProfileName = ini.c_str();
    }
    void TearDown() override
    {
        TestClearScripts();
        TestResetDesktop();
        TempFolderTest::TearDown();
    }

    int desktopWidth, desktopHeight;
    std::string ini;
};

class WorkstationTest : public ProgramSettingsTest {
protected:
    explicit WorkstationTest(const char* prefix = "pak") : ProgramSettingsTest(prefix, 800, 600) {}
    CWinApp& Program() override { return app; }

    std::string Profile(const char* section, const char* key) const
    {
        char value[1024];
        GetPrivateProfileStringA(section, key, "\x01", value, sizeof value, ini.c_str());
        return value;
    }
    bool HasKey(const char* section, const char* key) const
    {
        return Profile(section, key) != "\x01";
    }
    void SetProfile(const char* section, const char* key, const char* value) const
    {
        ASSERT_TRUE(WritePrivateProfileStringA(section, key, value, ini.c_str()));
    }

    CWinApp app{"Pakbench"};
};
