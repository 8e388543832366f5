/*
 * Runs the modal options dialog for a format, from the registry lookup to storing the settings.
 * The export dispatch enters through the hook set by InstallOptionPanels; the lookup yields a row,
 * the row's family decides the panel, and RunPanel builds, loads and runs it. Values move from the
 * controls to the settings after OK, or earlier when a numeric field asks for a refresh. The panel
 * and dialog work as a pair during the run, and RunPanel ends the panel's life on each path.
 */
#include "media/panels/OptionsPanel.h"

#include <cstdio>
#include <new>

#include "game/ExportDispatch.h"
#include "media/panels/ExchangeOptionsPanels.h"
#include "media/panels/SnapshotOptionsPanel.h"
#include "media/panels/WorldInfoPanel.h"
#include "model/Document.h"
#include "platform/PortDrawing.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"

namespace {

constexpr int kAnyVariant = -1;
constexpr int kNotVariantOne = -2;

// The first matching row wins. Format 1 has two rows, told apart by variant; a format that is not
// listed, such as 9, has no panel. A null header leaves the header line empty.
const OptionsPanelFormat kPanelFormats[] = {
    {1, 1, "DXF", "Export Options", "Export Options", "DXF 3D...", 263, 211},
    {1, kNotVariantOne, "DXF", "Import Options", "Import Options", "DXF 3D...", 240, 163},
    {2, kAnyVariant, "DXF", "Export Options", "Export Options", "DXF 2D...", 263, 211},
    {3, kAnyVariant, "Snapshot", "PICT Snapshot Options", nullptr, nullptr, 287, 184},
    {4, kAnyVariant, "Movie", "Snapshot Options", "Make Movie", "PICS...", 287, 184},
    {5, kAnyVariant, "Movie", "Quicktime Options", nullptr, nullptr, 287, 211},
    {6, kAnyVariant, "Drawing", "Export Options", "Export Options", "Claris CAD", 217, 146},
    {7, kAnyVariant, "Drawing", "Export Options", "Export Options", "MacDraw II", 217, 146},
    {8, kAnyVariant, "Snapshot", "Snapshot Options", "Snapshot Options", "EPS...", 287, 184},
    {11, kAnyVariant, "Publish", "Publish VRML 1.0", nullptr, nullptr, 270, 250},
    {12, kAnyVariant, "Publish", "Publish VRML 2.0", nullptr, nullptr, 270, 250},
    {13, kAnyVariant, "Publish", "Publish KMDL", nullptr, nullptr, 270, 250},
    {14, kAnyVariant, "Snapshot", "JPEG Snapshot Options", nullptr, nullptr, 287, 184},
    {24, kAnyVariant, "Snapshot", "BMP Snapshot Options", nullptr, nullptr, 287, 184},
    {25, kAnyVariant, "Snapshot", "Snapshot Options", "Snapshot Options", "TIFF...", 287, 184},
    {26, kAnyVariant, "Movie", "Animator Pro Options", nullptr, nullptr, 287, 211},
    {27, kAnyVariant, "Snapshot", "Snapshot Options", "Snapshot Options", "Illustrator...", 287,
        184},
    {28, kAnyVariant, "Movie", "Video for Windows Options", nullptr, nullptr, 287, 211},
    {29, kAnyVariant, "Snapshot", "PNG Snapshot Options", nullptr, nullptr, 287, 184},
};

int PanelHook(DesignDocument* document, int32_t format, int32_t variant)
{
    return OptionsDialog::NewOptionsPanel(document, format, variant);
}

} // namespace

const OptionsPanelFormat* FindOptionsPanelFormat(int32_t format, int32_t variant)
{
    for (const OptionsPanelFormat& row : kPanelFormats) {
        if (row.format != format)
            continue;
        // For format 1 with variant 0 the first row fails, as it wants exactly 1, and the second
        // is taken through kNotVariantOne.
        if (row.variant == kAnyVariant || row.variant == variant
            || (row.variant == kNotVariantOne && variant != 1))
            return &row;
    }
    return nullptr;
}

// The shell comes first because it creates header_. The first registry row then reads "Export
// Options: DXF 3D...".
void FormatOptionsPanel::Build(OptionsDialog* dialog)
{
    BuildShell(dialog);
    if (row_.header && header_) {
        char line[256];
        std::snprintf(line, sizeof line, "%s: %s", row_.header, row_.headerDetail);
        header_->SetText(line);
    }
}

// The panel keeps a reference to the row, not a copy, so the row must outlive it; the registry's
// static rows do.
OptionsPanel* MakeOptionsPanel(const OptionsPanelFormat& row)
{
    // The drawing, DXF and publish families have their controls; the others the shell alone.
    if (OptionsPanel* panel = MakeExchangeOptionsPanel(row))
        return panel;
    if (OptionsPanel* panel = MakeSnapshotOptionsPanel(row))
        return panel;
    return new (std::nothrow) FormatOptionsPanel(row);
}

