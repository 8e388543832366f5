/*
 * Keeps the settings in memory between two passes over the profile file: Startup fills the members
 * from it and Shutdown writes them back as one batch. Loads and saves get at the file through
 * Profile(), which holds one SettingsProfile for the current path, so the saves made between Begin
 * and Commit land in the same batch. Lists are stored as rows numbered from 0, and the first empty
 * row ends a list. An empty ThingData value sends Startup to RunSetup, which sets defaults in
 * memory instead of loading. Questions to the user about files and folders go through the
 * SettingsHost passed in.
 */
#include "workstation/views/WorkstationSettings.h"

#include "mfc/CWinApp.h"
#include "workstation/app/Messages.h"
#include "workstation/app/PathText.h"
#include "workstation/app/Pickers.h"
#include "formats/GameFolder.h"
#include "workstation/formats/Colormap.h"

#include <win32/windows.h>

#include <cstdio>
#include <cstdlib>

const char* const kFirstRunText
    = "Find me your Quake.exe (or WinQuake or glQuake, whatever you prefer).";
const char* const kFirstRunCancelledText
    = "Oh well. We tried at least...who knows what will happen now?";

namespace {

const char* const kMisc = "Misc";
const char* const kPaths = "Paths";

// Row keys are plain decimal numbers without padding: "0", "1", "10". Loads and saves must build
// them the same way or stored rows are not found.
std::string Key(size_t n) { return std::to_string(n); }

// Text that is not a number gives 0, not a default, so callers that want a default must test for
// empty text first.
int ToInt(const std::string& text) { return std::atoi(text.c_str()); }

// Load_ValidFileTypes does not merge this table in: it reads just the stored rows. A type added
// here therefore reaches a user only when Load_DefaultValidFileTypes runs, as it does in a
// completed setup.
const ValidFileType kBuiltInTypes[] = {
    {"bat", "Batch File"},
    {"bin", "End Screen"},
    {"bsp", "Level Map"},
    {"cfg", "Configuration file"},
    {"com", "Application"},
    {"dat", "Program Data"},
    {"dem", "Demo"},
    {"dll", "Application Extension"},
    {"doc", "Document"},
    {"ent", "Entity List"},
    {"exe", "Application"},
    {"h", "Header File"},
    {"h1", "Hull List"},
    {"h2", "Hull List"},
    {"lmp", "Data Lump"},
    {"lnk", "Application Shortcut"},
    {"map", "Map Source"},
    {"mdl", "Model"},
    {"mip", "Mip Texture"},
    {"pak", "Pack Archive"},
    {"pcx", "Pcx Picture"},
    {"prt", "Portal List"},
    {"pts", "Point List"},
    {"qc", "QuakeC Source"},
    {"rc", "Resource"},
    {"sav", "Saved Game"},
    {"spr", "Sprite"},
    {"txt", "Text File"},
    {"vxd", "Virtual Device"},
    {"wad", "Wad Archive"},
    {"wav", "Sound File"},
    {"zip", "Zip Archive"},
};

// Writes `count` rows of a list that spans the given sections, then blanks the stale rows after
// it while the first section still holds a value there.
template <typename Row>
void SaveList(
    SettingsProfile& profile, const std::vector<const char*>& sections, size_t count, Row row)
{
    // row(n, s) gives the text of list entry n for sections[s], so the order of the sections and
    // the caller's choice by s must match. sections[0] must be the one whose empty value ends the
    // list on loading.
    for (size_t n = 0; n < count; ++n)
        for (size_t s = 0; s < sections.size(); ++s)
            profile.Write(sections[s], Key(n).c_str(), row(n, s));
    // If the file holds rows 0 to 2 and the list now has one entry, row 0 is rewritten, rows 1 and
    // 2 are blanked and the loop stops at the empty row 3. Without this, removed entries would
    // come back at the next load.
    for (size_t n = count; !profile.Read(sections[0], Key(n).c_str()).empty(); ++n) {
        // The Write call stands before "&& written", so the remaining sections of the row are
        // still blanked after one of them has failed.
        bool written = true;
        for (const char* section : sections)
            written = profile.Write(section, Key(n).c_str(), "") && written;
        if (!written)
            break; // a failed write would otherwise find the same row again and again
    }
}

} // namespace

std::string SettingsHost::AskOpenFile(const std::vector<std::pair<std::string, std::string>>& f)
{
    return PickOpenFile(f);
}

