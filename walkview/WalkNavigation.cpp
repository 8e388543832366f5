/*
 * Turns held keys and the pointer's place in the pane into small signed counts, looks those counts
 * up as distances and turns, and moves the observer by the result. Key handling keeps its state in
 * held flags: a key down sets a flag, moves one step from the flags as they stand and posts itself
 * again, so a held key walks on through the message queue until its release clears the flag.
 * Pointer handling keeps no such state and works from the zones that the layout step computes, so
 * a layout must have run before zones mean anything. Moves and commands are reported through the
 * notify callback.
 */
#include "walkview/WalkNavigation.h"

#include "framework/Commands.h"
#include "platform/ChunkStream.h"
#include "platform/InputFlags.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "platform/Services.h"
#include "walkview/PathObserver.h"
#include "model/DocumentEvents.h"

namespace {

constexpr int kWalkCursor = kCursorCrosshair;

// Looks without removing, so the message stays for the normal loop. The null window means messages
// for windows of this thread in general, not just the walk view's.
bool QueueHolds(UINT first, UINT last)
{
    MSG m;
    return PeekMessage(&m, nullptr, first, last, PM_NOREMOVE | PM_NOYIELD) != 0;
}

// The two message numbers are neighbours, so the range holds presses and releases and nothing
// else.
bool KeyWaiting() { return QueueHolds(WM_KEYDOWN, WM_KEYUP); }

// Repeats of the held key that came while a frame was drawn: the next step is one step, not one
// a repeat, or a slow frame leaves seconds of them behind the key's release.
void DropKeyRepeats(int key)
{
    // The peek covers releases too, so a release at the head of the queue ends the loop and is
    // kept. A zero lParam marks the key-downs KeyNavigate and KeyRelease post themselves; bit 30
    // is set by Windows on a press of a key that was already down. A fresh press has neither and
    // stays.
    MSG m;
    while (PeekMessage(&m, nullptr, WM_KEYDOWN, WM_KEYUP, PM_NOREMOVE | PM_NOYIELD)
        && m.message == WM_KEYDOWN && int(m.wParam & 0xFF) == (key & 0xFF)
        && (m.lParam == 0 || (m.lParam & (1 << 30)) != 0))
        PeekMessage(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE | PM_NOYIELD);
}

} // namespace

int WalkNavigator::MoveStep(int n)
{
    const int size = n < 0 ? -n : n;
    if (size == 0)
        return 0;
    // Doubles with the count: 1 gives 4, 3 gives 16, and 6 or more gives 128. For n = -3 the size
    // is 3, the step 1 << 4 = 16 and the result -16.
    const int step = 1 << ((size > 6 ? 6 : size) + 1);
    return n < 0 ? -step : step;
}

int WalkNavigator::TurnStep(int n)
{
    const int size = n < 0 ? -n : n;
    if (size == 0)
        return 0;
    // Starts at 1 and doubles: 3 gives 1 << 2 = 4, and 6 or more gives 32.
    const int step = 1 << ((size > 6 ? 6 : size) - 1);
    return n < 0 ? -step : step;
}

// Must run again after a change of pane size or aspect, since Zone, CursorHelp and the drawing
// read what it leaves here. For a pane of 800 by 600 centred at (400, 300) the zones are 66 wide
// and -42 high.
void WalkNavigator::LayoutChanged(
    int32_t width, int32_t height, int32_t cx, int32_t cy, Observer* observer)
{
    centreX = cx;
    centreY = cy;
    zoneWidth = centreX / 6;
    zoneHeight = -centreY / 7;
    // A centre less than 6 pixels from the left edge divides to 0, and Zone divides by this width.
    // The height below gets the same guard, but with -1 to keep its sign.
    if (zoneWidth == 0)
        zoneWidth = 1;
    if (zoneHeight == 0)
        zoneHeight = -1;
    if (aspectWidth != 0 && aspectHeight != 0) {
        const int64_t aw = aspectWidth, ah = aspectHeight;
        // Compares the two ratios by cross-multiplying, in 64 bits so the products cannot
        // overflow. Aspect 4:3 in a pane of 1000 by 600 gives 2400 < 3000: the pane is too wide,
        // the view becomes 800 wide from x = 100 to 900, and the bars fill 0 to 100 and 900 to
        // 1000.
        if (aw * height < ah * width) {
            const int32_t w = int32_t((aw * height + ah / 2) / ah);
            const int32_t x0 = centreX - (w >> 1);
            viewRect = RECT{x0, 0, x0 + w, height};
            barRect1 = RECT{0, 0, x0, height};
            barRect2 = RECT{x0 + w, 0, width, height};
        } else {
            // The pane is too tall or fits exactly. Aspect 4:3 in 800 by 800 gives a height of 600
            // from y = 100 to 700, with bars above and below. On an exact fit the height equals
            // the pane's and, with the centre at half the height, both bars are empty.
            const int32_t h = int32_t((ah * width + aw / 2) / aw);
            const int32_t y0 = centreY - (h >> 1);
            viewRect = RECT{0, y0, width, y0 + h};
            barRect1 = RECT{0, 0, width, y0};
            barRect2 = RECT{0, y0 + h, width, height};
        }
    } else {
        viewRect = RECT{0, 0, width, height};
        barRect1 = barRect2 = RECT{0, 0, 0, 0};
    }
    // Measured from the centre to the view's edges, so the bars are left out: the 1000 by 600
    // example gives 400 and 300, not 500 and 300.
    if (observer)
        observer->SetViewSize(viewRect.right - centreX, viewRect.bottom - centreY);
}

