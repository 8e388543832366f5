// The progress window of long operations, and the calls the File menu's work reports through.
#include "framework/Progress.h"

#include "framework/InfoLine.h"
#include "platform/K_Offscreen.h"
#include "platform/PortDrawing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Set by OpenMode once the dialog has a window, and cleared by the destructor or CloseProgress.
// The Progress_ calls go through it and do nothing while it is null.
ProgressDialog* g_progress = nullptr;
// Frame commands that came while the work ran: they run once the window has closed, so that no
// command acts on what the work is still building.
std::vector<MSG> g_deferred;
// Exit code of a WM_QUIT that Pump took from the queue, or -1 for none; CloseProgress posts it
// again.
int g_quit = -1;

constexpr COLORREF kTrough = RGB(204, 204, 255);
constexpr COLORREF kFilled = RGB(69, 69, 69);

HFONT BoxFontHandle()
{
    const FontSpec font = ModalDialog::BoxFont();
    return GetCachedFont(font.number, font.size, font.style);
}

// Measures with the font selected in `dc`, so callers select the box font first. Empty text has
// width 0.
int TextWidth(HDC dc, const std::string& text)
{
    SIZE size{};
    if (!text.empty())
        GetTextExtentPoint32A(dc, text.c_str(), (int)text.size(), &size);
    return size.cx;
}

int FontHeight()
{
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, BoxFontHandle());
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    return std::max(14, (int)tm.tmHeight);
}

// A line's text cut to its rectangle: "..." replaces its last three characters once it fits.
void ShortenToFit(TextControl* line)
{
    if (!line)
        return;
    std::string text = line->StoredText();
    // Three characters or fewer leave nothing to put before the dots.
    if (text.size() <= 3)
        return;
    RECT r;
    line->GetRect(&r);
    const int width = r.right - r.left;
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, BoxFontHandle());
    const bool wide = TextWidth(dc, text) > width;
    // Characters go from the end until the rest fits, then the last three become dots: a text
    // trimmed to "Loading chart" ends as "Loading ch...". The control keeps the cut text, so a
    // later, wider layout does not bring the full one back.
    while (wide && TextWidth(dc, text) > width && text.size() > 3)
        text.pop_back();
    SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    if (!wide)
        return;
    text.replace(text.size() - 3, 3, "...");
    line->SetText(text.c_str());
}

// The part of a window's update region under `cover` (screen coordinates).
BOOL CALLBACK ValidateCovered(HWND hwnd, LPARAM lParam)
{
    // A copy, because MapWindowPoints converts in place and the same screen rectangle is passed to
    // every window of the enumeration.
    RECT r = *reinterpret_cast<const RECT*>(lParam);
    if (IsWindowVisible(hwnd)) {
        MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
        ValidateRect(hwnd, &r);
    }
    return TRUE;
}

// The windows below `top` are not drawn where it hides them: they would draw nothing anyone
// sees, and what it hides is drawn again when it goes or moves.
void ValidateHiddenBelow(HWND top)
{
    RECT cover;
    if (!top || !IsWindowVisible(top) || !GetWindowRect(top, &cover))
        return;
    // Goes down the z-order from `top`. EnumChildWindows also reaches the children of children, so
    // each window's descendants are covered.
    for (HWND below = GetWindow(top, GW_HWNDNEXT); below; below = GetWindow(below, GW_HWNDNEXT)) {
        ValidateCovered(below, (LPARAM)&cover);
        EnumChildWindows(below, ValidateCovered, (LPARAM)&cover);
    }
}

} // namespace

ProgressDialog* GetProgressDialog() { return g_progress; }

ProgressDialog::~ProgressDialog()
{
    if (picture_)
        DeleteObject(picture_);
    // Keeps the Progress_ calls from reaching a deleted dialog, whichever way it was destroyed.
    if (g_progress == this)
        g_progress = nullptr;
}

