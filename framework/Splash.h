// The start-up splash and the about box: a slab with rounded corners that spins about its
// vertical axis, drawn with the program's own polygon drawing into an offscreen.
#pragma once
#include "framework/Dialogs.h"

#include <array>
#include <cstdint>
#include <vector>

class K_Offscreen;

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
// The still picture on Windows NT: mode 0 the timed splash (5.76 s or until a key or click),
// any other mode until a key or click. Answers 0, or -1 when the picture or the window could
// not be made (nothing is shown then).
int ShowAboutNT(int mode);
// Whether the system the program runs on reports itself as Windows NT: there the splash and the
// about box are the still picture.
int IsWindowsNT();
// The start-up splash: the still picture on Windows NT, else the slab.
void ShowSplash();

// Told after each pass of the slab's loop (frames shown so far, time units of 16 ms since the
// start); tests move the clock here.
void SetSplashFrameObserver(void (*observer)(ModalDialog* splash, int frame, int32_t elapsed));
// Frames the last splash or about box showed.
int LastSplashFrames();
// One face of the slab drawn with its picture into the frame image: the face's device points
// (whole pixels, clockwise on the screen), the picture point at each, and the light level (0
// full light, up to 223). Installed by the layer that has the textured polygon drawing; while it
// is null, or answers non-zero, the face takes its shade instead.
struct SlabFacePicture {
    K_Offscreen* picture;
    K_Offscreen* port;
    const std::vector<POINT>* points;
    const std::vector<POINT>* pictureCoords;
    int32_t light;
};
extern int (*SlabFaceHook)(const SlabFacePicture& face);
// The bitmap resources of the slab's pictures.
enum : int {
    kSlabFront8 = 300, // displays of up to 8 bits
    kSlabBack = 301,
    kSlabOtherFront = 302,
    kSlabOtherBack = 303,
    kSlabFrontDeep = 304,
};
// The light level of a face with the (turned) normal: 0 in full light, at most 223.
int32_t SlabLightLevel(const std::array<int32_t, 3>& normal);
// Frames of the last splash or about box that showed the pictures.
int LastSplashTexturedFrames();

// The text the info line shows while the slab spins.
extern const char* const kMakerAddress;
