// Win32 kernel calls of the stand-in.
#pragma once
#include "win32/types.h"
