// The editing surface of an orthographic editor: a scroll pane inside its view pane that owns
// the view's projection, draws the guides and ruler lines over what a subclass draws, and turns
// presses, drags and releases into the tools' tracks. A drag that leaves the canvas scrolls it.
#pragma once
#include "editors/ScrollPane.h"

class ChunkStream;
class DesignViewState;
class DynArray;
class File;
class K_Offscreen;
class ViewPane;

// Writes a view's picture into a stream as a BMP (format 24) or PNG (29) file at a depth, with
// compression when asked; 0 when written. The media layer, which has the writers, installs it.
extern int (*ViewPictureWriterHook)(
    ChunkStream* out, K_Offscreen* picture, int32_t format, int depth, int compress, int flags);

class ViewCanvas : public ScrollPane {
public:
    ViewCanvas();
    ~ViewCanvas() override;

    // Creates the projection; guides on, black lines, the Select tool.
    virtual int Init(int flags);
    // A canvas made again for the same view keeps the old projection's orientation and number.
    virtual void Attach(ViewPane* owner);
    virtual void DrawContents(int kind);
    virtual void SetShading(int) {}

    // Pane operations.
    void ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag) override;
    void Draw(int kind, int hScroll, int vScroll) override;
    void MouseDown(int x, int y, int flags) override;
    void MouseUp(int x, int y, int flags) override;
    void TrackControls(int x, int y, int flags, int inside) override;
    void SetScale(double value) override;
    // The view commands every canvas takes (zoom, grid, origin, orientation); none while a
    // track runs. Non-zero when the code was taken.
    int DoCommand(int32_t code, int32_t flags) override;

    // Draws the view into a picture file of the document's export settings (formats 24 BMP
    // and 29 PNG); the file is replaced only once the whole picture is written. 0 when written
    // or for a format without pictures, negative on failure.
    virtual int ExportPicture(File* file, int32_t format);
    // The picture's rectangle by the export settings: the preset's size, else the stored one.
    RECT PictureRect();

    // Full-height (axis 1) or full-width line at a pixel: XOR for style 1, the pen for 2 to 4.
    void DrawRulerLine(int position, int axis, int style);
    void CancelTracking();
    // Chooses the info bar's read-outs: phase 1 the pointer moving, 2 a drag starting.
    void UpdateInfoFields(int phase);
    void SetGuideFlags(uint8_t flags) { guideFlags = flags; }
    void SetCoordinateMode(uint8_t mode) { coordinateMode = mode; }
    void SetGuideColor(const RGB16& colour) { guideColour = colour; }
    void SetMarkerColor(const RGB16& colour) { markerColour = colour; }

    DesignViewState* GetViewState() const { return viewState; }
    ViewPane* GetOwnerPane() const { return ownerPane; }
    int GetTrackState() const { return trackState; }

    DesignViewState* viewState = nullptr;
    ViewPane* ownerPane = nullptr;
    int32_t tool = 56;
    int16_t trackState = 0;
    int32_t pressFlags = 0;
    RGB16 guideColour{0, 0, 0};
    RGB16 markerColour{0, 0, 0};
    uint8_t guideFlags = 1;
    uint8_t trackFlags = 0;
    uint8_t coordinateMode = 0;
    int32_t paneKind = 0;
    // The view point of the last press, move or release, snapped to the rulers.
    FixedPoint2 lastWorldPoint{0, 0};

protected:
    // The pixel box the canvas draws in: the pane, cut at the world's edge.
    RECT DrawBox() const;

private:
    bool liveLineShown_ = false;
    int liveLineAt_ = 0;
    bool pointerWasInside_ = false;
};
