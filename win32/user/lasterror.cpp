// The thread's last error. Weak so that the kernel's own definitions take over when linked.
#include "win32/user/user_internal.h"

static thread_local DWORD lastError = 0;

__attribute__((weak)) void SetLastError(DWORD code) { lastError = code; }
__attribute__((weak)) DWORD GetLastError(void) { return lastError; }

void UserSetLastError(DWORD code) { SetLastError(code); }
