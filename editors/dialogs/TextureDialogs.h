// The texture dialogs of the editor: the WAD2 file the Add Textures command offers, the choice of
// a WAD2 file's textures, and Texture Options (name, use, source, tiling or fitting).
#pragma once
#include "framework/Dialogs.h"
#include "model/TextureEntry.h"
#include "model/TextureStore.h"

#include <string>
#include <vector>

// Appends the level's WAD2 file (the world record's WAD, else Textures/kelbor.wad beside the
// program) to the list; answers 0. No file dialog is shown.
int AddTexturesDialog(std::vector<std::string>* paths);

class SelectTexturesDialog : public ModalDialog {
public:
    // The indexes of the chosen lumps in list order, or false when the user cancelled (an OK
    // with nothing chosen gives an empty list).
    static bool Run(const std::vector<WadLumpChoice>& lumps, std::vector<int32_t>* picked);
    // The dialog's list of lump names while it runs, else null.
    static SelectTexturesDialog* Shown();
    ListBoxControl* List() const { return list_; }

private:
    ListBoxControl* list_ = nullptr;
    int accepted_ = 0;
};

// Who opens Texture Options: it knows the current texture and hears what the dialog changed.
class TextureOptionsOwner {
public:
    virtual ~TextureOptionsOwner() = default;
    virtual TextureEntry* CurrentTexture() = 0;
    // Events of kind 5 (or 13) with the codes 1002, 1008, 1013 and 1015 after the texture changed.
    virtual void TextureEvent(int kind, int code) = 0;
    // OK took the dialog's values.
    virtual void TextureChanged(int how) = 0;
};

// Control identifiers of Texture Options.
enum : int {
    kTextureOptionsName = 101,
    kTextureOptionsUse = 102,
    kTextureOptionsSource = 103,
    kTextureOptionsFormat = 104,
    kTextureOptionsSize = 105,
    kTextureOptionsTile = 106,
    kTextureOptionsFit = 107,
    kTextureOptionsApply = 108,
    kTextureOptionsRevert = 109,
};

class TextureOptionsDialog : public ModalDialog {
public:
    // 1 after OK, 0 after Cancel; 0 at once when the owner has no current texture.
    static int Run(TextureOptionsOwner* owner);

    int ControlChanged(Control* control, int value, int flag, int extra) override;
    Control* Item(int id) const;

private:
    void Build();
    void ShowWorking();
    void TakeName();
    void ApplyWorking();
    void Events();

    TextureOptionsOwner* owner_ = nullptr;
    TextureEntry* texture_ = nullptr;
    TextureEntry saved_;
    TextureEntry working_;
};