// Builds the window at its smallest size without showing it. The work area is stored because
// Layout and ShowPicture centre on it, and barRect_ holds only a placeholder until one of them
// sets it.
void ProgressDialog::Setup(int mode)
{
    mode_ = mode;
    line1_ = line2_ = nullptr;
    GetScreenWorkRect(&workRect_);
    barRect_ = workRect_;
    position_ = total_ = 0;
    SetTitle("Progress");
    const int ww = workRect_.right - workRect_.left, wh = workRect_.bottom - workRect_.top;
    InitWindow(&workRect_, 297, 66, ww - 20, wh - 80, 297, 0, kWindowCaption | kWindowDialogLike);
    if (mode == 0 || mode == 1) {
        button_ = AddButton(RECT{}, mode == 0 ? "Cancel" : "Stop", mode == 0 ? 3 : 1, IDCANCEL);
        SetFocusControl(button_);
    }
    SetBuilt(1);
}

// Creates the line on first use, with an empty rectangle that PlaceLines fills in. In a visible
// window the layout is run again at once, since each line adds 16 pixels of height.
void ProgressDialog::MakeLine(TextControl** line)
{
    if (*line)
        return;
    *line = AddText(RECT{}, "");
    if (GetWindow() && GetWindow()->IsVisible())
        Layout();
}

// A single line takes the first row, whether it is line1_ or line2_; when the second one arrives,
// both are placed afresh.
void ProgressDialog::PlaceLines()
{
    const RECT first{13, 13, 323, 31}, second{13, 33, 201, 51};
    if (line1_ && line2_) {
        line1_->SetRect(&first);
        line2_->SetRect(&second);
    } else if (TextControl* only = line1_ ? line1_ : line2_) {
        only->SetRect(&first);
    }
}

void ProgressDialog::ShowLine(TextControl* line, const char* text)
{
    line->SetText(text ? text : "");
    // Before the window is visible the text is only stored; it is drawn when Layout shows the
    // window.
    if (!hwnd_ || !GetWindow() || !GetWindow()->IsVisible())
        return;
    // Drawn at once in the pane: the old text goes under the button face first.
    Focus();
    if (HDC dc = GetCurrentDC()) {
        RECT r;
        line->GetRect(&r);
        r.bottom += 5;
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        PortSetTextMode(5);
        line->Draw();
    }
    Unfocus();
}

// Sizes the window for the lines it has, shows it and serves the queue once. In a work area of
// 1920 by 1040 with one line and a button, the window is 297 by 82 at (812, 471), and the bar runs
// from x 13 to 210 and y 49 to 62.
void ProgressDialog::Layout()
{
    if (!GetWindow())
        return;
    const int ww = workRect_.right - workRect_.left, wh = workRect_.bottom - workRect_.top;
    const int lines = (line1_ ? 1 : 0) + (line2_ ? 1 : 0);
    const int w = 297, h = lines == 0 ? 66 : lines == 1 ? 82 : 98;
    RECT r;
    r.left = workRect_.left + ww / 2 - 148;
    // 49 is half of the tallest layout, 98, whatever the present height, so the top edge stays put
    // when a line is added.
    r.top = workRect_.top + wh / 2 - 49;
    r.right = r.left + w;
    r.bottom = r.top + h;
    // The lines need their rectangles before they are shortened, because ShortenToFit measures
    // against them.
    PlaceLines();
    ShortenToFit(line1_);
    ShortenToFit(line2_);
    GetWindow()->SetTitle(message_);
    GetWindow()->SetBounds(&r);
    barRect_ = RECT{13, h - 33, button_ ? w - 87 : w - 13, h - 20};
    if (button_) {
        const RECT buttonRect{w - 74, h - 41, w - 13, h - 13};
        button_->SetRect(&buttonRect);
    }
    // The bar's width has just been set, so the scale is worked out again from it.
    SetTotal(total_);
    Show();
    Refresh(kDrawWhole);
    // What a window closed just before left behind is drawn over as the work begins, where
    // this one does not cover it.
    ValidateHiddenBelow(GetWindow()->GetHWND());
    // The one call that lets the other windows paint; the pumps run from Step hold their paints
    // back.
    Pump(true);
}

