// How the walk view turns keys and the pointer into moves of the document's observer: the step
// tables, the held-key flags with their repeat, the pointer's navigation zones around the cross
// hair, the fixed-aspect layout, the help line and the view's own commands. The walk view owns
// one and calls it from its key, pointer, layout and command handlers; what it must tell its
// controller goes through `notify`.
#pragma once

#include <cstdint>
#include <functional>

#include "win32/windows.h"

class Observer;
class PathObserver;
class Preferences;

// Walk modes of the walk controls.
enum : int {
    kWalkModeWalk = 0,
    kWalkModeSelectSurface = 1,
    kWalkModeSelectObject = 2,
    kWalkModeTexture = 3,
};

// Option bits of the view, set from the Navigation preferences.
enum : int16_t {
    kWalkPressToMove = 0x0001,
    kWalkCrossHair = 0x0002,
    kWalkZoneTicks = 0x0004,
    kWalkCollision = 0x0800,
};

// Notifications to the controller (kind, code).
enum : int32_t {
    kWalkMoved = 1016, // kind 5: moved or turned; kind 7: levelled
    kWalkClickEnded = 1021, // kind 7
    kWalkEditLighting = 1022, // kind 6
};

// The six arguments of Observer::Move.
struct WalkMove {
    int forward = 0, side = 0, up = 0, dHeading = 0, dPitch = 0, dRoll = 0;
    bool operator==(const WalkMove&) const = default;
};

class WalkNavigator {
public:
    // A zone or key count n as a distance in model units (4, 8, .. 128) and as a turn in 1/256
    // turn (1, 2, .. 32), |n| taken up to 6, with the sign of n.
    static int MoveStep(int n);
    static int TurnStep(int n);

    // The zones, view rectangle and bars for a pane of the given content size and centre; the
    // observer gets its half sizes.
    void LayoutChanged(int32_t width, int32_t height, int32_t centreX, int32_t centreY,
        Observer* observer);
    // 1 when the aspect changed (the layout must then be run again).
    int SetAspect(int16_t width, int16_t height);

    // Key down and up (virtual-key code, the pane layer's modifier bits: 1 left button,
    // 4 Shift, 8 Ctrl). 1 when taken, 0 when the key is for another pane. A held direction
    // repeats through key-down messages posted to `window`.
    int KeyNavigate(int key, int modifiers, PathObserver* observer, HWND window);
    int KeyRelease(int key, int modifiers, HWND window);
    // The keys' move, from the held flags.
    WalkMove KeyMove() const;
    // A pointer movement over the pane in walk mode: moves by the pointer's zone when the
    // buttons allow. 1 when the observer was moved.
    int HoverNavigate(int32_t x, int32_t y, int modifiers, int inside, int mode,
        PathObserver* observer);
    // The pointer's zone (column, row; row positive above the centre) and its move.
    void Zone(int32_t x, int32_t y, int* column, int* row) const;
    static WalkMove ZoneMove(int column, int row, int modifiers);
    // The help line for the pointer at (x, y); null in the modes that have none.
    const char* CursorHelp(int32_t x, int32_t y, int modifiers, int mode) const;
    // A click and a release in the pane: the walk mode's end-of-click notification.
    void Click(int mode);
    int MouseUp(int mode);
    // 'CTRO' home, 'TILT' level, 'ELIT' lighting, 'ORBT' taken: 1; anything else 0.
    int DoCommand(int32_t code, PathObserver* observer, Preferences* preferences);

    // Moves the observer, through the collision check when that option is set, and tells the
    // controller.
    void MoveObserver(PathObserver* observer, const WalkMove& move);

    std::function<void(int32_t kind, int32_t code)> notify;
    int16_t options = 0;
    int32_t centreX = 0, centreY = 0;
    int32_t zoneWidth = 1;
    int32_t zoneHeight = -1; // negative: rows above the centre count positive
    int16_t aspectWidth = 0, aspectHeight = 0;
    RECT viewRect{};
    RECT barRect1{}, barRect2{};
    int32_t keyCtrl = 0, keyShift = 0, keyTab = 0;
    int32_t keyLeft = 0, keyRight = 0, keyUp = 0, keyDown = 0;
    int32_t keySlidePlus = 0, keySlideMinus = 0;

private:
    void Notify(int32_t kind, int32_t code)
    {
        if (notify)
            notify(kind, code);
    }
    void ClearKeys();
    // Any mouse input waiting ends keyboard motion: the flags and the waiting key messages go.
    bool MouseWaiting();
};
