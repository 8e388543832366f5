// The start-up splash and the about box: a slab with rounded corners that spins about its
// vertical axis, drawn with the program's own polygon drawing into an offscreen.
#pragma once
#include "framework/Dialogs.h"

#include <array>
#include <cstdint>

// The slab at one angle (0..255 a full turn): its outline turned, the side faces' normals and
// greys. Mode 0 and 1 turn about the vertical axis; mode -1 also tips it.
struct SlabPose {
    static constexpr int kPoints = 28;
    std::array<POINT, kPoints> front{}, back{};
    // Side normals and the front normal after turning.
    std::array<std::array<int32_t, 3>, kPoints> sideNormals{};
    std::array<int32_t, 3> frontNormal{};
    void Turn(int angle, int mode);
};
// The outline, centred on the origin, y up.
const std::array<POINT, SlabPose::kPoints>& SlabOutline();
// The 15-bit sine of an angle in 256ths of a turn.
int32_t SlabSine(int angle);
// The grey (16-bit channel) of a face with the normal, or -1 for black (facing away from the
// light).
int32_t SlabGrey(const std::array<int32_t, 3>& normal);

// Mode 0: the timed splash (at least 256 frames and 5.76 s, or until a key or click); 1 the
// about box; -1 the about box's other turning. Answers 0, or -1 when it could not be shown.
int ShowAbout95(int mode);
void ShowSplash();

// Told after each pass of the slab's loop (frames shown so far, time units of 16 ms since the
// start); tests move the clock here.
void SetSplashFrameObserver(void (*observer)(ModalDialog* splash, int frame, int32_t elapsed));
// Frames the last splash or about box showed.
int LastSplashFrames();
// The text the info line shows while the slab spins.
extern const char* const kMakerAddress;
