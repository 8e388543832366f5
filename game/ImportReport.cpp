// The report at the end of a map import: an information icon, the title line, the four count
// lines and OK, sized to the widest text.
#include "game/ImportReport.h"

#include <algorithm>

#include "win32/windows.h"

// May stay null. The dialog's state is attached before the call, so an OK command sent from inside
// the hook ends the wait before the first message is fetched.
void (*ImportReportShownHook)(HWND dialog) = nullptr;

namespace {

// Serves as the button's id, as the command ReportProc looks for and as the result of
// ShowResultsReport, so a change here reaches the callers.
constexpr int kButtonOk = 1;

// Lives on the stack of ShowResultsReport; the window holds only a pointer to it, so the window
// must be destroyed before that function returns.
struct ReportState {
    bool done = false;
};

LRESULT CALLBACK ReportProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null for the messages sent while the window is being created, because the pointer is stored
    // only afterwards; hence the checks below.
    auto* state = reinterpret_cast<ReportState*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == kButtonOk && state) {
            state->done = true;
            return 0;
        }
        break;
    case WM_CLOSE:
        if (state)
            state->done = true;
        // Default handling would destroy the window here. Only the flag is set, so that
        // ShowResultsReport can enable the owner first and destroy the dialog itself.
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Measures in whatever font is selected into the device context, so callers select the dialog's
// font first.
int TextWidth(HDC dc, const std::string& text)
{
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
    return int(size.cx);
}

// The note broken into lines that each fit the width: at spaces, and inside a word too long
// for a line after its path separators (else anywhere), so no part of it is cut off.
std::string WrapNote(HDC dc, const std::string& text, int width)
{
    std::string out, line;
    auto fits = [&](const std::string& t) { return TextWidth(dc, t) <= width; };
    auto flush = [&] {
        if (!out.empty())
            out += '\n';
        out += line;
        line.clear();
    };
    size_t at = 0;
    while (at < text.size()) {
        // Two spaces in a row give an empty word, which joins as one more space, so spacing inside
        // a line survives; at the start of a line it vanishes.
        const size_t space = text.find(' ', at);
        const size_t end = space == std::string::npos ? text.size() : space;
        std::string word = text.substr(at, end - at);
        at = space == std::string::npos ? text.size() : space + 1;
        const std::string joined = line.empty() ? word : line + " " + word;
        if (fits(joined)) {
            line = joined;
            continue;
        }
        if (!line.empty())
            flush();
        // Each round removes at least one byte from the word, since cut starts at 1, so the loop
        // ends even when a single character is too wide.
        while (!fits(word)) {
            // The longest head that fits, ending after a separator when there is one.
            size_t cut = 1;
            while (cut < word.size() && fits(word.substr(0, cut + 1)))
                ++cut;
            // For "maps/textures/long.wad" with 16 bytes fitting, the last separator among them is
            // at 13, so the cut moves back to 14 and "long.wad" goes on to the next line.
            const size_t sep = word.find_last_of("/\\", cut - 1);
            if (sep != std::string::npos && sep + 1 < cut)
                cut = sep + 1;
            // Keep UTF-8 sequences whole.
            while (cut > 1 && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80)
                --cut;
            line = word.substr(0, cut);
            flush();
            word.erase(0, cut);
        }
        // The rest of a broken word opens the next line, and following words can still join it.
        line = word;
    }
    flush();
    return out;
}

} // namespace