std::string SettingsHost::ChooseDirectory() { return PickDirectory(std::string()); }

std::string WorkstationSettings::ProfilePath()
{
    // Both the application object and its profile name may be null, and a std::string must not be
    // built from a null pointer; either case gives the empty path that Profile() tests for.
    CWinApp* app = AfxGetApp();
    return app && app->m_pszProfileName ? app->m_pszProfileName : std::string();
}

SettingsProfile* WorkstationSettings::Profile(const char* method, const char* text)
{
    std::string path = ProfilePath();
    if (path.empty()) {
        ShowWarning(text, method);
        return nullptr;
    }
    // The object is kept as long as the path stays the same, which lets a batch opened by Shutdown
    // carry on through the Save_ methods. A changed path destroys the old object, so callers use
    // the pointer at once and do not store it.
    if (!m_profile || m_profile->Path() != path)
        m_profile = std::make_unique<SettingsProfile>(path);
    return m_profile.get();
}

void WorkstationSettings::Startup(SettingsHost& host)
{
    SettingsProfile* profile
        = Profile("CFileView::OnCreate", "Couldn't get a pointer to the application!");
    if (!profile)
        return;
    CheckSettingsFileOnce(profile->Path());
    m_ThingData = profile->Read(kMisc, "ThingData");
    // Load_Palette takes the path from this member and does not read it from the file, so it has
    // to be filled before both the setup branch and the loads below.
    m_PalettePath = profile->Read(kPaths, "Palette");
    if (m_ThingData.empty()) {
        RunSetup(host);
        host.ShowAbout();
        return;
    }
    Load_FileExceptions();
    Load_ValidFileTypes();
    Load_Configs();
    Load_Palette(host);
    Load_Gamma();
    Load_TempPath(host);
    Load_Defaults();
    // A differing version does not stop the loading; the stored values are already in place when
    // the About box appears.
    if (m_ThingData != kSettingsVersion)
        host.ShowAbout();
}

int WorkstationSettings::Shutdown(SettingsHost& host)
{
    SettingsProfile* profile
        = Profile("CFileView::OnDestroy", "Couldn't get pointer to the application!");
    if (!profile)
        return 0;
    // From here to Commit the writes form one batch. The results of the Save_ methods are not
    // tested because they return 0 only without a profile, which was ruled out above; a failed
    // write shows up at Commit.
    profile->Begin();
    Save_Configs();
    Save_FileExceptions();
    Save_ValidFileTypes();
    Save_Defaults();
    host.SaveColumns(*profile);
    // This value marks the setup as done: Startup runs RunSetup only while it reads as empty. It
    // is written even after a cancelled setup, so the question about the game is not repeated at
    // the next start.
    profile->Write(kMisc, "ThingData", kSettingsVersion);
    if (!profile->Commit()) {
        ShowMessage("Couldn't save the settings to " + profile->Path()
            + ". The file was left as it was, so the changes of this session are lost.");
        return 0;
    }
    return 1;
}

int WorkstationSettings::Load_FileExceptions()
{
    SettingsProfile* p
        = Profile("CFileView::Load_FileExceptions", "Couldn't get a pointer to the application!");
    if (!p)
        return 0;
    // The list is rebuilt from nothing, so loading again drops unsaved changes instead of doubling
    // the entries.
    m_FileExceptions.clear();
    for (size_t n = 0;; ++n) {
        std::string name = p->Read("FileExceptions", Key(n).c_str());
        // A gap ends the list: with rows 0, 1 and 3 filled, only 0 and 1 are loaded.
        if (name.empty())
            break;
        m_FileExceptions.push_back({LowerText(name)});
    }
    return 1;
}

int WorkstationSettings::Load_ValidFileTypes()
{
    SettingsProfile* p
        = Profile("CFileView::Load_ValidFileTypes", "Couldn't get a pointer to the application!");
    if (!p)
        return 0;
    m_ValidFileTypes.clear();
    for (size_t n = 0;; ++n) {
        std::string extension = LowerText(p->Read("ValidFileTypeExtensions", Key(n).c_str()));
        if (extension.empty())
            break;
        std::string name = p->Read("ValidFileTypeNames", Key(n).c_str());
        // A missing name does not end the list, unlike a missing extension: "wad" without a name
        // becomes "wad File".
        if (name.empty())
            name = extension + " File";
        m_ValidFileTypes.push_back({extension, name});
    }
    return 1;
}

