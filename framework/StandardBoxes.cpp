// The standard boxes: the alert, the save and discard questions, the two-button question, the
// choice boxes and the text-entry boxes. Each builds its dialog, runs it and closes it.
#include "framework/Dialogs.h"

#include "model/TextureStore.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds the program's message, question, choice and text boxes from ModalDialog controls and
// answers the user's choice as a small number. The text is measured first, because its width and
// line count fix the rectangle that Init needs; then the controls, the focus and in most boxes the
// Esc result are set, and RunAndClose shows, runs and closes the dialog. RunTextEntry does those
// last steps itself, since it must read its field between running and closing. AskOpenFile uses
// the system's own dialog, and InstallStandardBoxes puts the alert behind AlertBoxHook.
constexpr int kMargin = 13;
constexpr int kIconLeft = 11;
constexpr int kIconSize = 32;
constexpr int kButtonW = 61, kButtonH = 28;
// This and the next are the system's stock icon numbers, the values of IDI_INFORMATION and
// IDI_EXCLAMATION.
constexpr int kInformationIcon = 32516;
constexpr int kExclamationIcon = 32515;
constexpr int kQuestionSide = 30, kQuestionGap = 20;

// The font the boxes' controls draw their text in, for measuring it.
HFONT StandardBoxFont()
{
    const FontSpec font = ModalDialog::BoxFont();
    return GetCachedFont(font.number, font.size, font.style);
}

// Widths of the text's paragraphs and the height of one line, in the boxes' font.
struct Measure {
    std::vector<int> paragraphs;
    int widest = 0;
    int lineHeight = 13;
};

