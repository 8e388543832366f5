// The options dialog that comes before an export, import or publish, the panel interface every
// format's options implement, and the registry that names a format's panel, title and size.
// The panels edit the export settings (group 8) of the document's preferences: they read them
// when shown and write them back only on OK (or at a refresh).
#pragma once

#include <cstdint>

#include "framework/Dialogs.h"

class DesignDocument;
class ExportPreferences;
class OptionsDialog;

class OptionsPanel {
public:
    virtual ~OptionsPanel() = default;
    virtual void Init() {}
    virtual void Destroy() { delete this; }
    // The content rectangle (left, top, right, bottom) the dialog is made to.
    virtual RECT GetRect() const { return RECT{0, 0, 270, 207}; }
    virtual const char* GetTitle() const { return ""; }
    virtual void Build(OptionsDialog* dialog) { BuildShell(dialog); }
    virtual void Load(ExportPreferences*) {}
    virtual void Store(ExportPreferences*) {}

    // The header line and the OK and Cancel pair centred under the content.
    void BuildShell(OptionsDialog* dialog);
    TextControl* GetHeader() const { return header_; }

protected:
    TextControl* header_ = nullptr;
};

class OptionsDialog : public ModalDialog {
public:
    // The panel of the format (and variant) run modally: 1 after OK with the settings stored,
    // 0 after Cancel or for a format without a panel (nothing is shown then).
    static int NewOptionsPanel(DesignDocument* document, int32_t format, int32_t variant);
    // Runs a panel made elsewhere on the document (the dialog owns it from here): create,
    // title, centre, build, load, run, store on OK, destroy, close. 1 after OK, else 0.
    static int RunPanel(DesignDocument* document, OptionsPanel* panel);

    // Stores what was typed, loads it back so that derived values follow, and redraws.
    void RefreshPanel();

    DesignDocument* GetDocument() const { return document_; }
    OptionsPanel* GetPanel() const { return panel_; }
    ExportPreferences* GetSettings() const;
    // The controls the panels make, in the dialog's font; fields and buttons are tab stops.
    template <class T>
    T* Place(T* control, const RECT& rect, bool tabStop)
    {
        const FontSpec font = BoxFont();
        control->SetFont(&font);
        control->SetRect(&rect);
        AddControl(control);
        if (tabStop)
            GetControls()->AddTabStop(control);
        return control;
    }

private:
    DesignDocument* document_ = nullptr;
    OptionsPanel* panel_ = nullptr;
};

// A numeric option field within its limits: '+' (which a field also sends itself when it loses
// the focus) checks the value, then asks the dialog for a refresh instead of being typed.
class OptionField : public IntegerField {
public:
    int KeyDown(int key, int modifiers) override;
};

// The largest size, frame number and rate the export settings hold (16 bits each).
constexpr int32_t kOptionFieldMaximum = 32767;

// One row of the registry. Variant -1 is any variant; -2 any but 1.
struct OptionsPanelFormat {
    int32_t format;
    int32_t variant;
    const char* family; // "DXF", "Snapshot", "Movie", "Drawing", "Publish"
    const char* title;
    const char* header; // "%s: %s" of these two, or none
    const char* headerDetail;
    int width;
    int height;
};

// The panel of a registered format: its own size, title and header line over the shell; each
// family's panel adds its controls and settings.
class FormatOptionsPanel : public OptionsPanel {
public:
    explicit FormatOptionsPanel(const OptionsPanelFormat& row) : row_(row) {}
    RECT GetRect() const override { return RECT{0, 0, row_.width, row_.height}; }
    const char* GetTitle() const override { return row_.title; }
    void Build(OptionsDialog* dialog) override;
    const OptionsPanelFormat& GetFormat() const { return row_; }

protected:
    const OptionsPanelFormat& row_;
};

// The registry's row for the format and variant; null for the formats without a panel.
const OptionsPanelFormat* FindOptionsPanelFormat(int32_t format, int32_t variant);
// The panel of a registered format: its size, title and header line over the common shell.
OptionsPanel* MakeOptionsPanel(const OptionsPanelFormat& row);

// The export dispatch's options steps (the format panels and World Info) point here.
void InstallOptionPanels();
void RemoveOptionPanels();
