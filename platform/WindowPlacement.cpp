/*
 * Keeps a list of window placements, builds a default one, and moves it through a chunk stream
 * together with the screens it was laid out on. After reading, the stored screens are compared
 * with the present ones, and the placements are fitted to the largest screen if the two differ.
 * CurrentWindowEnvironment supplies screens and frame sizes for all of this and asks the system
 * afresh at each call. The list holds pointers that WindowPreferences owns, so placements are
 * deleted before the list is emptied or destroyed.
 */
#include "platform/WindowPlacement.h"

#include <algorithm>
#include <vector>

#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/Stream.h"
#include "win32/windows.h"

void (*WindowEnvironmentHook)(WindowEnvironment* environment) = nullptr;

namespace {

// A rectangle of four 16-bit values, a 16-bit point, a 32-bit scale and a 16-bit kind: 8 + 4 + 4 +
// 2. Transfer checks a stored count against it, so five placements need 90 bytes left.
constexpr int32_t kPlacementBytes = 18;
constexpr int32_t kScreenBytes = 8;
constexpr int16_t kKindWindoid = 8;
constexpr int16_t kKindContent = 12;

int TransferRect(ChunkStream* s, RECT* r)
{
    int32_t v[4] = {r->left, r->top, r->right, r->bottom};
    int result = Stream::TransferByCode(s, v, kRecordRect16);
    // The rectangle changes only after a successful read. Sign extension restores coordinates left
    // of or above the origin: 0xFFBC comes back as -68.
    if (result == 0 && s->IsWriting() != 1) {
        r->left = SignExtend16(v[0]);
        r->top = SignExtend16(v[1]);
        r->right = SignExtend16(v[2]);
        r->bottom = SignExtend16(v[3]);
    }
    return result;
}

} // namespace

WindowEnvironment CurrentWindowEnvironment()
{
    // The display and the system's frame sizes; the window layer adds its frame through the hook.
    WindowEnvironment e;
    e.screenCount = 1;
    e.screens[0] = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &e.workArea, 0))
        e.workArea = e.screens[0];
    if (HDC dc = GetDC(nullptr)) {
        e.depth = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
        ReleaseDC(nullptr, dc);
    }
    e.frameWidth = GetSystemMetrics(SM_CXFRAME);
    e.frameHeight = GetSystemMetrics(SM_CYFRAME);
    e.captionHeight = GetSystemMetrics(SM_CYCAPTION);
    e.dialogFrameWidth = GetSystemMetrics(SM_CXDLGFRAME);
    e.dialogFrameHeight = GetSystemMetrics(SM_CYDLGFRAME);
    e.smallCaptionHeight = GetSystemMetrics(SM_CYSMCAPTION);
    // The hook runs last and so can replace anything gathered above, including the screen count;
    // the clamp after it keeps loops over `screens` inside the array.
    if (WindowEnvironmentHook != nullptr)
        WindowEnvironmentHook(&e);
    e.screenCount = std::clamp(e.screenCount, 0, WindowEnvironment::kMaxScreens);
    return e;
}

