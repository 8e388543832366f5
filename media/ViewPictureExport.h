// The views' picture export (File > export of a view as BMP or PNG) through this layer's writers.
#pragma once

void InstallViewPictureExport();
void RemoveViewPictureExport();
