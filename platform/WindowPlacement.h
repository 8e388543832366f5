// Preference group 6: where a document's windows and windoids were, fitted into the screens
// present when the placements are read.
#pragma once

#include <cstdint>

#include "platform/Fixed.h"
#include "platform/PreferenceGroups.h"
#include "win32/types.h"

class ChunkStream;
class DynArray;

// What the window layer knows about the display and the current frame. The display and the
// system's frame sizes come from the system; the framework's WindowEnvironmentHook adds the
// current frame (without it there is none) and may replace the rest.
struct WindowEnvironment {
    static constexpr int kMaxScreens = 8;
    int32_t screenCount = 0;
    RECT screens[kMaxScreens] = {};
    RECT workArea = {}; // the screen work area (task bar excluded)
    int32_t depth = 0; // display bits per pixel
    int32_t frameWidth = 0; // sizing frame
    int32_t frameHeight = 0;
    int32_t captionHeight = 0;
    int32_t dialogFrameWidth = 0;
    int32_t dialogFrameHeight = 0;
    int32_t smallCaptionHeight = 0;
    int32_t hasFrame = 0; // a current frame window exists
    RECT content = {}; // its content rectangle
    int32_t infoLineHeight = 0; // height of its info line
    int32_t toolStripFloats = 0; // the front window's tool palette floats
};
extern void (*WindowEnvironmentHook)(WindowEnvironment* environment);
// The system's display, then the hook's additions.
WindowEnvironment CurrentWindowEnvironment();
// The screen of largest area, the first on ties; -1 when there is none.
int LargestScreen(const WindowEnvironment& environment);

struct WindowPlacement {
    RECT rect = {};
    int32_t view[2] = {};
    Fixed scale = kFixedOne;
    int16_t kind = 0;

    int Transfer(ChunkStream* stream);
    void CopyRect(const RECT& r) { rect = r; }
    void SetKind(int16_t k) { kind = k; }
};

// Moves and shrinks a placement so that it fits the screen (bounds sl, st, sr, sb).
void FitPlacement(
    WindowPlacement* placement, const RECT& screen, const WindowEnvironment& environment);

class WindowPreferences : public PreferenceGroup {
public:
    WindowPreferences() = default;
    ~WindowPreferences() override;

    int Transfer(ChunkStream* stream) override;
    void Reset() override;
    // A list of no placements is read no further.
    bool LastReadStoppedEarly() const override { return readNone_; }

    int AddPlacement(const RECT& rect, Fixed scale, int16_t kind);
    void ClearPlacements();
    void MakeDefaultLayout();
    // 1 when the rectangles are the present screens' bounds, index by index.
    int MatchesScreens(const RECT* rects, int32_t count) const;
    int ApplyPlacements();

    int32_t GetCount() const;
    WindowPlacement* GetPlacement(int32_t index) const;

private:
    DynArray* list_ = nullptr;
    bool readNone_ = false;
};
