// The coordinate info bar of a view pane: up to eight labelled read-outs of the pointer's place
// along the view's axes, the size of a drag, a length, an angle, resize ratios and the view's
// depth range, each computed from the measure record the view pane fills while it snaps the
// pointer, and written through the one length formatter in the bar's units.
#pragma once
#include "framework/Controls.h"
#include "framework/Framework.h"
#include "platform/Geometry.h"
#include "platform/Unit.h"

#include <array>
#include <cstdint>
#include <string>

class DesignViewState;
class ViewPane;

// What the view pane measured while it snapped the pointer: world points in 16.16.
struct MeasureRecord {
    FixedPoint3 start{0, 0, 0};
    FixedPoint3 current{0, 0, 0};
    Fixed extra[3] = {0, 0, 0}; // extra[2]: the angle in degrees
    FixedPoint3 base{0, 0, 0};
    uint8_t flags = 0;
};
constexpr uint8_t kMeasureForce = 2; // every shown field is written again
constexpr int kInfoFieldCount = 20;
constexpr int kInfoShownMax = 8;
constexpr int kInfoBarHeight = 83;

// Which of the 20 read-outs a unit formats; the palette holds the units.
enum InfoUnitKind : int { kInfoUnitH, kInfoUnitV, kInfoUnitLength, kInfoUnitAngle, kInfoUnitPercent };

class InfoField : public TextControl {
public:
    InfoField();
    void SetOwnerPane(ViewPane* pane) { ownerPane_ = pane; }
    void SetValue(int32_t value) override { value_ = value; }
    int32_t GetValue() override { return value_; }
    void SetNumber(int number) { number_ = number; }
    int GetNumber() const { return number_; }
    void SetDeltaFlag(int flag) { delta_ = flag != 0; }
    int GetDeltaFlag() const { return delta_ ? 1 : 0; }
    void SetText(const char* text) override;
    int GetTextLength() override;
    // The field's value by its number (also kept as its value); orientation-dependent signs are
    // left to the formatting.
    Fixed Compute(const MeasureRecord& record, const DesignViewState* view);
    // Which unit formats the value, and whether the value is negated first in this view.
    InfoUnitKind UnitKind() const;
    bool NegatedIn(int orientation) const;
    // The frame, the label and (when delta) the small square beside it.
    void Draw() override;
    // The text the field shows from its next drawing on.
    void SetValueText(const std::string& text) { valueText_ = text; }
    // The value's text erased and written in the field (while the bar draws).
    void DrawValue(const char* text);
    const std::string& ValueText() const { return valueText_; }

private:
    ViewPane* ownerPane_ = nullptr;
    Fixed value_ = 0;
    int number_ = 0;
    bool delta_ = false;
    int labelLength_ = 0;
    std::string valueText_;
};

class InfoPalette : public Pane {
public:
    InfoPalette();
    ~InfoPalette() override;

    void ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag) override;
    void Draw(int kind, int hScroll, int vScroll) override;
    void MouseMoved(int, int, int) override {}

    void SetPane(ViewPane* pane);
    ViewPane* GetOwnerPane() const { return ownerPane_; }
    void SetViewState(DesignViewState* view) { viewState_ = view; }
    // The preferences' unit for horizontal, vertical and length read-outs.
    void SetUnits(const Unit& unit);
    // The rulers' zero points: the origins of the horizontal and vertical read-outs.
    void SetRulerOrigins(Fixed h, Fixed v);
    // At most eight field numbers (0..19; others are skipped), shown top to bottom.
    void ShowFields(int count, const int16_t* numbers);
    void UpdateValues(const MeasureRecord& record);

    int ShownCount() const { return shownCount_; }
    InfoField* ShownField(int k) const;
    InfoField* Field(int number) const;
    const Unit& GetUnit(InfoUnitKind kind) const;
    // The text a value shows in a field, in its unit.
    std::string FormatFieldValue(const InfoField& field, Fixed value) const;

private:
    ViewPane* ownerPane_ = nullptr;
    DesignViewState* viewState_ = nullptr;
    Unit unitH_, unitV_, unitLength_, unitAngle_, unitPercent_;
    ControlList fields_;
    std::array<InfoField*, kInfoShownMax> shown_{};
    int shownCount_ = 0;
};
