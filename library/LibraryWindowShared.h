// Private to library/: what the library window's panes and controller share.
#pragma once

#include <cstdio>
#include <string>

#include "library/LibraryIndex.h"
#include "platform/ColorEnvironment.h"
#include "platform/PortDrawing.h"

constexpr RGB16 kLibraryNameGrey{0xBF00, 0xBF00, 0xBF00};
constexpr RGB16 kLibraryBlack{0, 0, 0};

// The cell's label: the item's name, else "Object %i" with its place counted from 1.
inline std::string CellName(const LibraryItem* item, int position)
{
    if (item && item->GetName())
        return item->GetName();
    char text[32];
    std::snprintf(text, sizeof text, "Object %i", position);
    return text;
}

// The text cut to the width with "..." when it does not fit.
inline std::string FitText(const std::string& text, int width)
{
    if (GetTextWidth(text.c_str(), 0, int(text.size())) <= width)
        return text;
    std::string cut = text;
    while (!cut.empty() && GetTextWidth((cut + "...").c_str(), 0, int(cut.size() + 3)) > width)
        cut.pop_back();
    return cut + "...";
}

