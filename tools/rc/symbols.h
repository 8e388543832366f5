// Built-in constants of the resource compiler.
#pragma once
#include <string>

namespace rc {

// The value of a style, answer, key or command name a script may use without a header.
bool LookupSymbol(const std::string& name, long* value);
// Headers whose definitions are built in, so an #include of them is skipped.
bool IsKnownSystemHeader(const std::string& name);

} // namespace rc