Measure MeasureText(const char* text)
{
    Measure m;
    HDC dc = GetDC(nullptr);
    // The font comes from a cache, so it is only selected here and the old one put back before the
    // screen's DC is released.
    HGDIOBJ old = SelectObject(dc, StandardBoxFont());
    TEXTMETRICA tm{};
    // If the metrics cannot be read the height stays at 13, which is also the least allowed.
    if (GetTextMetricsA(dc, &tm))
        m.lineHeight = std::max(13, (int)tm.tmHeight);
    const char* p = text ? text : "";
    // Splits at line breaks and keeps empty paragraphs: a text with two breaks in a row between
    // words gives three, the middle one 0 wide. Null or empty text gives one, so the list is never
    // empty.
    for (;;) {
        const char* end = std::strchr(p, '\n');
        const int n = end ? int(end - p) : (int)std::strlen(p);
        SIZE size{};
        if (n > 0)
            GetTextExtentPoint32A(dc, p, n, &size);
        m.paragraphs.push_back(size.cx);
        m.widest = std::max(m.widest, (int)size.cx);
        if (!end)
            break;
        p = end + 1;
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return m;
}

// Lines the text takes in a dialog of the width, each paragraph wrapped by the boxes' rule.
int LinesIn(const Measure& m, int dialogWidth)
{
    // 69 is the text's left edge, 56, plus the right margin of 13. A tenth is taken off because
    // lines break at words and seldom fill the width. In a dialog 319 wide, 250 - 25 leaves 225,
    // and a paragraph 500 wide counts as 3 lines.
    int usable = dialogWidth - 69;
    usable -= usable / 10;
    int lines = 0;
    for (int w : m.paragraphs) {
        int n = 1;
        // Without this test a width of zero or less would never bring the remainder down, and the
        // loop would not end.
        if (usable > 0)
            for (int left = w; left > usable; left -= usable)
                ++n;
        lines += n;
    }
    return std::max(lines, 1);
}

int LinesWithin(const Measure& m, int lineWidth)
{
    // Counts like LinesIn, but against a line width the caller has already worked out, with
    // nothing taken off.
    int lines = 0;
    for (int w : m.paragraphs) {
        int n = 1;
        if (lineWidth > 0)
            for (int left = w; left > lineWidth; left -= lineWidth)
                ++n;
        lines += n;
    }
    return std::max(lines, 1);
}

FrameWindow* TitleFrame()
{
    // Null also when the frame exists but has no window, so callers can use the answer as a test
    // for a usable program window.
    FrameWindow* frame = GetCurrentFrame();
    return frame && frame->GetHWND() ? frame : nullptr;
}

void SetFrameTitle(ModalDialog* dialog)
{
    if (FrameWindow* frame = TitleFrame())
        dialog->SetTitle(frame->GetTitlePrefix());
}

RECT Rect(int l, int t, int r, int b) { return RECT{l, t, r, b}; }

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// Shows, runs and closes the dialog; answers its result.
int RunAndClose(ModalDialog* dialog)
{
    dialog->SetBuilt(1);
    dialog->Show();
    // The result is fetched before closing, because the dialog must not be used after CloseDialog.
    const int result = dialog->Run();
    dialog->CloseDialog();
    return result;
}

int RunAlert(ModalDialog* dialog, const char* text)
{
    const Measure m = MeasureText(text);
    const int textWidth = std::max(250, m.widest);
    RECT r;
    // The extras add up to 69, the same width LinesIn takes off, so text at the minimum of 250
    // asks for 319. The lines are counted from the rectangle that comes back, not from the width
    // asked for.
    ModalDialog::FitRect(&r, textWidth + 2 * kMargin + kIconLeft + kIconSize, 110, textWidth);
    const int lines = LinesIn(m, Width(r));
    // The base height of 110 has room for one line. Three lines of 13 add 2 * 13 + 4 = 30.
    r.bottom += (lines - 1) * m.lineHeight + 4;
    dialog->Init(&r);
    if (!TitleFrame()) {
        dialog->CloseDialog();
        return 0;
    }
    SetFrameTitle(dialog);
    const int w = Width(r), h = Height(r);
    dialog->AddIcon(Rect(11, 13, 43, 45), kInformationIcon);
    // A long path has no blanks to wrap at: it wraps after its separators instead of running
    // past the box's edge.
    dialog->AddText(Rect(56, 22, w - kMargin, 22 + lines * m.lineHeight + 7), text)
        ->SetBreakAtSeparators(1);
    const int left = (w - kButtonW) / 2;
    DialogButton* ok = dialog->AddButton(
        Rect(left, h - kMargin - kButtonH, left + kButtonW, h - kMargin), "OK", 1, IDOK);
    dialog->SetFocusControl(ok);
    // There is only one answer, so Esc gives the same 1 as OK.
    dialog->SetEscapeResult(1);
    return RunAndClose(dialog);
}

// Widens the question's dialog to its text, or answers 1 when not even the screen would hold
// it (the tall layout is used then).
int FitQuestionText(RECT* dialog, RECT* text, int textWidth, int minimumWidth)
{
    dialog->right = dialog->left + minimumWidth;
    text->right = dialog->right - 10;
    // The minimum width is tried first. With 308 and a text starting at 56, the right edge is 298,
    // so texts narrower than 242 fit without widening.
    if (text->right > text->left + textWidth)
        return 0;
    // The text's left offset, its width and the right margin of 10 together must fit the screen;
    // otherwise the caller gets 1 and nothing is widened.
    if (text->left - dialog->left + textWidth + 10 > GetSystemMetrics(SM_CXSCREEN))
        return 1;
    dialog->right = text->left + textWidth + 10;
    text->right = dialog->right - 10;
    return 0;
}

struct QuestionButton {
    const char* caption;
    int result;
    int windowId;
    // Only left and right are used: RunQuestion puts the normal row at 64 to 92 itself. The tall
    // rectangle is used whole, in a dialog of 370 by 165.
    RECT normal; // left and right from the dialog's centre
    RECT tall;
};

int RunQuestion(const char* text, int normalWidth, const std::vector<QuestionButton>& buttons,
    int minimumWidth, int escapeResult)
{
    const Measure m = MeasureText(text);
    RECT dialogRect = Rect(0, 0, normalWidth, 105);
    RECT textRect = Rect(56, 22, 0, 42);
    const bool tall = FitQuestionText(&dialogRect, &textRect, m.widest, minimumWidth) == 1;
    // The tall layout gives the text a block of 304 by 87 to wrap in, with the buttons below it.
    if (tall) {
        dialogRect = Rect(0, 0, 370, 165);
        textRect = Rect(56, 22, 360, 109);
    }
    const int w = Width(dialogRect), h = Height(dialogRect);
    RECT r;
    ModalDialog::FitRect(&r, w, h, 0);
    auto* dialog = new ModalDialog();
    dialog->Init(&r);
    SetFrameTitle(dialog);
    dialog->AddText(textRect, text);
    const int cx = w / 2;
    DialogButton* first = nullptr;
    auto* group = new RadioButtonGroup();
    for (const QuestionButton& b : buttons) {
        RECT br = tall ? b.tall : Rect(cx + b.normal.left, 64, cx + b.normal.right, 92);
        DialogButton* button = dialog->AddButton(br, b.caption, b.result, b.windowId, group);
        // The first button listed gets the focus, so the order of the list decides the default.
        if (!first)
            first = button;
    }
    dialog->AddIcon(Rect(11, 13, 43, 45), kExclamationIcon);
    dialog->SetFocusControl(first);
    dialog->SetEscapeResult(escapeResult);
    return RunAndClose(dialog);
}

// The dialog is not deleted here, because each way through AlertDialog::Run ends in CloseDialog,
// which frees it.
void AlertHook(const char* text) { (new AlertDialog())->Run(text); }

int RunTextEntry(
    const char* title, const char* prompt, char* buffer, int size, int kind, int wider)
{
    if (!buffer || size <= 0)
        return 0;
    const int extra = wider ? 200 : 0;
    RECT r;
    ModalDialog::FitRect(&r, 200 + extra, 122, 0);
    auto* dialog = new ModalDialog();
    dialog->Init(&r);
    dialog->SetTitle(title);
    const Measure m = MeasureText(prompt);
    dialog->AddText(Rect(11, 13, 200, 13 + m.lineHeight), prompt);
    // Kind 2 gets a short field, 33 wide instead of 178. The wider box adds 200 to either.
    const RECT field = kind == 2 ? Rect(11, 33, 44, 53) : Rect(11, 33, 189, 53);
    EditControl* edit = dialog->AddEdit(
        Rect(field.left, field.top, field.right + extra, field.bottom),
        std::string(buffer, strnlen(buffer, (size_t)size)).c_str());
    // Typing stops at what the buffer holds.
    edit->SetMaxLength(size - 1);
    auto* group = new RadioButtonGroup();
    RECT ok = Rect(23 + extra, 81, 84 + extra, 109);
    DialogButton* okButton = dialog->AddButton(ok, "OK", 1, IDOK, group);
    // In the narrow box OK spans 23 to 84 and Cancel 116 to 177. In the wider one OK moves to 223
    // to 284 and Cancel follows 20 further on, at 304 to 365.
    RECT cancel = wider ? Rect(ok.right + 20, 81, ok.right + 20 + Width(ok), 109)
                        : Rect(116, 81, 177, 109);
    dialog->AddButton(cancel, "Cancel", 0, IDCANCEL, group);
    dialog->SetFocusControl(okButton);
    dialog->SetBuilt(1);
    dialog->Show();
    // The field takes the keyboard focus with its text selected.
    dialog->FocusEditControl(edit);
    const int result = dialog->Run();
    int answer = 0;
    // On Cancel, or when the field's window is already gone, the caller's buffer stays as it was
    // and the answer is 0.
    if (result != 0 && edit->GetWindow()) {
        // Long input is cut to the buffer, never past a whole character.
        HWND window = edit->GetWindow();
        std::vector<char> text((size_t)GetWindowTextLengthA(window) + 1, 0);
        GetWindowTextA(window, text.data(), (int)text.size());
        size_t n = std::min(std::strlen(text.data()), (size_t)size - 1);
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to that
        // character's first byte. With a size of 5 and three letters followed by a two-byte
        // character, n starts at 4, lands on the second byte and drops to 3.
        if (n < std::strlen(text.data()))
            while (n > 0 && ((unsigned char)text[n] & 0xC0) == 0x80)
                --n;
        std::memcpy(buffer, text.data(), n);
        buffer[n] = 0;
        answer = 1;
    }
    // Closing comes last because the field's text is read from its window.
    dialog->CloseDialog();
    return answer;
}

} // namespace

