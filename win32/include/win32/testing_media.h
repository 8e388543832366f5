// Test driver additions for sound, help, the shell and the caret: what the stand-in did, and
// scripted answers for the folder browser.
#pragma once
#include "win32/testing.h"

#include <string>
#include <vector>

// The sound PlaySound started last, and whether it is still playing on the test clock (a
// sound lasts its length in frames; a looping one until stopped).
struct TestSoundInfo {
    bool playing = false;
    bool loop = false;
    bool isDefault = false; // the default beep stood in for a missing or malformed sound
    std::string source; // the file path, resource name or alias as given
    int channels = 0;
    int rate = 0;
    int bits = 0;
    size_t frames = 0;
};
BOOL TestCurrentSound(TestSoundInfo* out);
// Every sound started, in order, MessageBeep included (its source reads "MessageBeep <type>").
std::vector<TestSoundInfo> TestSoundLog(void);
void TestClearSoundLog(void);

// The next SHBrowseForFolder: the chosen folder, NULL for Cancel, or "" to confirm the folder
// the program selected from its callback. Unscripted browsers on the
// headless desktop are cancelled.
void TestScriptFolder(const char* path);
void TestClearFolderScripts(void);
// The program ShellExecute uses to open documents and folders (default: xdg-open on PATH;
// "" means none). The path is run with the document as its one argument.
void TestSetShellOpener(const char* program);
void TestResetShellOpener(void);

// The help windows WinHelp has open, and the text each shows.
struct TestHelpWindow {
    HWND hwnd;
    std::string file;
    std::string text;
};
std::vector<TestHelpWindow> TestHelpWindows(void);

// Puts the clipboard, the caret, sounds, the folder script and the shell's opener back to their
// start for the next test (help windows go with the desktop's windows).
void TestResetShellAndMedia(void);
