// A temporary folder, an application object whose settings file lies in it, and a fresh
// headless desktop with an empty message-box log.
#pragma once
#include "mfc/CWinApp.h"
#include "support/TempFolder.h"
#include "win32/testing.h"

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

class WorkstationTest : public TempFolderTest {
protected:
    explicit WorkstationTest(const char* prefix = "pak") : TempFolderTest(prefix) {}

    void SetUp() override
    {
        TempFolderTest::SetUp();
        TestResetDesktop();
        TestClearMessageBoxLog();
        ini = Path("Pakbench.INI");
        app.m_pszProfileName = ini.c_str();
    }
    void TearDown() override
    {
        TestClearScripts();
        TestResetDesktop();
        TempFolderTest::TearDown();
    }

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
    std::string ini;
};
