// Which span filler draws a texture into a given port.
#pragma once

class K_Offscreen;

// The span filler format for drawing a texture of `textureDepth` bits (8, 16, 24, 32, or 4 for a
// planar texture) into the port's layout; the device-context format when none fits.
int SpanFormatFor(const K_Offscreen* destination, int textureDepth);
