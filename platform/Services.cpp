/*
 * Wraps the system's alerts, string resources, INI files, memory figures and beep in plain
 * functions, with global function pointers that can take over the alert, cursor and beep. A string
 * that cannot be loaded or a setting that reads as nothing is reported through AlertBox, so a hook
 * installed there receives those messages too; the caller still gets a usable value, an empty text
 * or the default. The hooks are looked up at each call, so a change takes effect at the next one.
 */
#include "platform/Services.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ChunkStream.h"
#include "platform/ResStrings.h"
#include "win32/windows.h"

void (*AlertBoxHook)(const char* text) = nullptr;
int32_t ErrorPendingFlag = 0;
void (*SysBeepHook)() = nullptr;
void (*SetCursorKindHook)(int kind) = nullptr;
int (*FileDialogHook)(FileDialogRequest* request) = nullptr;

const char* const kNoMemoryText = "There is not enough memory allocated to complete this operation.";

void AlertBox(const char* text)
{
    if (AlertBoxHook != nullptr)
        AlertBoxHook(text);
    else
        MessageBoxA(nullptr, text, "Gridwork", MB_OK);
}

void SetCursorKind(int kind)
{
    if (SetCursorKindHook != nullptr)
        SetCursorKindHook(kind);
}

int LoadResString(int id, char* buffer, int size)
{
    int n = LoadStringA(GetModuleHandleA(nullptr), UINT(id), buffer, size);
    if (n > 0)
        return n;
    // A caller that ignores the result still finds an empty string, not its buffer's old contents.
    if (buffer != nullptr && size > 0)
        buffer[0] = 0;
    char text[512] = {};
    // Taken before FormatMessageA and AlertBox run, since either may replace the thread's last
    // error.
    DWORD code = GetLastError();
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code,
            MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr)
        == 0)
        std::snprintf(text, sizeof text, "Error %lu", (unsigned long)code);
    AlertBox(text);
    return 0;
}

std::string ResString(int id)
{
    char text[260] = {};
    return LoadResString(id, text, int(sizeof text)) > 0 ? std::string(text) : std::string();
}

std::string ResPath(int id)
{
    char text[260] = {};
    if (LoadResString(id, text, int(sizeof text)) <= 0)
        return std::string();
    return ReplaceChar(text, '\\', '/', int(sizeof text));
}

namespace {

void WarnMissing(
    const char* section, const char* key, const char* defaultValue, const char* fileName)
{
    // A longer message is cut by snprintf; null arguments become empty texts because %s must not
    // be given null.
    char text[1400];
    std::snprintf(text, sizeof text,
        "Failed to find keyword: %s in section: %s in file: %s.\nReturning default value: %s.\n"
        "You may have problems.",
        key ? key : "", section ? section : "", fileName ? fileName : "",
        defaultValue ? defaultValue : "");
    AlertBox(text);
}

// Like a C integer conversion: white space, a sign, digits up to the first other character.
int DecimalValue(const char* text)
{
    if (text == nullptr)
        return 0;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        text++;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    // Digits stop being added once the value passes 2147483648, so 64 bits are enough:
    // "99999999999" stops at 9999999999 and is then limited below.
    int64_t value = 0;
    // A long run of digits saturates instead of overflowing.
    for (; *text >= '0' && *text <= '9'; text++)
        if (value <= int64_t(INT32_MAX) + 1)
            value = value * 10 + (*text - '0');
    if (negative)
        value = -value;
    // The sign is applied before the limits, so "-2147483648" keeps its exact value while
    // "2147483648" becomes 2147483647.
    if (value > INT32_MAX)
        value = INT32_MAX;
    if (value < INT32_MIN)
        value = INT32_MIN;
    return int(value);
}

} // namespace

void ReadIniString(const char* section, const char* key, const char* defaultValue,
    const char* fileName, char* buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return;
    const char* fallback = defaultValue ? defaultValue : "";
    DWORD n = GetPrivateProfileStringA(section, key, fallback, buffer, DWORD(size), fileName);
    // Zero means the resulting text is empty. A missing key with a non-empty default is filled in
    // by the system itself, has a length and gives no warning.
    if (n == 0) {
        WarnMissing(section, key, fallback, fileName);
        lstrcpynA(buffer, fallback, size);
    }
}

int ReadIniInt(const char* section, const char* key, const char* defaultText, const char* fileName)
{
    char buffer[260] = {};
    const char* fallback = defaultText ? defaultText : "";
    DWORD n = GetPrivateProfileStringA(section, key, fallback, buffer, sizeof buffer, fileName);
    if (n == 0) {
        WarnMissing(section, key, fallback, fileName);
        return DecimalValue(fallback);
    }
    // Text without leading digits counts as 0, not as the default: "25 px" gives 25, "abc" gives
    // 0.
    return DecimalValue(buffer);
}

char* ReplaceChar(char* text, char a, char b, int n)
{
    for (int i = 0; i < n && text[i] != 0; i++)
        if (text[i] == a)
            text[i] = b;
    return text;
}

void TruncateString(char* text, int n)
{
    if (n <= 0) {
        text[0] = 0;
        return;
    }
    if (std::strlen(text) > size_t(n))
        text[n] = 0;
}

// The index is not checked; it must lie within the text or on its terminator.
char CharAt(const char* text, int index) { return text[index]; }

namespace {

uint32_t Saturate(uint64_t a, uint64_t b)
{
    // Added in 64 bits, so 3 GB and 2 GB make 5 GB and answer 0xFFFFFFFF instead of wrapping to 1
    // GB; the first test catches a sum that wraps even 64 bits.
    uint64_t sum = a + b;
    if (sum < a || sum > 0xFFFFFFFFu)
        return 0xFFFFFFFFu;
    return uint32_t(sum);
}

} // namespace

uint32_t GetFreeMemory()
{
    MEMORYSTATUS status{};
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    return Saturate(status.dwAvailPhys, status.dwAvailPageFile);
}

uint32_t GetTotalMemory()
{
    MEMORYSTATUS status{};
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    return Saturate(status.dwTotalPhys, status.dwTotalPageFile);
}

void SysBeep(int kind)
{
    if (kind == 0 || kind == 2)
        return;
    if (SysBeepHook != nullptr)
        SysBeepHook();
    else
        MessageBeep(0xFFFFFFFF);
}

void ShowErrorNumber(int number)
{
    char text[32];
    std::snprintf(text, sizeof text, "Error #%d", number);
    AlertBox(text);
}

int ModelUnit::Transfer(ChunkStream* stream)
{
    if (stream->IsWriting() == 1)
        return stream->TransferValue(&scale_, kValueDouble);
    // Read into a local, so a failed or refused value leaves the present scale as it was.
    double value = 0;
    int r = stream->TransferValue(&value, kValueDouble);
    if (r != 0)
        return r;
    // A unit every ratio divides by: a damaged value must not become the model's scale.
    if (!std::isfinite(value) || value <= 0)
        return -1;
    scale_ = value;
    return 0;
}
