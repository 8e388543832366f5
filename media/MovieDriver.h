// The movie drivers a path movie is written through, one for each movie export format: the
// picture sequence (4), QuickTime (5), Animator FLI/FLC (26) and AVI (28). The walk view
// attaches one, begins it, runs it over its frames and finishes it; the first failure (or the
// user's stop) is the driver's status, which every later step answers at once.
#pragma once
#include <cstdint>

#include "codecs/MovieOutput.h"
#include "walkview/MovieDriver.h"
#include "win32/windows.h"

class File;
class K_Offscreen;

void InstallMovieDrivers();
void RemoveMovieDrivers();
// The export command's movie files (FLI/FLC and AVI); installed with the drivers.
void InstallMovieExportFiles();
void RemoveMovieExportFiles();
