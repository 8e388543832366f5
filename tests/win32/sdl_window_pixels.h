// What the SDL desktop's window holds: the pixels it last sent to the display.
#pragma once
#include <SDL.h>

#include <cstdint>

// The program's one SDL window, or null.
inline SDL_Window* SdlDesktopWindow()
{
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 10000 && !window; id++)
        window = SDL_GetWindowFromID(id);
    return window;
}

// The pixel at (x, y) of the window's surface, as 0xRRGGBB.
inline uint32_t SdlShownPixel(SDL_Surface* shown, int x, int y)
{
    const auto* row = static_cast<const uint8_t*>(shown->pixels) + (size_t)y * shown->pitch;
    Uint8 r, g, b;
    SDL_GetRGB(reinterpret_cast<const Uint32*>(row)[x], shown->format, &r, &g, &b);
    return (uint32_t)r << 16 | (uint32_t)g << 8 | b;
}
