// The stand-in's built-in "MAPI32.DLL", for the library calls.
#pragma once
#include "win32/kernel.h"

namespace kelbor::shell {

// Whether the name is the mail library's ("MAPI32.DLL", any case, any folder).
bool IsMailLibraryName(const char* fileName);
// Whether a mail program is there to hand messages to.
bool MailProgramAvailable();
// The mail library's entry of that name, or null.
FARPROC MailLibraryEntry(const char* name);

} // namespace kelbor::shell