void ProgressDialog::SetTotal(int32_t total)
{
    total_ = total;
    const int width = (int16_t)(barRect_.right - barRect_.left);
    // Pixels per unit: a bar 197 wide and a total of 50 give 3.94. A total of 0 or -1 would make
    // no sense as a divisor, so the scale is then the whole width.
    scale_ = total > 0 ? (double)width / total : width;
}

void ProgressDialog::SetMessage(const char* text)
{
    // Cut to 255 bytes and kept, because Layout sets the title from it again.
    snprintf(message_, sizeof message_, "%s", text ? text : "");
    if (GetWindow())
        GetWindow()->SetTitle(message_);
}

void ProgressDialog::SetLine1(const char* text)
{
    MakeLine(&line1_);
    ShowLine(line1_, text);
}

void ProgressDialog::SetLine2(const char* text)
{
    MakeLine(&line2_);
    ShowLine(line2_, text);
}

void ProgressDialog::Restart(const char* message, const char* line, int32_t total)
{
    SetMessage(message);
    // A line is created only for real text, but one that exists is emptied when no text is given,
    // so the last stage's words do not linger.
    if (line && *line)
        MakeLine(&line1_);
    if (line1_) {
        line1_->SetText(line ? line : "");
        ShortenToFit(line1_);
    }
    SetTotal(total);
    position_ = 0;
    // No fill matches -1, so the next step draws the bar even if it has not moved.
    drawnFill_ = -1;
    Refresh(kDrawWhole);
}

