// The workstation's message boxes: a caption of their own (a method's name or a file's path) or,
// without one, the application's title; owned by the main window when there is one.
#pragma once
#include <win32/windows.h>

#include <string>

int ShowMessage(const std::string& text, const std::string& caption = {}, UINT type = MB_OK);
// A report of an internal failure: the method's name as caption and the warning icon.
int ShowWarning(const std::string& text, const std::string& caption);

// Shows the wait cursor while it lives.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR m_previous;
};
