// The application object's settings file and message box.
#include "mfc/CWinApp.h"
#include "win32/testing.h"
#include "support/TempFolder.h"

class CWinAppTest : public TempFolderTest {
protected:
    CWinAppTest() : TempFolderTest("app") {}
};

TEST_F(CWinAppTest, ProfileFunctionsReadAndWriteTheSettingsFile)
{
    // Constructing the object makes it the one AfxGetApp answers, so each test builds its own.
    CWinApp app("Pakbench");
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_STREQ(AfxGetAppName(), "Pakbench");
    std::string ini = Path("Pakbench.INI");
    // Redirected before the first read or write, so the profile calls work on the file in the test
    // folder.
    app.m_pszProfileName = ini.c_str();
    EXPECT_EQ(app.GetProfileString("Paths", "DefaultPath"), CString(""));
    // A missing key gives the caller's default, or an empty string if none is passed.
    EXPECT_EQ(app.GetProfileString("Paths", "DefaultPath", "C:\\Quake\\"), CString("C:\\Quake\\"));
    EXPECT_EQ(app.GetProfileInt("WinPosition", "WinCx", 500), 500u);
    ASSERT_TRUE(app.WriteProfileString("Paths", "DefaultPath", "C:\\Quake\\"));
    ASSERT_TRUE(app.WriteProfileInt("WinPosition", "WinCx", 640));
    ASSERT_TRUE(app.WriteProfileInt("WinPosition", "WinX", -20));
    EXPECT_EQ(app.GetProfileString("Paths", "DefaultPath"), CString("C:\\Quake\\"));
    EXPECT_EQ(app.GetProfileInt("WinPosition", "WinCx", 500), 640u);
    // The function answers an unsigned value, so -20 has to be cast back.
    EXPECT_EQ((int)app.GetProfileInt("WinPosition", "WinX", 0), -20);
    // Reading the raw file shows that the values reached the disk as key=value lines.
    std::string text = ReadBytes("Pakbench.INI");
    EXPECT_NE(text.find("WinCx=640"), std::string::npos) << text;

    std::string longValue(3000, 'x');
    ASSERT_TRUE(app.WriteProfileString("Long", "Value", longValue.c_str()));
    EXPECT_EQ(app.GetProfileString("Long", "Value").GetLength(), 3000);
    // A null value removes the key, so the next read falls back to its default.
    ASSERT_TRUE(app.WriteProfileString("Paths", "DefaultPath", nullptr));
    EXPECT_EQ(app.GetProfileString("Paths", "DefaultPath", "gone"), CString("gone"));
}

TEST_F(CWinAppTest, TheFileLiesBesideTheProgramUnlessThatFolderIsClosed)
{
    // An extension is replaced by .INI, and a name without one gets it appended.
    EXPECT_EQ(CWinApp::DefaultProfilePath(folder + "/Pakbench"), folder + "/Pakbench.INI");
    EXPECT_EQ(CWinApp::DefaultProfilePath(folder + "/Kilnset.exe"), folder + "/Kilnset.INI");
    char windows[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryA(windows, sizeof windows), 0u);
    // The folder does not exist below /proc, so the path falls back to the Windows directory.
    EXPECT_EQ(CWinApp::DefaultProfilePath("/proc/no-such-folder/Pakbench"),
        std::string(windows) + "/Pakbench.INI");
    CWinApp app;
    // Cuts the default profile path at its last slash, adds the program name and derives the path
    // again. Both results must agree, which ties the constructor to DefaultProfilePath.
    std::string beside = CWinApp::DefaultProfilePath(
        std::string(app.m_pszProfileName).substr(0, std::string(app.m_pszProfileName).rfind('/'))
        + "/" + app.m_pszExeName);
    EXPECT_EQ(beside, app.m_pszProfileName);
}

TEST_F(CWinAppTest, RegistryKeyMovesTheSettingsIntoTheRegistry)
{
    CWinApp app("Kilnset");
    std::string ini = Path("Kilnset.INI");
    app.m_pszProfileName = ini.c_str();
    // From here the same profile calls use the registry. The file path set above stays in place to
    // show that nothing is written there.
    app.SetRegistryKey("Kelbor Tests");
    ASSERT_TRUE(app.WriteProfileString("Settings", "Map", "start.map"));
    ASSERT_TRUE(app.WriteProfileInt("Settings", "Level", 3));
    EXPECT_EQ(app.GetProfileString("Settings", "Map"), CString("start.map"));
    EXPECT_EQ(app.GetProfileInt("Settings", "Level", 0), 3u);
    EXPECT_EQ(app.GetProfileInt("Settings", "Missing", 9), 9u);
    EXPECT_EQ(ReadBytes("Kilnset.INI"), "") << "nothing in the file";
    HKEY key = nullptr;
    // The path is built from the registry key, the application name and the section.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kelbor Tests\\Kilnset\\Settings", 0,
                  KEY_READ, &key),
        ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(CWinAppTest, MessageBoxesCarryTheApplicationsName)
{
    CWinApp app("Pakbench");
    TestClearMessageBoxLog();
    // Queues the answer, so the box returns without a user.
    TestScriptMessageBox(IDYES);
    EXPECT_EQ(AfxMessageBox("Delete it?", MB_YESNO), IDYES);
    auto log = TestMessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "Delete it?");
    EXPECT_EQ(log[0].caption, "Pakbench");
    // The type arrives as passed, with no icon flag added.
    EXPECT_EQ(log[0].type, (UINT)MB_YESNO);
}

TEST_F(CWinAppTest, IconsFromTheProgramAndTheSystem)
{
    CWinApp app("Pakbench");
    HICON hand = app.LoadStandardIcon(IDI_HAND);
    EXPECT_NE(hand, nullptr);
    // System icons are shared: loading one again gives the same handle, and it needs no
    // DestroyIcon.
    EXPECT_EQ(hand, LoadIconA(nullptr, IDI_HAND));
    EXPECT_EQ(app.LoadIcon(4711), nullptr) << "the test program has no icon resources";
    EXPECT_NE(app.LoadStandardCursor(IDC_ARROW), nullptr);
}