// Stores the pair without touching the rectangles, which stay as they were until LayoutChanged
// runs. A zero in either value makes the layout fill the whole pane.
int WalkNavigator::SetAspect(int16_t width, int16_t height)
{
    if (width == aspectWidth && height == aspectHeight)
        return 0;
    aspectWidth = width;
    aspectHeight = height;
    return 1;
}

// Modifiers go together with directions, so the next key down starts with nothing held.
void WalkNavigator::ClearKeys()
{
    keyCtrl = keyShift = keyTab = 0;
    keyLeft = keyRight = keyUp = keyDown = 0;
    keySlidePlus = keySlideMinus = 0;
}

bool WalkNavigator::MouseWaiting()
{
    // The range takes in moves and the left, right and middle buttons; the wheel's message lies
    // just past it.
    if (!QueueHolds(WM_MOUSEMOVE, WM_MBUTTONDBLCLK))
        return false;
    ClearKeys();
    MSG m;
    // Removes the posted repeats as well, which would otherwise start the motion again. Releases
    // lost here do no harm, as their flags are already cleared.
    while (PeekMessage(&m, nullptr, WM_KEYDOWN, WM_KEYUP, PM_REMOVE | PM_NOYIELD)) {}
    return true;
}

WalkMove WalkNavigator::KeyMove() const
{
    int a = keyRight ? 1 : (keyLeft ? -1 : 0);
    int e = keyUp ? 1 : (keyDown ? -1 : 0);
    int g = keySlidePlus ? 1 : (keySlideMinus ? -1 : 0);
    // Tab raises the counts, not the steps, so the gain comes from the step tables: a move goes
    // from 4 to 16, a turn from 1 to 4 and a slide from 4 to 8.
    if (keyTab) {
        a *= 3;
        e *= 3;
        g *= 2;
    }
    WalkMove m;
    // Ctrl wins when Shift is held too, as in ZoneMove. With either modifier the slide keys add
    // nothing to the move.
    if (keyCtrl) {
        m.side = MoveStep(a);
        m.up = MoveStep(e);
    } else if (keyShift) {
        m.dRoll = TurnStep(a);
        m.dPitch = TurnStep(e);
    } else {
        // The heading grows to the left, so a right turn, a = 1, becomes dHeading = -1.
        m.dHeading = -TurnStep(a);
        m.forward = MoveStep(e);
        if (g != 0)
            m.side = MoveStep(g);
    }
    return m;
}

// The notification follows the move, so a redraw it causes sees the new placement. It goes out for
// a move of zeros too, but not without an observer.
void WalkNavigator::MoveObserver(PathObserver* observer, const WalkMove& m)
{
    if (!observer)
        return;
    if (options & kWalkCollision)
        observer->MoveWithCollision(m.forward, m.side, m.up, m.dHeading, m.dPitch, m.dRoll);
    else
        observer->Move(m.forward, m.side, m.up, m.dHeading, m.dPitch, m.dRoll);
    Notify(kEventRedraw, kWalkMoved);
}

