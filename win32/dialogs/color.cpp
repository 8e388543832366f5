// The colour chooser: a scripted answer on the headless desktop.
#include "win32/dialogs/dialogs_internal.h"

BOOL ChooseColorA(LPCHOOSECOLOR cc)
{
    dialogs::SetError(0);
    if (!cc || cc->lStructSize != sizeof(CHOOSECOLORA)) {
        dialogs::SetError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    auto& s = user::Script();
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
