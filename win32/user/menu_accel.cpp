// Accelerator tables: loaded from the resource compiler's 8-byte entries or made in code, and
// turned into WM_COMMAND by TranslateAccelerator.
#include "win32/user/user_internal.h"
#include "win32/menu.h"

#include <map>
#include <mutex>
#include <vector>

namespace {
// Keeps accelerator tables in a map from handle to entry list and turns matching key messages into
// WM_COMMAND. Tables come in from a caller's array or from a resource, and both ways end in Store,
// which hands out the handle. Readers go through Copy, so accelLock is held just for the lookup
// and not while messages are sent. TranslateAcceleratorA compares a key message with the copied
// entries in order, and the first match decides the result.
std::mutex accelLock;
std::map<HACCEL, std::vector<ACCEL>>& Tables()
{
    static auto* t = new std::map<HACCEL, std::vector<ACCEL>>();
    return *t;
}
uintptr_t nextAccel = 0x50000;

HACCEL Store(std::vector<ACCEL> entries)
{
    std::lock_guard<std::mutex> g(accelLock);
    // Handles are counted up in steps of 4 and not reused: the first is 0x50004, the next 0x50008.
    HACCEL h = (HACCEL)(nextAccel += 4);
    Tables()[h] = std::move(entries);
    return h;
}

bool Copy(HACCEL h, std::vector<ACCEL>* out)
{
    std::lock_guard<std::mutex> g(accelLock);
    auto it = Tables().find(h);
    if (it == Tables().end())
        return false;
    *out = it->second;
    return true;
}

// The pop-up of `menu` that holds the command, for WM_INITMENUPOPUP.
HMENU PopupHolding(HMENU menu, UINT cmd, int* index, int depth = 0)
{
    int n = GetMenuItemCount(menu);
    // The depth limit ends the recursion after eight levels, even if a menu were nested in itself.
    for (int i = 0; i < n && depth < 8; i++) {
        HMENU sub = GetSubMenu(menu, i);
        if (!sub)
            continue;
        if (GetMenuState(sub, cmd, MF_BYCOMMAND) != (UINT)-1) {
            *index = i;
            // The deeper call overwrites index only when it finds a pop-up, so index belongs to
            // whichever pop-up is returned.
            HMENU deeper = PopupHolding(sub, cmd, index, depth + 1);
            return deeper ? deeper : sub;
        }
    }
    return nullptr;
}
} // namespace

HACCEL CreateAcceleratorTableA(LPACCEL entries, int count)
{
    if (!entries || count <= 0) {
        UserSetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Store(std::vector<ACCEL>(entries, entries + count));
}

BOOL DestroyAcceleratorTable(HACCEL table)
{
    std::lock_guard<std::mutex> g(accelLock);
    return Tables().erase(table) ? TRUE : FALSE;
}

int CopyAcceleratorTableA(HACCEL table, LPACCEL out, int count)
{
    std::vector<ACCEL> v;
    if (!Copy(table, &v))
        return 0;
    if (!out)
        return (int)v.size();
    int n = std::min(count, (int)v.size());
    for (int i = 0; i < n; i++)
        out[i] = v[(size_t)i];
    return n;
}

HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name)
{
    HRSRC r = FindResourceA(instance, name, RT_ACCELERATOR);
    if (!r)
        return nullptr;
    const BYTE* p = (const BYTE*)LockResource(LoadResource(instance, r));
    DWORD size = SizeofResource(instance, r);
    std::vector<ACCEL> v;
    // A cut-off entry at the end is ignored: 20 bytes give entries at 0 and 8, and 16 + 8 is past
    // the end.
    for (DWORD at = 0; p && at + 8 <= size; at += 8) {
        WORD flags = (WORD)(p[at] | (p[at + 1] << 8));
        ACCEL a;
        a.fVirt = (BYTE)(flags & 0x7F);
        a.key = (WORD)(p[at + 2] | (p[at + 3] << 8));
        a.cmd = (WORD)(p[at + 4] | (p[at + 5] << 8));
        v.push_back(a);
        // Bit 0x80 marks the last entry, which is already stored here. Flags 0x83 give fVirt 0x03
        // and end the table.
        if (flags & 0x80)
            break;
    }
    if (v.empty()) {
        UserSetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Store(std::move(v));
}

int TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg)
{
    if (!msg || !IsWindow(hwnd))
        return 0;
    UINT m = msg->message;
    bool key = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
    bool chr = m == WM_CHAR || m == WM_SYSCHAR;
    if (!key && !chr)
        return 0;
    std::vector<ACCEL> v;
    if (!Copy(table, &v)) {
        UserSetLastError(1403); // ERROR_INVALID_ACCEL_HANDLE
        return 0;
    }
    bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    // Bit 29 of lParam is the message's own record of Alt being held.
    bool alt = GetKeyState(VK_MENU) < 0 || (msg->lParam & (1 << 29));
    for (const ACCEL& a : v) {
        bool match;
        if (a.fVirt & FVIRTKEY) {
            // Modifiers must agree exactly, so an entry for Ctrl+S does not fire on Ctrl+Shift+S.
            match = key && a.key == (WORD)msg->wParam && ((a.fVirt & FSHIFT) != 0) == shift
                && ((a.fVirt & FCONTROL) != 0) == ctrl && ((a.fVirt & FALT) != 0) == alt;
        } else {
            // Shift and Ctrl are not compared here, because they have already shaped the
            // character.
            match = chr && a.key == (WORD)msg->wParam && ((a.fVirt & FALT) != 0) == alt;
        }
        if (!match)
            continue;
        HMENU menu = GetMenu(hwnd);
        UINT state = menu ? GetMenuState(menu, a.cmd, MF_BYCOMMAND) : (UINT)-1;
        // The program gets the chance to enable or grey its items first, so the state is read
        // again afterwards.
        if (state != (UINT)-1 && !(a.fVirt & FNOINVERT)) {
            SendMessageA(hwnd, WM_INITMENU, (WPARAM)menu, 0);
            int index = 0;
            if (HMENU pop = PopupHolding(menu, a.cmd, &index))
                SendMessageA(hwnd, WM_INITMENUPOPUP, (WPARAM)pop, MAKELPARAM(index, 0));
            state = GetMenuState(menu, a.cmd, MF_BYCOMMAND);
        }
        // A command whose menu item is disabled is eaten without being carried out.
        if (state != (UINT)-1 && (state & (MF_GRAYED | MF_DISABLED)))
            return 1;
        // The 1 in the high word tells the program that the command came from an accelerator. A
        // command with no menu item is sent too.
        SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}