// Records the key in the held flags, makes one step from the flags together, then posts the same
// key to keep the motion going. Two held arrows therefore combine into one move, such as forward
// and turning.
int WalkNavigator::KeyNavigate(int key, int modifiers, PathObserver* observer, HWND window)
{
    // While a mouse button is down the key is left alone and reported as not taken, and the flags
    // keep their state.
    if (modifiers & kModifierMouse)
        return 0;
    // The key counts as taken although nothing moves; MouseWaiting has already dropped the held
    // state.
    if (MouseWaiting())
        return 1;
    switch (int8_t(key)) {
    case VK_UP:
        // A new direction clears its opposite, so the last one pressed wins and the two do not
        // cancel out.
        keyUp = 1;
        keyDown = 0;
        break;
    case VK_DOWN:
        keyUp = 0;
        keyDown = 1;
        break;
    case VK_RIGHT:
        keyRight = 1;
        keyLeft = 0;
        break;
    case VK_LEFT:
        keyRight = 0;
        keyLeft = 1;
        break;
    // Both page keys slide towards positive side, the way a pointer right of the centre does with
    // Ctrl; End and Home slide the other way.
    case VK_PRIOR:
    case VK_NEXT:
        keySlidePlus = 1;
        keySlideMinus = 0;
        break;
    case VK_END:
    case VK_HOME:
        keySlidePlus = 0;
        keySlideMinus = 1;
        break;
    case VK_CONTROL:
        keyCtrl = 1;
        break;
    case VK_SHIFT:
        keyShift = 1;
        break;
    case VK_TAB:
        keyTab = 1;
        break;
    // A key of no use here ends the motion and is passed on.
    default:
        ClearKeys();
        return 0;
    }
    // A modifier pressed alone is remembered for the next step but moves nothing.
    if (!keyUp && !keyDown && !keyLeft && !keyRight && !keySlidePlus && !keySlideMinus)
        return 1;
    // Order matters: repeats pile up while the move is made and drawn, so they are dropped after
    // it. They must also be gone before the check below, or they would count as waiting key
    // messages and stop the post.
    MoveObserver(observer, KeyMove());
    DropKeyRepeats(key);
    // Held keys move on through the view's own key-down messages; a waiting key message (a
    // release above all) goes first.
    if (window && !KeyWaiting())
        PostMessage(window, WM_KEYDOWN, WPARAM(key & 0xFF), 0);
    return 1;
}

// Clears the released key's flag, then restarts the motion if another direction is still held.
int WalkNavigator::KeyRelease(int key, int modifiers, HWND window)
{
    if (modifiers & kModifierMouse)
        return 0;
    if (MouseWaiting())
        return 1;
    switch (int8_t(key)) {
    case VK_UP:
        keyUp = 0;
        break;
    case VK_DOWN:
        keyDown = 0;
        break;
    case VK_RIGHT:
        keyRight = 0;
        break;
    case VK_LEFT:
        keyLeft = 0;
        break;
    case VK_PRIOR:
    case VK_NEXT:
        keySlidePlus = 0;
        break;
    case VK_END:
    case VK_HOME:
        keySlideMinus = 0;
        break;
    case VK_CONTROL:
        keyCtrl = 0;
        break;
    case VK_SHIFT:
        keyShift = 0;
        break;
    case VK_TAB:
        keyTab = 0;
        break;
    default:
        ClearKeys();
        return 0;
    }
    // Windows repeats just the key pressed last, so the keys still down would send nothing more.
    // One of them is posted, which is enough, as KeyMove reads the flags together: with Up and
    // Right held, letting Right go posts Up and the walk goes on straight.
    if (window && !KeyWaiting()) {
        int held = 0;
        if (keyUp)
            held = VK_UP;
        else if (keyDown)
            held = VK_DOWN;
        else if (keyRight)
            held = VK_RIGHT;
        else if (keyLeft)
            held = VK_LEFT;
        else if (keySlidePlus)
            held = VK_PRIOR;
        else if (keySlideMinus)
            held = VK_END;
        if (held)
            PostMessage(window, WM_KEYDOWN, WPARAM(held), 0);
    }
    return 1;
}

// Division rounds towards zero, so the middle zone reaches a full zone to both sides of the
// centre. In the 800 by 600 pane the point (540, 200) gives column 140 / 66 = 2 and row -100 / -42
// = 2.
void WalkNavigator::Zone(int32_t x, int32_t y, int* column, int* row) const
{
    *column = (x - centreX) / zoneWidth;
    *row = (y - centreY) / zoneHeight;
}

// Uses the same meaning for the modifiers as KeyMove, with zone counts in place of key counts, so
// the move grows with the distance from the centre. Column 2 and row 2 without a modifier give
// dHeading = -2 and forward = 8.
WalkMove WalkNavigator::ZoneMove(int column, int row, int modifiers)
{
    WalkMove m;
    if (modifiers & kModifierControl) {
        m.side = MoveStep(column);
        m.up = MoveStep(row);
    } else if (modifiers & kModifierShift) {
        m.dRoll = TurnStep(column);
        m.dPitch = TurnStep(row);
    } else {
        m.dHeading = -TurnStep(column);
        m.forward = MoveStep(row);
    }
    return m;
}

