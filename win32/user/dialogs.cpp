// Message boxes. On the headless desktop they answer from the test script and log what they
// showed; the common dialogs live in dialogs/.
#include "win32/user/user_internal.h"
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
