// The input flags a pane's mouse and key handlers get. A mouse event's flags start from the
// Win32 key-state word of its message, with the middle and right buttons folded into the Shift
// and Ctrl bits and what the press was added (the pane window procedure builds them); a key's
// come from GetModifierKeys, which folds the right button into Ctrl. The canvases, the model's
// outlines and the walk view read the same bits.
#pragma once

// Bits that keys and the mouse share.
enum : int {
    // Mouse: a button is held (tracking). Keys: the left button is down.
    kModifierMouse = 1,
    kModifierShift = 4, // Shift, or the middle button
    kModifierControl = 8, // Ctrl, or the right button
    kModifierOption = 0x12, // Alt (keys only): two bits, tested together
};

// Bits only a mouse event has.
enum : int {
    kMouseRightHeld = 2, // the key-state word's right button (MK_RBUTTON)
    kMouseDoubleClick = 0x10000, // the second press of a double click: no button-down bit with it
    kMouseLeftDown = 0x20000, // the left button went down
    kMouseRightDown = 0x40000, // the right button went down
    kMouseMiddleDown = 0x80000, // the middle button went down
};

// A mouse event's flags, read by name.
struct PointerEvent {
    int flags = 0;

    constexpr explicit PointerEvent(int eventFlags) : flags(eventFlags) {}
    // A button is held: the event belongs to a drag.
    constexpr bool held() const { return (flags & kModifierMouse) != 0; }
    constexpr bool shift() const { return (flags & kModifierShift) != 0; } // or the middle button
    constexpr bool ctrl() const { return (flags & kModifierControl) != 0; } // or the right button
    constexpr bool doubleClick() const { return (flags & kMouseDoubleClick) != 0; }
    // The button that went down (kMouseLeftDown, kMouseRightDown, kMouseMiddleDown); 0 for a
    // double click, a move or a release.
    constexpr int button() const
    {
        return flags & (kMouseLeftDown | kMouseRightDown | kMouseMiddleDown);
    }
};