int WalkNavigator::HoverNavigate(
    int32_t x, int32_t y, int modifiers, int inside, int mode, PathObserver* observer)
{
    // Checked before inside, so the arrow comes back on leaving walk mode even with the pointer
    // elsewhere.
    if (mode != kWalkModeWalk) {
        SetCursorKind(kCursorArrow);
        return 0;
    }
    if (!inside)
        return 0;
    SetCursorKind(kWalkCursor);
    const bool pressed = (modifiers & kModifierMouse) != 0;
    // The option turns the button's meaning round: with it a button must be held to move, without
    // it a held button stops the movement.
    if ((options & kWalkPressToMove) ? !pressed : pressed)
        return 0;
    int column = 0, row = 0;
    Zone(x, y, &column, &row);
    MoveObserver(observer, ZoneMove(column, row, modifiers));
    return 1;
}

const char* WalkNavigator::CursorHelp(int32_t x, int32_t y, int modifiers, int mode) const
{
    if (mode == kWalkModeSelectSurface)
        return "Click on an object's surface to edit it.";
    if (mode == kWalkModeSelectObject)
        return "Click on an object to edit it.";
    if (mode != kWalkModeWalk)
        return nullptr;
    // Truncates as Zone does, so the text changes at the zone borders. The numerator of down is
    // turned round, which makes it positive below the centre, to suit a table that runs from top
    // to bottom.
    const int32_t across = (x - centreX) / zoneWidth;
    const int32_t down = (centreY - y) / zoneHeight;
    const int column = across < 0 ? 0 : (across == 0 ? 1 : 2);
    const int row = down < 0 ? 0 : (down == 0 ? 1 : 2);
    // Ctrl is tested first, as in ZoneMove, so the text agrees with the move when both modifiers
    // are held. The point (540, 200) without modifiers picks row 0, column 2, entry 2: move
    // forward and turn to the right.
    const int how = (modifiers & kModifierControl) ? 0 : ((modifiers & kModifierShift) ? 1 : 2);
    static const char* const kHelp[3][3][3] = {
        {{"Press the mouse button to slide up and to the left.",
             "Press the mouse button to roll to the left and look up.",
             "Press the mouse button to move forward and turn to the left."},
            {"Press the mouse button to move up.", "Press the mouse button to look up.",
                "Press the mouse button to move forward."},
            {"Press the mouse button to slide up and to the right.",
                "Press the mouse button to roll to the right and look up.",
                "Press the mouse button to move forward and turn to the right."}},
        {{"Press the mouse button to slide to the left.",
             "Press the mouse button to roll to the left.",
             "Press the mouse button to turn to the left."},
            {"The Cross Hair is used as a reference point for navigation.",
                "The Cross Hair is used as a reference point for navigation.",
                "The Cross Hair is used as a reference point for navigation."},
            {"Press the mouse button to slide to the right.",
                "Press the mouse button to roll to the right.",
                "Press the mouse button to turn to the right."}},
        {{"Press the mouse button to slide down and to the left.",
             "Press the mouse button to roll to the left and look down.",
             "Press the mouse button to move backward and turn to the left."},
            {"Press the mouse button to move down.", "Press the mouse button to look down.",
                "Press the mouse button to move backward."},
            {"Press the mouse button to slide down and to the right.",
                "Press the mouse button to roll to the right and look down.",
                "Press the mouse button to move backward and turn to the right."}},
    };
    return kHelp[row][column][how];
}

// Click and MouseUp split the work by the press-to-move option: without it the press sends the
// notification, with it the release does, so a click sends it once.
void WalkNavigator::Click(int mode)
{
    if (mode == kWalkModeWalk && !(options & kWalkPressToMove))
        Notify(kEventUpdate, kWalkClickEnded);
}

// Other modes come back unchanged; the 0 returned for walk mode is that mode's own value.
int WalkNavigator::MouseUp(int mode)
{
    if (mode != kWalkModeWalk)
        return mode;
    if (options & kWalkPressToMove)
        Notify(kEventUpdate, kWalkClickEnded);
    return 0;
}

int WalkNavigator::DoCommand(int32_t code, PathObserver* observer, Preferences* preferences)
{
    if (code == kCommandObserverHome) {
        // Without preferences home is the origin of the model. The angles are set to zero in both
        // cases.
        const FixedPoint3 home = preferences ? preferences->Defaults()->origin : FixedPoint3{};
        if (observer)
            observer->PlaceAt(home.x, home.y, home.z, 0, 0, 0);
        Notify(kEventRedraw, kWalkMoved);
        return 1;
    }
    if (code == kCommandLevelObserver) {
        if (observer)
            observer->Level();
        // Levelling sends the same code as a move but with the update kind, so the controller can
        // tell the two apart.
        Notify(kEventUpdate, kWalkMoved);
        return 1;
    }
    if (code == kCommandEditLighting) {
        Notify(kEventEdit, kWalkEditLighting);
        return 1;
    }
    // The orbit tick is taken without doing anything here; 0 tells the caller the command is still
    // open.
    return code == kCommandOrbitTick ? 1 : 0;
}