int WorkstationSettings::Load_Configs()
{
    SettingsProfile* p = Profile("CFileView::Load_Configs", "Couldn't get pointer to application!");
    if (!p)
        return 0;
    m_Configs.clear();
    for (size_t n = 0;; ++n) {
        std::string title = p->Read("ConfigTitles", Key(n).c_str());
        if (title.empty())
            break;
        // The braces fill GameConfig in its field order: program, name, command line. Only the
        // title decides whether a row exists; an empty program or command line is kept as it is.
        m_Configs.push_back({p->Read("ConfigExecs", Key(n).c_str()), title,
            p->Read("ConfigCommandLines", Key(n).c_str())});
    }
    return 1;
}

int WorkstationSettings::Load_Gamma()
{
    SettingsProfile* p = Profile("CFileView::Load_Gamma", "Couldn't get pointer to application!");
    if (!p)
        return 0;
    std::string text = p->Read(kMisc, "GammaCorrect");
    // A missing value gives 0.0, not the 0.5 that RunSetup uses.
    m_GammaCorrect = std::strtod(text.empty() ? "0" : text.c_str(), nullptr);
    return 1;
}

int WorkstationSettings::Load_TempPath(SettingsHost& host)
{
    SettingsProfile* p
        = Profile("CFileView::Load_TempPath", "Couldn't get pointer to application!");
    if (!p)
        return 0;
    m_TempPath = p->Read(kPaths, "TempPath");
    if (m_TempPath.empty()) {
        char buffer[MAX_PATH] = "";
        // GetTempPathA answers the length without the closing null, 0 on failure, or the size it
        // needs when the buffer is too small. Only a result between 1 and MAX_PATH - 1 means that
        // the buffer holds a whole path.
        DWORD n = GetTempPathA(sizeof buffer, buffer);
        if (n > 0 && n < sizeof buffer)
            m_TempPath = buffer;
    }
    if (m_TempPath.empty())
        m_TempPath = host.ChooseDirectory();
    if (m_TempPath.empty()) {
        ShowMessage("Temporary directory undefined!");
        return 0;
    }
    // This call both tests the folder and makes it the current directory of the whole process, so
    // relative paths start there afterwards.
    if (!SetCurrentDirectoryA(m_TempPath.c_str())) {
        ShowMessage("Current Temporary Directory is invalid!");
        // Once Save_Defaults has stored the cleared path, the next start turns to the system's
        // temporary folder again instead of failing on the same stored one.
        m_TempPath.clear();
        return 0;
    }
    // The editors append their file names to it directly.
    m_TempPath = WithSeparator(m_TempPath);
    return 1;
}

int WorkstationSettings::Load_Defaults()
{
    SettingsProfile* p
        = Profile("CFileView::Load_Defaults", "Couldn't get pointer to application!");
    if (!p)
        return 0;
    m_CommandLineDefault = p->Read(kMisc, "CommandLineDefault");
    m_ConfigExecDefault = p->Read(kMisc, "ConfigExecDefault");
    m_DefaultPath = p->Read(kPaths, "DefaultPath");
    std::string range = p->Read(kMisc, "DefaultRange");
    // The default applies only when nothing is stored: a stored "0" stays 0. The 2 and 32 here,
    // and the sort type 2 below, repeat the values set in RunSetup and should change together with
    // them.
    m_DefaultRange = range.empty() ? 2 : ToInt(range);
    std::string brights = p->Read(kMisc, "DefaultBrights");
    m_DefaultBrights = brights.empty() ? 32 : ToInt(brights);
    m_SortTypeByExtension = p->Read(kMisc, "SortTypeByExtension") == "1";
    m_DateUK = p->Read(kMisc, "DateUK") == "1";
    std::string sort = p->Read(kMisc, "SortType");
    m_SortType = sort.empty() ? 2 : ToInt(sort);
    // The test is turned round compared with the two flags above: anything but "FALSE" counts as
    // true, so a missing value gives true, while the others need an exact "1".
    m_PakLower = p->Read(kMisc, "PakLower") != "FALSE";
    return 1;
}

namespace {

// The palette of the game in the folder: loose or in the packs of the folder itself or of its
// Hexen II (data1) or Quake (id1) data folder.
bool FindPaletteOfGame(const std::string& folder, PaletteBytes& palette)
{
    if (folder.empty())
        return false;
    // The first hit wins. For a folder C:\Quake the search goes through C:\Quake\, then
    // C:\Quake\data1, then C:\Quake\id1.
    for (const char* data : {"", "data1", "id1"})
        if (FindGamePalette(WithSeparator(folder) + data, palette) == kFileOk)
            return true;
    return false;
}

} // namespace

