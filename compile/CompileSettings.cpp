#include "compile/CompileSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "win32/kernel_hooks.h"
#include "win32/windows.h"

namespace kilnset {

float CompileSettings::DistanceScale() const { return 2.0f - float(distPos) * 2.0f / 200.0f; }

float CompileSettings::Range() const { return float(rangePos) * 2.0f / 200.0f; }

LightOptions CompileSettings::Light() const
{
    LightOptions o;
    o.extra = extra;
    o.dist = DistanceScale();
    o.range = Range();
    return o;
}

void CompileSettings::SetDefaults()
{
    CompileSettings d;
    d.createBatch = createBatch;
    d.bspProgram = bspProgram;
    d.lightProgram = lightProgram;
    d.visProgram = visProgram;
    d.switches = switches;
    *this = d;
}

int ValueToSliderPos(int low, int high, float span, float value)
{
    // The value stays single precision; the product is taken wider, so 1.67 gives 166.99999.
    double pos = (double(value) - low) * double(high - low) / double(span);
    if (!(pos > -1e9 && pos < 1e9))
        return low;
    return int(pos);
}

bool CheckText(const char* text, bool defaultValue)
{
    if (!text || !*text)
        return defaultValue;
    return strcasecmp(text, "FALSE") != 0;
}

long LeadingInt(const char* text)
{
    if (!text)
        return 0;
    errno = 0;
    long v = std::strtol(text, nullptr, 10);
    return errno ? 0 : v;
}

float LeadingFloat(const char* text)
{
    if (!text)
        return 0;
    float v = std::strtof(text, nullptr);
    return v == v ? v : 0.0f;
}

namespace {

struct Profile {
    kelbor::ProfileText text;
    std::string Get(const char* section, const char* key, DWORD size = 260) const
    {
        std::string buffer(size, '\0');
        DWORD n = text.Get(section, key, "", buffer.data(), size);
        buffer.resize(std::min<DWORD>(n, size));
        // A lone carriage return ends the value as it ends a line, and a NUL as it ends a text:
        // what follows either could never be written back (the whole save would fail over a
        // carriage return, and a NUL would cut the value short only on the next start). The
        // value is then read as from a line that ends there: blanks and quotes taken off.
        size_t end = std::min(buffer.find('\r'), buffer.find('\0'));
        if (end < buffer.size()) {
            buffer.resize(end);
            while (!buffer.empty() && (buffer.back() == ' ' || buffer.back() == '\t'))
                buffer.pop_back();
            if (buffer.size() >= 2 && (buffer[0] == '"' || buffer[0] == '\'')
                && buffer.back() == buffer[0])
                buffer = buffer.substr(1, buffer.size() - 2);
        }
        return buffer;
    }
    bool Check(const char* section, const char* key, bool defaultValue) const
    {
        return CheckText(Get(section, key).c_str(), defaultValue);
    }
    std::string Text(const char* section, const char* key, const char* defaultValue) const
    {
        std::string v = Get(section, key);
        return v.empty() ? defaultValue : v;
    }
    bool ok = true;
    void Put(const char* section, const char* key, const std::string& value)
    {
        if (!text.Write(section, key, value.c_str()))
            ok = false;
    }
    void PutCheck(const char* section, const char* key, bool value)
    {
        Put(section, key, value ? "TRUE" : "FALSE");
    }
};

int Clamp(long v, int low, int high) { return int(std::clamp<long>(v, low, high)); }

} // namespace

std::string FallbackSettingsFolder()
{
    char windows[4096] = "";
    UINT n = GetWindowsDirectoryA(windows, sizeof windows);
    if (n == 0 || n >= sizeof windows)
        return std::string();
    std::string folder = windows;
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

std::string ProgramFolder()
{
    char path[1024] = "";
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string p(path, n < sizeof path ? n : 0);
    size_t slash = p.find_last_of("/\\");
    return slash == std::string::npos ? std::string("./") : p.substr(0, slash + 1);
}

std::string SettingsFolder(const std::string& programFolder)
{
    std::string folder = programFolder.empty() ? std::string("./") : programFolder;
    if (access(folder.c_str(), W_OK) == 0) {
        std::string file = folder + kSettingsFile;
        if (access(file.c_str(), F_OK) != 0 || access(file.c_str(), W_OK) == 0)
            return folder;
    }
    std::string fallback = FallbackSettingsFolder();
    return fallback.empty() ? folder : fallback;
}

CompileSettings LoadSettings(const std::string& folder)
{
    // Read once: a missing or unreadable file reads as an empty one.
    kelbor::ProfileText file;
    file.Load((folder + kSettingsFile).c_str());
    return SettingsFromText(file.Text());
}

CompileSettings SettingsFromText(const std::string& text)
{
    Profile p{kelbor::ProfileText(text)};
    CompileSettings s;
    s.bsp = p.Check("DialogInfo", "BSP", true);
    BspOptions& b = s.bspOptions;
    b.noTjunc = p.Check("BspSettings", "NoTjunc", false);
    b.noFill = p.Check("BspSettings", "NoFill", false);
    b.noClip = p.Check("BspSettings", "NoClip", false);
    b.onlyEnts = p.Check("BspSettings", "OnlyEnts", false);
    b.verbose = p.Check("BspSettings", "Verbose", false);
    b.useHulls = p.Check("BspSettings", "UseHulls", false);
    b.waterVis = p.Check("BspSettings", "WaterVis", false);
    b.hullNum
        = std::to_string(Clamp(LeadingInt(p.Text("BspSettings", "HullNum", "0").c_str()), 0, 5));

    s.light = p.Check("DialogInfo", "LIGHT", false);
    s.extra = p.Check("LightSettings", "Extra", false);
    float dist = LeadingFloat(p.Text("LightSettings", "Dist", "1.0").c_str());
    s.distPos = std::clamp(200 - ValueToSliderPos(0, 200, 2.0f, dist), 0, 200);
    float range = LeadingFloat(p.Text("LightSettings", "Range", "0.5").c_str());
    s.rangePos = std::clamp(ValueToSliderPos(0, 200, 2.0f, range), 0, 200);

    s.vis = p.Check("DialogInfo", "VIS", false);
    VisOptions& v = s.visOptions;
    v.fast = p.Check("VisSettings", "Fast", false);
    v.verbose = p.Check("VisSettings", "Verbose", false);
    v.gilMode = p.Check("VisSettings", "GilMode", true);
    v.testLevel
        = std::to_string(Clamp(LeadingInt(p.Text("VisSettings", "TestLevel", "2").c_str()), 1, 4));

    s.remove = p.Check("DialogInfo", "Remove", true);
    s.launch = false; // written on Close, never read

    s.bspProgram = p.Get("Compilers", "Bsp", 4096);
    s.lightProgram = p.Get("Compilers", "Light", 4096);
    s.visProgram = p.Get("Compilers", "Vis", 4096);
    s.switches = SwitchTableFromText(text);
    return s;
}

namespace {

// What a first settings file starts with: where the compilers are named, since none comes with
// the suite.
constexpr const char* kFirstSettings
    = "; Kilnset's settings, written on Close.\n"
      ";\n"
      "; The Hexen II compilers Kilnset runs. Without a line here, qbsp, light and vis are\n"
      "; looked for on PATH. To name your own, take out the ';' and give each program's path:\n"
      "[Compilers]\n"
      ";Bsp=/usr/local/bin/qbsp\n"
      ";Light=/usr/local/bin/light\n"
      ";Vis=/usr/local/bin/vis\n"
      "\n";

} // namespace

bool SaveSettings(const std::string& folder, const CompileSettings& s)
{
    const std::string file = folder + kSettingsFile;
    bool ok = true;
    if (access(file.c_str(), F_OK) != 0) {
        if (FILE* f = std::fopen(file.c_str(), "wx")) {
            const bool written = std::fputs(kFirstSettings, f) >= 0;
            if (std::fclose(f) != 0 || !written)
                ok = false;
        }
    }
    // Read once and replaced once: what is in the file besides these keys stays as it was.
    kelbor::ProfileText old;
    if (!old.Load(file.c_str()) && access(file.c_str(), F_OK) == 0)
        return false; // there but unreadable: never replaced
    bool written = true;
    kelbor::ProfileText saved(SettingsIntoText(old.Text(), s, &written));
    return saved.Save(file.c_str()) && ok && written;
}

std::string SettingsIntoText(const std::string& text, const CompileSettings& s, bool* ok)
{
    Profile p{kelbor::ProfileText(text)};
    const BspOptions& b = s.bspOptions;
    p.PutCheck("DialogInfo", "BSP", s.bsp);
    p.PutCheck("BspSettings", "NoTjunc", b.noTjunc);
    p.PutCheck("BspSettings", "NoFill", b.noFill);
    p.PutCheck("BspSettings", "NoClip", b.noClip);
    p.PutCheck("BspSettings", "OnlyEnts", b.onlyEnts);
    p.PutCheck("BspSettings", "Verbose", b.verbose);
    p.PutCheck("BspSettings", "UseHulls", b.useHulls);
    p.PutCheck("BspSettings", "WaterVis", b.waterVis);
    p.Put("BspSettings", "HullNum", std::to_string(Clamp(LeadingInt(b.hullNum.c_str()), 0, 5)));
    p.PutCheck("DialogInfo", "LIGHT", s.light);
    p.PutCheck("LightSettings", "Extra", s.extra);
    p.Put("LightSettings", "Dist", FourDecimalText(s.DistanceScale()));
    p.Put("LightSettings", "Range", FourDecimalText(s.Range()));
    const VisOptions& v = s.visOptions;
    p.PutCheck("DialogInfo", "VIS", s.vis);
    p.PutCheck("VisSettings", "Fast", v.fast);
    p.PutCheck("VisSettings", "Verbose", v.verbose);
    p.PutCheck("VisSettings", "GilMode", v.gilMode);
    p.Put("VisSettings", "TestLevel", std::to_string(Clamp(LeadingInt(v.testLevel.c_str()), 1, 4)));
    p.PutCheck("DialogInfo", "Remove", s.remove);
    p.PutCheck("DialogInfo", "Launch", s.launch);
    // The programs are the user's to name; an empty one is left for the PATH default.
    if (!s.bspProgram.empty())
        p.Put("Compilers", "Bsp", s.bspProgram);
    if (!s.lightProgram.empty())
        p.Put("Compilers", "Light", s.lightProgram);
    if (!s.visProgram.empty())
        p.Put("Compilers", "Vis", s.visProgram);
    // The switch table is written out whole, so the user sees what each option becomes and can
    // fit it to the installed compilers.
    for (const SwitchKey& k : kSwitchKeys)
        p.Put(kSwitchSection, k.key, s.switches.*k.field);
    if (ok)
        *ok = p.ok;
    return p.text.Text();
}

std::string InitialMapPath(const std::string& folder, const std::vector<std::string>& args)
{
    // The editor passes a marker word and then the map; a single argument is the map itself.
    if (args.size() >= 2 && !args[1].empty())
        return args[1];
    if (args.size() == 1 && !args[0].empty())
        return args[0];
    char buffer[1024] = "";
    GetPrivateProfileStringA("QuakeInfo", "MapName", "untitled.map", buffer, sizeof buffer,
        (folder + kMapNameFile).c_str());
    return *buffer ? buffer : "untitled.map";
}

} // namespace kilnset
