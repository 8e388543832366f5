/*
 * Turns the chosen options of a compile stage into command-line words, with switch names that the
 * settings file can replace. SwitchTableFromText walks the INI text once and fills a SwitchTable
 * through kSwitchKeys, which ties each key to a field; BspSwitches, LightSwitches and VisSwitches
 * then take the word for each option from that table. An empty word means the compiler has no such
 * switch, and a note is left in its place. ReadIniText and ReadIniValue use the same line walker
 * to fetch a single key from a section.
 */
#include "compile/compilers/Switches.h"

#include <strings.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kilnset {

// Starts from the struct's own defaults and sets the verbose and Gil Mode switches of the
// visibility tool on top.
SwitchTable SwitchTable::Every()
{
    SwitchTable t;
    t.visVerbose = "-verbose";
    t.gilMode = "-gilmode";
    return t;
}

// Each row ties an INI key to the field it sets, and its two texts give Add the wording of its
// note. The bound must match the rows: with fewer, the remaining keys would be null, which
// strcasecmp cannot take.
const SwitchKey kSwitchKeys[15] = {
    {"BspNoTjunc", &SwitchTable::noTjunc, "No Tjunctions", "BSP builder"},
    {"BspNoFill", &SwitchTable::noFill, "No Filling", "BSP builder"},
    {"BspNoClip", &SwitchTable::noClip, "No Clipping", "BSP builder"},
    {"BspOnlyEnts", &SwitchTable::onlyEnts, "Only Entities", "BSP builder"},
    {"BspVerbose", &SwitchTable::bspVerbose, "Verbose", "BSP builder"},
    {"BspUseHulls", &SwitchTable::useHulls, "Use Existing Hull Files", "BSP builder"},
    {"BspHullNum", &SwitchTable::hullNum, "Hull Number", "BSP builder"},
    {"BspWaterVis", &SwitchTable::waterVis, "Water Vis", "BSP builder"},
    {"LightExtra", &SwitchTable::extra, "Extra Sampling", "light tool"},
    {"LightDist", &SwitchTable::dist, "Distance Scale", "light tool"},
    {"LightRange", &SwitchTable::range, "Range", "light tool"},
    {"VisFast", &SwitchTable::fast, "Fast", "visibility tool"},
    {"VisVerbose", &SwitchTable::visVerbose, "Verbose", "visibility tool"},
    {"VisGilMode", &SwitchTable::gilMode, "Gil Mode", "visibility tool"},
    {"VisLevel", &SwitchTable::testLevel, "Test Level", "visibility tool"},
};

namespace {

std::string Trim(const std::string& s)
{
    // A text of blanks alone must return early, since substr throws when its start is npos.
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Member pointers can be compared for equality, so the field itself serves as the search key. The
// first row is returned for a field that has no row, so that the reference is valid in every case.
const SwitchKey& KeyOf(std::string SwitchTable::*field)
{
    for (const SwitchKey& k : kSwitchKeys)
        if (k.field == field)
            return k;
    return kSwitchKeys[0];
}

// Adds the switch (and its value) when the compiler has one, else the note that it is left out.
void Add(std::vector<std::string>& words, const SwitchTable& t, std::string SwitchTable::*field,
    const std::string* value, std::vector<std::string>* notes)
{
    const std::string& word = t.*field;
    if (word.empty()) {
        if (notes) {
            const SwitchKey& k = KeyOf(field);
            notes->push_back(std::string("Option \"") + k.option + "\" left out: the "
                + k.compiler + " has no switch for it (" + k.key + "= under [" + kSwitchSection
                + "] in gui.INI).");
        }
        return;
    }
    // Switch and value go in as two words, so the compiler receives them as two arguments and a
    // blank in the value needs no quoting.
    words.push_back(word);
    if (value)
        words.push_back(*value);
}

// A file that cannot be opened gives an empty text, the same as a file without any keys.
std::string ReadIniFile(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Calls visit(key, value) with each key of the section's lines, in order, until it answers true.
template <typename F>
void VisitIniKeys(const std::string& text, const char* section, F visit)
{
    std::istringstream in(text);
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        // A line ends at a zero byte, as the profile functions read it: no switch may carry one
        // into a command line, where it would cut off the words after it.
        line = Trim(line.substr(0, line.find('\0')));
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            // Section names match in any case and with blanks inside the brackets. A header
            // without its closing bracket ends the current section, and a section that appears
            // twice is read in both places.
            inSection = close != std::string::npos
                && strcasecmp(Trim(line.substr(1, close - 1)).c_str(), section) == 0;
            continue;
        }
        // The first equals sign splits the line, so a value may hold more of them.
        size_t eq = line.find('=');
        if (!inSection || eq == std::string::npos)
            continue;
        std::string v = Trim(line.substr(eq + 1));
        // One pair of quotes is taken off after trimming, which lets a value keep blanks at its
        // ends. The size test stops a lone quote from counting as both.
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
            v = v.substr(1, v.size() - 2);
        if (visit(Trim(line.substr(0, eq)), v))
            return;
    }
}

} // namespace

