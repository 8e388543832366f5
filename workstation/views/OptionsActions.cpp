/*
 * Opens a dialog for each group of settings and keeps the result whichever button closes it, since
 * none of the functions looks at DoModal's answer.
 */
#include "workstation/views/OptionsActions.h"

#include "workstation/app/SettingsDialogs.h"

void ChangeDefaults(WorkstationSettings& settings, SettingsHost& host, CWnd* owner)
{
    COptionsDlg dlg(owner);
    dlg.CopyFrom(settings);
    dlg.DoModal();
    dlg.CopyTo(settings);
    // 2 and 4 are kSortType and kSortExtension, two orders for the Type column; a sort by name,
    // size or time is left as it is.
    if (settings.m_SortType == 2 || settings.m_SortType == 4)
        settings.m_SortType = settings.m_SortTypeByExtension ? 4 : 2;
    settings.Load_Palette(host);
}

void EditFileFilters(WorkstationSettings& settings, CWnd* owner)
{
    std::vector<std::string> names;
    for (const FileException& f : settings.m_FileExceptions)
        names.push_back(f.File_Name);
    CFiltersDlg dlg(names, 1, owner);
    dlg.DoModal();
    settings.m_FileExceptions.clear();
    for (std::string& name : names)
        settings.m_FileExceptions.push_back({std::move(name)});
}

void EditFileTypes(WorkstationSettings& settings, CWnd* owner)
{
    CFileTypesDlg dlg(settings.m_ValidFileTypes, owner);
    dlg.DoModal();
}

void EditDirectoryFilters(std::vector<std::string>& hiddenDirectories, CWnd* owner)
{
    CFiltersDlg dlg(hiddenDirectories, 0, owner);
    dlg.DoModal();
}

void EditConfigurations(WorkstationSettings& settings, FileOpener& opener, CWnd* owner)
{
    CEditConfigsDlg dlg(settings.m_Configs, owner);
    // The opener must work on these same settings, or its Add fills another list than the one
    // edited here.
    dlg.m_AddConfiguration = [&opener] { opener.AddConfiguration(); };
    dlg.DoModal();
}
