// What the media layer gives the layers below it: the PNG body of image records, the painter
// table of the rasteriser for the ports, and the device contexts of the span fillers' fallback.
#pragma once

class Port;
class K_Offscreen;

void InstallMediaServices();
void RemoveMediaServices();
// The splash slab's textured faces (part of the media services).
void InstallSlabFaces();
void RemoveSlabFaces();

// The span filler format for drawing a texture of `textureDepth` bits (8, 16, 24, 32, or 4 for a
// planar texture) into the port's layout; the device-context format when none fits.
int SpanFormatFor(const K_Offscreen* destination, int textureDepth);

// The progress window of the framework: the total before rows move; null shows nothing.
extern void (*ImageProgressStartHook)(int total);
