// The editor's dialog layouts come from resources: any bytes either read into items whose every
// field can be used, or are refused, never a fault or a read past the bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/DialogTemplate.h"
#include "framework/Framework.h"
#include "fuzz/win32/MachineFonts.h"
#include "win32/testing.h"
#include "win32/windows.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("KELBOR_HOME", "/tmp/kelbor-fuzz-layouts", 0);
    TestResetDesktop(640, 480);
    // The classes the editor registers at start-up, its custom controls' among them.
    RegisterWindowClasses(GetModuleHandleA(nullptr));
    // A layout's font face reaches fontconfig through the hidden dialog that measures it.
    LoadMachineFonts();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DialogTemplate t;
    if (t.LoadFromBytes(data, size, nullptr) == 0) {
        char title[300];
        t.GetTitle(title, sizeof title);
        volatile size_t sum = std::strlen(title);
        for (int32_t i = 0; i < t.ItemCount(); i++) {
            DialogItem* item = nullptr;
            if (t.GetItem(i, &item) == 0 && item != nullptr) {
                sum = sum + size_t(item->kind) + size_t(item->rect.right - item->rect.left);
                if (item->text != nullptr)
                    sum = sum + std::strlen(item->text);
            }
        }
        (void)sum;
    }
    t.Free();
    return 0;
}
