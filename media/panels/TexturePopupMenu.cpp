// The pop-up menu of the Textures windoid's swatch: its items, enabled while a texture is
// selected, and what each does to the document's textures.
#include "media/panels/TexturePopupMenu.h"

#include "framework/Dialogs.h"
#include "editors/dialogs/TextureDialogs.h"
#include "media/panels/TextureListPane.h"
#include "model/Document.h"
#include "model/DocumentEvents.h"
#include "model/TextureEntry.h"

#include <cstdio>

// Builds the swatch's menu and carries out its commands on the grid's document and current
// texture. The document and texture are asked of the list at each command, not stored, so the menu
// follows the grid when it is bound again. UpdateItems should run before the menu pops up, as the
// swatch does, to match the items to the selection.
TexturePopupMenu::TexturePopupMenu(TextureListPane* list, FrameWindow* frame)
    : Menu("", frame), list_(list)
{
    // The order fixes the command numbers: the separator takes place 3, which makes Texture
    // Options 4, as kOptions expects. An item put in between means changing the enum too.
    Menu::Item(AppendItem("Add Textures..."))->letter = 'L';
    Menu::Item(AppendItem("Remove Texture..."))->letter = 'X';
    AppendSeparator();
    Menu::Item(AppendItem("Texture Options..."))->letter = 'O';
}

void TexturePopupMenu::UpdateItems()
{
    const bool texture = list_->CurrentTexture() != nullptr;
    EnableItem(kRemove, texture);
    EnableItem(kOptions, texture);
}

// Returns 1 for a known item even if nothing could be done, and 0 for an unknown one.
int TexturePopupMenu::DoCommand(int item, int)
{
    DesignDocument* document = list_->GetDocument();
    switch (item) {
    case kAdd:
        if (document && document->AddTextures() != 0)
            document->SetDirty(1);
        return 1;
    case kRemove: {
        TextureEntry* texture = list_->CurrentTexture();
        if (!texture || !document)
            return 1;
        char question[200];
        // Use in the document changes only the wording of the question. A long name is cut to fit
        // the 200 bytes.
        if (texture->IsUsedIn(static_cast<Document*>(document)))
            std::snprintf(question, sizeof question,
                "Remove texture \"%s\"?  Objects using this texture will no longer be textured.",
                texture->GetName());
        else
            std::snprintf(question, sizeof question, "Remove texture \"%s\"?", texture->GetName());
        // Only an answer of 0 removes the texture.
        if (AskYesNo(question, "Cancel", "Remove", 2) == 0) {
            texture->DetachUsers();
            // Out of the document's list first: the grid shows every texture the list holds.
            if (texture->referenceCount <= 1)
                texture->Destroy();
            list_->DeleteSelected();
            document->SetDirty(1);
        }
        // These redraws are sent after either answer, not just after a removal.
        for (int code : {kCodeObjects, kCodeTextureList, kCodeTextureFiles, kCodeApply})
            list_->TextureEvent(kEventRedraw, code);
        return 1;
    }
    case kOptions:
        if (list_->CurrentTexture())
            TextureOptionsDialog::Run(list_);
        return 1;
    default:
        return 0;
    }
}
