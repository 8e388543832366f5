// The display, colour and port services a reader that draws needs outside the editor, set up
// once for the process, with alerts swallowed.
#pragma once

#include "platform/ColorEnvironment.h"
#include "platform/Port.h"
#include "platform/Services.h"

inline void SetupDisplayOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    AlertBoxHook = [](const char*) {};
    MeasureDisplay();
    InitColorEnvironments();
    InitScreenPorts();
}
