// Text labels, edit fields, number fields and the length formatter and parser of the units.
#include "framework/Controls.h"
#include "framework/Framework.h"

#include "platform/InputFlags.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The EDIT window holds at most this much of a field's text, terminator included.
constexpr int kEditTextLimit = 256;

// Copies text into buffer of size bytes, cutting it to fit.
void CopyCut(char* buffer, int size, const char* text)
{
    if (!buffer || size <= 0)
        return;
    size_t n = std::strlen(text);
    // One byte is kept for the terminator: "hello" into 4 bytes gives "hel".
    if (n > (size_t)size - 1)
        n = (size_t)size - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
}

// The locale's decimal separator (one character; '.' when the locale has none).
void ReadDecimalSeparator(char out[8])
{
    const lconv* lc = std::localeconv();
    const char* p = lc && lc->decimal_point && *lc->decimal_point ? lc->decimal_point : ".";
    CopyCut(out, 8, p);
    // Only the first byte is kept, because the entry checks compare one character at a time.
    out[1] = 0;
}

void ReadNegativeSign(char out[8])
{
    const lconv* lc = std::localeconv();
    // The plain C locale has an empty negative sign, so the fallback "-" is what it gets.
    const char* p = lc && lc->negative_sign && *lc->negative_sign ? lc->negative_sign : "-";
    CopyCut(out, 8, p);
    out[1] = 0;
}

void ShowRangeAlertInt(const char* label, int32_t min, int32_t max)
{
    char text[400];
    // A very long label is cut with the rest of the message to fit the buffer.
    std::snprintf(text, sizeof text, "%s out of range. (%d to %d)", label, (int)min, (int)max);
    AlertBox(text);
}

