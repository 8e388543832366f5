// The Win32 subset the programs use, in one include, as they expect of <windows.h>.
#pragma once
#include "win32/types.h"
#include "win32/kernel.h"
#include "win32/gdi.h"
#include "win32/user.h"
#include "win32/commdlg.h"
#include "win32/menu.h"
#include "win32/controls.h"
#include "win32/userext.h"
#include "win32/imagelist.h"
#include "win32/mmsystem.h"
#include "win32/shell.h"
#include "win32/commctrl.h"
