#include "platform/RegistryValue.h"

#include "win32/kernel.h"

int32_t ReadRegistryValue(
    HKEY root, const char* subKey, const char* valueName, void* buffer, int32_t bufferSize)
{
    if (buffer == nullptr || bufferSize < 0)
        return -1;
    HKEY key = nullptr;
    // Read rights are enough; asking for all rights would fail on keys the user may only read.
    if (RegOpenKeyExA(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return -1;
    DWORD size = static_cast<DWORD>(bufferSize);
    LONG r = RegQueryValueExA(key, valueName, nullptr, nullptr, static_cast<LPBYTE>(buffer), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS)
        return -1;
    return static_cast<int32_t>(size);
}