int WorkstationSettings::Load_Palette(SettingsHost& host, bool mayAsk)
{
    FileMessage msg;
    int ok = 0;
    // A palette path that is set skips the search for the game's palette here, even if its file
    // then fails to load.
    if (m_PalettePath.empty()) {
        // The game's own palette (gfx/palette.lmp, in data1/pak0.pak for Hexen II) is the default;
        // the question comes only on a first run without one, so an answer is never asked again.
        // At start-up the palette is read before the other defaults: the game folder is then
        // the stored one, else the suite's.
        std::string folder = m_DefaultPath;
        if (folder.empty())
            if (SettingsProfile* p
                = Profile("CFileView::Load_Palette", "Couldn't get pointer to application!"))
                folder = p->Read(kPaths, "DefaultPath");
        if (folder.empty())
            folder = RegisteredGameFolder();
        PaletteBytes game;
        if (FindPaletteOfGame(folder, game)) {
            // m_PalettePath stays empty in this case, so no path is saved and the next start
            // searches the game folder again.
            m_palette = std::make_unique<PaletteBytes>(game);
            return 1;
        }
        if (mayAsk) {
            ShowMessage(kNoPaletteText);
            // The answer is kept in m_PalettePath and saved with the defaults. A cancelled dialog
            // leaves it empty, and the fallback at the end supplies a palette.
            m_PalettePath = host.AskOpenFile({{"Palette Lump *.lmp", "*.lmp"}});
        }
    }
    if (!m_PalettePath.empty()) {
        PaletteBytes bytes;
        // Loading goes into a local copy first, so a bad file leaves a palette already in use
        // unchanged.
        ok = LoadWorkstationPalette(m_PalettePath, bytes.data(), &msg);
        if (ok) {
            // An existing block is overwritten in place, so pointers handed out by Palette() stay
            // valid and see the new colours.
            if (!m_palette)
                m_palette = std::make_unique<PaletteBytes>();
            *m_palette = bytes;
        } else {
            ShowMessage(msg.text, msg.caption);
        }
    }
    // Without a palette file the editors still get the game's own palette (from the game
    // directory's packs when they hold one), never none at all.
    if (!m_palette)
        m_palette = std::make_unique<PaletteBytes>(GamePalette(m_DefaultPath));
    // 0 means that no chosen palette file was loaded, not that there is no palette: m_palette has
    // been filled by the fallback by then.
    return ok;
}

int WorkstationSettings::Load_DefaultValidFileTypes()
{
    // Replaces the whole list, so types the user has added are dropped.
    m_ValidFileTypes.assign(std::begin(kBuiltInTypes), std::end(kBuiltInTypes));
    return 1;
}

int WorkstationSettings::Load_DefaultConfig()
{
    // The single entry copies m_ConfigExecDefault as it is now, so that member must be set first,
    // as RunSetup does.
    m_Configs.assign(1, GameConfig{m_ConfigExecDefault, "Quake", ""});
    return 1;
}

// Answers 0 only when the user cancels the choice of a program. The values set here stay in memory
// until the Save_ methods write them.
int WorkstationSettings::RunSetup(SettingsHost& host)
{
    // The game folder set for the whole suite (kilnset --set-game-folder) is the game: the
    // question is only for a user who has set none.
    const std::string game = RegisteredGameFolder();
    std::string program;
    if (!game.empty()) {
        program = GameProgramIn(game);
        m_DefaultPath = WithSeparator(game);
    } else {
        ShowMessage(kFirstRunText, "Setup");
        // Game programs on this system need not end in .exe, so every file can be chosen too.
        program = host.AskOpenFile({{"Executable *.exe", "*.exe"}, {"All Files *.*", "*.*"}});
        if (program.empty()) {
            ShowMessage(kFirstRunCancelledText);
            // Still a usable workstation: neutral previews and the game's palette.
            m_GammaCorrect = 0.5;
            if (!m_palette)
                m_palette = std::make_unique<PaletteBytes>(GamePalette(std::string()));
            return 0;
        }
        m_DefaultPath = ParentPart(program);
    }
    m_ConfigExecDefault = program;
    m_CommandLineDefault.clear();
    m_GammaCorrect = 0.5;
    m_DefaultRange = 2;
    m_DefaultBrights = 32;
    m_SortTypeByExtension = false;
    m_DateUK = false;
    // Needs m_DefaultPath, set in either branch above, because the search for the game's palette
    // starts there. This is the one call here that lets the user be asked for a palette file.
    Load_Palette(host, true);
    Load_TempPath(host);
    Load_DefaultConfig();
    Load_DefaultValidFileTypes();
    m_SortType = 2;
    m_PakLower = true;
    host.RunFirstTime();
    return 1;
}

