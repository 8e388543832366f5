/*
 * Decides by extension how a listed file is opened, and runs programs and game configurations.
 * ActivateFile takes its rule from RuleForExtension and goes to the shell, to an editor after a
 * format check, to the colormap maker or to an outside program. Editors are found by name in a
 * table that RegisterEditor must have filled beforehand. Outside programs and their command lines
 * are kept per extension in the settings profile, which Associate writes and GetApplication and
 * CommandTemplate read. The host shows the dialogs and is told when its list may need refreshing.
 */
#include "workstation/views/FileOpener.h"

#include "formats/FileIO.h"
#include "formats/Mip.h"
#include "workstation/app/Messages.h"
#include "workstation/app/SettingsDialogs.h"
#include "workstation/formats/Colormap.h"
#include "workstation/app/PathText.h"
#include "workstation/app/Pickers.h"
#include "workstation/formats/BspFile.h"
#include "workstation/formats/LumpFile.h"
#include "workstation/formats/ModelFile.h"
#include "workstation/formats/PakFile.h"
#include "workstation/formats/Pcx.h"
#include "workstation/formats/SpriteFile.h"
#include "workstation/formats/WadArchive.h"
#include "workstation/views/ProgramStart.h"

#include <win32/shell.h>
#include <win32/kernel_hooks.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

namespace {

std::map<std::string, EditorFunction>& Editors()
{
    // The table is built on first use, so RegisterEditor works even from the initialisers of other
    // source files, whatever order they run in.
    static std::map<std::string, EditorFunction> editors;
    return editors;
}

void ReportMissingEditor(const std::string& dialog, const std::string& path)
{
    ShowMessage("The editor for this file (" + dialog + ") is not part of this Pakbench yet.", path,
        MB_OK | MB_ICONINFORMATION);
}

// Why a file failed its type's check, as far as the file itself tells without its format.
std::string RefusalReason(const std::string& path, const std::string& extension)
{
    // The causes are tried from the plainest to the vaguest: no size to be had, no opening it, no
    // bytes, and only then a wrong layout. A readable 12-byte file refused as a wad gives "Its 12
    // bytes are not laid out as a .wad file."
    std::error_code error;
    uintmax_t length = std::filesystem::file_size(path, error);
    if (error)
        return "It cannot be read: " + error.message() + ".";
    if (std::FILE* f = std::fopen(path.c_str(), "rb"))
        std::fclose(f);
    else
        return std::string("It cannot be read: ") + std::strerror(errno) + ".";
    if (length == 0)
        return "The file is empty.";
    return "Its " + std::to_string(length) + " bytes are not laid out as a ." + extension
        + " file.";
}

} // namespace

void RegisterEditor(const std::string& dialog, EditorFunction show) { Editors()[dialog] = show; }

EditorFunction FindEditor(const std::string& dialog)
{
    // Uses find, as operator[] would add an empty entry for an unknown name.
    auto it = Editors().find(dialog);
    return it == Editors().end() ? nullptr : it->second;
}

// The dialogs need their templates (SettingsDialogs.rc) linked into the program; without them
// DoModal answers -1 and the question counts as cancelled.
std::string FileOpenerHost::AskCommandLine(const std::string& preset)
{
    CCommandLineDlg dlg(CWnd::FromHandle(Owner()));
    dlg.m_CommandLine = preset.c_str();
    if (dlg.DoModal() < 0)
        return preset;
    return (const char*)dlg.GetCommandLine();
}

bool FileOpenerHost::AskRun(std::string& file, std::string& command)
{
    // The arguments preset the dialog and are overwritten only on OK, so a cancelled question
    // leaves the caller's texts as they were.
    CRunDlg dlg(CWnd::FromHandle(Owner()));
    dlg.m_File = file.c_str();
    dlg.m_Command = command.c_str();
    if (dlg.DoModal() != IDOK)
        return false;
    file = (const char*)dlg.m_File;
    command = (const char*)dlg.m_Command;
    return true;
}

bool FileOpenerHost::AskConfiguration(GameConfig& config)
{
    CAddConfigDlg dlg(CWnd::FromHandle(Owner()));
    dlg.m_Title = config.Config_Name.c_str();
    dlg.m_Command = config.Config_Command.c_str();
    dlg.m_Program = config.Config_Program.c_str();
    if (dlg.DoModal() != IDOK)
        return false;
    config.Config_Name = (const char*)dlg.m_Title;
    config.Config_Command = (const char*)dlg.m_Command;
    config.Config_Program = (const char*)dlg.m_Program;
    return true;
}

bool FileOpenerHost::AskColormap(int& fullbrights, int& range)
{
    CColormapDlg dlg(CWnd::FromHandle(Owner()));
    dlg.m_Brights = BYTE(fullbrights & 0xFF);
    dlg.m_Range = range;
    if (dlg.DoModal() != IDOK)
        return false;
    fullbrights = dlg.m_Brights;
    range = dlg.m_Range;
    return true;
}

