// Win32 user calls of the stand-in.
#pragma once
#include "win32/types.h"