int WorkstationSettings::Save_Configs()
{
    SettingsProfile* p
        = Profile("CFileView::Save_Configs", "Couldn't get pointer to the application!");
    if (!p)
        return 0;
    // The titles come first because Load_Configs stops at the first empty title, and SaveList
    // finds stale rows by the first section.
    SaveList(*p, {"ConfigTitles", "ConfigCommandLines", "ConfigExecs"}, m_Configs.size(),
        [&](size_t n, size_t s) -> std::string {
            const GameConfig& c = m_Configs[n];
            return s == 0 ? c.Config_Name : s == 1 ? c.Config_Command : c.Config_Program;
        });
    return 1;
}

int WorkstationSettings::Save_FileExceptions()
{
    SettingsProfile* p
        = Profile("CFileView::Save_FileExceptions", "Couldn't get pointer to the application!");
    if (!p)
        return 0;
    SaveList(*p, {"FileExceptions"}, m_FileExceptions.size(),
        [&](size_t n, size_t) { return m_FileExceptions[n].File_Name; });
    return 1;
}

int WorkstationSettings::Save_ValidFileTypes()
{
    SettingsProfile* p
        = Profile("CFileView::Save_ValidFileTypes", "Couldn't get pointer to the application!");
    if (!p)
        return 0;
    SaveList(*p, {"ValidFileTypeExtensions", "ValidFileTypeNames"}, m_ValidFileTypes.size(),
        [&](size_t n, size_t s) {
            return s == 0 ? m_ValidFileTypes[n].File_Extension : m_ValidFileTypes[n].File_Type;
        });
    return 1;
}

int WorkstationSettings::Save_Defaults()
{
    SettingsProfile* p
        = Profile("CFileView::Save_Defaults", "Couldn't get pointer to the application!");
    if (!p)
        return 0;
    char number[64];
    p->Write(kMisc, "CommandLineDefault", m_CommandLineDefault);
    p->Write(kMisc, "ConfigExecDefault", m_ConfigExecDefault);
    p->Write(kPaths, "Palette", m_PalettePath);
    p->Write(kPaths, "TempPath", m_TempPath);
    p->Write(kPaths, "DefaultPath", m_DefaultPath);
    // The exponent form keeps seven significant digits: 0.5 is stored as 5.000000e-01, which
    // strtod in Load_Gamma reads back as 0.5.
    std::snprintf(number, sizeof number, "%e", m_GammaCorrect);
    p->Write(kMisc, "GammaCorrect", number);
    p->Write(kMisc, "DefaultRange", std::to_string(m_DefaultRange));
    p->Write(kMisc, "DefaultBrights", std::to_string(m_DefaultBrights));
    p->Write(kMisc, "SortTypeByExtension", m_SortTypeByExtension ? "1" : "0");
    p->Write(kMisc, "DateUK", m_DateUK ? "1" : "0");
    p->Write(kMisc, "SortType", std::to_string(m_SortType));
    // Written as words, not as 1 and 0, to match the comparison with "FALSE" in Load_Defaults.
    p->Write(kMisc, "PakLower", m_PakLower ? "TRUE" : "FALSE");
    return 1;
}

// The comparison is exact, so "WAD" does not find "wad"; with duplicates the first entry wins. The
// pointer leads into m_ValidFileTypes and must not be kept across a reload or any other change of
// that list.
const ValidFileType* WorkstationSettings::FindType(const std::string& extension) const
{
    for (const ValidFileType& t : m_ValidFileTypes)
        if (t.File_Extension == extension)
            return &t;
    return nullptr;
}

bool WorkstationSettings::IsHiddenFile(const std::string& path) const
{
    if (m_FileExceptions.empty())
        return false;
    // Both sides are lowered: loaded entries already are, but the list is a public member and may
    // hold entries in any letter case. The whole path has to match, not just the file name.
    std::string lower = LowerText(path);
    for (const FileException& f : m_FileExceptions)
        if (LowerText(f.File_Name) == lower)
            return true;
    return false;
}
