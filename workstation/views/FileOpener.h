// Opening a file of the list by its type: programs through the shell, the game's formats in
// their editor dialogs after a format check, a bare palette in the colormap maker, and every
// other file in the outside program chosen once per extension. Also the per-extension program
// of the editors' external editing, Run Command, and running and adding game configurations.
// The file list view owns one and forwards its commands here.
#pragma once
#include "workstation/views/ListItemInfo.h"
#include "workstation/views/WorkstationSettings.h"

#include <win32/windows.h>

#include <string>

// What an editor dialog is handed before it is shown modally. The palette is lent.
struct EditorInputs {
    std::string path;
    std::string name;
    double gamma = 0.5;
    const uint8_t* palette = nullptr;
    std::string tempDir;
};

// An editor dialog shown modally; its result is not used.
using EditorFunction = int (*)(const EditorInputs& inputs);
// The editors register themselves by their class names ("CPcxDlg", "CWadDlg", ...).
void RegisterEditor(const std::string& dialog, EditorFunction show);
EditorFunction FindEditor(const std::string& dialog);

// The dialogs and views the opener asks through.
class FileOpenerHost {
public:
    virtual ~FileOpenerHost() = default;
    virtual HWND Owner() { return nullptr; }
    // Command Line dialog preset with "%file"; whichever button closes it, its text counts.
    virtual std::string AskCommandLine(const std::string& preset);
    // Run dialog: file and command; false on Cancel.
    virtual bool AskRun(std::string& file, std::string& command);
    // Add Game Configuration dialog; false on Cancel.
    virtual bool AskConfiguration(GameConfig& config);
    // Colormap Properties dialog, preset; false on Cancel.
    virtual bool AskColormap(int& fullbrights, int& range);
    // The list shows a file that was just written into the listed directory.
    virtual void CheckForFile(const std::string& path) {}
    // A configuration was added: the view lists the configurations again when they are shown.
    virtual void OnConfigurationAdded() {}
};

// What activating a file does, decided by its extension alone.
enum class OpenRule {
    Shell, // started through the shell
    Nothing,
    Editor, // format check, then the editor dialog
    Lump, // format check, then the editor or the colormap maker
    External, // the outside program of the extension
};

struct FileTypeRule {
    OpenRule rule;
    const char* dialog; // the editor's class name
    bool (*check)(const std::string& path);
    const char* failText;
};

FileTypeRule RuleForExtension(const std::string& extension);

class FileOpener {
public:
    FileOpener(WorkstationSettings& settings, FileOpenerHost& host)
        : m_settings(settings), m_host(host)
    {}

    void ActivateFile(const listiteminfo& item);
    void ActivateUnkownFileType(const std::string& extension, const std::string& path);
    // The program for the extension, asking for one (and its command line) when none is set;
    // the empty text when the user declines.
    std::string GetApplication(const std::string& extension);
    void OnAssociate(const listiteminfo* item);
    void OnRun(const listiteminfo* item);
    void RunConfiguration(const listiteminfo& item);
    void AddConfiguration();
    // The colormap maker, for a 768-byte palette lump: asks, then writes the colormap.
    void MakeColormap(const std::string& palettePath, const std::string& name);

private:
    // Asks for the program and command line of an extension and stores both; false on Cancel.
    bool Associate(const std::string& extension, std::string* program);
    std::string CommandTemplate(const std::string& extension);

    WorkstationSettings& m_settings;
    FileOpenerHost& m_host;
};
