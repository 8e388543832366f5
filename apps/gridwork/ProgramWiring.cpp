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
#include "walkview/SoundTableSetup.h"
#include "media/panels/OptionsPanel.h"
#include "media/panels/TexturePanes.h"
#include "model/ObserverPlacement.h"
#include "walkview/WalkView.h"
#include "walkview/WalkWindow.h"
#include "walkview/WalkWindowChild.h"

namespace {
DesignDocumentServices g_documents;
}

void InstallGridwork()
{
    // Painters, render services and picture codecs that offscreens reach through the drawing
    // layer: in place before it starts, which builds the shade tables and resets the depth rows.
    InstallMediaServices();
    InstallTextureReaders();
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
    InstallSoundTable();
    // The texture dialogs and each document's Textures windoid.
    InstallTexturePanes();
    // Objects get their outlines in the design views, refreshed as they change.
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
    InstallDesignWindows();
    // The walk window's lighting command opens the lighting window on its object.
    WalkEditLightingHook
        = [](Document* document, ModelObject* object) { OpenLightingWindow(document, object); };
    // A design view's one selected object opens the entity dialog and Object Properties.
    InstallEntityPropertiesDialog();
    InstallObjectPropertiesDialog();
}

void RemoveGridwork()
{
    ObjectPropertiesDialogHook = nullptr;
    EntityPropertiesDialogHook = nullptr;
    WalkEditLightingHook = nullptr;
    NewDesignWindowHook = nullptr;
    SetDocumentServices(nullptr);
    RemoveLibraryDrops();
    SetGallerySteps(GallerySteps());
    EntityClassNameHook = nullptr;
    RemoveEditorHooks();
    RemoveTexturePanes();
    SoundTableStartHook = nullptr;
    SoundTableDestroyHook = nullptr;
    RemoveGameSettingsDialog();
    RemovePreferencesDialog();
    RemoveOptionPanels();
    SendDocumentByMailHook = nullptr;
    RemoveWalkWindows();
    NewObserverHook = nullptr;
    SetWalkViewTables(WalkViewTables{});
    RemoveTextureReaders();
    RemoveMediaServices();
}
