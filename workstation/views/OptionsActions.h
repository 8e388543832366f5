// The settings the Options listing of the file list opens: Change Defaults, the two filter
// lists and the configurations. The list view calls these from its option items.
#pragma once
#include "workstation/views/FileOpener.h"
#include "workstation/views/WorkstationSettings.h"

class CWnd;

// The Options dialog on copies of the nine defaults, copied back whichever way it closes; then
// the sort key follows the Type column's setting and the palette is loaded again.
void ChangeDefaults(WorkstationSettings& settings, SettingsHost& host, CWnd* owner = nullptr);
// The Filters dialog on the hidden files.
void EditFileFilters(WorkstationSettings& settings, CWnd* owner = nullptr);
// The Valid File Types dialog on the known file types.
void EditFileTypes(WorkstationSettings& settings, CWnd* owner = nullptr);
// The Filters dialog on the tree's hidden directories.
void EditDirectoryFilters(std::vector<std::string>& hiddenDirectories, CWnd* owner = nullptr);
// The Edit Configurations dialog; its Add asks through the opener.
void EditConfigurations(WorkstationSettings& settings, FileOpener& opener, CWnd* owner = nullptr);
