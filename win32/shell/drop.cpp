// Files dropped from the desktop: WM_DROPFILES to the window that accepts them, with the names
// in a DROPFILES block the window reads through DragQueryFile.
#include "win32/shell.h"
#include "win32/user.h"
#include "win32/gdi.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The block behind a handle, or null when the handle is not a live drop.
const DROPFILES* Block(HDROP drop, SIZE_T* size)
{
    *size = drop ? GlobalSize((HGLOBAL)drop) : 0;
    // A null handle was given size 0 above, so it is refused here along with blocks too small for
    // the header.
    if (*size < sizeof(DROPFILES))
        return nullptr;
    auto* d = (const DROPFILES*)drop;
    // The names must start after the header and inside the block. Wide-character lists are refused
    // because Names reads single bytes.
    if (d->pFiles < sizeof(DROPFILES) || d->pFiles >= *size || d->fWide)
        return nullptr;
    return d;
}

// The names in the block, never reading past its end.
std::vector<std::string> Names(const DROPFILES* d, SIZE_T size)
{
    std::vector<std::string> out;
    const char* p = (const char*)d + d->pFiles;
    const char* end = (const char*)d + size;
    // An empty string ends the list. A last name with no terminator inside the block is dropped.
    while (p < end && *p) {
        const char* z = (const char*)memchr(p, 0, (size_t)(end - p));
        if (!z)
            break;
        out.emplace_back(p, z);
        p = z + 1;
    }
    return out;
}

} // namespace

void DragAcceptFiles(HWND hwnd, BOOL accept)
{
    if (!IsWindow(hwnd))
        return;
    LONG ex = GetWindowLongA(hwnd, GWL_EXSTYLE);
    SetWindowLongA(
        hwnd, GWL_EXSTYLE, accept ? ex | WS_EX_ACCEPTFILES : ex & ~(LONG)WS_EX_ACCEPTFILES);
}

UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT size)
{
    SIZE_T bytes;
    const DROPFILES* d = Block(drop, &bytes);
    if (!d)
        return 0;
    std::vector<std::string> names = Names(d, bytes);
    // This index asks for the number of files instead of a name.
    if (index == 0xFFFFFFFFu)
        return (UINT)names.size();
    if (index >= names.size())
        return 0;
    const std::string& name = names[index];
    // The length excludes the terminator, so the caller's buffer needs one byte more.
    if (!buffer)
        return (UINT)name.size();
    if (size == 0)
        return 0;
    // With size 4, "/a/bc" is cut to "/a/" and 3 is returned.
    size_t n = std::min<size_t>(name.size(), size - 1);
    memcpy(buffer, name.data(), n);
    buffer[n] = 0;
    return (UINT)n;
}

BOOL DragQueryPoint(HDROP drop, LPPOINT pt)
{
    SIZE_T bytes;
    const DROPFILES* d = Block(drop, &bytes);
    if (!d || !pt)
        return FALSE;
    *pt = d->pt;
    // The point is filled in either way; the result tells whether it lay in the client area.
    return !d->fNC;
}

void DragFinish(HDROP drop)
{
    SIZE_T bytes;
    if (Block(drop, &bytes))
        GlobalFree((HGLOBAL)drop);
}

BOOL KelborDropFiles(int x, int y, const char* const* files, int count)
{
    if (!files || count <= 0)
        return FALSE;
    POINT at{x, y};
    HWND target = WindowFromPoint(at);
    // Climbs from the window under the point to the nearest one accepting files. It stops at a
    // window without WS_CHILD, where GetParent could give an owner instead.
    while (target && !(GetWindowLongA(target, GWL_EXSTYLE) & WS_EX_ACCEPTFILES))
        target = (GetWindowLongA(target, GWL_STYLE) & WS_CHILD) ? GetParent(target) : nullptr;
    if (!target || !IsWindowEnabled(target))
        return FALSE;
    std::string list;
    // Empty names are skipped, as one would read as the end of the list.
    for (int i = 0; i < count; i++)
        if (files[i] && *files[i]) {
            list += files[i];
            list += '\0';
        }
    if (list.empty())
        return FALSE;
    list += '\0';
    // GMEM_FIXED makes the handle the address itself, which the casts here and in Block rely on.
    HGLOBAL mem = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(DROPFILES) + list.size());
    if (!mem)
        return FALSE;
    auto* d = (DROPFILES*)mem;
    d->pFiles = sizeof(DROPFILES);
    POINT client = at;
    ScreenToClient(target, &client);
    RECT cr;
    GetClientRect(target, &cr);
    d->pt = client;
    d->fNC = !PtInRect(&cr, client);
    memcpy((char*)mem + sizeof(DROPFILES), list.data(), list.size());
    // Once posted, the block belongs to the receiver, which releases it with DragFinish. If
    // posting fails, it is still ours to free.
    if (!PostMessageA(target, WM_DROPFILES, (WPARAM)mem, 0)) {
        GlobalFree(mem);
        return FALSE;
    }
    return TRUE;
}
