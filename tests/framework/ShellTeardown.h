// Ends an editor shell a test or benchmark started, as the program's exit does, and takes its
// window classes back, so that the next start registers them again.
#pragma once
#include "framework/Framework.h"
#include "win32/windows.h"

#include <vector>

inline void UnregisterShellClasses()
{
    for (const char* c : {"Kelbor:DocProc", "Kelbor:WindowProc", "Kelbor:WindoidProc",
             "Kelbor:PaneProc", "KelborCustomControl", "KelborVToolTipsWindow"})
        UnregisterClassA(c, GetModuleHandleA(nullptr));
}

inline void StopEditorShell()
{
    std::vector<FrameWindow*> frames = FrameList();
    for (FrameWindow* f : frames) {
        f->Destroy();
        delete f;
    }
    if (FrameWindow* s = GetStartupFrame()) {
        SetStartupFrame(nullptr);
        s->Destroy();
        delete s;
    }
    ShutdownSubsystems();
    ExitApplication();
    UnregisterShellClasses();
}