// Takes the size from GetRect, so a subclass with its own size gets the buttons in the right
// place. A width of 270 puts OK at 64 to 125 and Cancel at 145 to 206.
void OptionsPanel::BuildShell(OptionsDialog* dialog)
{
    const RECT r = GetRect();
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    header_ = dialog->AddText(RECT{11, 13, 193, 26}, "");
    // A pair of 61-pixel buttons 20 apart, centred, 13 pixels above the bottom.
    const int left = (w - 142) / 2;
    auto* group = new RadioButtonGroup();
    DialogButton* ok
        = dialog->AddButton(RECT{left, h - 41, left + 61, h - 13}, "OK", 1, IDOK, group);
    dialog->AddButton(RECT{left + 81, h - 41, left + 142, h - 13}, "Cancel", 0, IDCANCEL, group);
    dialog->SetFocusControl(ok);
}

// Null without a document or preferences, or when group 8 is of another type.
ExportPreferences* OptionsDialog::GetSettings() const
{
    Preferences* preferences = document_ ? document_->GetPreferences() : nullptr;
    return preferences ? dynamic_cast<ExportPreferences*>(preferences->GetGroup(8)) : nullptr;
}

int OptionsDialog::NewOptionsPanel(DesignDocument* document, int32_t format, int32_t variant)
{
    const OptionsPanelFormat* row = FindOptionsPanelFormat(format, variant);
    if (!row)
        return 0;
    return RunPanel(document, MakeOptionsPanel(*row));
}

// Takes over the panel at once: it is destroyed on every way out, even when no window could be
// made.
int OptionsDialog::RunPanel(DesignDocument* document, OptionsPanel* panel)
{
    if (!panel)
        return 0;
    panel->Init();
    const RECT content = panel->GetRect();
    RECT bounds;
    FitRect(&bounds, content.right - content.left, content.bottom - content.top, 0);
    auto* dialog = new OptionsDialog();
    dialog->document_ = document;
    dialog->panel_ = panel;
    dialog->SetTitle(panel->GetTitle());
    dialog->Init(&bounds);
    if (!dialog->GetHWND()) {
        panel->Destroy();
        delete dialog;
        return 0;
    }
    ExportPreferences* settings = dialog->GetSettings();
    panel->Build(dialog);
    panel->Load(settings);
    dialog->SetBuilt(1);
    dialog->Show();
    // Taken before the loop because the dialog may be gone afterwards. The shared flag can still
    // be read then, while the dialog itself must not be touched.
    std::shared_ptr<int> alive = dialog->Alive();
    const int result = dialog->Run();
    if (!*alive) {
        // The window went while the loop ran (the program is ending): nothing is stored.
        panel->Destroy();
        return 0;
    }
    if (result != 0)
        panel->Store(settings);
    // Cleared before the panel is destroyed, so that a refresh arriving while the dialog closes
    // finds no panel and returns.
    dialog->panel_ = nullptr;
    panel->Destroy();
    dialog->CloseDialog();
    return result != 0 ? 1 : 0;
}

// Writes to the settings group itself while the dialog is still open, before OK. Store must
// precede Load, or the old settings would overwrite what was typed.
void OptionsDialog::RefreshPanel()
{
    if (!panel_)
        return;
    ExportPreferences* settings = GetSettings();
    panel_->Store(settings);
    panel_->Load(settings);
    if (hwnd_)
        InvalidateRect(hwnd_, nullptr, TRUE);
}

// With the Option modifier '+' goes to the field like any other key.
int OptionField::KeyDown(int key, int modifiers)
{
    if (key == '+' && (modifiers & kModifierOption) != kModifierOption) {
        // A value out of the field's limits is said and put back before the panel takes it.
        IntegerField::KeyDown(kEditLostFocusKey, 0);
        // Under any other kind of owner only the limit check takes place, and the key still counts
        // as handled.
        if (auto* dialog = dynamic_cast<OptionsDialog*>(owner_))
            dialog->RefreshPanel();
        return 1;
    }
    return IntegerField::KeyDown(key, modifiers);
}

void InstallOptionPanels()
{
    OptionsPanelHook = PanelHook;
    WorldInfoDialogHook = DoWorldInfoDialog;
}

// Each hook is cleared only while it still points here, so one installed later by other code
// survives.
void RemoveOptionPanels()
{
    if (OptionsPanelHook == PanelHook)
        OptionsPanelHook = nullptr;
    if (WorldInfoDialogHook == DoWorldInfoDialog)
        WorldInfoDialogHook = nullptr;
}
