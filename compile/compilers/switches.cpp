/*
 * Turns each stage's option structure into the list of command-line words for its compiler. Flags
 * add one word each when set, and options with a value add the switch and its value as two
 * separate words. The words carry no quoting, so whoever writes them into a shell file must add
 * it.
 */
#include "compile/compilers/switches.h"

#include <cstdio>

namespace kilnset {

std::string FourDecimalText(double value)
{
    char text[64];
    // Negative values become 0, so the result has no minus sign.
    std::snprintf(text, sizeof text, "%.4f", value < 0 ? 0.0 : value);
    std::string s = text;
    // 0.5 prints as 0.5000 and becomes .5000, while 10.5 keeps its 10.5000.
    if (s.size() > 1 && s[0] == '0' && s[1] == '.')
        s.erase(0, 1);
    return s;
}

std::vector<std::string> BspSwitches(const BspOptions& o)
{
    std::vector<std::string> a;
    if (o.noTjunc)
        a.push_back("-notjunc");
    if (o.noFill)
        a.push_back("-nofill");
    if (o.noClip)
        a.push_back("-noclip");
    if (o.onlyEnts)
        a.push_back("-onlyents");
    if (o.verbose)
        a.push_back("-verbose");
    if (o.useHulls)
        a.push_back("-usehulls");
    // Compared as text: only exactly "0" leaves the switch out.
    if (o.hullNum != "0") {
        a.push_back("-hullnum");
        a.push_back(o.hullNum);
    }
    if (o.waterVis)
        a.push_back("-watervis");
    return a;
}

std::vector<std::string> LightSwitches(const LightOptions& o)
{
    std::vector<std::string> a;
    if (o.extra)
        a.push_back("-extra");
    // Distance and range are passed even at their defaults, which give -dist 1.0000 -range .5000.
    a.push_back("-dist");
    a.push_back(FourDecimalText(o.dist));
    a.push_back("-range");
    a.push_back(FourDecimalText(o.range));
    return a;
}

std::vector<std::string> VisSwitches(const VisOptions& o)
{
    std::vector<std::string> a;
    if (o.fast)
        a.push_back("-fast");
    if (o.verbose)
        a.push_back("-verbose");
    if (o.gilMode)
        a.push_back("-gilmode");
    if (o.testLevel != "2") {
        a.push_back("-level");
        a.push_back(o.testLevel);
    }
    return a;
}

} // namespace kilnset
