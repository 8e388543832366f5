// File > Game Options as the editor's own dialog: a tabbed dialog with a single page, whose
// driver builds the controls from the dialog resource 260 and fills them from hx2.ini and the
// level's world record; OK stores both, Cancel nothing.
#pragma once
#include "framework/Dialogs.h"
#include "game/GameSettings.h"

#include <cstdint>
#include <string>

class DesignDocument;

// The dialog resource of the page.
constexpr int kGameSettingsTemplate = 260;

// The page: finds its controls, fills them from the settings and stores them.
class GameSettingsPanel : public DialogDriver {
public:
    void SetDocument(DesignDocument* document) { document_ = document; }
    // The editor's folder with its trailing separator; empty: the running program's.
    void SetProgramDirectory(const std::string& folder) { programDirectory_ = folder; }

    // Makes the template's controls, then (the first time) finds them and loads the settings.
    int Run(int templateId) override;
    // Class changed: its level titles; the browse buttons: a file chosen for their field;
    // everything else (4) goes on to the dialog.
    int ControlChanged(Control* control, int value, int flag, int extra) override;
    // The three path fields, with a horizontal scroll bar for long paths.
    Control* CreateItemControl(int item) override;

    // After the controls exist: finds them by item and fills the Class and World Type lists;
    // -1 when one is missing.
    int FindControls();
    // The MIDI list, then hx2.ini, then the world record.
    void Load();
    void ReadIni();
    // 1 when hx2.ini was written; 0 after saying why not.
    int WriteIni();
    void ReadWorldRecord();
    void WriteWorldRecord();
    void FillLevelTitles(int32_t playerClass);

private:
    std::string Folder() const;
    static std::string Text(HWND control);
    void Browse(HWND field, const char* filter, const char* title, const char* extension);

    DesignDocument* document_ = nullptr;
    std::string programDirectory_;
    int loaded_ = 0;
    HWND playerClass_ = nullptr, skill_ = nullptr, worldType_ = nullptr, title_ = nullptr;
    HWND midi_ = nullptr, cdTrack_ = nullptr, wad_ = nullptr, exe_ = nullptr, strings_ = nullptr;
};

class GameSettingsDialog : public TabbedDialog {
public:
    // Shows the dialog for the document and returns when it has ended: OK writes hx2.ini, then
    // the world record; Cancel (and Esc) writes nothing. 1 for OK, 2 for Cancel, negative when
    // the dialog could not be made.
    static int Run(DesignDocument* document, const std::string& programDirectory = "");

    // The page's handling first; OK handled in the default way stores the settings and ends
    // the dialog once every field accepts its value; Cancel ends it.
    int ControlChanged(Control* control, int value, int flag, int extra) override;

    GameSettingsPanel* Panel() const { return panel_; }
    // The page's control for the item while the dialog is shown, else null.
    Control* Item(int id) const { return panel_ ? panel_->ControlWithId(id) : nullptr; }

private:
    GameSettingsPanel* panel_ = nullptr;
};

// Told when the dialog is on screen with its page made, before it waits for the user; the
// window holds the caption (`ModalDialog::FromHandle` finds the dialog).
extern void (*GameSettingsShownHook)(HWND dialog);

// Makes File > Game Options run this dialog (the export dispatch's hook).
void InstallGameSettingsDialog();
void RemoveGameSettingsDialog();