int CaptionResult(const char* caption) { return ButtonControl::CaptionResult(caption); }

int AlertDialog::Run(const char* text)
{
    if (!TitleFrame()) {
        // Without a program window the system's message box stands in. It answers 1 as the
        // dialog's OK does.
        MessageBoxA(nullptr, text ? text : "", nullptr, MB_OK | MB_ICONINFORMATION);
        // Never shown: closing frees it.
        CloseDialog();
        return 1;
    }
    return RunAlert(this, text ? text : "");
}

int AskSaveChanges(const char* name)
{
    char text[600];
    // A name too long for the 600 bytes is cut off, and the text stays terminated.
    snprintf(text, sizeof text, "Save changes to \"%s\"?", name ? name : "");
    const std::vector<QuestionButton> buttons = {
        {"&Yes", 1, IDYES, Rect(-52 - 80, 0, -52, 0), Rect(51, 124, 128, 152)},
        {"&No", 2, IDNO, Rect(-32, 0, 32, 0), Rect(159, 124, 220, 152)},
        {"Cancel", 3, IDCANCEL, Rect(52, 0, 116, 0), Rect(252, 124, 313, 152)},
    };
    // The widths of the three buttons (80, 64, 64), two sides of 30 and two gaps of 20 make 308.
    // Esc answers 3, the same as Cancel.
    return RunQuestion(text, 310, buttons, 80 + 64 + 64 + 2 * kQuestionSide + 2 * kQuestionGap, 3);
}

