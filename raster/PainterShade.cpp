/*
 * Gives the shared shade-row pointer its single definition.
 */
#include "raster/PainterShade.h"

// Constant initialisation makes this null before any dynamic initialiser runs.
ShadeSlotRow* ShadeDeviceRows = nullptr;
