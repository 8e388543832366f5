// Texts of the program's string table as strings (LoadResString in platform/Services.h).
#pragma once

#include <string>

// The text, empty after LoadResString's alert when the id is missing.
std::string ResString(int id);
// The same with the table's backslashes as slashes: the names are written the Windows way, the
// files are found under Linux names.
std::string ResPath(int id);
