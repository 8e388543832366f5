// Which span filler draws a texture into a given port.
#pragma once

class K_Offscreen;

// The span filler format for drawing a texture of `textureBits` bits per pixel in
// `texturePlanes` planes into the port's layout; the device-context format when none fits.
// A destination of depth 0 takes the 8-bit format.
int SpanFormatFor(const K_Offscreen* destination, int textureBits, int texturePlanes);
// The destination kind a format addresses its pixels and picks its colour tables by.
int SpanDestKindFor(int format);
