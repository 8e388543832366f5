// Win32 gdi calls of the stand-in.
#pragma once
#include "win32/types.h"
