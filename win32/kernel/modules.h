// Module handles shared by the libraries and the resources.
#pragma once
#include "win32/types.h"

namespace kelbor::kernel {

// The program's own module handle (what GetModuleHandle(NULL) answers).
HMODULE ProgramModule();
// NULL and the program's handle both name the program.
bool IsProgramModule(HMODULE module);

} // namespace kelbor::kernel
