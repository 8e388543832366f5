/*
 * Connects the editor dialogs with the file list and the settings file. Callbacks in one shared
 * EditorServices object are tried first; where one is unset, the program lookup falls back on the
 * settings file, the refreshes do nothing and the directory is empty. Beside these stand helpers
 * for picking files, showing messages, drawing without a palette and keeping float values exact,
 * and the registration of each editor with the opener.
 */
#include "workstation/filedialogs/EditorSupport.h"

#include "mfc/CDialog.h"
#include "mfc/CWnd.h"
#include "workstation/app/Messages.h"
#include "workstation/app/SettingsFile.h"
#include "workstation/filedialogs/BspDlg.h"
#include "workstation/filedialogs/LumpDlg.h"
#include "workstation/filedialogs/MipDlg.h"
#include "workstation/filedialogs/ModelDlg.h"
#include "workstation/filedialogs/PakDlg.h"
#include "workstation/filedialogs/PcxDlg.h"
#include "workstation/filedialogs/SpriteDlg.h"
#include "workstation/filedialogs/WadDlg.h"
#include "workstation/views/WorkstationSettings.h"

#include <array>

EditorServices& Editors()
{
    // Built on the first call and shared from then on, so a callback set through the returned
    // reference serves later calls too.
    static EditorServices services;
    return services;
}

std::string EditorApplication(const std::string& extension)
{
    if (Editors().getApplication)
        return Editors().getApplication(extension);
    std::string profile = WorkstationSettings::ProfilePath();
    return profile.empty() ? std::string()
                           : SettingsProfile(profile).Read("Externals", extension.c_str());
}

std::string EditorCommandTemplate(const std::string& extension)
{
    std::string profile = WorkstationSettings::ProfilePath();
    return profile.empty() ? std::string()
                           : SettingsProfile(profile).Read("CommandLine", extension.c_str());
}

EditorProgram EditorProgramFor(const std::string& extension)
{
    EditorProgram program;
    program.application = EditorApplication(extension);
    if (!program.application.empty())
        program.commandTemplate = EditorCommandTemplate(extension);
    return program;
}

void EditorCheckForFile(const std::string& path)
{
    if (Editors().checkForFile)
        Editors().checkForFile(path);
}

std::string NameBeforeDot(const std::string& name)
{
    // "a.b.wad" gives "a.b". A name whose only dot comes first, such as ".wad", gives nothing,
    // just like one without a dot.
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(0, dot);
}

void EditorCheckForDirectory(const std::string& path)
{
    if (Editors().checkForDirectory)
        Editors().checkForDirectory(path);
}

std::string PickEditorFile(const FileFilters& filters, const std::string& defaultExtension,
    const std::string& initialName, HWND owner)
{
    return PickOpenFile(filters, defaultExtension, initialName, owner, EditorListedDirectory());
}

std::string EditorListedDirectory()
{
    return Editors().listedDirectory ? Editors().listedDirectory() : std::string();
}

void ShowFileMessage(const FileMessage& msg) { ShowMessage(msg.text, msg.caption); }

const uint8_t* EditorPalette(const uint8_t* lent)
{
    // Built once and kept until the program ends, so the pointer stays valid. Entry i is three
    // equal bytes from 3 * i: entry 200 puts 200 in bytes 600 to 602.
    static const std::array<uint8_t, 768> grey = [] {
        std::array<uint8_t, 768> p{};
        for (int i = 0; i < 256; ++i)
            p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = uint8_t(i);
        return p;
    }();
    return lent ? lent : grey.data();
}

void ExactFloatFields::Exchange(CDataExchange* dx, int id, float& value)
{
    HWND field = ::GetDlgItem(dx->m_pDlgWnd->m_hWnd, id);
    char text[64] = "";
    if (!dx->m_bSaveAndValidate) {
        DDX_Text(dx, id, value);
        ::GetWindowTextA(field, text, sizeof text);
        // Read back from the control, so that the later comparison is with exactly the text the
        // user saw.
        m_shown[id] = text;
        return;
    }
    ::GetWindowTextA(field, text, sizeof text);
    // A stored 1.2345678 is shown as 1.23457; if that text comes back unchanged, value is left
    // alone instead of being parsed as 1.23457. A control not yet filled here has no entry and is
    // parsed.
    auto shown = m_shown.find(id);
    if (shown != m_shown.end() && shown->second == text)
        return;
    DDX_Text(dx, id, value);
}

void RegisterFileEditors()
{
    RegisterEditor("CMipDlg", ShowMipEditor);
    RegisterEditor("CPcxDlg", ShowPcxEditor);
    RegisterEditor("CLumpDlg", ShowLumpEditor);
    RegisterEditor("CSpriteDlg", ShowSpriteEditor);
    RegisterEditor("CModelDlg", ShowModelEditor);
    RegisterEditor("CWadDlg", ShowWadEditor);
    RegisterEditor("CBspDlg", ShowBspEditor);
    RegisterEditor("CPakDlg", ShowPakEditor);
}