int LargestScreen(const WindowEnvironment& e)
{
    int best = -1;
    // Starting below zero lets even a screen of no area be chosen, so -1 means there are no
    // screens. On a tie the earlier screen wins.
    int64_t bestArea = -1;
    for (int i = 0; i < e.screenCount; i++) {
        const RECT& r = e.screens[i];
        int64_t area = int64_t(r.right - r.left) * (r.bottom - r.top);
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    return best;
}

// The order of these steps is the stored format. The first failure ends the transfer, and fields
// already read keep their new values.
int WindowPlacement::Transfer(ChunkStream* s)
{
    int r = TransferRect(s, &rect);
    if (r == 0) {
        int32_t v[2] = {view[0], view[1]};
        r = Stream::TransferByCode(s, v, kRecordPoint16);
        if (r == 0 && s->IsWriting() != 1) {
            view[0] = SignExtend16(v[0]);
            view[1] = SignExtend16(v[1]);
        }
    }
    if (r == 0)
        r = Stream::TransferByCode(s, &scale, kRecordFixed);
    if (r == 0)
        r = s->TransferValue(&kind, kValueInt16);
    return r;
}

// Works in 64 bits so that adding to extreme stored coordinates cannot overflow, and narrows at
// the end. The size is raised to at least 72 each way, then limited to what the screen holds
// inside the window's frame and caption, which are thinner ones for a windoid.
void FitPlacement(WindowPlacement* p, const RECT& screen, const WindowEnvironment& e)
{
    int64_t l = p->rect.left, t = p->rect.top, r = p->rect.right, b = p->rect.bottom;
    r = std::max(r, l + 72);
    b = std::max(b, t + 72);
    int64_t sl = screen.left, st = screen.top, sr = screen.right, sb = screen.bottom;
    int64_t w = r - l, h = b - t;
    bool windoid = p->kind == kKindWindoid;
    if (windoid) {
        w = std::min(w, (sr - sl) - 2 * int64_t(e.dialogFrameWidth));
        h = std::min(h, (sb - st) - 2 * int64_t(e.dialogFrameHeight) - e.smallCaptionHeight);
        t = std::max(t, st + e.dialogFrameHeight + e.smallCaptionHeight);
    } else {
        w = std::min(w, (sr - sl) - 2 * int64_t(e.frameWidth));
        h = std::min(h, (sb - st) - 2 * int64_t(e.frameHeight) - e.captionHeight);
        t = std::max(t, st + e.frameHeight + e.captionHeight);
    }
    t = std::min(t, sb - 6);
    b = t + h - (windoid ? 20 : 0);
    // A window ending left of the screen's right edge keeps that edge, at least 28 inside the left
    // border. Otherwise its left edge is held on the screen: on a screen from 0 to 1024, a window
    // from 1100 to 1400 moves to 996 to 1296, leaving 28 in view.
    if (r < sr) {
        r = std::max(r, sl + 28);
        l = r - w;
    } else {
        l = std::max(l, sl);
        l = std::min(l, sr - 28);
        r = l + w;
    }
    auto clamp32 = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    p->rect = RECT{clamp32(l), clamp32(t), clamp32(r), clamp32(b)};
}

WindowPreferences::~WindowPreferences()
{
    ClearPlacements();
    if (list_ != nullptr)
        list_->Destroy();
}

int32_t WindowPreferences::GetCount() const { return list_ != nullptr ? list_->GetCount() : 0; }

WindowPlacement* WindowPreferences::GetPlacement(int32_t index) const
{
    WindowPlacement* p = nullptr;
    if (list_ != nullptr)
        list_->GetItem(index, &p);
    return p;
}

int WindowPreferences::AddPlacement(const RECT& rect, Fixed scale, int16_t kind)
{
    // The list is created on first use, here or in Transfer.
    if (list_ == nullptr && (list_ = DynArray::Create(0, sizeof(WindowPlacement*), 4)) == nullptr)
        return -4;
    WindowPlacement* p = new WindowPlacement;
    p->rect = rect;
    p->scale = scale;
    p->kind = kind;
    int r = list_->Append(&p);
    // A pointer the list did not take has no other owner, so it is deleted here.
    if (r < 0) {
        delete p;
        return r;
    }
    return 0;
}

void WindowPreferences::ClearPlacements()
{
    if (list_ == nullptr)
        return;
    // The objects go first, while the list can still supply their pointers; the empty list is kept
    // for reuse.
    for (int32_t i = 0; i < list_->GetCount(); i++)
        delete GetPlacement(i);
    list_->SetCount(0);
}

void WindowPreferences::Reset()
{
    PreferenceGroup::Reset();
    // Without this the default layout would be added after the old placements.
    ClearPlacements();
    MakeDefaultLayout();
}

// Lays out a 54 by 174 windoid left of the content area, the content itself, and two windows
// stacked over its right part, the upper at half scale. Without a frame the content is an empty
// rectangle at the origin.
void WindowPreferences::MakeDefaultLayout()
{
    WindowEnvironment e = CurrentWindowEnvironment();
    RECT c = e.hasFrame ? e.content : RECT{};
    AddPlacement(RECT{c.left - 68, c.top + 15, c.left - 14, c.top + 189}, kFixedOne, kKindWindoid);
    AddPlacement(c, kFixedOne, kKindContent);
    int32_t bottom = c.bottom - (e.hasFrame ? e.infoLineHeight : 0);
    int32_t left = c.left + (e.toolStripFloats ? 204 : 258);
    // Halves the height rounding down for negative heights too: 601 gives 300 and -3 gives -2.
    int32_t middle = int32_t(c.top
        + ((int64_t(bottom) - c.top) >= 0 ? (int64_t(bottom) - c.top) / 2
                                          : -((c.top - int64_t(bottom) + 1) / 2)));
    auto inset = [&](int32_t top, int32_t bot) {
        return RECT{left + e.frameWidth, top + e.frameHeight + e.captionHeight,
            c.right - e.frameWidth, bot - e.frameHeight};
    };
    AddPlacement(inset(c.top, middle), kFixedOne / 2, 1);
    AddPlacement(inset(middle, bottom), kFixedOne, 7);
}

// Screens are compared by position, so the same screens in another order do not match.
int WindowPreferences::MatchesScreens(const RECT* rects, int32_t count) const
{
    WindowEnvironment e = CurrentWindowEnvironment();
    if (count != e.screenCount)
        return 0;
    for (int32_t i = 0; i < count; i++) {
        const RECT& a = rects[i];
        const RECT& b = e.screens[i];
        if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom)
            return 0;
    }
    return 1;
}