int AskDiscardChanges(const char* name)
{
    char text[600];
    snprintf(text, sizeof text, "Discard changes to \"%s\"?", name ? name : "");
    const std::vector<QuestionButton> buttons = {
        {"&Yes", 1, IDYES, Rect(-10 - 64, 0, -10, 0), Rect(98, 124, 159, 152)},
        {"&No", 0, IDNO, Rect(10, 0, 74, 0), Rect(191, 124, 252, 152)},
    };
    // 20 + 60 + 128 makes 208. Esc answers 0, the same as No, so nothing is discarded by backing
    // out.
    return RunQuestion(text, 320, buttons, kQuestionGap + 2 * kQuestionSide + 64 + 64, 0);
}

int AskYesNo(const char* message, const char* rightCaption, const char* leftCaption, int flags)
{
    const Measure m = MeasureText(message);
    const int textWidth = std::max(250, m.widest);
    RECT r;
    ModalDialog::FitRect(&r, textWidth + 69, 110, textWidth);
    const int lines = LinesIn(m, Width(r));
    r.bottom += (lines - 1) * m.lineHeight + 4;
    auto* dialog = new ModalDialog();
    dialog->Init(&r);
    SetFrameTitle(dialog);
    const int w = Width(r), h = Height(r);
    dialog->AddIcon(Rect(11, 13, 43, 45), kExclamationIcon);
    dialog->AddText(Rect(56, 22, w - kMargin, 22 + lines * m.lineHeight + 7), message)
        ->SetBreakAtSeparators(1);
    // This is the right edge of the left button, with a gap of 20 after it. For a width of 319 it
    // is 149, so the buttons span 88 to 149 and 169 to 230.
    const int centre = (w - 20) / 2;
    // Flag 2 swaps the answers and flag 1 moves the focus to the right button. With flags 3 the
    // left button answers 0, and the right one answers 1 and has the focus. The right caption
    // comes first among the parameters.
    const int leftResult = (flags & 2) ? 0 : 1;
    auto* group = new RadioButtonGroup();
    DialogButton* left = dialog->AddButton(
        Rect(centre - kButtonW, h - kMargin - kButtonH, centre, h - kMargin), leftCaption,
        leftResult, CaptionResult(leftCaption), group);
    DialogButton* right = dialog->AddButton(Rect(centre + 20, h - kMargin - kButtonH,
                                                centre + 20 + kButtonW, h - kMargin),
        rightCaption, 1 - leftResult, CaptionResult(rightCaption), group);
    dialog->SetFocusControl((flags & 1) ? right : left);
    // Esc gives the negative answer.
    dialog->SetEscapeResult(0);
    return RunAndClose(dialog);
}

