// The one progress window of long operations: a bar, up to two lines of text and a Cancel or
// Stop button (or none); it can grow to show a picture and a block of text, and then waits for
// OK when it closes. A step serves the thread's queue (at most once a display frame; only this
// window paints then, the others as it opens and once the work is over) and tells whether the
// user stopped.
#pragma once
#include "framework/Dialogs.h"

#include <chrono>
#include <cstdint>

class K_Offscreen;

class ProgressDialog : public ModalDialog {
public:
    // Mode 0 "Cancel" (result 3), 1 "Stop" (result 1), 2 no button.
    void Setup(int mode);
    void Layout();
    int Step(int32_t amount);
    void SetLine1(const char* text);
    void SetLine2(const char* text);
    void SetMessage(const char* text);
    void SetTotal(int32_t total);
    void SetValue(int32_t value) { position_ = value; }
    // The next stage of the work in the same window: new title and line, an empty bar.
    void Restart(const char* message, const char* line, int32_t total);
    int GetMode() const { return mode_; }
    int32_t GetValue() const { return position_; }
    int32_t GetTotal() const { return total_; }
    double GetScale() const { return scale_; }
    const RECT& GetBarRect() const { return barRect_; }
    // The Cancel, Stop or OK button's window; null without a button.
    HWND GetButton() const { return button_ ? button_->GetWindow() : nullptr; }
    DialogButton* GetButtonControl() const { return button_; }
    TextControl* GetLine1() const { return line1_; }
    TextControl* GetLine2() const { return line2_; }
    TextControl* GetTextBlock() const { return textBlock_; }
    void ShowPicture(K_Offscreen* picture, const char* text, int length);
    // The wait for OK after a picture (when there is a button and the work `finished`), then
    // the window closes.
    void Finish(bool finished = true);

    void Draw(int kind, int hScroll, int vScroll) override;
    ~ProgressDialog() override;

private:
    void DrawBar(HDC dc, int kind);
    void PlaceLines();
    void MakeLine(TextControl** line);
    void ShowLine(TextControl* line, const char* text);
    // Serves the queue; the other windows paint only when `othersPaint`.
    void Pump(bool othersPaint = false);
    bool OwnsWindow(HWND hwnd) const;

    DialogButton* button_ = nullptr;
    TextControl* line1_ = nullptr;
    TextControl* line2_ = nullptr;
    TextControl* textBlock_ = nullptr;
    HBITMAP picture_ = nullptr;
    SIZE pictureSize_{};
    double scale_ = 0;
    int32_t position_ = 0;
    int32_t total_ = 0;
    // The bar's filled pixels as last drawn (-1: to be drawn), and when the queue was last served.
    int drawnFill_ = -1;
    std::chrono::steady_clock::time_point lastPump_{};
    RECT barRect_{};
    RECT workRect_{};
    char message_[256] = {};
    int mode_ = 0;
};

// The open progress window, or null.
ProgressDialog* GetProgressDialog();

// Told at each step, once the bar has moved and before the window takes its messages: input
// posted from it is seen by that same step. Null unless a test drives the window.
extern void (*ProgressStepHook)(ProgressDialog* progress);

// 0, or -1 when a progress window is already open (which is left as it is).
int Progress_Open();
int Progress_OpenWithStop();
int Progress_OpenNoButton();
// Each of these does nothing without an open window.
void Progress_SetMessage(const char* text);
void Progress_SetLine1(const char* text);
void Progress_SetLine2(const char* text);
void Progress_SetTotal(int32_t total);
void Progress_SetValue(int32_t value);
int32_t Progress_GetValue();
void Progress_Show();
// Redraws the info line, then moves the bar by `amount` (sets it when the total is -1) and pumps
// the queue (once a display frame): non-zero once the user has stopped the operation.
int Progress_Step(int32_t amount);
// Regrows the window for a picture (or none) and a text of `length` bytes (or none).
void Progress_ShowPicture(K_Offscreen* picture, const char* text, int length);
void Progress_Close();
// As Progress_Close, without the wait for OK after a picture: the work failed.
void Progress_Abandon();
