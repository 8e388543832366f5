// The surface editor's textured outlines, drawn by the walk view's textured polygon scan.
#pragma once

// Sets the model's outline texturing hook; the render tables install it when they start.
void InstallSurfaceOutlineTexture();