// The first matching line wins, even with an empty value. When the key is not found, *value is
// left as it was; value may be null to ask only whether the key is there.
bool ReadIniText(const std::string& text, const char* section, const char* key, std::string* value)
{
    bool found = false;
    VisitIniKeys(text, section, [&](const std::string& k, const std::string& v) {
        if (strcasecmp(k.c_str(), key) != 0)
            return false;
        if (value)
            *value = v;
        found = true;
        return true;
    });
    return found;
}

bool ReadIniValue(const std::string& file, const char* section, const char* key, std::string* value)
{
    return ReadIniText(ReadIniFile(file), section, key, value);
}

SwitchTable SwitchTableFromText(const std::string& text)
{
    // One pass over the text; a key's first line counts, as ReadIniText takes it.
    SwitchTable t;
    bool read[std::size(kSwitchKeys)] = {};
    VisitIniKeys(text, kSwitchSection, [&](const std::string& key, const std::string& value) {
        for (size_t i = 0; i < std::size(kSwitchKeys); ++i)
            if (!read[i] && strcasecmp(key.c_str(), kSwitchKeys[i].key) == 0) {
                // An empty value is stored too: "BspNoFill=" replaces the default with nothing,
                // and the option is then left out with a note. Keys absent from the text keep
                // their defaults.
                t.*kSwitchKeys[i].field = value;
                read[i] = true;
            }
        // False keeps the walk going to the end of the section, as later lines may hold other
        // keys.
        return false;
    });
    return t;
}

SwitchTable ReadSwitchTable(const std::string& settingsFile)
{
    return SwitchTableFromText(ReadIniFile(settingsFile));
}

std::string FourDecimalText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", value < 0 ? 0.0 : value);
    std::string s = text;
    if (s.size() > 1 && s[0] == '0' && s[1] == '.')
        s.erase(0, 1);
    return s;
}

std::vector<std::string> BspSwitches(
    const BspOptions& o, const SwitchTable& t, std::vector<std::string>* notes)
{
    std::vector<std::string> a;
    if (o.noTjunc)
        Add(a, t, &SwitchTable::noTjunc, nullptr, notes);
    if (o.noFill)
        Add(a, t, &SwitchTable::noFill, nullptr, notes);
    if (o.noClip)
        Add(a, t, &SwitchTable::noClip, nullptr, notes);
    if (o.onlyEnts)
        Add(a, t, &SwitchTable::onlyEnts, nullptr, notes);
    if (o.verbose)
        Add(a, t, &SwitchTable::bspVerbose, nullptr, notes);
    if (o.useHulls)
        Add(a, t, &SwitchTable::useHulls, nullptr, notes);
    // The comparison is by text: "0" adds nothing, while "00" or an empty text would be passed on.
    if (o.hullNum != "0")
        Add(a, t, &SwitchTable::hullNum, &o.hullNum, notes);
    if (o.waterVis)
        Add(a, t, &SwitchTable::waterVis, nullptr, notes);
    return a;
}

std::vector<std::string> LightSwitches(
    const LightOptions& o, const SwitchTable& t, std::vector<std::string>* notes)
{
    std::vector<std::string> a;
    if (o.extra)
        Add(a, t, &SwitchTable::extra, nullptr, notes);
    // Distance and range have no value that counts as unset, so both are passed on every run, or
    // noted when their switch is empty.
    std::string dist = FourDecimalText(o.dist), range = FourDecimalText(o.range);
    Add(a, t, &SwitchTable::dist, &dist, notes);
    Add(a, t, &SwitchTable::range, &range, notes);
    return a;
}

std::vector<std::string> VisSwitches(
    const VisOptions& o, const SwitchTable& t, std::vector<std::string>* notes)
{
    std::vector<std::string> a;
    if (o.fast)
        Add(a, t, &SwitchTable::fast, nullptr, notes);
    if (o.verbose)
        Add(a, t, &SwitchTable::visVerbose, nullptr, notes);
    if (o.gilMode)
        Add(a, t, &SwitchTable::gilMode, nullptr, notes);
    // Level "2" is left off the command line; any other text goes in as it stands, without a range
    // check.
    if (o.testLevel != "2")
        Add(a, t, &SwitchTable::testLevel, &o.testLevel, notes);
    return a;
}

} // namespace kilnset