int WindowPreferences::ApplyPlacements()
{
    WindowEnvironment e = CurrentWindowEnvironment();
    int screen = LargestScreen(e);
    if (screen < 0)
        return 1;
    for (int32_t i = 0; i < GetCount(); i++)
        FitPlacement(GetPlacement(i), e.screens[screen], e);
    return 1;
}

int WindowPreferences::Transfer(ChunkStream* s)
{
    if (s->IsWriting() == 1) {
        int16_t n = int16_t(GetCount());
        int r = s->TransferValue(&n, kValueInt16);
        for (int32_t i = 0; i < n && r == 0; i++)
            r = GetPlacement(i)->Transfer(s);
        // The present screens are stored after the placements so that a later read can tell
        // whether the layout still applies.
        WindowEnvironment e = CurrentWindowEnvironment();
        int16_t m = int16_t(e.screenCount);
        if (r == 0)
            r = s->TransferValue(&m, kValueInt16);
        for (int i = 0; i < m && r == 0; i++)
            r = TransferRect(s, &e.screens[i]);
        return r;
    }
    int16_t n = 0;
    int r = s->TransferValue(&n, kValueInt16);
    // Records that the stream held a count of zero; the current placements then stay.
    readNone_ = r == 0 && n == 0;
    if (r != 0 || n == 0)
        return r;
    // A count the chunk cannot hold is damage; the placements stay as they were.
    if (n < 0 || int64_t(n) * kPlacementBytes > StreamBytesLeft(s))
        return -1;
    // The old placements go only once the count has passed its checks. A failure further on leaves
    // those read so far in the list.
    ClearPlacements();
    for (int32_t i = 0; i < n && r == 0; i++) {
        WindowPlacement* p = new WindowPlacement;
        r = p->Transfer(s);
        if (r == 0 && list_ == nullptr
            && (list_ = DynArray::Create(0, sizeof(WindowPlacement*), 4)) == nullptr)
            r = -4;
        if (r == 0 && list_->Append(&p) < 0)
            r = -4;
        // On failure the new placement never entered the list, so it is deleted here.
        if (r != 0)
            delete p;
    }
    int16_t m = 0;
    if (r == 0)
        r = s->TransferValue(&m, kValueInt16);
    // The count is checked before it sizes the vector below.
    if (r == 0 && (m < 0 || int64_t(m) * kScreenBytes > StreamBytesLeft(s)))
        r = -1;
    std::vector<RECT> screens(r == 0 ? size_t(m) : 0);
    for (size_t i = 0; i < screens.size() && r == 0; i++)
        r = TransferRect(s, &screens[i]);
    // On unchanged screens the placements keep their exact stored positions.
    if (r == 0 && MatchesScreens(screens.data(), int32_t(screens.size())) == 0)
        ApplyPlacements();
    return r;
}