static int RunChoiceBox(const char* message, const char* const* captions, int count, int flags)
{
    const Measure m = MeasureText(message);
    const int textWidth = std::max(400, m.widest);
    const int requested = 24 + textWidth;
    RECT r;
    ModalDialog::FitRect(&r, requested, count == 6 ? 88 : 72, requested);
    const int w = Width(r);
    // The text's own line width decides its lines (at least the two the rule gives).
    const int textRight = count == 6 ? w - 10 : w - (w - 380) / 2;
    // Counted from the real text width, which starts at 23. Each line past the first then adds 16
    // to the dialog.
    int lines = std::max(LinesWithin(m, textRight - 23), 2);
    r.bottom += 16 * (lines - 1);
    auto* dialog = new ModalDialog();
    dialog->Init(&r);
    const int h = Height(r);
    // The larger of two heights wins, so a tall font is not clipped. Two lines of 13 give 48
    // against 39.
    dialog->AddText(Rect(23, 13, textRight, std::max(16 * lines + 16, 13 + lines * m.lineHeight)),
        message);
    std::vector<DialogButton*> buttons;
    for (int i = 0; i < count; ++i) {
        // Buttons fill from the right and from the bottom row up. At a width of 424, button 1
        // spans 294 to 414, button 2 spans 164 to 284 and button 3 spans 34 to 154; buttons 4 to 6
        // stand above them. The answer is the caption's place in the list, counted from 1.
        const int column = i % 3, row = i / 3;
        const int right = w - 10 - column * 130;
        const int bottom = h - 10 - row * (20 + 9);
        buttons.push_back(dialog->AddButton(
            Rect(right - 120, bottom - 20, right, bottom), captions[i], i + 1, 100 + i));
    }
    // Button 2 is the default unless a later flag names another (flag 1 would name button 1,
    // but button 2's assignment always follows it).
    DialogButton* chosen = buttons[1];
    // The tests run in order, so the last matching flag wins: 0x84 chooses button 6 in the box of
    // six but button 3 in the box of three, which ignores the higher flags.
    if (flags & 4)
        chosen = buttons[2];
    if (count == 6) {
        if (flags & 8)
            chosen = buttons[3];
        if (flags & 0x40)
            chosen = buttons[4];
        if (flags & 0x80)
            chosen = buttons[5];
    }
    dialog->SetFocusControl(chosen);
    return RunAndClose(dialog);
}

int ChoiceBox3(const char* message, const char* c1, const char* c2, const char* c3, int flags)
{
    const char* captions[] = {c1, c2, c3};
    return RunChoiceBox(message, captions, 3, flags);
}

// The answers 1 to 6 follow the order of the arguments, not the order on the screen, where c1
// stands at the bottom right.
int ChoiceBox6(const char* message, const char* c1, const char* c2, const char* c3,
    const char* c4, const char* c5, const char* c6, int flags)
{
    const char* captions[] = {c1, c2, c3, c4, c5, c6};
    return RunChoiceBox(message, captions, 6, flags);
}

int AskText(const char* title, const char* prompt, char* buffer, int size, int kind)
{
    return RunTextEntry(title, prompt, buffer, size, kind, 0);
}

// Differs from AskText only in the wider box; both start with what the buffer already holds.
int AskTextWithValue(const char* title, const char* prompt, char* buffer, int size, int kind)
{
    return RunTextEntry(title, prompt, buffer, size, kind, 1);
}

int AskOpenFile(const char* filter, const char* title, const char* extension, const char* folder,
    char (&file)[260], char (&name)[260])
{
    char filters[260] = {};
    // One byte less than the array is offered, so at least two zero bytes end the list, as the
    // system's dialog requires even when the filter is cut.
    std::snprintf(filters, sizeof filters - 1, "%s", filter);
    // The filter arrives with bars between its parts, while the dialog wants zeros, so
    // "Text|*.txt" becomes two strings in a row.
    ReplaceChar(filters, '|', '\0', int(sizeof filters));
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = GetFocus();
    ofn.lpstrFilter = filters;
    // Used both ways: the dialog starts with the name found here and writes the chosen path over
    // it, so the caller must pass a terminated string, empty for none.
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = name;
    ofn.nMaxFileTitle = sizeof name;
    ofn.lpstrInitialDir = folder;
    ofn.lpstrTitle = title;
    ofn.lpstrDefExt = extension;
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    // 0 covers both a cancelled dialog and one that failed.
    return GetOpenFileNameA(&ofn) ? 1 : 0;
}

int TextureConflictBox(const char* message, int buttons)
{
    // Any count other than 6 gives the box of three. Flag 4 makes the third button, "Rename New",
    // the default in both.
    if (buttons == 6)
        return ChoiceBox6(message, "Use New", "Use Old", "Rename New", "Use All New", "Use All Old",
            "Rename All New", 4);
    return ChoiceBox3(message, "Use New", "Use Old", "Rename New", 4);
}

void InstallStandardBoxes() { AlertBoxHook = AlertHook; }

void RemoveStandardBoxes()
{
    // Cleared only while it is still this alert, so a hook set by someone else in the meantime
    // stays in place.
    if (AlertBoxHook == AlertHook)
        AlertBoxHook = nullptr;
}
