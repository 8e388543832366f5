/*
 * Turns a colour into the pattern or fill word of the port made current last, through the colour
 * environment held in its cache.
 */
#include "platform/PortCache.h"

#include "platform/ColorEnvironment.h"

PortCache CurrentPortCache;

uint32_t CurrentPortPatternWord(const RGB16* colour)
{
    const ColorEnvironment* env = CurrentPortCache.colorEnvironment;
    return env && colour ? env->ColorToPatternWord(*colour) : 0;
}

uint32_t CurrentPortFillWord(const RGB16* colour)
{
    const ColorEnvironment* env = CurrentPortCache.colorEnvironment;
    return env && colour ? env->ColorToFillWord(*colour) : 0;
}
