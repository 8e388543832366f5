// Keys the workstation's dialogs handle before the dialog manager sees them.
#pragma once
#include "mfc/CWnd.h"

#include <win32/windows.h>

#include <initializer_list>

// Enter in one of the dialog's own edits or lists never closes it; a control that claims Enter
// itself (an open drop-down list) still takes it.
bool IsEnterIn(const CWnd& dialog, const MSG* msg, std::initializer_list<int> ids);
