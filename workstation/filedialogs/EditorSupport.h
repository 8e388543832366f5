// What the editor dialogs share: the file list's services they call (the program for an
// extension, refreshing a file's line), their small text rules, and their registration with the
// opener.
#pragma once
#include "formats/FileIO.h"
#include "workstation/app/DialogKeys.h"
#include "workstation/app/Pickers.h"

#include <win32/windows.h>

#include <functional>
#include <map>
#include <string>

class CDataExchange;

// The file list view's services. Without a list, the program comes from the settings file's
// Externals section (no question asked) and nothing is refreshed.
struct EditorServices {
    std::function<std::string(const std::string& extension)> getApplication;
    std::function<void(const std::string& path)> checkForFile;
    std::function<void(const std::string& path)> checkForDirectory;
    // The directory the list shows, where a pack's entries are extracted.
    std::function<std::string()> listedDirectory;
};
EditorServices& Editors();
std::string EditorApplication(const std::string& extension);
// The CommandLine template of the extension, empty when there is none.
std::string EditorCommandTemplate(const std::string& extension);
// The extension's outside program and its command line. The program is read first: choosing it
// stores the command line the template is then read from.
struct EditorProgram {
    std::string application;
    std::string commandTemplate;
};
EditorProgram EditorProgramFor(const std::string& extension);
void EditorCheckForFile(const std::string& path);
void EditorCheckForDirectory(const std::string& path);
// Empty without a list.
std::string EditorListedDirectory();

// The name up to its last '.', or nothing when it has none.
std::string NameBeforeDot(const std::string& name);
// The open-file dialog (read-only box hidden) offering `initialName` and adding
// `defaultExtension` to a name typed without one. The file need not exist: commands that write
// into an existing file or make a new one ask with it, so that nobody is asked to "replace" a
// file that is then merged into. It opens in the folder the file list shows.
std::string PickEditorFile(const FileFilters& filters, const std::string& defaultExtension,
    const std::string& initialName, HWND owner);
// The operation's message, captioned as it says (the program's title when it names nothing).
void ShowFileMessage(const FileMessage& msg);
// The palette a dialog draws with: the lent one, or a grey ramp when it was lent none.
const uint8_t* EditorPalette(const uint8_t* lent);

// The float fields of a dialog. Six digits are shown, which would round most stored values: a
// field whose text is left as it was shown keeps its value bit for bit.
class ExactFloatFields {
public:
    void Exchange(CDataExchange* dx, int id, float& value);

private:
    std::map<int, std::string> m_shown; // by control, the text last shown
};

// Registers every editor dialog with the opener under its class name.
void RegisterFileEditors();
