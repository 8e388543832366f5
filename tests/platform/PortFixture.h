// A display of a chosen depth with its colour environments and screen port, and alerts
// collected instead of shown.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ColorEnvironment.h"
#include "platform/K_Offscreen.h"
#include "platform/MemoryOffscreen.h"
#include "platform/Port.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"
#include "win32/windows.h"

inline std::vector<std::string>& PortAlerts()
{
    static std::vector<std::string> alerts;
    return alerts;
}

class PortFixture : public ::testing::Test {
protected:
    void UseDisplay(int depth)
    {
        ShutdownScreenPorts();
        ASSERT_TRUE(GdiSetDisplayDepth(depth));
        MeasureDisplay();
        InitColorEnvironments();
        ASSERT_EQ(InitScreenPorts(), 0);
    }
    void SetUp() override
    {
        PortAlerts().clear();
        AlertBoxHook = [](const char* text) { PortAlerts().push_back(text); };
        UseDisplay(32);
    }
    void TearDown() override
    {
        SetCurrentDC(nullptr);
        ShutdownScreenPorts();
        ShutdownColorEnvironments();
        GdiSetDisplayDepth(32);
        MeasureDisplay();
        AlertBoxHook = nullptr;
    }
    // A white 32-bit top-down bitmap in a memory DC, made the current DC until CloseBitmapDC.
    void OpenBitmapDC(int width, int height)
    {
        HDC screen = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
        PatBlt(dc_, 0, 0, width, height, WHITENESS);
        SetCurrentDC(dc_);
    }
    void CloseBitmapDC()
    {
        SetCurrentDC(nullptr);
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
        dc_ = nullptr;
        bitmap_ = nullptr;
        old_ = nullptr;
    }
    // An offscreen of the given size; depth -1 is the display's.
    static K_Offscreen* NewOffscreen(int width, int height, int depth, int force = 0)
    {
        auto* o = new K_Offscreen;
        const RECT b = {0, 0, width, height};
        EXPECT_EQ(o->Init(&b, depth, nullptr, 0, force), 0);
        return o;
    }
    // Every kind and depth of offscreen a picture can be held in, with the display depth each is
    // made on: the cases of the tests that write pictures and read them back.
    struct OffscreenKind {
        const char* name;
        int display;
        std::function<K_Offscreen*()> make;
    };
    static std::vector<OffscreenKind> OffscreenKinds(int width, int height)
    {
        auto offscreen = [=](int depth, int force) {
            return [=] { return NewOffscreen(width, height, depth, force); };
        };
        auto memory = [=](auto make) {
            return [=] {
                MemoryOffscreen* o = make();
                const RECT b = {0, 0, width, height};
                EXPECT_EQ(o->Init(&b, 0, nullptr, 0), 0);
                return static_cast<K_Offscreen*>(o);
            };
        };
        return {
            {"32", 32, offscreen(-1, 0)},
            {"24", 32, offscreen(24, 1)},
            {"16", 16, offscreen(-1, 0)},
            {"8", 8, offscreen(8, 0)},
            {"4", 8, offscreen(4, 0)},
            {"1", 8, offscreen(1, 0)},
            {"indexed", 32, memory([] { return new IndexedOffscreen; })},
            {"direct", 32, memory([] { return new DirectOffscreen; })},
            {"planar", 32, memory([] { return new PlanarOffscreen; })},
        };
    }
    static RGB16 Rgb(uint8_t r, uint8_t g, uint8_t b)
    {
        return RGB16{uint16_t(r * 257), uint16_t(g * 257), uint16_t(b * 257)};
    }
    static uint32_t Packed(const RGB16& c)
    {
        return uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | (c.blue >> 8);
    }
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};