// Measures all texts first, because the window's size depends on them, then builds the window and
// runs its own message loop until the state says done. Gives -4 when the window cannot be created.
int ShowResultsReport(const char* title, const ImportCounts& counts)
{
    const std::vector<std::string> lines = ImportReportLines(counts);
    HFONT font = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, font);
    // Slot 0 is the title and 1 to 4 are the count lines; a missing line leaves its slot at 0.
    int32_t widths[5] = {TextWidth(screen, title ? title : "")};
    for (size_t i = 0; i < lines.size() && i < 4; i++)
        widths[i + 1] = TextWidth(screen, lines[i]);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    const int32_t w = ImportReportWidth(widths);
    const std::vector<std::string> notes = ImportReportNotes(counts);

    // Centred on the screen, at most 400 pixels or two thirds of the screen wide.
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    const int width = std::min({int(w), 400, screenW * 2 / 3});
    // Each note below the counts is broken into lines of the notes' width and gets the height
    // those lines take, at least a 13-pixel row.
    const int noteWidth = std::max(40, width - 63 - 8);
    std::vector<std::string> wrapped;
    std::vector<int> noteHeights;
    {
        HDC dc = GetDC(nullptr);
        HGDIOBJ before = SelectObject(dc, font);
        for (const std::string& note : notes) {
            wrapped.push_back(WrapNote(dc, note, noteWidth));
            RECT r{0, 0, noteWidth, 0};
            // No prefix handling here, matching SS_NOPREFIX on the control, so an ampersand in a
            // path is measured as it is shown.
            DrawTextA(dc, wrapped.back().c_str(), int(wrapped.back().size()), &r,
                DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
            noteHeights.push_back(std::max(13, int(r.bottom - r.top)));
        }
        SelectObject(dc, before);
        ReleaseDC(nullptr, dc);
    }
    int notesHeight = 0;
    for (int h : noteHeights)
        notesHeight += h + 4;
    // Two notes of 13 and 26 pixels add 17 and 30, which makes a height of 210.
    const int height = 163 + notesHeight;
    RECT frame{0, 0, width, height};
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_DLGFRAME;
    AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
    const int fw = frame.right - frame.left, fh = frame.bottom - frame.top;

    WNDCLASSA wc{};
    wc.lpfnWndProc = ReportProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_BTNFACE + 1);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "Kelbor:ImportReport";
    RegisterClassA(&wc); // already there from an earlier report: fine
    // Asked for before the dialog exists, since afterwards the dialog itself could be the active
    // window.
    HWND owner = GetActiveWindow();
    HWND dialog = CreateWindowExA(WS_EX_DLGMODALFRAME, wc.lpszClassName, "Kelbor Gridwork", style,
        (screenW - fw) / 2, (screenH - fh) / 2, fw, fh, owner, nullptr, wc.hInstance, nullptr);
    if (!dialog)
        return -4;
    ReportState state;
    SetWindowLongPtrA(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));

    auto child = [&](const char* cls, const char* text, DWORD more, RECT r, int id) {
        HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | more, r.left, r.top,
            r.right - r.left, r.bottom - r.top, dialog, (HMENU)(intptr_t)id, wc.hInstance, nullptr);
        if (c)
            SendMessageA(c, WM_SETFONT, (WPARAM)font, 0);
        return c;
    };
    HWND icon = child("STATIC", nullptr, SS_ICON, RECT{11, 13, 43, 45}, 0);
    if (icon)
        SendMessageA(icon, STM_SETICON, (WPARAM)LoadIconA(nullptr, IDI_INFORMATION), 0);
    child("STATIC", title ? title : "", SS_LEFT, RECT{56, 22, width, 35}, 0);
    const RECT rows[4]
        = {{63, 42, width, 57}, {63, 59, width, 72}, {63, 76, width, 89}, {63, 93, width, 105}};
    for (size_t i = 0; i < lines.size() && i < 4; i++)
        child("STATIC", lines[i].c_str(), SS_LEFT, rows[i], 0);
    // Starts 4 pixels below the last count row and advances by the same steps that notesHeight
    // added up, so the notes end above the button.
    int top = 109;
    for (size_t i = 0; i < wrapped.size(); i++) {
        child("STATIC", wrapped[i].c_str(), SS_LEFT | SS_NOPREFIX,
            RECT{63, top, 63 + noteWidth, top + noteHeights[i]}, 0);
        top += noteHeights[i] + 4;
    }
    RECT client{0, 0, width, height};
    GetClientRect(dialog, &client);
    const int left = (client.right - 61) / 2;
    HWND ok = child("BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP,
        RECT{left, client.bottom - 13 - 28, left + 61, client.bottom - 13}, kButtonOk);

    if (owner)
        EnableWindow(owner, FALSE);
    ShowWindow(dialog, SW_SHOW);
    UpdateWindow(dialog);
    SetFocus(ok);
    if (ImportReportShownHook)
        ImportReportShownHook(dialog);
    MSG msg;
    while (!state.done && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // Keyboard moves between the controls are handled in this call; a message it took must not
        // be dispatched a second time.
        if (IsDialogMessageA(dialog, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // The owner is enabled before the dialog goes; while it is still disabled, Windows would hand
    // activation to some other window.
    if (owner)
        EnableWindow(owner, TRUE);
    DestroyWindow(dialog);
    return kButtonOk;
}
