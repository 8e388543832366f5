/*
 * Checks loading libraries, looking up their entries and the error codes and message texts of
 * failures. A library goes from LoadLibraryA through GetProcAddress to FreeLibrary, and files
 * written to the test folder provide the failing cases. PATH and the current directory are changed
 * for some loads and set back afterwards, since the whole process shares them.
 */
#include "kernel_fixture.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace {

class LibraryTest : public KernelFolder {};

TEST_F(LibraryTest, LoadsCallsAndFrees)
{
    HMODULE library = LoadLibraryA(KELBOR_TEST_LIBRARY);
    ASSERT_NE(library, nullptr);
    // The cast goes through void* because the looked-up type and the real signature are unrelated
    // function types. The call then proves that the address is usable.
    auto entry = reinterpret_cast<int (*)(int)>(
        reinterpret_cast<void*>(GetProcAddress(library, "KelborTestEntry")));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry(20), 41);
    char path[MAX_PATH];
    EXPECT_GT(GetModuleFileNameA(library, path, sizeof path), 0u);
    EXPECT_NE(std::string(path).find("KelborTest.dll"), std::string::npos);
    EXPECT_TRUE(FreeLibrary(library));
    // The library was loaded once, so the first release ends the handle and a second one must
    // fail.
    EXPECT_FALSE(FreeLibrary(library));
}

TEST_F(LibraryTest, FailuresGiveWin32Codes)
{
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(Path("Brushcut.dll").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    // Simple MAPI is there only while a mail program is: here PATH names a folder without one.
    const char* path = std::getenv("PATH");
    // The value is copied because setenv may invalidate the pointer that getenv gave.
    const std::string oldPath = path ? path : "";
    setenv("PATH", folder.c_str(), 1);
    EXPECT_EQ(LoadLibraryA("MAPI32.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    // An executable of this name in the only PATH folder makes the mail library available. The
    // load then succeeds under a name in lower case, and only some entries exist.
    WriteBytes("xdg-email", "#!/bin/sh\n");
    chmod(Path("xdg-email").c_str(), 0755);
    HMODULE mail = LoadLibraryA("mapi32.dll");
    EXPECT_NE(mail, nullptr);
    EXPECT_NE(GetProcAddress(mail, "MAPISendDocuments"), nullptr);
    EXPECT_EQ(GetProcAddress(mail, "MAPISendMail"), nullptr);
    EXPECT_TRUE(FreeLibrary(mail));
    setenv("PATH", oldPath.c_str(), 1);

    // This file exists but cannot be loaded, which must be told apart from a missing one by its
    // code.
    WriteBytes("Lampcast.dll", "not a library");
    EXPECT_EQ(LoadLibraryA(Path("Lampcast.dll").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_EXE_FORMAT));

    HMODULE library = LoadLibraryA(KELBOR_TEST_LIBRARY);
    ASSERT_NE(library, nullptr);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(library, "LampcastEntry"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    FreeLibrary(library);

    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call stores the address of its own buffer in the
    // pointer, hence the cast of &text and the size 0. The caller owns that buffer and frees it
    // with LocalFree, which answers null on success.
    char* text = nullptr;
    DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, ERROR_PROC_NOT_FOUND, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<LPSTR>(&text), 0, nullptr);
    ASSERT_GT(n, 0u);
    EXPECT_STREQ(text, "The specified procedure could not be found.\r\n");
    EXPECT_EQ(LocalFree(text), nullptr);
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 999999, 0,
                  reinterpret_cast<LPSTR>(&text), 0, nullptr),
        0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MR_MID_NOT_FOUND));
}

TEST_F(LibraryTest, ABareNameIsFoundInTheCurrentDirectory)
{
    char old[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryA(sizeof old, old), 0u);
    std::string source = KELBOR_TEST_LIBRARY;
    ASSERT_TRUE(CopyFileA(source.c_str(), Path("SIGHTMAP.DLL").c_str(), FALSE));
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    HMODULE library = LoadLibraryA("Sightmap.dll");
    // The directory is set back before the result is checked, so that a failed load cannot leave
    // later tests in this folder.
    SetCurrentDirectoryA(old);
    ASSERT_NE(library, nullptr);
    EXPECT_NE(GetProcAddress(library, "KelborTestEntry"), nullptr);
    FreeLibrary(library);
}

} // namespace
