/*
 * Computes and draws a bar of small labelled read-outs. The palette builds every field once;
 * ShowFields picks up to eight, stacks them and forces a first update. From then on UpdateValues
 * passes a measure record to each shown field's Compute, formats the result in the unit that field
 * names, and repaints the bar if a text was rewritten. Draw paints the ground and border, then has
 * the shown fields draw themselves before EndDraw, so they depend on the port the bar has set up.
 */
#include "editors/InfoPalette.h"

#include <cmath>
#include <cstring>

#include "editors/DesignViewState.h"
#include "editors/ViewPane.h"
#include "platform/PortDrawing.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"

namespace {

struct InfoFieldRow {
    const char* label;
    bool delta;
};
// The row index is the field number that Compute, UnitKind and NegatedIn switch on, so rows can't
// be reordered alone. Labels repeat: rows 0 and 2 both read "h", and only the delta mark tells the
// drag's size from the position.
constexpr InfoFieldRow kInfoFieldRows[kInfoFieldCount] = {{"h", false}, {"v", false},
    {"h", true}, {"v", true}, {"x", false}, {"y", false}, {"z", false}, {"x", true}, {"y", true},
    {"z", true}, {"l", false}, {"a", false}, {"a", true}, {"h", true}, {"v", true}, {"x", false},
    {"y", false}, {"z", false}, {"f", false}, {"d", false}};

constexpr RGB16 kInfoGrey{0xBAE1, 0xBAE1, 0xBAE1};
constexpr RGB16 kInfoBlack{0, 0, 0};

Fixed InfoClamp(double v)
{
    // Only NaN differs from itself; it becomes 0, since rounding it to an integer has no defined
    // result.
    if (!(v == v))
        return 0;
    // The limits are symmetric, leaving out the lowest 32-bit value, so a clamped result can
    // change sign and still fit.
    return Fixed(std::llround(std::fmax(std::fmin(v, 2147483647.0), -2147483647.0)));
}

Fixed InfoAxis(const FixedPoint3& p, int axis) { return axis == 1 ? p.x : axis == 2 ? p.y : p.z; }

// The ratio of two 16.16 differences as 16.16; 1.0 when either is 0.
Fixed InfoRatio(Fixed num, Fixed den)
{
    if (num == 0 || den == 0)
        return 0x10000;
    // For example 0.5 over 2.0 is 0x8000 / 0x20000 = 0.25, which times 65536 gives 0x4000.
    return InfoClamp(double(num) / double(den) * 65536.0);
}

// The view's depth range along an axis: the preferences' new-object range of the owner's
// document, or nothing without one.
void InfoDepthRange(ViewPane* owner, int axis, Fixed* lower, Fixed* upper)
{
    *lower = *upper = 0;
    Preferences* preferences = owner != nullptr ? owner->ForwardQuery() : nullptr;
    DefaultPreferences* d = preferences != nullptr ? preferences->Defaults() : nullptr;
    if (d == nullptr)
        return;
    // The two corners may be stored in either order, so the ends are sorted for this axis.
    Fixed a = InfoAxis(d->from, axis), b = InfoAxis(d->to, axis);
    if (b < a)
        std::swap(a, b);
    *lower = a;
    *upper = b;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// One read-out

InfoField::InfoField()
{
    FontSpec f;
    f.number = 1;
    f.size = 9;
    f.flags = 0;
    SetFont(&f);
}

void InfoField::SetText(const char* text)
{
    TextControl::SetText(text);
    labelLength_ = text != nullptr ? int(std::strlen(text)) : 0;
}

// A zero length means no label was set here, and the base class answers instead.
int InfoField::GetTextLength() { return labelLength_ != 0 ? labelLength_ : TextControl::GetTextLength(); }

InfoUnitKind InfoField::UnitKind() const
{
    // Only positions use the H and V units, which carry the rulers' origins. Differences such as 2
    // and 3 fall to the length unit, whose origin SetUnits holds at 0, so a moved ruler zero
    // doesn't shift them.
    switch (number_) {
    case 0:
    case 4:
        return kInfoUnitH;
    case 1:
    case 5:
        return kInfoUnitV;
    case 11:
    case 12:
        return kInfoUnitAngle;
    case 13:
    case 14:
        return kInfoUnitPercent;
    default:
        return kInfoUnitLength;
    }
}

bool InfoField::NegatedIn(int orientation) const
{
    // The view's X runs against the world in the mirrored views: the read-out turns it back, as
    // the horizontal ruler counts. The world x read-out is the world's already.
    return number_ == 0
        && (orientation == 2 || orientation == 4 || orientation == 6 || orientation == 7);
}

Fixed InfoField::Compute(const MeasureRecord& r, const DesignViewState* view)
{
    FixedPoint3 e{r.current.x, r.current.y, r.current.z}, s = r.start, b = r.base;
    // Without a view the points stay in world axes and z (3) counts as the depth axis.
    if (view != nullptr) {
        e = view->TransformPoint(kWorldToView, r.current.x, r.current.y, r.current.z);
        s = view->TransformPoint(kWorldToView, r.start.x, r.start.y, r.start.z);
        b = view->TransformPoint(kWorldToView, r.base.x, r.base.y, r.base.z);
    }
    const int depth = view != nullptr ? view->GetDepthAxis() : 3;
    Fixed lower = 0, upper = 0;
    // Fields 4 and 7 map to axis 1, 5 and 8 to axis 2, 6 and 9 to axis 3; 18 and 19 take the
    // view's depth axis.
    if ((number_ >= 4 && number_ <= 9) || number_ >= 18)
        InfoDepthRange(ownerPane_, (number_ >= 18) ? depth : (number_ - 4) % 3 + 1, &lower, &upper);
    // Subtracted as doubles, because two far-apart 32-bit values could overflow before the clamp
    // sees them.
    auto diff = [](Fixed a, Fixed c) { return InfoClamp(double(a) - double(c)); };
    Fixed v = 0;
    switch (number_) {
    case 0:
        v = e.x;
        break;
    case 1:
        v = e.y;
        break;
    case 2:
        v = diff(e.x, s.x);
        break;
    case 3:
        v = diff(e.y, s.y);
        break;
    case 4:
    case 5:
    case 6: {
        const int axis = number_ - 3;
        // Along the depth axis the range's lower end stands in for the pointer's own coordinate.
        v = depth == axis ? lower : InfoAxis(r.current, axis);
        break;
    }
    case 7:
    case 8:
    case 9: {
        const int axis = number_ - 6;
        // Along the depth axis the range's size replaces the drag: from 1.0 to 3.0 it reads 2.0.
        v = depth == axis ? diff(upper, lower) : diff(InfoAxis(r.current, axis), InfoAxis(r.start, axis));
        break;
    }
    case 10: {
        const double dx = double(e.x) - double(s.x), dy = double(e.y) - double(s.y);
        // The length lies in the view plane and leaves depth out: a drag of 3.0 by 4.0 gives 5.0.
        v = InfoClamp(std::sqrt(dx * dx + dy * dy));
        break;
    }
    case 11:
    case 12:
        // Angles past this limit turn negative: 270.0 becomes -90.0, while 180.0 stays as it is.
        v = r.extra[2] > 0xB4FFFF ? InfoClamp(double(r.extra[2]) - 360.0 * 65536.0) : r.extra[2];
        break;
    case 13:
        // The pointer's distance from the start over the base's: start 0, base 2.0 and pointer 3.0
        // give 1.5. A base level with the start gives 1.0, not a division by zero.
        v = InfoRatio(diff(e.x, s.x), diff(b.x, s.x));
        break;
    case 14:
        v = InfoRatio(diff(e.y, s.y), diff(b.y, s.y));
        break;
    case 15:
    case 16:
    case 17: {
        // A resize in world axes: how far the moved corner went along the axis from where the
        // drag started, as a length; the depth axis shows its range's size.
        const int axis = number_ - 14;
        v = depth == axis ? diff(upper, lower) : diff(InfoAxis(r.current, axis), InfoAxis(r.base, axis));
        break;
    }
    case 18:
        v = lower;
        break;
    case 19:
        v = diff(upper, lower);
        break;
    default:
        break;
    }
    value_ = v;
    return v;
}

void InfoField::Draw()
{
    if (owner_ == nullptr || !GetCurrentDC())
        return;
    PortPenNormal();
    PortSetForeColor(kInfoBlack);
    // The frame lies one pixel outside rect_, so DrawValue can erase rect_ without touching it.
    RECT frame{rect_.left - 1, rect_.top - 1, rect_.right + 1, rect_.bottom + 1};
    PortFrameRect(&frame);
    PortSetFont(font_.number, font_.size, font_.style);
    PortSetTextMode(5);
    const std::string& label = StoredText();
    PortDrawText(label.c_str(), 0, int(label.size()), POINT{rect_.left - 9, rect_.top - 1});
    if (delta_) {
        RECT square{rect_.left - 7, rect_.top, rect_.left - 4, rect_.top + 3};
        PortFrameRect(&square);
    }
    // The copy keeps the argument apart from valueText_, which DrawValue assigns to.
    const std::string text = valueText_;
    DrawValue(text.c_str());
}

void InfoField::DrawValue(const char* text)
{
    // Stored before the check for a port, so a text given outside drawing still appears at the
    // next Draw.
    valueText_ = text != nullptr ? text : "";
    if (owner_ == nullptr || !GetCurrentDC())
        return;
    RECT r = rect_;
    PortEraseRect(&r);
    PortSetFont(4, 9, 0);
    PortSetTextMode(5);
    RECT band{r.left + 2, r.top, r.right, r.bottom};
    PortDrawTextClipped(valueText_.c_str(), 0, int(valueText_.size()), &band);
}

// ---------------------------------------------------------------------------------------------
// The bar

InfoPalette::InfoPalette()
{
    unitAngle_.SetCode(kUnitDegree);
    unitAngle_.SetPromotable(0);
    unitPercent_.SetCode(kUnitCustom);
    unitPercent_.SetSymbol("%");
    unitPercent_.SetScale(100 * 0x10000);
    unitPercent_.SetPromotable(0);
    for (int i = 0; i < kInfoFieldCount; ++i) {
        auto* f = new InfoField();
        f->SetNumber(i);
        f->SetText(kInfoFieldRows[i].label);
        f->SetDeltaFlag(kInfoFieldRows[i].delta);
        // Added in number order: Field uses the number directly as the list index.
        fields_.Add(f);
    }
}

InfoPalette::~InfoPalette() = default;

InfoField* InfoPalette::Field(int number) const
{
    return number >= 0 && number < fields_.GetCount() ? static_cast<InfoField*>(fields_.At(number)) : nullptr;
}

InfoField* InfoPalette::ShownField(int k) const { return k >= 0 && k < shownCount_ ? shown_[size_t(k)] : nullptr; }

const Unit& InfoPalette::GetUnit(InfoUnitKind kind) const
{
    switch (kind) {
    case kInfoUnitH:
        return unitH_;
    case kInfoUnitV:
        return unitV_;
    case kInfoUnitAngle:
        return unitAngle_;
    case kInfoUnitPercent:
        return unitPercent_;
    default:
        return unitLength_;
    }
}

void InfoPalette::ComputeLayout(RECT* rect, POINT*, int, int)
{
    if (ownerPane_ != nullptr)
        ownerPane_->GetControlRect(rect, ownerPane_, kLayoutInfoBar);
    // Only the bottom strip of the rectangle is kept, measured up from its bottom edge.
    rect->top = rect->bottom - kInfoBarHeight;
    fields_.SetOwner(this);
}

void InfoPalette::SetPane(ViewPane* pane)
{
    ownerPane_ = pane;
    for (int i = 0; i < fields_.GetCount(); ++i)
        static_cast<InfoField*>(fields_.At(i))->SetOwnerPane(pane);
}

void InfoPalette::SetUnits(const Unit& unit)
{
    // The rulers' origins stay: only the unit itself changes.
    for (Unit* u : {&unitH_, &unitV_, &unitLength_}) {
        const Fixed origin = u->origin;
        u->Copy(unit);
        u->origin = origin;
    }
    unitLength_.origin = 0;
}

void InfoPalette::SetRulerOrigins(Fixed h, Fixed v)
{
    unitH_.origin = h;
    unitV_.origin = v;
}

void InfoPalette::ShowFields(int count, const int16_t* numbers)
{
    shownCount_ = 0;
    for (int i = 0; i < count && numbers != nullptr && shownCount_ < kInfoShownMax; ++i) {
        InfoField* f = Field(numbers[i]);
        // A bad number takes no slot: {0, 25, 1} fills slots 0 and 1. A number given twice takes
        // two slots but is one field, which ends up at the later place.
        if (f == nullptr)
            continue;
        RECT bounds{};
        GetBounds(&bounds);
        const int k = shownCount_;
        // Rows are 10 high and 13 apart, so slot 2 runs from 31 to 41 and neighbouring frames
        // don't touch.
        const RECT r{10, 5 + 13 * k, (bounds.right - bounds.left) - 4, 15 + 13 * k};
        f->SetRect(&r);
        f->SetValue(0);
        f->SetValueText("");
        shown_[size_t(shownCount_++)] = f;
    }
    MeasureRecord zero;
    // Forcing a zero record through writes every shown text now, before the pointer has been
    // measured.
    zero.flags = kMeasureForce;
    UpdateValues(zero);
    Refresh(kDrawWhole);
}

std::string InfoPalette::FormatFieldValue(const InfoField& field, Fixed value) const
{
    const int orientation = viewState_ != nullptr ? viewState_->GetOrientation() : 1;
    // The sign turns only in the text; the field's stored value keeps the view's sign, which
    // UpdateValues compares. Without a view, orientation 1 negates nothing.
    if (field.NegatedIn(orientation))
        value = InfoClamp(-double(value));
    char text[kUnitTextSize];
    const Unit& unit = GetUnit(field.UnitKind());
    unit.FormatLength(value, text, sizeof text);
    return unit.ShownText(text);
}

void InfoPalette::UpdateValues(const MeasureRecord& record)
{
    bool changed = false;
    for (int k = 0; k < shownCount_; ++k) {
        InfoField* f = shown_[size_t(k)];
        // Read before Compute, which overwrites the stored value; afterwards old and new would
        // always match.
        const Fixed old = f->GetValue();
        const Fixed now = f->Compute(record, viewState_);
        // An empty text counts as changed, since a field reset to 0 may well compute 0 again.
        if ((record.flags & kMeasureForce) || now != old || f->ValueText().empty()) {
            f->SetValueText(FormatFieldValue(*f, now));
            changed = true;
        }
    }
    // Only what changed is drawn again: the whole bar is one small buffer copy.
    if (changed && GetHWND() != nullptr)
        Refresh(kDrawWhole);
}

void InfoPalette::Draw(int, int, int)
{
    // When BeginDraw fails there is nothing to end, so this leaves without EndDraw.
    if (GetHWND() == nullptr || BeginDraw() != 0)
        return;
    PortPenNormal();
    RECT r = visibleRect_;
    if (GetPaneDepth() >= 4) {
        PortSetForeColor(kInfoGrey);
        PortPaintRect(&r);
    } else {
        PortEraseRect(&r);
    }
    PortSetForeColor(kInfoBlack);
    // Three strokes draw the top, right and bottom edges; the left edge stays open.
    PortMoveTo(r.left, r.top);
    PortLineTo(r.right - 1, r.top);
    PortLineTo(r.right - 1, r.bottom - 1);
    PortLineTo(r.left, r.bottom - 1);
    for (int k = 0; k < shownCount_; ++k)
        shown_[size_t(k)]->Draw();
    PortSetFont(0, 12, 0);
    EndDraw();
    CopyFromOffscreen(&r);
}