void ShowRangeAlertReal(const char* label, float min, float max)
{
    char text[400];
    // Limits show four decimals: 0.5 appears as 0.5000.
    std::snprintf(
        text, sizeof text, "%s out of range. (%6.4f to %6.4f)", label, (double)min, (double)max);
    AlertBox(text);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TextControl

void TextControl::SetText(const char* text)
{
    // A null text counts as an empty one, and still as a text that has been set.
    text_ = text ? text : "";
    hasText_ = 1;
}

void TextControl::GetText(char* buffer, int size) { CopyCut(buffer, size, text_.c_str()); }

int TextControl::GetTextLength() { return (int)text_.size(); }

void TextControl::SelectFont()
{
    PortSelectFont(7, 8, 0);
    if (!(font_.flags & kFontOpaque))
        PortSetTextMode(4);
}

namespace {

// The text with a line break after each separator where the next piece would pass `width`; a
// piece wider than a whole line is broken where it reaches the edge. Existing line breaks and
// blanks stay, and DrawText's own wrapping still applies at blanks.
std::string BreakAfterSeparators(HDC dc, const std::string& text, int width)
{
    // If the text cannot be measured it counts as fitting, so no break is added.
    auto wide = [dc, width](const std::string& s) {
        SIZE size{};
        return GetTextExtentPoint32A(dc, s.c_str(), int(s.size()), &size) && size.cx > width;
    };
    std::string out, line;
    size_t at = 0;
    while (at < text.size()) {
        // A piece keeps the separator that ends it: "ab/cdefg" gives "ab/" and "cdefg". If a line
        // holds five characters of equal width, the two come out on separate lines.
        const size_t stop = text.find_first_of("/\\ \n", at);
        const size_t end = stop == std::string::npos ? text.size() : stop + 1;
        std::string piece = text.substr(at, end - at);
        at = end;
        if (!line.empty() && wide(line + piece)) {
            out += line + "\n";
            line.clear();
        }
        // Places a piece character by character, so "abcdefg" on such a five-character line gives
        // "abcde" and "fg". Because an empty line is never broken, each line takes at least one
        // character and the loop moves on even when the width is 0. Blanks and line breaks may run
        // past the edge, so they do not start a line.
        for (char c : piece) {
            if (!line.empty() && c != ' ' && c != '\n' && wide(line + c)) {
                out += line + "\n";
                line.clear();
            }
            line += c;
        }
        // A line break already in the text starts the measuring afresh.
        if (!line.empty() && line.back() == '\n') {
            out += line;
            line.clear();
        }
    }
    return out + line;
}

} // namespace

void TextControl::Draw()
{
    if (!hasText_ || !visible_ || !owner_ || !owner_->GetHWND()
        || !IsWindowVisible(owner_->GetHWND()))
        return;
    HDC dc = GetCurrentDC();
    if (!dc)
        return;
    ApplyFont();
    const int disabled = !enabled_;
    SetTextColor(dc, disabled ? RGB(110, 110, 110) : GetSysColor(COLOR_WINDOWTEXT));
    RECT r = rect_;
    const std::string shown = breakAtSeparators_
        ? BreakAfterSeparators(dc, text_, int(rect_.right - rect_.left))
        : text_;
    // DT_NOPREFIX shows an ampersand as it is instead of underlining the next letter. If DrawText
    // fails, the text goes out unwrapped on one line.
    if (!DrawTextA(dc, shown.c_str(), -1, &r, DT_WORDBREAK | DT_NOPREFIX))
        TextOutA(dc, rect_.left, rect_.top, text_.c_str(), (int)text_.size());
    if (disabled)
        SetTextColor(dc, RGB(1, 0, 0));
    SelectFont();
}

// ---------------------------------------------------------------------------------------------
// EditControl

EditControl::~EditControl()
{
    if (window_)
        DestroyWindow(window_);
    window_ = nullptr;
}

void EditControl::Attach(Pane* pane)
{
    owner_ = pane;
    if (!hasText_)
        SetText("");
    // Without a pane window only the owner and the text are set, and a later Attach can make the
    // EDIT window. A window that already exists is not made twice.
    if (!pane || !pane->GetHWND() || window_)
        return;
    DWORD style = WS_CHILD | WS_BORDER | WS_GROUP | WS_TABSTOP | (visible_ ? WS_VISIBLE : 0)
        | (readOnly_ ? ES_READONLY : 0);
    // The other variants stay single-line. ES_WANTRETURN lets Enter start a new line in a dialog
    // instead of pressing the default button.
    switch (variant_) {
    case kEditMultiLine:
        style |= ES_MULTILINE | ES_WANTRETURN;
        break;
    case kEditMultiLineScrolling:
        style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
        break;
    case kEditMultiLineHScroll:
        style |= ES_MULTILINE | WS_HSCROLL;
        break;
    default:
        break;
    }
    // The window starts with text_, which brings back what Detach saved. WS_EX_NOPARENTNOTIFY
    // keeps its making and its end from being reported to the parent.
    window_ = CreateWindowExA(WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY, "EDIT", text_.c_str(), style,
        rect_.left, rect_.top, rect_.right - rect_.left, rect_.bottom - rect_.top, pane->GetHWND(),
        (HMENU)(intptr_t)5011, AppInstance(), nullptr);
    if (!window_)
        return;
    DressWindow();
    if (GetCurrentDC())
        SelectFont();
}

void EditControl::SetReadOnly(int flag)
{
    // Stored as well as sent, so that Attach can give a window made later the same style.
    readOnly_ = flag ? 1 : 0;
    if (window_)
        SendMessageA(window_, EM_SETREADONLY, WPARAM(readOnly_), 0);
}

// While the window exists it holds the real text, and text_ is only the copy last read or set. At
// most 255 characters are read back; without a window text_ stays as it is.
void EditControl::ReadWindowText()
{
    if (!window_)
        return;
    char buffer[kEditTextLimit] = {};
    GetWindowTextA(window_, buffer, (int)sizeof buffer);
    text_ = buffer;
    hasText_ = 1;
}

void EditControl::Detach()
{
    if (window_) {
        // The text is read while there is still a window to read from.
        ReadWindowText();
        HWND w = window_;
        // Cleared before the window is destroyed: a focus loss reported during DestroyWindow then
        // no longer matches in Notify and does not count as the end of an entry.
        window_ = nullptr;
        DestroyWindow(w);
    }
    owner_ = nullptr;
}

void EditControl::Draw()
{
    if (window_)
        RedrawWindow(
            window_, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOCHILDREN);
}

void EditControl::Redraw()
{
    if (owner_) {
        owner_->Focus();
        owner_->Unfocus();
    }
}

void EditControl::SetRect(const RECT* rect)
{
    rect_ = *rect;
    FitWindow();
}

void EditControl::Select()
{
    if (!owner_)
        return;
    if (IsEnabled()) {
        owner_->Focus();
        owner_->FocusEditControl(this);
        if (window_) {
            // The end lies well past the usual entry, so the whole text is selected and the next
            // key typed replaces it.
            SendMessageA(window_, EM_SETSEL, 0, 32767);
            ::SetFocus(window_);
        }
        owner_->Unfocus();
    } else if (owner_->GetControls()->TabStopCount() > 1) {
        // A disabled field hands the focus on, but only when there is another tab stop to take it.
        owner_->GetControls()->FocusNext(this);
    }
}

void EditControl::SetEnabled(int flag)
{
    // Compares truth values, so 1 and 2 both mean enabled and EnableWindow is called only on a
    // real change.
    if ((flag != 0) != (enabled_ != 0) && window_)
        EnableWindow(window_, flag != 0);
    enabled_ = flag;
}

// Asks the window and not enabled_: a field without a window is not enabled, and its range checks
// are skipped.
int EditControl::IsEnabled() { return window_ && IsWindowEnabled(window_) ? 1 : 0; }

int EditControl::Notify(HWND window, int code)
{
    if (!window || window != window_)
        return 0;
    // Losing the focus is turned into a key, so it ends an entry by the same path as Tab and
    // Return.
    if (code == EN_KILLFOCUS)
        KeyDown(kEditLostFocusKey, 0);
    return 1;
}

void EditControl::SetFocus()
{
    if (window_)
        ::SetFocus(window_);
}

void EditControl::SetText(const char* text)
{
    // text_ is set first, because the window is then given that copy, in which null has become
    // empty.
    TextControl::SetText(text);
    if (window_)
        SetWindowTextA(window_, text_.c_str());
}

// Reads the window first and leaves double quotes out: 5'6" comes back as 5'6. Skipped quotes take
// no room, so with a size of 4 the text "abcd" in quotes gives abc.
void EditControl::GetText(char* buffer, int size)
{
    ReadWindowText();
    if (!buffer || size <= 0)
        return;
    int n = 0;
    for (char c : text_) {
        if (c == '"')
            continue;
        if (n >= size - 1)
            break;
        buffer[n++] = c;
    }
    buffer[n] = 0;
}

// Counts the double quotes that GetText drops, so it can be more than GetText writes.
int EditControl::GetTextLength()
{
    return window_ ? GetWindowTextLengthA(window_) : (int)text_.size();
}

// Returns 1 for a key that ends the entry, after telling the pane, and 0 for a key left to others.
int EditControl::KeyDown(int key, int modifiers)
{
    if ((modifiers & kModifierOption) == kModifierOption)
        return 0;
    // If this takes the focus from the EDIT window, Notify runs KeyDown with kEditLostFocusKey,
    // and the pane hears of that before it hears of the Tab.
    if (key == VK_TAB && owner_)
        owner_->GetControls()->FocusNext(this);
    if (key == VK_TAB || key == VK_RETURN || key == kEditLostFocusKey) {
        if (owner_)
            owner_->ControlChanged(this, id_, key, modifiers);
        return 1;
    }
    return 0;
}

// The limit lives in the window, so it has to be set after Attach, and again after a Detach. It
// holds for typing, not for text put in by SetText.
int EditControl::SetMaxLength(int n)
{
    if (!window_)
        return 0;
    SendMessageA(window_, EM_LIMITTEXT, (WPARAM)n, 0);
    return n;
}

void EditControl::SelectText(int from, int to)
{
    if (!window_)
        return;
    SendMessageA(window_, EM_SETSEL, (WPARAM)from, (LPARAM)to);
    ::SetFocus(window_);
}

// ---------------------------------------------------------------------------------------------
// Number fields

bool ReadNumberEntry(
    const char* text, const char* allowed, char sign, char separator, std::string* compact)
{
    // Gathers the entry without blanks: "1 2" gives "12". An empty text passes with an empty
    // result. After a refusal the string may hold part of the entry.
    compact->clear();
    int separators = 0;
    for (const char* p = text; *p; ++p) {
        if (!std::strchr(allowed, *p))
            return false;
        if (*p == ' ')
            continue;
        // The sign may only come first, so "-5" passes while "1-2" and "--5" are refused.
        if (*p == sign && !compact->empty())
            return false;
        // At most one separator is allowed, so "1.2.3" is refused at the second point.
        // IntegerField passes 0 to turn this test off.
        if (separator != 0 && *p == separator && ++separators > 1)
            return false;
        *compact += *p;
    }
    return true;
}

int RangeCheckedField::KeyDown(int key, int modifiers)
{
    // The text the field held before this entry (read before the pane hears of the key).
    const std::string saved = text_;
    if (!EditControl::KeyDown(key, modifiers))
        return 0;
    // With limits 10 to 20 and a field that held 12, an entry of 99 brings the alert and then puts
    // 12 back.
    const int ok = CheckRange();
    if (!ok)
        SetText(saved.c_str());
    // Only a press of the button that took the focus, or the Enter that goes on to the default
    // button, is answered by this refusal; after a move by the keys the next press is new.
    refused_ = !ok && (key != kEditLostFocusKey || (GetModifierKeys() & kModifierMouse) != 0);
    // The pane hears a second time, now that the text has been accepted or put back; the first
    // call came from EditControl::KeyDown before the check.
    if (owner_)
        owner_->ControlChanged(this, id_, key & 0xFF, modifiers);
    return ok;
}

void RangeCheckedField::PeerNotified()
{
    // Has the entry checked as if the field had lost the focus.
    if (IsEnabled())
        KeyDown(kEditLostFocusKey, 0);
}

int RangeCheckedField::CheckValue()
{
    // A disabled field, or one without a window, does not hold anything up.
    if (!IsEnabled())
        return 1;
    // Refused a moment ago (the field lost the focus to the very button asking): that alert
    // was the answer.
    if (refused_) {
        // The earlier refusal answers for one check only; the next one looks at the text again.
        refused_ = 0;
        return 0;
    }
    const std::string saved = text_;
    const int ok = CheckRange();
    if (!ok)
        SetText(saved.c_str());
    return ok;
}

// ---------------------------------------------------------------------------------------------
// IntegerField

IntegerField::IntegerField()
{
    ReadNegativeSign(negativeSign_);
    // With a "-" sign this gives the blank, the ten digits and "-". No decimal point is among
    // them, so "1.5" is refused.
    std::snprintf(allowedChars_, sizeof allowedChars_, " 0123456789%s", negativeSign_);
}

// Both limits are themselves allowed. A null label keeps the one set before, and the text already
// in the field is not checked.
void IntegerField::SetLimits(int32_t min, int32_t max, const char* label)
{
    min_ = min;
    max_ = max;
    if (label)
        CopyCut(label_, (int)sizeof label_, label);
}

// Checks only the characters, not the range, although its alert names the limits. A refused text
// stays in the field; KeyDown and CheckValue put the old one back.
int IntegerField::Validate()
{
    char text[kEditTextLimit];
    GetText(text, (int)sizeof text);
    std::string compact;
    if (!ReadNumberEntry(text, allowedChars_, negativeSign_[0], 0, &compact)) {
        ShowRangeAlertInt(label_, min_, max_);
        return 0;
    }
    // The text is written back only if it changed, as when "1 2" becomes "12".
    if (compact != text)
        SetText(compact.c_str());
    return 1;
}

int32_t IntegerField::GetNumber()
{
    // Reading a number is not silent: this may bring up the alert or rewrite the text. Its result
    // is not used, so "12x" raises the alert and still gives 12, and an empty field gives 0.
    Validate();
    char text[kEditTextLimit];
    GetText(text, (int)sizeof text);
    // Leading digits as the C library reads them; beyond 32 bits the value saturates.
    long long v = std::strtoll(text, nullptr, 10);
    if (v > INT32_MAX)
        v = INT32_MAX;
    if (v < INT32_MIN)
        v = INT32_MIN;
    return (int32_t)v;
}

void IntegerField::SetNumber(int32_t value)
{
    // Room enough for -2147483648, which takes 11 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", (int)value);
    SetText(text);
}

int IntegerField::CheckRange()
{
    // A text that is no number at all is refused too, once Validate has said so.
    if (!Validate())
        return 0;
    char text[kEditTextLimit];
    GetText(text, (int)sizeof text);
    const long long n = std::strtoll(text, nullptr, 10);
    // Limited before it is narrowed: 3000000000 becomes 2147483647 instead of wrapping round to a
    // negative number that might lie within the limits.
    const int32_t v = n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : (int32_t)n;
    // An empty field counts as 0 here, so it is refused when min_ is above 0.
    if (v >= min_ && v <= max_)
        return 1;
    ShowRangeAlertInt(label_, min_, max_);
    return 0;
}




// ---------------------------------------------------------------------------------------------
// RealField

bool RealField::IsNumberEntry(const char* text) const
{
    // The same test as in Validate, but without an alert or any change to the field.
    std::string compact;
    return ReadNumberEntry(text, allowedChars_, negativeSign_[0], decimalSeparator_[0], &compact);
}

RealField::RealField()
{
    // Both characters are read once, when the field is made; a later change of locale does not
    // reach it.
    ReadDecimalSeparator(decimalSeparator_);
    ReadNegativeSign(negativeSign_);
    std::snprintf(
        allowedChars_, sizeof allowedChars_, " 0123456789%s%s", decimalSeparator_, negativeSign_);
}

void RealField::SetLimits(float min, float max, int width, int decimals, const char* label)
{
    min_ = min;
    max_ = max;
    // Width and decimals are kept within bounds so that SetNumber's text fits its buffer of 128:
    // the largest float has 39 digits, and sign, point and 20 decimals bring that to 61.
    width_ = width < 0 ? 0 : width > 40 ? 40 : width;
    decimals_ = decimals < 0 ? 0 : decimals > 20 ? 20 : decimals;
    // Unlike in IntegerField, a null label clears the old one, and Validate then refuses without
    // an alert.
    CopyCut(label_, (int)sizeof label_, label ? label : "");
}

int RealField::Validate()
{
    // Taken before GetText reads the window, so it is still the text from before this entry.
    const std::string saved = text_;
    char text[kEditTextLimit];
    GetText(text, (int)sizeof text);
    const char sep = decimalSeparator_[0];
    std::string compact;
    if (!ReadNumberEntry(text, allowedChars_, negativeSign_[0], sep, &compact)) {
        // A field with a label explains the refusal and leaves the text to the caller; one without
        // a label quietly puts the old text back.
        if (label_[0])
            ShowRangeAlertReal(label_, min_, max_);
        else
            SetText(saved.c_str());
        return 0;
    }
    const size_t point = compact.find(sep);
    const bool seps = point != std::string::npos;
    // Brings the entry to a form with at least one decimal: "5" and "5." become "5.0", an empty
    // text "0.0", and "2.500" loses its zeros down to "2.5". The last digit after the point stays,
    // so "2.00" gives "2.0".
    int digitsAfter = seps ? int(compact.size() - point - 1) : 0;
    if (seps) {
        if (digitsAfter > 1) {
            while (digitsAfter > 1 && compact.back() == '0') {
                compact.pop_back();
                --digitsAfter;
            }
        } else if (digitsAfter == 0) {
            compact += '0';
        }
    } else if (compact.empty()) {
        compact = std::string("0") + sep + "0";
    } else {
        compact = compact + sep + "0";
    }
    SetText(compact.c_str());
    return 1;
}

double RealField::GetNumber()
{
    // As in IntegerField, this may bring up the alert or rewrite the text before the number is
    // read.
    Validate();
    char text[kEditTextLimit];
    GetText(text, (int)sizeof text);
    const char sep = decimalSeparator_[0], sign = negativeSign_[0];
    std::string copy;
    int after = -1;
    for (const char* p = text; *p; ++p) {
        // Digits beyond decimals_ are dropped and not rounded: with 2 decimals "1.239" is read as
        // 1.23. The count starts at 0 on the separator and stays at -1 before it.
        if (after >= 0 && ++after > decimals_)
            break;
        if (*p == sign)
            copy += '-';
        else if (*p == sep) {
            copy += '.';
            after = 0;
        } else
            copy += *p;
    }
    // strtod reads by the C locale's point, which the copy now uses.
    return std::strtod(copy.c_str(), nullptr);
}

void RealField::SetNumber(float value)
{
    char text[128];
    std::snprintf(text, sizeof text, "%*.*f", width_, decimals_, (double)value);
    std::string s = text;
    size_t point = s.find('.');
    // Trailing zeros go, but one decimal stays: with 3 decimals 2.5 gives "2.5" and 3 gives "3.0".
    // With 0 decimals there is no point and nothing is cut.
    if (point != std::string::npos)
        while (s.size() > point + 2 && s.back() == '0')
            s.pop_back();
    std::string out;
    // Puts in the sign and separator that ReadNumberEntry will look for when the text is read
    // back.
    for (char c : s) {
        if (c == '-')
            out += negativeSign_;
        else if (c == '.')
            out += decimalSeparator_;
        else
            out += c;
    }
    SetText(out.c_str());
}

int RealField::CheckRange()
{
    if (!Validate())
        return 0;
    // Compared as a float because the limits are floats. The double 0.1 is a little less than the
    // float 0.1, so an entry equal to a minimum of 0.1 would otherwise be refused.
    const float v = (float)GetNumber();
    if (v >= min_ && v <= max_)
        return 1;
    ShowRangeAlertReal(label_, min_, max_);
    return 0;
}




// ---------------------------------------------------------------------------------------------
// Lengths and angles as text

int FormatFeetInches(char* buffer, int size, int32_t value, int mode)
{
    // Takes lengths as inches in 16.16 fixed point, so 0x10000 is one inch. The text starts with a
    // minus or a blank, which keeps positive and negative values in line.
    std::string out;
    // Widened to 64 bits so that the lowest 32-bit value can be negated and the products below do
    // not overflow.
    int64_t v = value;
    out += v < 0 ? '-' : ' ';
    if (v < 0)
        v = -v;
    char part[48];
    auto decimals = [&](int64_t fixed) {
        // Four decimals, cut and not rounded: 0x18000 gives 1.5000, since 0x8000 * 10000 >> 16 is
        // 5000.
        std::snprintf(part, sizeof part, "%lld.%04lld", (long long)(fixed >> 16),
            (long long)(((fixed & 0xFFFF) * 10000) >> 16));
        out += part;
    };
    switch (mode & kLengthUnitMask) {
    case kLengthFeetInches: {
        if (!(mode & kLengthDecimals)) {
            // Below 1/4096 goes; a run of set bits from 1/4096 up is carried into the first
            // clear bit above it.
            v &= ~(int64_t)0xF;
            // A fraction of 0x7FF0, just short of a half, becomes 0x8000 and is then written as
            // 1/2.
            if (v & 0x10)
                v += 0x10;
        }
        const int64_t whole = v >> 16, fraction = v & 0xFFFF;
        // 66.5 inches gives 5 feet, 6 inches and a fraction of 0x8000, written as 5'6 1/2" after
        // the leading blank.
        const int64_t feet = whole / 12, inches = whole % 12;
        if (feet) {
            std::snprintf(part, sizeof part, "%lld'", (long long)feet);
            out += part;
        }
        if (inches) {
            std::snprintf(part, sizeof part, "%lld ", (long long)inches);
            out += part;
        }
        if (fraction) {
            // 0x800 is 1/32 inch, so a bit in 0x700 means that the fraction is no whole number of
            // 32nds and has to be written as a decimal. The blank after the inches then turns into
            // the point: 6 inches and 0x400 give 6.0156".
            if ((mode & kLengthDecimals) || (fraction & 0x700)) {
                if (inches)
                    out.back() = '.';
                else
                    out += '.';
                std::snprintf(part, sizeof part, "%04lld\"", (long long)((fraction * 10000) >> 16));
                out += part;
            } else if (fraction >= 0x800) {
                // Counts 32nds and halves them while it can: 0xC000 is 24/32 and ends as 3/4. n is
                // at least 1 here, so the loop ends at an odd number.
                int64_t n = fraction / 0x800, d = 32;
                while (n % 2 == 0) {
                    n /= 2;
                    d /= 2;
                }
                std::snprintf(part, sizeof part, "%lld/%lld\"", (long long)n, (long long)d);
                out += part;
            }
        } else if (inches) {
            // The blank written after the inches becomes the closing mark. Without inches a zero
            // is written, so 60 gives 5'0" and 0 gives 0".
            out.back() = '"';
        } else {
            out += "0\"";
        }
        break;
    }
    case kLengthMetric:
        // 0x10000 becomes 1665 here, which is written as 0.0254.
        decimals(v * 1665 / 65536);
        break;
    case kAngleRadians:
        decimals(v);
        out += 'r';
        break;
    case kAngleDegrees:
        // 0x10000, which the radians case writes as 1.0000r, comes out here as 57.2957 before the
        // mark.
        decimals(v * 0x394BB8 / 65536);
        out += (char)146;
        break;
    default:
        CopyCut(buffer, size, out.c_str());
        return 1;
    }
    CopyCut(buffer, size, out.c_str());
    // The length counts what was really stored after any cut; without a usable buffer it is 0.
    return buffer && size > 0 ? (int)std::strlen(buffer) : 0;
}

namespace {

// Only kTokNumber carries a value; the others come with 0.
enum TokenKind {
    kTokNumber,
    kTokFoot,
    kTokInch,
    kTokPlus,
    kTokMinus,
    kTokIgnored,
    kTokEnd,
    kTokError
};

struct Token {
    TokenKind kind;
    int64_t value; // 16.16
};

// Digits at p as an integer (saturating far above anything an entry allows).
int64_t ReadDigits(const char*& p, int* count)
{
    int64_t n = 0;
    int c = 0;
    while (*p >= '0' && *p <= '9') {
        // Once the number reaches this bound, further digits are read past but not added. It stays
        // below about 10 to the 12th, so the later shift by 16 bits fits in 64.
        if (n < 100000000000LL)
            n = n * 10 + (*p - '0');
        ++p;
        ++c;
    }
    if (count)
        *count = c;
    return n;
}

// Moves p past the token it returns. At a character it does not know, p stays where it is and the
// result is an error.
Token NextToken(const char*& p)
{
    while (*p == ' ')
        ++p;
    if (!*p)
        return {kTokEnd, 0};
    if (*p >= '0' && *p <= '9') {
        int64_t n = ReadDigits(p, nullptr);
        if (*p == '.') {
            ++p;
            int count = 0;
            int64_t digits = 0;
            int64_t scale = 1;
            while (*p >= '0' && *p <= '9') {
                // Nine decimals are enough for 16.16; more are skipped so that digits and scale
                // stay small.
                if (count < 9) {
                    digits = digits * 10 + (*p - '0');
                    scale *= 10;
                    ++count;
                }
                ++p;
            }
            // "5.5" gives 0x50000 plus (5 << 16) / 10, which is 0x58000.
            return {kTokNumber, (n << 16) + (digits << 16) / scale};
        }
        if (*p == '/') {
            ++p;
            // The lower number must follow the slash directly and must not be 0. "3/4" gives (3 <<
            // 16) / 4, which is 0xC000.
            if (!(*p >= '0' && *p <= '9'))
                return {kTokError, 0};
            int64_t d = ReadDigits(p, nullptr);
            if (d == 0)
                return {kTokError, 0};
            return {kTokNumber, (n << 16) / d};
        }
        return {kTokNumber, n << 16};
    }
    switch (*p) {
    case '"':
        ++p;
        return {kTokInch, 0};
    case '\'':
        ++p;
        return {kTokFoot, 0};
    case '+':
        ++p;
        return {kTokPlus, 0};
    case '-':
        ++p;
        return {kTokMinus, 0};
    case '.':
        ++p;
        ReadDigits(p, nullptr);
        return {kTokIgnored, 0};
    default:
        return {kTokError, 0};
    }
}

} // namespace

// Turns an entry into a 16.16 value, in inches unless the mode is metric. 5'6" gives 66 inches,
// 0x420000; a first number without a mark counts as feet, so 5 gives 60 inches. On a 0 *value is
// left untouched, and an empty text is accepted as 0.
int ParseFeetInches(const char* text, int32_t* value, int mode)
{
    if (!text)
        return 0;
    // A metric entry is a plain number: foot and inch marks are refused, and the value is stored
    // without being converted.
    const int plain = (mode & kLengthUnitMask) == kLengthMetric;
    const char* p = text;
    int numbers = 0, negative = 0;
    int64_t feet = 0, inches = 0;
    for (;;) {
        Token t = NextToken(p);
        switch (t.kind) {
        case kTokEnd:
            break;
        case kTokError:
            return 0;
        case kTokIgnored:
            continue;
        case kTokPlus:
        case kTokMinus:
            // A sign is taken only before the first number.
            if (numbers)
                return 0;
            if (t.kind == kTokMinus)
                negative = 1;
            continue;
        case kTokNumber:
            if (numbers == 0)
                feet = t.value;
            else if (numbers == 1)
                inches = t.value;
            ++numbers;
            continue;
        case kTokFoot:
            // The foot mark belongs to the first number, so it is refused before any number and
            // after the second.
            if (plain || numbers != 1)
                return 0;
            continue;
        case kTokInch:
            if (plain || numbers == 0)
                return 0;
            // A lone number with an inch mark was stored as feet and moves over: 6" ends with 0
            // feet and 6 inches. Counting it as two numbers makes a later foot mark an error.
            if (numbers == 1) {
                inches = feet;
                feet = 0;
                numbers = 2;
            }
            continue;
        }
        // Only the end of the text gets here, to leave the loop; the other tokens continue or
        // return inside the switch.
        break;
    }
    int64_t result;
    if (plain) {
        if ((feet >> 16) > 32767)
            return 0;
        result = feet;
    } else {
        if ((feet >> 16) > 32767 || (inches >> 16) > 32767)
            return 0;
        // 2730 feet make 32760 inches and still fit, while 2731 make 32772 and are refused below.
        result = feet * 12 + inches;
        // Beyond a 16.16 value there is no length to give.
        if (result > INT32_MAX)
            return 0;
    }
    // With a null value the text is only checked. The sign is applied last, to the whole length
    // and not just to the feet.
    if (value)
        *value = (int32_t)(negative ? -result : result);
    return 1;
}
