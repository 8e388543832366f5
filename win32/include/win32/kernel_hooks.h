// Stand-in services beyond Win32: the clock that tests drive, and the path rules other parts of
// the stand-in share with the kernel calls.
#pragma once
#include <string>
#include <vector>
#include "win32/types.h"

namespace kelbor {

// GetTickCount answers the frozen value until ReleaseTickCount; AdvanceTickCount moves it.
void FreezeTickCount(DWORD value);
void AdvanceTickCount(DWORD milliseconds);
void ReleaseTickCount();
// Whether a test holds the clock.
bool TickCountFrozen();

// GlobalMemoryStatus answers this machine's memory as fixed figures until ReleaseMemoryStatus,
// so what shows the free memory draws the same whatever else the machine runs.
void FixMemoryStatus(unsigned long long total, unsigned long long available);
void ReleaseMemoryStatus();

// A path as the kernel calls see it: '\' and '/' separate, a drive prefix ("C:") is dropped, and
// every component that does not exist as spelled is matched case-insensitively against its
// folder. Components that match nothing stay as spelled.
std::string ResolvePath(const char* path);
// Only separators and drive prefix, no look-up.
std::string NativePath(const char* path);

// The folder for the Windows directory, registry store and temporary files, without a trailing
// '/': $KELBOR_HOME, else $XDG_CONFIG_HOME/kelbor, else ~/.config/kelbor. Created on demand.
std::string HomeDirectory();

// A fresh handle value from the kernel's table: never handed out before nor again, so a handle
// that was closed or deleted stays invalid. For objects kept outside the table (GDI's).
uintptr_t NewHandleValue();

// The first executable file of that name in the folders of $PATH, or "" when there is none.
std::string FindProgramOnPath(const char* name);

// Splits a command line by the Windows rules into its words.
std::vector<std::string> SplitCommandLine(const char* commandLine);

} // namespace kelbor
