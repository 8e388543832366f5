// One-call read of a registry value.
#pragma once
#include <cstdint>

#include "win32/types.h"

// Answers the number of bytes read into the buffer, or -1 when the key cannot be opened or
// the value cannot be read (missing, or larger than the buffer).
int32_t ReadRegistryValue(
    HKEY root, const char* subKey, const char* valueName, void* buffer, int32_t bufferSize);
