#include "apps/gridwork/ProgramWiring.h"

#include "apps/gridwork/LibraryDrops.h"
#include "apps/gridwork/MediaServices.h"
#include "apps/gridwork/TextureReaders.h"
#include "apps/gridwork/WalkViewTables.h"
#include "editors/DesignEditing.h"
#include "editors/DesignWindow.h"
#include "editors/EditorHooks.h"
#include "editors/LightingWindow.h"
#include "editors/dialogs/EntityPropertiesDialog.h"
#include "editors/dialogs/GameSettingsDialog.h"
#include "editors/dialogs/PreferencesDialog.h"
#include "framework/DesignDocumentServices.h"
#include "framework/FileMenu.h"
#include "framework/Framework.h"
#include "framework/GallerySteps.h"
#include "framework/PropertyDialogs.h"
#include "game/EntityClasses.h"
#include "library/LibrarySteps.h"
#include "media/MailSend.h"
#include "editors/dialogs/ObjectPropertiesDialog.h"
#include "framework/SoundTable.h"
#include "media/panels/OptionsPanel.h"
#include "media/panels/TexturePanes.h"
#include "model/ObserverPlacement.h"
#include "walkview/WalkView.h"
#include "walkview/WalkWindow.h"
#include "walkview/WalkWindowChild.h"

namespace {
DesignDocumentServices g_documents;
DesignViewEditing g_editing;
DesignWindowing g_windowing;
SoundTableServices g_sounds;
} // namespace

void InstallGridwork()
{
    // Painters, render services and picture codecs that offscreens reach through the drawing
    // layer: in place before it starts, which builds the shade tables and resets the depth rows.
    InstallMediaServices();
    InstallGridworkTextures();
    // The walk view's tables are made and freed with the other subsystems, and every document
    // gets the walk view's observer.
    InstallWalkViewTables();
    // Window > Walk opens a design document's walk window.
    InstallWalkWindows();
    // File > Send by mail hands the saved document to the desktop's mail program.
    InstallMailSending();
    // The export's options panels, World Info among them.
    InstallOptionPanels();
    // Edit > Preferences edits the front document's preferences.
    InstallPreferencesDialog();
    // File > Game Options edits hx2.ini and the level's world record.
    InstallGameSettingsDialog();
    // The sound table lists the sounds documents name and plays them for the walk view.
    InstallSoundServices(&g_sounds);
    // The texture dialogs and each document's Textures windoid.
    InstallTexturePanes();
    // Objects get their outlines in the design views, refreshed as they change; the Edit menu
    // follows the undo step and removed objects leave the selections.
    InstallEditingServices(&g_editing);
    // Layer actions reach the views' selections.
    InstallEditorHooks();
    // The design views' strip names the entity classes of the game's catalogue.
    EntityClassNameHook = EntityClassDisplayName;
    // The icon caches and the galleries beside the program start and stop with the others.
    InstallGallerySteps();
    // An item dragged from a library window onto a design view is pasted there.
    InstallLibraryDrops();
    // Documents are design documents read from and written to document files.
    SetDocumentServices(&g_documents);
    // and open in their design windows.
    InstallGridworkWindows();
    // The walk window's lighting command opens the lighting window on its object.
    WalkEditLightingHook
        = [](Document* document, ModelObject* object) { OpenLightingWindow(document, object); };
    // A design view's one selected object opens the entity dialog and Object Properties.
    InstallEntityPropertiesDialog();
    InstallObjectPropertiesDialog();
}

void InstallGridworkWindows()
{
    InstallDesignWindows();
    // The windows' layout is kept with the document and comes back with it; lent windows go
    // back to their lenders.
    InstallWindowLayoutServices(&g_windowing);
    InstallWindowServices(&g_windowing);
}

void RemoveGridworkWindows()
{
    InstallWindowServices(nullptr);
    InstallWindowLayoutServices(nullptr);
}

void RemoveGridwork()
{
    ObjectPropertiesDialogHook = nullptr;
    EntityPropertiesDialogHook = nullptr;
    WalkEditLightingHook = nullptr;
    RemoveGridworkWindows();
    SetDocumentServices(nullptr);
    RemoveLibraryDrops();
    SetGallerySteps(GallerySteps());
    EntityClassNameHook = nullptr;
    RemoveEditorHooks();
    InstallEditingServices(nullptr);
    RemoveTexturePanes();
    InstallSoundServices(nullptr);
    RemoveGameSettingsDialog();
    RemovePreferencesDialog();
    RemoveOptionPanels();
    SendDocumentByMailHook = nullptr;
    RemoveWalkWindows();
    NewObserverHook = nullptr;
    SetWalkViewTables(WalkViewTables{});
    RemoveGridworkTextures();
    RemoveMediaServices();
}
