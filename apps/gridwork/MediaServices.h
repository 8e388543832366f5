// What Gridwork hands the layers below the media: the PNG body of image records, the painter
// table of the rasteriser for the ports, the walk view's clipping and depth buffer for the
// drawing layer, the device contexts of the span fillers' fallback, and the media's picture
// export and movie drivers.
#pragma once

void InstallMediaServices();
void RemoveMediaServices();
// The splash slab's textured faces (part of the media services).
void InstallSlabFaces();
void RemoveSlabFaces();