void ProgressDialog::DrawBar(HDC dc, int kind)
{
    // In place, only the filled part is drawn, and it takes up all of barRect_ inside the
    // one-pixel frame. Callers therefore narrow barRect_ to the filled width and put it back
    // afterwards. A width of 2 or less leaves no inside and draws nothing.
    if (kind == kDrawInPlace) {
        RECT inside = barRect_;
        InflateRect(&inside, -1, -1);
        if (inside.right > inside.left && inside.bottom > inside.top) {
            HBRUSH brush = CreateSolidBrush(kFilled);
            FillRect(dc, &inside, brush);
            DeleteObject(brush);
        }
        return;
    }
    RECT client;
    GetClientRect(hwnd_, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    HBRUSH trough = CreateSolidBrush(kTrough);
    FillRect(dc, &barRect_, trough);
    DeleteObject(trough);
    ::FrameRect(dc, &barRect_, (HBRUSH)GetStockObject(BLACK_BRUSH));
    if (picture_) {
        int x = 13;
        // A picture narrower than the space between the margins is centred: 200 pixels in a client
        // width of 297 start at 13 + (271 - 200) / 2 = 48.
        if (pictureSize_.cx < client.right - 26)
            x = 13 + (client.right - 26 - pictureSize_.cx) / 2;
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, picture_);
        BitBlt(dc, x, 13, pictureSize_.cx, pictureSize_.cy, source, 0, 0, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
    }
}

void ProgressDialog::Draw(int kind, int, int)
{
    HDC dc = GetCurrentDC();
    if (!hwnd_ || !dc)
        return;
    if (kind == kDrawInPlace) {
        DrawBar(dc, kDrawInPlace);
    } else {
        drawnFill_ = -1;
        DrawBar(dc, kind);
        // The filled part comes back with the bar.
        if (position_ != 0 || total_ == -1) {
            const RECT full = barRect_;
            const int pixels = total_ == -1 || position_ > total_
                ? full.right - full.left
                : std::max(0, (int)(position_ * scale_ + 0.5));
            barRect_.right = barRect_.left + std::min(pixels, (int)(full.right - full.left));
            DrawBar(dc, kDrawInPlace);
            barRect_ = full;
        }
        // The lines, the credits text and the button over the bar's background.
        PortSetTextMode(5);
        // Comes last, because DrawBar has just filled the whole client area and would cover the
        // controls.
        DrawControls();
    }
}

bool ProgressDialog::OwnsWindow(HWND hwnd) const
{
    HWND top = GetWindow() ? GetWindow()->GetHWND() : nullptr;
    return top && hwnd && (hwnd == top || IsChild(top, hwnd));
}

// Serves waiting messages while the work keeps the thread. The dialog's own messages and timers
// are dispatched, frame commands are put aside for CloseProgress, and a quit is remembered.
void ProgressDialog::Pump(bool othersPaint)
{
    // A dispatched message may destroy this dialog. The shared flag outlives it and is tested
    // before each further use of a member.
    std::shared_ptr<int> alive = Alive();
    // A nested pump keeps the freeze of the one it runs in.
    const int wasFrozen = Window::IsPlacementFrozen();
    Window::SetPlacementFrozen(1);
    MSG msg;
    // Peeking does not take a WM_PAINT away while its window still has something to paint. Another
    // window's paint would thus come back each time, so the loop looks past it for later messages
    // and ends when there are none; nothing is lost by leaving it.
    while (*alive && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Between steps only this window paints: the other windows paint when it is over, not
        // at each change the work makes to what they show. What is queued after their paints
        // (timers) is served all the same.
        if (msg.message == WM_PAINT && !othersPaint && !OwnsWindow(msg.hwnd)
            && !PeekMessageA(&msg, nullptr, WM_PAINT + 1, 0xFFFFFFFF, PM_REMOVE))
            break;
        if (msg.message == WM_QUIT) {
            // Once removed, the quit would be gone for the program's main loop, so its code is
            // kept until the window closes.
            g_quit = (int)msg.wParam;
            continue;
        }
        if (msg.message == kCommandMessage) {
            if (msg.lParam == kEndDialogCommand) {
                // A result that is already there, such as 3 from Cancel, is not overwritten.
                if (!result_)
                    result_ = 1;
            } else {
                g_deferred.push_back(msg);
            }
            continue;
        }
        // Gives the window its dialog keys, such as Enter and Escape for the button.
        if (hwnd_ && IsDialogMessageA(hwnd_, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    Window::SetPlacementFrozen(wasFrozen);
    // This window's paints may wait behind another's in the queue.
    if (*alive && GetWindow() && GetWindow()->GetHWND())
        UpdateWindow(GetWindow()->GetHWND());
}

void (*ProgressStepHook)(ProgressDialog* progress) = nullptr;

// Moves the bar and reports whether the work should stop, non-zero meaning yes. Once there is a
// result it returns at once, without drawing or serving the queue.
int ProgressDialog::Step(int32_t amount)
{
    if (GetResult())
        return 1;
    position_ = total_ == -1 ? amount : position_ + amount;
    const RECT full = barRect_;
    // With 3.94 pixels per unit, position 10 gives 39.4 + 0.5, cut to 39. A position past the
    // total fills the bar and a negative one empties it.
    const int pixels = total_ == -1 || position_ > total_
        ? full.right - full.left
        : std::max(0, (int)(position_ * scale_ + 0.5));
    const int filled = std::min(pixels, (int)(full.right - full.left));
    // Work that steps at every line of a file moves the bar by a pixel now and then: it is
    // drawn when it has.
    if (filled != drawnFill_) {
        // The refresh reaches DrawBar through Draw, which fills whatever barRect_ spans; the full
        // rectangle is put back right after.
        barRect_.right = barRect_.left + filled;
        Refresh(kDrawInPlace);
        barRect_ = full;
        drawnFill_ = filled;
    }
    std::shared_ptr<int> alive = Alive();
    if (ProgressStepHook != nullptr)
        ProgressStepHook(this);
    // What is already waiting is served at once; else the queue, and with it the display's
    // events, once a display frame, which is as often as a person sees the window change or can
    // press its button.
    const auto now = std::chrono::steady_clock::now();
    // The high word of GetQueueStatus tells what is in the queue now, while the low word covers
    // only what was added since the last call.
    if (ProgressStepHook != nullptr || now - lastPump_ >= std::chrono::milliseconds(16)
        || HIWORD(GetQueueStatus(QS_INPUT | QS_POSTMESSAGE | QS_SENDMESSAGE)) != 0) {
        // Written before the pump, because the dialog may no longer exist when Pump returns.
        lastPump_ = now;
        Pump();
    }
    // A window that went away while its messages were served counts as stopped.
    return *alive ? GetResult() : 1;
}

void ProgressDialog::ShowPicture(K_Offscreen* picture, const char* text, int length)
{
    if (!GetWindow())
        return;
    if (picture_) {
        DeleteObject(picture_);
        picture_ = nullptr;
    }
    pictureSize_ = SIZE{};
    // Without a picture, with an empty one, or when the bitmap cannot be created, picture_ stays
    // null and the window is laid out for text alone.
    if (picture && picture->GetWidth() > 0 && picture->GetHeight() > 0) {
        // A copy of its own: the document that holds the picture may go first.
        HDC screen = ::GetDC(nullptr);
        picture_ = CreateCompatibleBitmap(screen, picture->GetWidth(), picture->GetHeight());
        if (picture_) {
            HDC target = CreateCompatibleDC(screen);
            HGDIOBJ old = SelectObject(target, picture_);
            if (HDC source = picture->AcquireDC(nullptr))
                BitBlt(target, 0, 0, picture->GetWidth(), picture->GetHeight(), source, 0, 0,
                    SRCCOPY);
            // The bitmap has to leave the memory context before that is deleted, as picture_ is
            // selected into another one in DrawBar.
            SelectObject(target, old);
            DeleteDC(target);
            pictureSize_ = SIZE{picture->GetWidth(), picture->GetHeight()};
        }
        ::ReleaseDC(nullptr, screen);
    }
    GetWindow()->Hide();
    int w = 297, h = 62;
    if (picture_) {
        // A picture of 200 by 150 gives a height of 225 and keeps the width at 297, since 200 + 26
        // is less.
        h = pictureSize_.cy + 75;
        w = std::max(297, (int)pictureSize_.cx + 26);
    }
    // The text ends at `length` or at the first zero byte, whichever comes first, so a buffer with
    // zeros after its text can be passed whole.
    const std::string words = text && length > 0 ? std::string(text, strnlen(text, length)) : "";
    int lines = 0;
    const int lineHeight = FontHeight();
    if (!words.empty()) {
        HDC dc = ::GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, BoxFontHandle());
        // Each paragraph wraps on its own.
        size_t start = 0;
        while (start <= words.size()) {
            size_t end = words.find_first_of("\r\n", start);
            if (end == std::string::npos)
                end = words.size();
            // An estimate from the paragraph's width: 600 pixels in a 297 wide window give 600 /
            // 261 + 1 = 3 lines. The divisor is 10 pixels less than the block's width, which
            // leaves some room for breaks between words. An empty paragraph counts as one line.
            lines += TextWidth(dc, words.substr(start, end - start)) / (w - 36) + 1;
            // A CR LF pair is one break; counted as two, it would add an empty line.
            if (end < words.size() && words[end] == '\r' && end + 1 < words.size()
                && words[end + 1] == '\n')
                ++end;
            start = end + 1;
        }
        SelectObject(dc, old);
        ::ReleaseDC(nullptr, dc);
        h += lineHeight * lines + 13;
    }
    const int top = picture_ ? pictureSize_.cy + 26 : 13;
    // Created even for empty text: Finish takes a non-null textBlock_ as the sign that the window
    // was enlarged and should wait for OK.
    if (!textBlock_)
        textBlock_ = AddText(RECT{}, "");
    textBlock_->SetText(words.c_str());
    const RECT block{13, top, w - 13, top + lineHeight * lines};
    textBlock_->SetRect(&block);
    const int ww = workRect_.right - workRect_.left, wh = workRect_.bottom - workRect_.top;
    RECT r;
    r.left = ww / 2 - w / 2;
    r.top = wh / 2 - h / 2;
    // Keeps 20 pixels free at the sides and the bottom and 40 at the top. The left and top limits
    // are applied last, so they win when the window is too big for the work area.
    r.left = std::max((int)workRect_.left + 20, std::min((int)r.left, (int)workRect_.right - 20 - w));
    r.top = std::max((int)workRect_.top + 40, std::min((int)r.top, (int)workRect_.bottom - 20 - h));
    r.right = r.left + w;
    r.bottom = r.top + h;
    GetWindow()->SetBounds(&r);
    const int buttonLeft = w - 74;
    barRect_ = RECT{13, h - 26, button_ ? buttonLeft - 13 : w - 13, h - 13};
    if (button_) {
        const RECT buttonRect{buttonLeft, h - 41, w - 13, h - 13};
        button_->SetRect(&buttonRect);
    }
    // The bar has a new width, so the scale must follow it.
    SetTotal(total_);
    // Both lines share this one row above the bar; Finish removes the second before it writes to
    // the first.
    const RECT lineRect{barRect_.left, h - 47, barRect_.right, h - 29};
    for (TextControl* line : {line1_, line2_})
        if (line)
            line->SetRect(&lineRect);
    Show();
    Refresh(kDrawWhole);
}

void ProgressDialog::Finish(bool finished)
{
    // The wait needs a button to press, an enlarged window and work that was neither stopped nor
    // failed; otherwise the window closes straight away.
    if (finished && textBlock_ && button_ && !GetResult()) {
        if (line2_) {
            RECT r;
            line2_->GetRect(&r);
            Pane::RemoveControl(line2_);
            line2_->Destroy();
            line2_ = nullptr;
            if (GetWindow() && GetWindow()->IsVisible())
                InvalidateRect(hwnd_, &r, FALSE);
        }
        SetLine1("Finished loading.");
        RECT r;
        button_->GetRect(&r);
        // The focus lets go of the button before it is destroyed, so that it does not point to a
        // deleted control.
        SetFocusControl(static_cast<PushButton*>(nullptr));
        Pane::RemoveControl(button_);
        button_->Destroy();
        button_ = AddButton(r, "OK", 1, IDOK);
        SetFocusControl(button_);
        // Shows the bar full, whatever position the work reached.
        total_ = -1;
        Refresh(kDrawWhole);
        // Blocks here until the user answers.
        Run();
    }
    CloseDialog();
}

// ---- The global window ---------------------------------------------------------------------

static int OpenMode(int mode)
{
    if (g_progress)
        return -1;
    g_deferred.clear();
    g_quit = -1;
    auto* dialog = new ProgressDialog();
    dialog->Setup(mode);
    // Without a window the call still reports success and g_progress stays null. The work then
    // runs on unseen, and Progress_Step returns 0 throughout.
    if (!dialog->GetWindow()) {
        delete dialog;
        return 0;
    }
    g_progress = dialog;
    return 0;
}

int Progress_Open() { return OpenMode(0); }
int Progress_OpenWithStop() { return OpenMode(1); }
int Progress_OpenNoButton() { return OpenMode(2); }

void Progress_SetMessage(const char* text)
{
    if (g_progress)
        g_progress->SetMessage(text);
}
void Progress_SetLine1(const char* text)
{
    if (g_progress)
        g_progress->SetLine1(text);
}
void Progress_SetLine2(const char* text)
{
    if (g_progress)
        g_progress->SetLine2(text);
}
void Progress_SetTotal(int32_t total)
{
    if (g_progress)
        g_progress->SetTotal(total);
}
void Progress_SetValue(int32_t value)
{
    if (g_progress)
        g_progress->SetValue(value);
}
int32_t Progress_GetValue() { return g_progress ? g_progress->GetValue() : 0; }
void Progress_Show()
{
    if (g_progress)
        g_progress->Layout();
}
int Progress_Step(int32_t amount)
{
    // Drawn even when no progress window is open.
    DrawInfoLine();
    return g_progress ? g_progress->Step(amount) : 0;
}
void Progress_ShowPicture(K_Offscreen* picture, const char* text, int length)
{
    if (g_progress)
        g_progress->ShowPicture(picture, text, length);
}
namespace {

void CloseProgress(bool finished)
{
    ProgressDialog* dialog = g_progress;
    if (!dialog)
        return;
    // May wait for OK, and g_progress still points to the dialog during that time.
    dialog->Finish(finished);
    g_progress = nullptr;
    // What waited for the work runs now, in the order it came.
    std::vector<MSG> deferred;
    // Emptied before anything is posted, so that each command is posted only once.
    deferred.swap(g_deferred);
    for (const MSG& m : deferred)
        PostMessageA(m.hwnd, m.message, m.wParam, m.lParam);
    // Posted after the commands, and Windows delivers WM_QUIT only once the posted messages are
    // used up, so the commands still run first.
    if (g_quit != -1)
        PostQuitMessage(g_quit);
    g_quit = -1;
}

} // namespace

void Progress_Close() { CloseProgress(true); }
void Progress_Abandon() { CloseProgress(false); }

// ---- The File menu's work reports through these ---------------------------------------------

void OpenProgressWindow(const char* message, const char* line, int32_t total, const char* button)
{
    // A window left from earlier work is closed first, which may wait for its OK. OpenMode would
    // otherwise refuse with -1.
    Progress_Close();
    // No label means no button, "Stop" means mode 1, and any other label gives a button that reads
    // "Cancel".
    const int mode = !button ? 2 : std::strcmp(button, "Stop") == 0 ? 1 : 0;
    if (OpenMode(mode) != 0)
        return;
    Progress_SetMessage(message);
    if (line && *line)
        Progress_SetLine1(line);
    Progress_SetTotal(total);
    Progress_SetValue(0);
    // Title, line and total are in place by now, so the window appears with all of them at its
    // final size.
    Progress_Show();
}

void ContinueProgressWindow(
    const char* message, const char* line, int32_t total, const char* button)
{
    const int mode = !button ? 2 : std::strcmp(button, "Stop") == 0 ? 1 : 0;
    // The window is reused only with the same kind of button and no result yet. Restart does not
    // clear a result, so a stopped window would end the next stage at its first step.
    if (!g_progress || !g_progress->GetWindow() || g_progress->GetMode() != mode
        || g_progress->GetResult()) {
        OpenProgressWindow(message, line, total, button);
        return;
    }
    g_progress->Restart(message, line, total);
}

void SetProgressLine(const char* text)
{
    Progress_SetLine1(text);
    // A step of 0 serves the queue without advancing the bar. Its answer is dropped here, so the
    // work asks ProgressStopped instead.
    Progress_Step(0);
}

void SetProgressValue(int32_t value)
{
    Progress_SetValue(value);
    Progress_Step(0);
}

void StepProgress()
{
    Progress_SetValue(Progress_GetValue() + 1);
    Progress_Step(0);
}

void CloseProgressWindow() { Progress_Close(); }
void AbandonProgressWindow() { Progress_Abandon(); }

HWND GetProgressWindow()
{
    return g_progress && g_progress->GetWindow() ? g_progress->GetWindow()->GetHWND() : nullptr;
}

// Turns any result, 1 or 3 alike, into 1; without a window the answer is 0.
int ProgressStopped() { return g_progress && g_progress->GetResult() ? 1 : 0; }
