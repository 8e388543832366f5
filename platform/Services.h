// Small services the whole editor calls: alerts, the string table, INI settings with a warning,
// string helpers, the model's length unit, memory figures and the beep. The window layer installs
// the alert, beep and file-dialog routines at start-up; tests install their own.
#pragma once

#include <cstdint>
#include <limits>

#include "platform/Persistent.h"

// Shows an alert with the text; null (before start-up) shows a plain message box.
extern void (*AlertBoxHook)(const char* text);
void AlertBox(const char* text);
// The alert of an allocation that failed.
extern const char* const kNoMemoryText;

// Non-zero while an error is pending; long walks stop at their next step while it is.
extern int32_t ErrorPendingFlag;

// Replaces the standard system beep (MessageBeep) when set.
extern void (*SysBeepHook)();
// The cursor kinds: the standard arrow, I-beam and cross, the busy cursor (each call turns it a
// step) and the program's tool cursors, resources 10000 to 10016, each a picture of its own.
enum CursorKind : int {
    kCursorArrow = 0,
    kCursorIBeam = 1,
    kCursorCross = 2,
    kCursorBusy = 128,
    kCursorCrosshair = 10000, // drawing
    kCursorLock = 10001,
    kCursorTurn = 10002, // rotating
    kCursorPolygon = 10003,
    kCursorResize = 10004,
    kCursorHandle = 10005, // adding and removing handles
    kCursorSurface = 10006, // opening the surface editor
    kCursorMove = 10007,
    kCursorDropper = 10008,
    kCursorHide = 10009,
    kCursorSkew = 10010,
    kCursorConnect = 10011,
    kCursorZoomOut = 10012,
    kCursorZoomIn = 10013,
    kCursorSlice = 10014,
    kCursorNoDrop = 10015,
    kCursorLighting = 10016,
};
constexpr int kToolCursorCount = 17;

// The cursor routine (a CursorKind); null does nothing.
extern void (*SetCursorKindHook)(int kind);
void SetCursorKind(int kind);

// One run of the system's open or save dialog. The filter is pairs of zero-terminated strings
// ended by an empty string; fileName holds the proposed name on entry and the chosen full path
// on OK (capacity MAX_PATH).
struct FileDialogRequest {
    int save = 0; // 1 save dialog, 0 open dialog
    const char* filter = nullptr;
    const char* initialDir = nullptr;
    char* fileName = nullptr;
    const char* defaultExtension = nullptr;
    const char* title = nullptr;
    int offerNew = 0; // an open dialog with a New button
    int shortNames = 0; // old style, 8.3 names only
};
enum : int {
    kDialogCancel = 0,
    kDialogOk = 1,
    kDialogNew = 2
};
// Replaces the system's dialogs (GetOpenFileName, GetSaveFileName) when set; those offer no
// New button.
extern int (*FileDialogHook)(FileDialogRequest* request);

// Loads a text of the program's string table; answers its length, 0 (after an alert with the
// system's text for the error) when the id is missing.
int LoadResString(int id, char* buffer, int size);
// INI settings; a value that reads as nothing gives a warning and the default.
void ReadIniString(const char* section, const char* key, const char* defaultValue,
    const char* fileName, char* buffer, int size);
int ReadIniInt(const char* section, const char* key, const char* defaultText, const char* fileName);

char* ReplaceChar(char* text, char a, char b, int n);
void TruncateString(char* text, int n);
char CharAt(const char* text, int index);

// Available and total physical memory plus paging file, in bytes, saturated at 0xFFFFFFFF.
uint32_t GetFreeMemory();
uint32_t GetTotalMemory();

// Kinds 0 and 2 are silent; every other kind beeps.
void SysBeep(int kind);
void ShowErrorNumber(int number);

// The size of the model's length unit.
class ModelUnit : public Persistent {
public:
    ModelUnit() = default;
    int Transfer(ChunkStream* stream) override;
    void CopyTo(ModelUnit* other) const { other->scale_ = scale_; }
    void SetScale(double scale) { scale_ = scale; }
    double GetScale() const { return scale_; }
    // A unit of size zero has no ratio to anything: not a number, which callers refuse.
    double RatioTo(const ModelUnit* other) const { return Ratio(scale_, other->scale_); }
    double RatioFrom(const ModelUnit* other) const { return Ratio(other->scale_, scale_); }

private:
    static double Ratio(double a, double b)
    {
        return b != 0 ? a / b : std::numeric_limits<double>::quiet_NaN();
    }
    double scale_ = 1.0;
};
