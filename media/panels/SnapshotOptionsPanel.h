// The picture ("snapshot") and movie option panels: picture size, colour depth or mode,
// compression, preview and format, and for movies the frame range, smoothing, rate and video
// compressor. Each format picks its groups of controls by a word of option flags. The values
// live in the export settings (group 8):
//   size preset        value10 (0 custom, 4 screen, 5 window, 6-9 the fixed sizes)
//   picture rectangle  value11 (a custom size is 0, 0, width, height)
//   colour depth       value12
//   picture format     value13 (1 bitmap, 0 object)
//   colour flag        value14 (1 colour, 0 grayscale)
//   include preview    value16
//   compression        value18 (0 none or off, 1 on or LZW, 2 PackBits)
//   frame rate         value19
//   smooth path        value20
//   first, last frame  extra16[1], extra16[2] (path points from 0; not stored)
//   compressor         extraWord (four-character code, 0 none), its quality extraLimit
#pragma once

#include <cstdint>
#include <vector>

#include "codecs/AviWriter.h"
#include "media/panels/OptionsPanel.h"

class ObserverPlacement;

enum : uint32_t {
    kSnapSize = 0x1,
    kSnapColorMode = 0x2,
    kSnapColorModeBw = 0x4,
    kSnapPictDepth = 0x8,
    kSnapBmpDepth = 0x10,
    kSnapCompressOnOff = 0x20,
    kSnapPreview = 0x40,
    kSnapFormat = 0x80,
    kSnapFrames = 0x100,
    kSnapRate = 0x200,
    kSnapCompressTriple = 0x400,
    kSnapGrayscaleBox = 0x800,
    kSnapCompressor = 0x1000,
};

// The option flags of a picture or movie format; 0 for the formats without these panels.
uint32_t SnapshotFlagsOf(int32_t format);

class CompressorCombo;

// "320x200", "640x480", "800x600", "1024x768", "Screen", "Window", "Custom".
class SizePresetCombo : public ComboControl {
public:
    void FillItems() override;
    // A picked size writes its width and height into the fields.
    int Notify(HWND window, int code) override;
    virtual void Picked();
    // The view whose rectangle the "Window" preset takes (its width and height).
    void SetView(const RECT& view) { view_ = view; }
    void SetFields(EditControl* width, EditControl* height)
    {
        width_ = width;
        height_ = height;
    }
    // The preset code of the selection and its size; for "Custom" 0 and the typed numbers.
    int32_t GetSize(int32_t* size);
    // Codes 1-3 and unknown codes select nothing.
    void SelectPreset(int32_t preset);

protected:
    RECT view_{0, 0, 0, 0};
    EditControl* width_ = nullptr;
    EditControl* height_ = nullptr;
};

// A size list that re-checks the compressors for the newly chosen size first.
class MovieSizePresetCombo : public SizePresetCombo {
public:
    void Picked() override;
    void SetCompressorCombo(CompressorCombo* combo) { compressors_ = combo; }

private:
    CompressorCombo* compressors_ = nullptr;
};

// "B & W", then "4", "16", "256", "Thousands", "Millions" where the screen can copy bitmaps.
class PictDepthCombo : public ComboControl {
public:
    void FillItems() override;
    void SelectDepth(int32_t depth);
    int32_t GetDepth();
};

// "B & W", then "16", "256", "Millions" where the screen can copy bitmaps.
class BmpDepthCombo : public ComboControl {
public:
    void FillItems() override;
    void SelectDepth(int32_t depth);
    int32_t GetDepth();
};

// "No compression", then each installed video compressor that takes the frame size.
class CompressorCombo : public ComboControl {
public:
    CompressorCombo();
    void FillItems() override;
    uint32_t GetHandler();
    int32_t SelectHandler(uint32_t handler);
    int32_t GetQuality();
    void CheckSize(const RECT& frame, int depth);

private:
    const CompressorRecord* Selected();
    std::vector<CompressorRecord> entries_;
};

class SnapshotOptionsPanel : public FormatOptionsPanel {
public:
    using FormatOptionsPanel::FormatOptionsPanel;
    void Init() override;
    void Build(OptionsDialog* dialog) override;
    void Load(ExportPreferences* settings) override;
    void Store(ExportPreferences* settings) override;
    uint32_t GetFlags() const { return flags_; }

protected:
    uint32_t flags_ = 0;
    SizePresetCombo* size_ = nullptr;
    OptionField* width_ = nullptr;
    OptionField* height_ = nullptr;
    PictDepthCombo* pictDepth_ = nullptr;
    BmpDepthCombo* bmpDepth_ = nullptr;
    CheckBox* grayBox_ = nullptr;
    RadioButton* color_ = nullptr;
    RadioButton* gray_ = nullptr;
    RadioButton* blackWhite_ = nullptr;
    RadioButton* compressOn_ = nullptr;
    RadioButton* compressOff_ = nullptr;
    RadioButton* lzw_ = nullptr;
    RadioButton* packBits_ = nullptr;
    RadioButton* noCompress_ = nullptr;
    CheckBox* preview_ = nullptr;
    RadioButton* bitmap_ = nullptr;
    RadioButton* object_ = nullptr;
};

class MovieOptionsPanel : public SnapshotOptionsPanel {
public:
    using SnapshotOptionsPanel::SnapshotOptionsPanel;
    void Init() override;
    void Build(OptionsDialog* dialog) override;
    void Load(ExportPreferences* settings) override;
    void Store(ExportPreferences* settings) override;

private:
    int32_t pathPoints_ = 0;
    OptionField* first_ = nullptr;
    OptionField* last_ = nullptr;
    CheckBox* smooth_ = nullptr;
    OptionField* rate_ = nullptr;
    TextControl* duration_ = nullptr;
    CompressorCombo* compressors_ = nullptr;
};

// The movie panel's duration line of n frames at r per second.
void FormatMovieDuration(int32_t frames, int32_t rate, char* out, int size);

// The picture and movie panels of a registered format; null for the other families.
OptionsPanel* MakeSnapshotOptionsPanel(const OptionsPanelFormat& row);
