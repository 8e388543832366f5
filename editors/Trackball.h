// A 3 x 3 rotation in 2.14 fixed point turned by mouse drags: integer arithmetic and a
// 256-entry table of sines only, so that each mouse step of a preview stays cheap. The columns
// are what the wireframe projection reads: 0 the screen's x, 1 the depth, 2 the screen's up.
#pragma once

#include <array>
#include <cstdint>

// Permitted rotations.
enum : uint8_t {
    kTrackballTurn = 1, // about the view's vertical axis
    kTrackballRoll = 2, // about the viewing axis
    kTrackballTilt = 4, // about the view's horizontal axis
};

// 128 sin(2 pi i / 256), rounded and limited to -128..127.
extern const std::array<int8_t, 256> TrackballSineTable;

// Angles are 1/16384 of a turn (0x4000 one turn). p and q turned together from their old
// values: p <- (p c + q s) >> 7, q <- (q c - p s) >> 7.
void RotatePair(int32_t* p, int32_t* q, int32_t angle);

class Trackball {
public:
    Trackball() { Init(); }

    // The identity, every axis permitted.
    void Init();
    void Turn(int32_t a);
    void Roll(int32_t a);
    void Tilt(int32_t a);
    // Rows 0 and 1 made unit length and perpendicular (a zero row becomes (1, 0, 0)); row 2
    // their cross product.
    void Orthonormalize();
    // (x, y) the pointer from the pane's centre, (dx, dy) the step, r the ball's radius in
    // pixels. Nothing when the pointer is more than twice the radius away.
    void Drag(int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t r);

    // Radians; the matrix truncated toward zero.
    void SetAngles(double alpha, double beta, double gamma);
    // Each angle in 0..2 pi; alpha 0 where beta is at a quarter turn.
    void GetAngles(double* alpha, double* beta, double* gamma) const;

    void SetAxes(uint8_t set) { axes = set; }
    uint8_t GetAxes() const { return axes; }
    void GetMatrix(int32_t out[9]) const;
    void SetMatrix(const int32_t in[9]);

    // Row-major, 0x4000 = 1.0.
    int32_t matrix[9] = {};
    uint8_t axes = 7;
};