FileTypeRule RuleForExtension(const std::string& extension)
{
    // The keys are lower case and the lookup is exact, so "PAK" would miss and count as External.
    // Only the Editor and Lump rows carry a dialog, a check and a fail text; the others hold null
    // pointers, so a caller must look at the rule before using them.
    static const std::map<std::string, FileTypeRule> rules = {
        {"exe", {OpenRule::Shell, nullptr, nullptr, nullptr}},
        {"pif", {OpenRule::Shell, nullptr, nullptr, nullptr}},
        {"lnk", {OpenRule::Shell, nullptr, nullptr, nullptr}},
        {"bat", {OpenRule::Shell, nullptr, nullptr, nullptr}},
        {"com", {OpenRule::Shell, nullptr, nullptr, nullptr}},
        {"vxd", {OpenRule::Nothing, nullptr, nullptr, nullptr}},
        {"dll", {OpenRule::Nothing, nullptr, nullptr, nullptr}},
        {"pcx", {OpenRule::Editor, "CPcxDlg", IsValidPcx, "Not a valid PCX format."}},
        {"bsp", {OpenRule::Editor, "CBspDlg", IsValidBsp, "Not a valid bsp map."}},
        {"lmp", {OpenRule::Lump, "CLumpDlg", IsValidLump, "Don't know how to edit that."}},
        {"mip", {OpenRule::Editor, "CMipDlg", IsValidMip, "Not a valid mip file."}},
        {"mdl", {OpenRule::Editor, "CModelDlg", IsValidModel, "Not a valid model file."}},
        {"spr", {OpenRule::Editor, "CSpriteDlg", IsValidSprite, "Not a valid sprite file."}},
        {"wad", {OpenRule::Editor, "CWadDlg", IsValidWad, "Not a valid wad archive file."}},
        {"pak", {OpenRule::Editor, "CPakDlg", IsValidPak, "Not a valid pack archive file."}},
    };
    auto it = rules.find(extension);
    return it == rules.end() ? FileTypeRule{OpenRule::External, nullptr, nullptr, nullptr}
                             : it->second;
}

