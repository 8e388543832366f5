// Help files are plain text read from anywhere: any bytes either show in the help window, which
// then paints and scrolls, or are refused as not text, never a read outside them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/formats/FuzzFile.h"
#include "fuzz/win32/MachineFonts.h"
#include "win32/testing.h"
#include "win32/testing_media.h"
#include "win32/windows.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("KELBOR_HOME", "/tmp/kelbor-fuzz-help", 0);
    TestResetDesktop(640, 480);
    LoadMachineFonts();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    static const FuzzFolder folder;
    const std::string path = folder.Write("input.txt", data, size);
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool isText = text.find('\0') == std::string::npos;
    if ((WinHelpA(nullptr, path.c_str(), HELP_CONTENTS, 0) != FALSE) != isText)
        std::abort();
    std::vector<TestHelpWindow> shown = TestHelpWindows();
    if (shown.size() != (isText ? 1u : 0u) || (isText && shown[0].text != text))
        std::abort();
    if (isText) {
        HWND w = shown[0].hwnd;
        UpdateWindow(w);
        for (int key : {VK_NEXT, VK_DOWN, VK_NEXT, VK_UP, VK_HOME}) {
            SendMessageA(w, WM_KEYDOWN, WPARAM(key), 0);
            UpdateWindow(w);
        }
    }
    WinHelpA(nullptr, path.c_str(), HELP_QUIT, 0);
    TestClearMessageBoxLog();
    TestResetDesktop(640, 480);
    return 0;
}
