#include "framework/WindowEntry.h"

#include "framework/Window.h"

void WindowEntry::PlaceWindow(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (window_ == nullptr)
        return;
    RECT r{left, top, right, bottom};
    window_->SetBounds(&r);
}

void WindowEntry::ShowWindow()
{
    if (window_ == nullptr)
        return;
    window_->Show();
    WindowShown();
}

void WindowEntry::BringToFront()
{
    if (window_ == nullptr)
        return;
    ComingToFront();
    window_->BringToFront();
}

void WindowEntry::ForgetWindow()
{
    ReleaseWindow();
    window_ = nullptr;
}

void WindowEntry::DestroyWindow()
{
    if (window_ == nullptr)
        return;
    Window* w = window_;
    window_ = nullptr;
    w->Destroy();
}
