// The workstation's settings while the program runs: the values and lists of the settings file's
// sections Misc, Paths, FileExceptions, ValidFileTypeExtensions/Names and ConfigTitles/
// CommandLines/Execs. The file list view holds one and forwards its Load_ and Save_ methods here;
// the settings dialogs and the editors read it through the view.
#pragma once
#include "formats/Palette.h"
#include "workstation/app/SettingsFile.h"

#include <memory>
#include <string>
#include <vector>

struct FileException {
    std::string File_Name; // full path of a hidden file
};

struct ValidFileType {
    std::string File_Extension; // without its dot, lower case
    std::string File_Type; // the type's display name
};

struct GameConfig {
    std::string Config_Program;
    std::string Config_Name;
    std::string Config_Command;
};

// What the settings ask of the program around them.
class SettingsHost {
public:
    virtual ~SettingsHost() = default;
    // The open-file dialog; answers the path or the empty text.
    virtual std::string AskOpenFile(
        const std::vector<std::pair<std::string, std::string>>& filters);
    // The frame's folder picker with an empty initial directory.
    virtual std::string ChooseDirectory();
    // The tree's first-run step: the game's id1 directory joins the projects.
    virtual void RunFirstTime() {}
    virtual void ShowAbout() {}
    // The list view's column widths, written with the other settings at exit.
    virtual void SaveColumns(SettingsProfile& profile) {}
};

class WorkstationSettings {
public:
    WorkstationSettings() = default;

    // The settings file of the running program (the application's profile file); empty when
    // there is no application object.
    static std::string ProfilePath();

    // Start-up: the first-run setup when the file has never been written, else every list and
    // value in order; the About box on a first run and when the version differs.
    void Startup(SettingsHost& host);
    // Shut-down: every section of these settings, then the version, in one replacement of the
    // file. Answers 1, or 0 (after telling the user) when the file could not be written.
    int Shutdown(SettingsHost& host);

    int Load_FileExceptions();
    int Load_ValidFileTypes();
    int Load_Configs();
    int Load_Gamma();
    int Load_TempPath(SettingsHost& host);
    int Load_Defaults();
    // Without a palette file, the game's own; the user is asked only when `mayAsk` (the first
    // run) and the game has none.
    int Load_Palette(SettingsHost& host, bool mayAsk = false);
    int Load_DefaultValidFileTypes();
    int Load_DefaultConfig();
    int RunSetup(SettingsHost& host);
    int Save_Configs();
    int Save_FileExceptions();
    int Save_ValidFileTypes();
    int Save_Defaults();

    // The type name of a known extension (lower case), or null.
    const ValidFileType* FindType(const std::string& extension) const;
    // Whether the path is among the hidden files (letter case aside).
    bool IsHiddenFile(const std::string& path) const;
    // The palette lent to the editors; null only while none could be had at all.
    const uint8_t* Palette() const { return m_palette ? m_palette->data() : nullptr; }

    std::vector<FileException> m_FileExceptions;
    std::vector<ValidFileType> m_ValidFileTypes;
    std::vector<GameConfig> m_Configs;
    std::string m_TempPath;
    double m_GammaCorrect = 0.0;
    std::string m_ConfigExecDefault;
    std::string m_CommandLineDefault;
    std::string m_PalettePath;
    int m_DefaultBrights = 0;
    int m_DefaultRange = 0;
    bool m_SortTypeByExtension = false;
    bool m_DateUK = false;
    int m_SortType = 0;
    bool m_PakLower = false;
    std::string m_DefaultPath; // the game directory, ends in a separator
    std::string m_ThingData; // the version the file held at start-up

private:
    // The profile of the application, or null after a warning captioned `method`.
    SettingsProfile* Profile(const char* method, const char* text);

    std::unique_ptr<SettingsProfile> m_profile;
    std::unique_ptr<PaletteBytes> m_palette;
};

extern const char* const kFirstRunText;
extern const char* const kFirstRunCancelledText;
