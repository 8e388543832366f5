// The test driver: tests run program code in-process on the headless desktop and drive it as a
// person would, then look at the messages, the message-box log and the pixels.
#pragma once
#include "win32/windows.h"

#include <cstdint>
#include <string>
#include <vector>

// Puts the desktop back to a fresh state for the next test: destroys the calling thread's windows,
// empties its queue and timers, releases keys, capture, focus, the clock and every script.
void TestResetDesktop(int width = 800, int height = 600);

// Retrieves and dispatches at most `limit` messages of the calling thread (translating keys),
// never waiting. Stops early when the queue is empty or WM_QUIT comes (its code goes to *quitCode
// when given). Answers the number of messages dispatched.
int TestPump(int limit, int* quitCode = nullptr);

// Input, in desktop (screen) coordinates. Button 0 left, 1 right, 2 middle.
void TestMouseMove(int x, int y);
void TestMouseDown(int x, int y, int button = 0);
void TestMouseUp(int x, int y, int button = 0);
void TestClick(int x, int y, int button = 0);
void TestKeyDown(int vk, bool repeat = false);
void TestKeyUp(int vk);
void TestKeyPress(int vk);
// Types printable ASCII text as key presses (with Shift where the character needs it).
void TestTypeText(const char* text);
// Text as a keyboard of any layout delivers it (UTF-8, the ANSI code page): a WM_CHAR for each
// byte of each character. No key messages.
void TestInputText(const char* utf8);
// Turns the wheel at a screen point: clicks notches (positive away from the user).
void TestMouseWheel(int x, int y, int clicks);
// Drops files from the desktop at a screen point, as a file manager would: the window there
// that accepts files (or its nearest accepting parent) is posted WM_DROPFILES. Answers whether
// one took them.
BOOL TestDropFiles(int x, int y, const std::vector<std::string>& files);
// Posts WM_COMMAND with the command id (lParam 0) to the window.
BOOL TestPostCommand(HWND hwnd, WORD id);

// Scripted answers, used in order, one per box or dialog.
void TestScriptMessageBox(int answer);
// A path for the next GetOpenFileName/GetSaveFileName, or NULL for Cancel.
void TestScriptFileName(const char* path);
// The next ChooseColor: chosen (with the colour) or cancelled.
void TestScriptColor(BOOL ok, COLORREF color);
// The next PrintDlg (print or set-up): taken with the copies and orientation, or cancelled.
void TestScriptPrint(BOOL ok, int copies = 1, BOOL landscape = FALSE);
// The next PageSetupDlg: taken with the orientation and the margins (in the caller's units; NULL
// keeps the caller's or the default margins), or cancelled.
void TestScriptPageSetup(BOOL ok, BOOL landscape = FALSE, const RECT* margins = nullptr);
void TestClearScripts(void);
// With this on, an unscripted MessageBox shows its modal box on the headless desktop too, so a
// test can answer it with input from another thread (off by default: unscripted boxes cancel).
void TestInteractiveMessageBoxes(BOOL on);
// With this on, an unscripted open, save or colour dialog (and the folder browser) shows its
// interactive form on the headless desktop, for a test to drive with input from another thread.
void TestInteractiveCommonDialogs(BOOL on);
int TestScriptsLeft(void);

// Every message box shown, in order (scripted or not).
struct TestMessageBoxEntry {
    std::string text;
    std::string caption;
    UINT type;
    int answer;
};
std::vector<TestMessageBoxEntry> TestMessageBoxLog(void);
void TestClearMessageBoxLog(void);

// The clock GetTickCount and timers read. Once set it only moves when a test moves it.
void TestSetTickCount(DWORD ticks);
void TestAdvanceClock(DWORD ms);
void TestReleaseClock(void);

// The memory GlobalMemoryStatus reports. TestResetDesktop fixes it at a gigabyte with three
// quarters free, so a picture holding the free-memory gauge does not follow the machine's load;
// TestReleaseMemory gives back the machine's own figures.
void TestSetMemory(unsigned long long total, unsigned long long available);
void TestReleaseMemory(void);

// Pixels as 0x00RRGGBB, top-down.
struct TestImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[(size_t)y * width + x]; }
};
BOOL TestCaptureDesktop(TestImage* out);
// The window's rectangle (frame included), cut to the desktop.
BOOL TestCaptureWindow(HWND hwnd, TestImage* out);
// Writes an 8-bit RGB PNG (beside the target, then renamed over it). Answers TRUE on success.
BOOL TestWritePng(const TestImage& image, const char* path);
