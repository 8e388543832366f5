// Entry point: starts the desktop, hands the command line to the application shell and runs it.
#include "apps/gridwork/LibraryDrops.h"
#include "apps/gridwork/MediaServices.h"
#include "apps/gridwork/TextureReaders.h"
#include "apps/gridwork/WalkViewTables.h"
#include "editors/EditorHooks.h"
#include "editors/DesignWindow.h"
#include "editors/DesignEditing.h"
#include "editors/LightingWindow.h"
#include "game/EntityClasses.h"
#include "framework/DesignDocumentServices.h"
#include "framework/Framework.h"
#include "library/LibrarySteps.h"
#include "media/MailSend.h"
#include "walkview/WalkView.h"
#include "walkview/WalkWindowChild.h"
#include "editors/dialogs/EntityPropertiesDialog.h"
#include "media/dialogs/ObjectPropertiesDialog.h"
#include "editors/dialogs/PreferencesDialog.h"
#include "media/dialogs/SoundTable.h"
#include "media/panels/TexturePanes.h"
#include "media/panels/OptionsPanel.h"
#include "win32/desktop.h"
#include "win32/windows.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    return ShellWinMain(instance, previous, commandLine, show);
}

// The arguments become one command line: one argument (a path with blanks included) stands as it
// is, several are quoted where they hold blanks so that splitting keeps them whole.
static std::string JoinArguments(int argc, char** argv)
{
    if (argc == 2)
        return argv[1];
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        if (std::strchr(argv[i], ' '))
            line += std::string("\"") + argv[i] + "\"";
        else
            line += argv[i];
    }
    return line;
}

int main(int argc, char** argv)
{
    // SDL when a display is there (and KELBOR_BACKEND is not "headless"), else headless.
    KelborSetDesktopWindow("Gridwork", 0);
    if (KelborStartDesktop(nullptr) != 0) {
        fprintf(stderr, "gridwork: the display could not be opened\n");
        return 1;
    }
    // Without a display nobody could close the window; only an explicit request runs headless.
    const char* asked = std::getenv("KELBOR_BACKEND");
    if (std::strcmp(KelborBackendName(), "headless") == 0
        && !(asked && std::strcmp(asked, "headless") == 0)) {
        fprintf(stderr,
            "gridwork: no display found (set DISPLAY, or KELBOR_BACKEND=headless to run without "
            "one)\n");
        KelborStopDesktop();
        return 1;
    }
    // Painters and picture codecs that offscreens reach through the drawing layer, installed
    // once the drawing layer has started.
    GraphicsStartedHook = [] {
        InstallMediaServices();
        InstallTextureReaders();
    };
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
    static DesignDocumentServices documents;
    SetDocumentServices(&documents);
    // and open in their design windows.
    InstallDesignWindows();
    // The walk window's lighting command opens the lighting window on its object.
    WalkEditLightingHook = [](Document* document, ModelObject* object) {
        OpenLightingWindow(document, object);
    };
    // A design view's one selected object opens the entity dialog and Object Properties.
    InstallEntityPropertiesDialog();
    InstallObjectPropertiesDialog();
    // SIGINT and SIGTERM close the frame as its close box does, through the save question.
    KelborCloseOnSignals(1);
    std::string line = JoinArguments(argc, argv);
    int result = WinMain(GetModuleHandleA(nullptr), nullptr, line.data(), SW_SHOWNORMAL);
    KelborCloseOnSignals(0);
    KelborStopDesktop();
    return result;
}