void FileOpener::ActivateFile(const listiteminfo& item)
{
    std::string extension = ExtensionOf(item.name);
    if (GetFileAttributesA(item.path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        ShowMessage("Egads! The file wasn't found!", item.path);
        return;
    }
    FileTypeRule rule = RuleForExtension(extension);
    switch (rule.rule) {
    case OpenRule::Shell:
        ShellExecuteA(m_host.Owner(), "open", item.path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        return;
    case OpenRule::Nothing:
        return;
    case OpenRule::External:
        ActivateUnkownFileType(extension, item.path);
        return;
    case OpenRule::Editor:
    case OpenRule::Lump:
        break;
    }
    // Only Editor and Lump get here, the rules whose check is not null. A lump of exactly 768
    // bytes that fails its check is taken for a bare palette and offered to the colormap maker;
    // other refusals are explained to the user.
    if (!rule.check(item.path)) {
        if (rule.rule == OpenRule::Lump && FileLength(item.path) == 768)
            MakeColormap(item.path, item.name);
        else
            ShowMessage(
                std::string(rule.failText) + "\n" + RefusalReason(item.path, extension), item.path);
        return;
    }
    EditorFunction show = FindEditor(rule.dialog);
    if (!show) {
        ReportMissingEditor(rule.dialog, item.path);
        return;
    }
    EditorInputs inputs;
    inputs.path = item.path;
    inputs.name = item.name;
    inputs.tempDir = m_settings.m_TempPath;
    // A pack gets no colour settings: gamma stays at its default of 0.5 and the palette stays
    // null, so its editor cannot count on a palette.
    if (extension != "pak") {
        inputs.gamma = m_settings.m_GammaCorrect;
        inputs.palette = m_settings.Palette();
    }
    show(inputs);
    // The editor may have written the file: its line shows the new size and time.
    if (GetFileAttributesA(item.path.c_str()) != INVALID_FILE_ATTRIBUTES)
        m_host.CheckForFile(item.path);
}

std::string FileOpener::CommandTemplate(const std::string& extension)
{
    SettingsProfile profile(WorkstationSettings::ProfilePath());
    return profile.Read("CommandLine", extension.c_str());
}

void FileOpener::ActivateUnkownFileType(const std::string& extension, const std::string& path)
{
    if (WorkstationSettings::ProfilePath().empty()) {
        ShowWarning("Couldn't get pointer to application!", "CFileView::ActivateUnkownFileType");
        return;
    }
    // GetApplication must run first: when no program is stored it asks for one and stores it with
    // its command line, and CommandTemplate then reads what was just written. In the other order
    // the template would be empty on the first use of an extension, and nothing would start.
    std::string program = GetApplication(extension);
    std::string commandTemplate = CommandTemplate(extension);
    if (program.empty() || commandTemplate.empty())
        return;
    // With the template "-w %file" and the path C:\a b.txt, argv holds the program, -w and C:\a
    // b.txt, the path staying one word.
    std::vector<std::string> argv{program};
    for (std::string& word : TemplateArguments(commandTemplate, path))
        argv.push_back(std::move(word));
    if (!StartProgram(argv))
        ShowMessage("Couldn't start " + program + ".", path);
}

bool FileOpener::Associate(const std::string& extension, std::string* program)
{
    // Nothing is written until a program is picked, so cancelling the question or the file picker
    // leaves an earlier choice in place.
    if (ShowMessage("Please specify a program for editing this type.", extension,
            MB_OKCANCEL | MB_ICONQUESTION)
        != IDOK)
        return false;
    std::string chosen
        = PickOpenFile({{"Executable *.exe", "*.exe"}, {"All Files *.*", "*.*"}}, m_host.Owner());
    if (chosen.empty())
        return false;
    SettingsProfile profile(WorkstationSettings::ProfilePath());
    profile.Write("Externals", extension.c_str(), chosen);
    profile.Write("CommandLine", extension.c_str(), m_host.AskCommandLine("%file"));
    // A failed write is reported, but the choice still counts: the program is handed back and the
    // answer is true.
    if (profile.Failed())
        ShowMessage(
            "Couldn't store the program for " + extension + " files in " + profile.Path() + ".");
    *program = chosen;
    return true;
}

std::string FileOpener::GetApplication(const std::string& extension)
{
    std::string path = WorkstationSettings::ProfilePath();
    if (path.empty()) {
        ShowWarning("Couldn't get pApp!", "CFileView::GetApplication");
        return std::string();
    }
    SettingsProfile profile(path);
    std::string program = profile.Read("Externals", extension.c_str());
    // The user is asked only when no program is stored, so a saved answer spares the question next
    // time.
    if (!program.empty())
        return program;
    if (!Associate(extension, &program))
        return std::string();
    return program;
}

void FileOpener::OnAssociate(const listiteminfo* item)
{
    if (!item) {
        ShowWarning("Couldn't get listiteminfo!", "CFileView::OnAssociate");
        return;
    }
    // Asks anew even if the extension has a program already; the returned name is dropped because
    // Associate does the storing.
    std::string program;
    Associate(ExtensionOf(item->name), &program);
}

void FileOpener::OnRun(const listiteminfo* item)
{
    if (!item) {
        ShowWarning("Couldn't get listiteminfo!", "CFileView::OnRun");
        return;
    }
    std::string file = item->path, command;
    if (!m_host.AskRun(file, command))
        return;
    ShellExecuteA(m_host.Owner(), "open", file.c_str(), command.empty() ? nullptr : command.c_str(),
        nullptr, SW_SHOWNORMAL);
}

void FileOpener::RunConfiguration(const listiteminfo& item)
{
    // The number was taken when the list was made, so it can point past the end once
    // configurations have been removed.
    if (item.number < 0 || size_t(item.number) >= m_settings.m_Configs.size())
        return;
    const GameConfig& config = m_settings.m_Configs[size_t(item.number)];
    std::vector<std::string> argv{config.Config_Program};
    for (std::string& word : kelbor::SplitCommandLine(config.Config_Command.c_str()))
        argv.push_back(std::move(word));
    // The program starts in its own folder: C:\g\play.exe runs in C:\g. A program without a
    // separator gives an empty directory, which StartProgram passes as null, so the child inherits
    // the current one.
    size_t at = config.Config_Program.find_last_of("/\\");
    std::string directory
        = at == std::string::npos ? std::string() : config.Config_Program.substr(0, at);
    if (!StartProgram(argv, directory))
        ShowMessage("Couldn't start " + config.Config_Program + ".", config.Config_Name);
}

void FileOpener::AddConfiguration()
{
    // The values go to GameConfig's members by position, so a change in the order of the members
    // changes what the dialog is preset with.
    GameConfig config{m_settings.m_ConfigExecDefault, "New", m_settings.m_CommandLineDefault + " "};
    if (!m_host.AskConfiguration(config))
        return;
    // Added before the host is told, so that a view listing the configurations again finds the new
    // one.
    m_settings.m_Configs.push_back(config);
    m_host.OnConfigurationAdded();
}

void FileOpener::MakeColormap(const std::string& palettePath, const std::string& name)
{
    if (ShowMessage("Would you like to make a colormap?", name, MB_YESNO | MB_ICONQUESTION)
        != IDYES)
        return;
    std::string output = PickSaveFile(
        {{"LMP *.lmp", "*.lmp"}, {"All Files *.*", "*.*"}}, "lmp", "colormap.lmp", m_host.Owner());
    if (output.empty())
        return;
    int fullbrights = m_settings.m_DefaultBrights, range = m_settings.m_DefaultRange;
    if (!m_host.AskColormap(fullbrights, range))
        return;
    // The answers become the defaults before the write, so they are kept for the next colormap
    // even when writing fails.
    m_settings.m_DefaultRange = range;
    m_settings.m_DefaultBrights = fullbrights;
    WaitCursor wait;
    FileMessage msg;
    if (!WriteColormap(palettePath, output, range, fullbrights, &msg)) {
        ShowMessage(msg.text, msg.caption);
        return;
    }
    m_host.CheckForFile(output);
}
