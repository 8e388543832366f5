// Message boxes and the common dialogs. On the headless desktop they answer from the test
// script and log what they showed; their interactive forms come with the controls.
#include "win32/user/user_internal.h"
#include "win32/commdlg.h"
#include "win32/testing.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>

using namespace user;

namespace user {
int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type);
}

static std::atomic<bool> interactive{false};
static bool InteractiveBoxes() { return interactive.load(); }
void TestInteractiveMessageBoxes(BOOL on) { interactive = on != FALSE; }

Scripts& user::Script()
{
    static Scripts* s = new Scripts();
    return *s;
}

static thread_local DWORD commDlgError = 0;

DWORD CommDlgExtendedError(void) { return commDlgError; }

// The answer a box gives when nobody chose: its cancelling button.
static int DefaultAnswer(UINT type)
{
    switch (type & 0xF) {
    case MB_OK:
        return IDOK;
    case MB_YESNO:
        return IDNO;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    default:
        return IDCANCEL;
    }
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    if (owner && !IsWindow(owner)) {
        UserSetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    auto& s = Script();
    int answer = 0;
    bool scripted = false;
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (!s.boxes.empty()) {
            answer = s.boxes.front();
            s.boxes.pop_front();
            scripted = true;
        }
    }
    // Without a script a person answers on the SDL desktop; the headless desktop cancels.
    if (!scripted) {
        Backend* b = CurrentBackend();
        if ((b && b->Owns(ThisThread())) || InteractiveBoxes())
            answer = ShowMessageBox(owner, text, caption, type);
        if (!answer)
            answer = DefaultAnswer(type);
    }
    std::lock_guard<std::mutex> g(s.lock);
    s.log.push_back(
        TestMessageBoxEntry{text ? text : "", caption ? caption : "Error", type, answer});
    return answer;
}

static BOOL FileDialog(LPOPENFILENAMEA ofn)
{
    commDlgError = 0;
    if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEA)) {
        commDlgError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    auto& s = Script();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.files.empty())
        return FALSE; // nobody to choose: cancelled
    auto [ok, path] = s.files.front();
    s.files.pop_front();
    if (!ok)
        return FALSE;
    if (!ofn->lpstrFile || path.size() + 2 > ofn->nMaxFile) {
        if (ofn->lpstrFile && ofn->nMaxFile >= 2) {
            // Win32 leaves the needed size in the first two bytes.
            WORD need = (WORD)(path.size() + 1);
            memcpy(ofn->lpstrFile, &need, 2);
        }
        commDlgError = FNERR_BUFFERTOOSMALL;
        return FALSE;
    }
    memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    ofn->lpstrFile[path.size() + 1] = 0; // a multi-select list ends with two zeros
    size_t slash = path.find_last_of("/\\");
    size_t name = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.find('.', name);
    ofn->nFileOffset = (WORD)name;
    ofn->nFileExtension = (WORD)(dot == std::string::npos ? path.size() : dot + 1);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        snprintf(ofn->lpstrFileTitle, ofn->nMaxFileTitle, "%s", path.c_str() + name);
    }
    return TRUE;
}

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return FileDialog(ofn); }
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return FileDialog(ofn); }

BOOL ChooseColorA(LPCHOOSECOLOR cc)
{
    commDlgError = 0;
    if (!cc || cc->lStructSize != sizeof(CHOOSECOLORA)) {
        commDlgError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    auto& s = Script();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.colors.empty())
        return FALSE;
    auto [ok, color] = s.colors.front();
    s.colors.pop_front();
    if (!ok)
        return FALSE;
    cc->rgbResult = color & 0x00FFFFFF;
    return TRUE;
}
