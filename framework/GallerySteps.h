// The icon caches and the galleries live in a layer above the application shell: the program
// hands their start-up and shut-down routines over before it starts (`InstallGallerySteps`,
// library/). Steps left null do nothing.
#pragma once
#include <cstdint>

struct GallerySteps {
    void (*initIconCaches)() = nullptr;
    void (*destroyIconCaches)() = nullptr;
    void (*loadGalleries)() = nullptr;
    void (*unloadGalleries)() = nullptr;
};
void SetGallerySteps(const GallerySteps& steps);

class File;
// A library file chosen in File > Open or named on the command line is shown when it is one of
// the galleries, which live in the layer above; the hook takes the file. 0 when it was shown.
extern int (*OpenLibraryFileHook)(File* file);

// The frame commands of the galleries: the current texture gallery again (-140), the current
// 3-D gallery (-141), the current 2-D gallery (-142). The galleries' layer carries them out, and
// the Edit menu's item commands while a library window has the keyboard focus; the hook answers
// 1 when it took the code.
class FrameWindow;
constexpr int32_t kCommandSelectTextureGallery = -140;
constexpr int32_t kCommandShow3DGallery = -141;
constexpr int32_t kCommandShow2DGallery = -142;
extern int (*GalleryCommandHook)(FrameWindow* frame, int32_t code);

// While a library window has the keyboard focus, the document Edit menu follows its grid rather
// than the design view behind it: the hook answers 1 then, with whether an item is selected and
// whether the clipboard holds something the library takes.
extern int (*GalleryEditStatesHook)(int* selection, int* paste);

// The shown galleries' frames are linked to `frame`, whose menus, commands and page set-up then
// serve them: a new document frame takes them over, and the start-up frame takes them back when
// a document frame goes. Null (no galleries' layer) links nothing.
extern void (*LinkGalleryFramesHook)(FrameWindow* frame);
