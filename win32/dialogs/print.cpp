// The print dialog and the one printer behind it. The printer's device context is an offscreen
// page; each finished page is written as a PNG file. PD_RETURNDEFAULT answers without a dialog;
// otherwise, where a person can answer, a small dialog asks for copies (or, for the set-up, the
// orientation); elsewhere it cancels.
#include "win32/dialogs/dialogs_internal.h"
#include "win32/internal/surface.h"
#include "win32/kernel_hooks.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <optional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Answers the two dialog calls from defaults, from a waiting scripted answer or from a dialog,
// then hands the choice back as new DEVMODE memory and, where the caller had none, new DEVNAMES
// memory. Each printer context draws into pixels owned by an entry in one map keyed by its HDC and
// guarded by P().lock. A job runs StartDocA, then StartPage, drawing and EndPage for each page,
// then EndDoc; the inDoc and inPage flags refuse a call out of turn. EndPage copies the pixels,
// encodes them and takes the next free file number. An entry outlives its deleted context until a
// later MakePrinterDC sweeps it away.
const char kPrinter[] = "Kelbor PNG Printer";
const char kDriver[] = "winspool";
const char kOutput[] = "PNG:";
// US Letter at 100 dots per inch.
const int kPageShort = 850, kPageLong = 1100;

enum : int {
    kCopies = 1154,
    kPortrait = 1056,
    kLandscape = 1057,
    kPrinterName = 1093,
    kPrinterComment = 1094,
    kPrinterWhere = 1095
};

// Copies of a Page share pixels and surface through the two pointers. The surface holds the raw
// address of the vector's data and the context is made from the surface's address, so neither may
// be resized or replaced while the context lives.
struct Page {
    std::shared_ptr<std::vector<uint32_t>> pixels;
    std::shared_ptr<Win32Surface> surface;
    int width = 0, height = 0;
    bool inDoc = false, inPage = false;
    std::string doc;
    int pages = 0;
    int number = 0; // the last page number this job's pages took
};

// Hold lock for every access to pages and to the Page values in it. The mutex is not recursive, so
// a function that holds it must not call Sweep or MakePrinterDC.
struct Printers {
    std::mutex lock;
    std::map<HDC, Page> pages;
};

Printers& P()
{
    // Allocated once and not deleted, so a print call made while static objects are being
    // destroyed at exit still finds the map and its mutex.
    static Printers* p = new Printers();
    return *p;
}

// Frees what printer contexts the program has deleted left behind.
void Sweep()
{
    std::lock_guard<std::mutex> g(P().lock);
    for (auto it = P().pages.begin(); it != P().pages.end();) {
        // A type of 0 means that the handle no longer names a GDI object: the program has deleted
        // the context, and nothing draws into these pixels any more.
        if (GetObjectType(it->first) == 0) {
            // erase answers the next entry. Stepping on from the erased iterator would be
            // undefined, so only the other branch increments.
            it = P().pages.erase(it); // the page's memory goes with it
        } else {
            ++it;
        }
    }
}

HDC MakePrinterDC(bool landscape)
{
    // Runs before this function takes P().lock below, since Sweep takes and releases the same lock
    // itself.
    Sweep();
    int w = landscape ? kPageLong : kPageShort, h = landscape ? kPageShort : kPageLong;
    // A surface context, so that the page's size is the device's size.
    Page page;
    // Rows are packed with no padding, which EncodePng relies on when it reads pixel (x, y) at y *
    // width + x. A page has 850 * 1100 = 935000 pixels in either orientation.
    page.pixels = std::make_shared<std::vector<uint32_t>>((size_t)w * h, 0xFFFFFFu);
    page.surface = std::make_shared<Win32Surface>(Win32Surface{page.pixels->data(), w, h, w});
    page.width = w;
    page.height = h;
    HDC dc = GdiCreateSurfaceDC(page.surface.get(), 0, 0, nullptr);
    // On failure the local Page is the sole owner, so its pixels and surface are freed on return.
    if (!dc)
        return nullptr;
    RECT all{0, 0, w, h};
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    std::lock_guard<std::mutex> g(P().lock);
    // The map's copy keeps the memory alive once the local Page is gone. Without it the context
    // would draw into freed pixels.
    P().pages[dc] = page;
    return dc;
}

std::string PrintFolder()
{
    const char* f = getenv("KELBOR_PRINT_FOLDER");
    // A variable that is set but empty counts as unset.
    if (f && *f)
        return f;
    return kelbor::HomeDirectory() + "/Prints";
}

// A document name as part of a file name: no folders, no hidden files.
std::string SafeName(const std::string& doc)
{
    std::string out;
    // Works byte by byte, so a path separator turns into '_' and a name cannot lead out of the
    // folder. "../a:b" becomes ".._a_b" here and "_a_b" once the leading dots are gone. The cast
    // matters because isalnum is undefined for negative values.
    for (char c : doc)
        out += (isalnum((unsigned char)c) || c == ' ' || c == '-' || c == '_' || c == '.') ? c
                                                                                           : '_';
    while (!out.empty() && out[0] == '.')
        out.erase(0, 1);
    // Bounds the name before WritePage adds a number or a temporary suffix to it.
    if (out.size() > 64)
        out.resize(64);
    // A document without a name, or one made of dots alone, ends up here with nothing left.
    return out.empty() ? "Document" : out;
}

bool EncodePng(FILE* f, const std::vector<uint32_t>& px, int width, int height)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Built before setjmp, so a jump back from libpng finds the vector already constructed and the
    // return below frees it as usual.
    std::vector<png_byte> row((size_t)width * 3);
    // With no error handlers given, a libpng failure in any later call jumps back to this setjmp,
    // which then answers non-zero. The order of the tests matters: png_jmpbuf needs a valid png.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            uint32_t v = px[(size_t)y * width + x];
            // A pixel is 0x00RRGGBB and PNG wants the bytes red, green, blue: 0x112233 is written
            // as 0x11, 0x22, 0x33. The top byte is dropped.
            row[x * 3] = (png_byte)(v >> 16);
            row[x * 3 + 1] = (png_byte)(v >> 8);
            row[x * 3 + 2] = (png_byte)v;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Writes the page beside its final name first, so a failed write never leaves half a picture.
// Writes the page as the first "<doc> NNN.png" from `first` on that no file has yet; a page of
// an earlier job is never written over. Answers the number taken, 0 on failure.
int WritePage(const Page& page, const std::string& stem, int first)
{
    // The copy is taken under the surface lock so that it is one consistent picture; the slow
    // encoding then works on the copy with the lock released.
    GdiLockSurfaces();
    std::vector<uint32_t> px = *page.pixels;
    GdiUnlockSurfaces();
    // The temporary file lies in the same folder as the final one because link() cannot cross file
    // systems. mkstemp replaces the six X in place, so the string must be writable.
    std::string tmp = stem + ".XXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0)
        return 0;
    // mkstemp creates the file for its owner alone; this lets other users read the finished page.
    fchmod(fd, 0644);
    FILE* f = fdopen(fd, "wb");
    // Until fdopen succeeds the descriptor must be closed by hand. Afterwards fclose closes it.
    if (!f) {
        close(fd);
        unlink(tmp.c_str());
        return 0;
    }
    bool ok = EncodePng(f, px, page.width, page.height);
    // The call stands before "&& ok" here and below so that it runs even after a failed encoding;
    // otherwise the file would stay open. Errors of delayed writes, such as a full disk, show up
    // here.
    ok = fflush(f) == 0 && ok;
    ok = fclose(f) == 0 && ok;
    int taken = 0;
    // Starts at the number the job expects and climbs past names in use. With first = 3 and
    // "Report 003.png" present, the page becomes "Report 004.png" and 4 is returned. Errors other
    // than EEXIST end the search at once.
    for (int n = std::max(1, first); ok && n <= 99999 && !taken; ++n) {
        char number[32];
        // Three digits are a minimum: 7 gives " 007.png" and 1000 gives " 1000.png".
        snprintf(number, sizeof number, " %03d.png", n);
        // A link is made only where no file is: two jobs cannot take one name.
        if (link(tmp.c_str(), (stem + number).c_str()) == 0)
            taken = n;
        else if (errno != EEXIST)
            break;
    }
    // Removes just the temporary name. After a successful link the data lives on under the final
    // name; after a failure this deletes it.
    unlink(tmp.c_str());
    return taken;
}

HGLOBAL MakeDevNames()
{
    // Each sizeof counts the string's closing zero, so the three strings lie end to end behind the
    // header.
    size_t size = sizeof(DEVNAMES) + sizeof kDriver + sizeof kPrinter + sizeof kOutput;
    HGLOBAL h = GlobalAlloc(GHND, size);
    auto* dn = (DEVNAMES*)GlobalLock(h);
    if (!dn)
        return h;
    char* base = (char*)dn;
    // Offsets count characters from the start of the block. With an 8-byte DEVNAMES the driver
    // starts at 8, the device at 8 + 9 = 17 and the output at 17 + 19 = 36.
    dn->wDriverOffset = sizeof(DEVNAMES);
    dn->wDeviceOffset = (WORD)(dn->wDriverOffset + sizeof kDriver);
    dn->wOutputOffset = (WORD)(dn->wDeviceOffset + sizeof kPrinter);
    dn->wDefault = DN_DEFAULTPRN;
    memcpy(base + dn->wDriverOffset, kDriver, sizeof kDriver);
    memcpy(base + dn->wDeviceOffset, kPrinter, sizeof kPrinter);
    memcpy(base + dn->wOutputOffset, kOutput, sizeof kOutput);
    GlobalUnlock(h);
    return h;
}

HGLOBAL MakeDevMode(bool landscape, int copies)
{
    // GHND zeroes the memory, so fields not set below read as 0, and dmFields tells the reader
    // that just orientation and copies are meant.
    HGLOBAL h = GlobalAlloc(GHND, sizeof(DEVMODEA));
    if (auto* dm = (DEVMODEA*)GlobalLock(h)) {
        // The name with its closing zero takes 19 of the 32 bytes in dmDeviceName; a longer
        // kPrinter must still fit.
        memcpy(dm->dmDeviceName, kPrinter, sizeof kPrinter);
        dm->dmSize = sizeof(DEVMODEA);
        dm->dmFields = DM_ORIENTATION | DM_COPIES;
        dm->dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        dm->dmCopies = (short)copies;
        GlobalUnlock(h);
    }
    return h;
}

bool Landscape(HGLOBAL mode)
{
    // The caller supplies this block, so its size is checked before dmOrientation is read. No
    // block, or one too small, counts as portrait.
    if (!mode || GlobalSize(mode) < sizeof(DEVMODEA))
        return false;
    auto* dm = (DEVMODEA*)GlobalLock(mode);
    bool l = dm && dm->dmOrientation == DMORIENT_LANDSCAPE;
    GlobalUnlock(mode);
    return l;
}

// Carries the starting values into PrintProc and the accepted ones back out. copies and landscape
// change only when OK is accepted, so a cancelled dialog leaves them alone.
struct PrintState {
    LPPRINTDLGA pd;
    bool landscape;
    int copies;
};

INT_PTR CALLBACK PrintProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* st = (PrintState*)GetWindowLongA(dlg, DWL_USER);
    if (msg == WM_INITDIALOG) {
        st = (PrintState*)lParam;
        SetWindowLongA(dlg, DWL_USER, (LONG_PTR)st);
        SetDlgItemTextA(dlg, kPrinterName, kPrinter);
        // The pages go to files: the person sees where before printing.
        SetDlgItemTextA(dlg, kPrinterWhere, PrintFolder().c_str());
        // One procedure serves both layouts that ShowPrintDialog builds. Whether a control exists
        // tells which one is open, here and again when OK is pressed.
        if (GetDlgItem(dlg, kCopies))
            SetDlgItemInt(dlg, kCopies, (UINT)st->copies, FALSE);
        if (GetDlgItem(dlg, kPortrait))
            CheckRadioButton(dlg, kPortrait, kLandscape, st->landscape ? kLandscape : kPortrait);
        return TRUE;
    }
    // Messages that arrive before WM_INITDIALOG has stored the pointer find it null and get
    // default handling.
    if (!st || msg != WM_COMMAND)
        return FALSE;
    int id = LOWORD(wParam);
    if (id == IDOK) {
        if (GetDlgItem(dlg, kCopies)) {
            BOOL ok = FALSE;
            UINT n = GetDlgItemInt(dlg, kCopies, &ok, FALSE);
            // ok is FALSE for text that is not a number. Returning without EndDialog keeps the
            // dialog open so that the entry can be corrected.
            if (!ok || n < 1 || n > 999) {
                MessageBoxA(dlg, "The number of copies must be between 1 and 999.", "Print",
                    MB_OK | MB_ICONEXCLAMATION);
                return TRUE;
            }
            st->copies = (int)n;
        }
        if (GetDlgItem(dlg, kPortrait))
            st->landscape = IsDlgButtonChecked(dlg, kLandscape) == BST_CHECKED;
        EndDialog(dlg, IDOK);
        return TRUE;
    }
    if (id == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

bool ShowPrintDialog(PrintState* st)
{
    bool setup = (st->pd->Flags & PD_PRINTSETUP) != 0;
    // Below the printer's name, where its pages go, as the system's print dialog names a
    // printer's port.
    const int below = 24;
    dialogs::Template t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 300,
        86 + below, setup ? "Print Setup" : "Print");
    // SS_NOPREFIX shows an ampersand in the name or folder as it is; otherwise a folder "A&B"
    // would appear with an underlined B.
    t.Item(dialogs::kStatic, "Printer:", -1, SS_LEFT, 6, 8, 40, 8)
        .Item(dialogs::kStatic, "", kPrinterName, SS_LEFT | SS_NOPREFIX, 48, 8, 194, 8)
        .Item(dialogs::kStatic, "Where:", -1, SS_LEFT, 6, 18, 40, 8)
        .Item(dialogs::kStatic, "", kPrinterWhere, SS_LEFT | SS_NOPREFIX, 48, 18, 194, 8)
        .Item(dialogs::kStatic, "Comment:", -1, SS_LEFT, 6, 28, 40, 8)
        .Item(dialogs::kStatic, "Each page is saved there as a PNG picture.", kPrinterComment,
            SS_LEFT | SS_NOPREFIX, 48, 28, 194, 8);
    // WS_GROUP on the first radio button opens the group and WS_GROUP on OK closes it, which lets
    // the automatic buttons clear each other. The copies edit must directly follow its label,
    // since the label's mnemonic moves the focus to the next control.
    if (setup)
        t.Item(dialogs::kStatic, "Orientation:", -1, SS_LEFT, 6, 24 + below, 120, 8)
            .Item(dialogs::kButton, "P&ortrait", kPortrait,
                BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 14, 34 + below, 100, 10)
            .Item(dialogs::kButton, "L&andscape", kLandscape, BS_AUTORADIOBUTTON, 14, 48 + below,
                100, 10);
    else
        t.Item(dialogs::kStatic, "Number of &copies:", -1, SS_LEFT, 6, 28 + below, 70, 8)
            .Item(dialogs::kEdit, "", kCopies, ES_NUMBER | WS_BORDER | WS_TABSTOP, 80, 26 + below,
                30, 12);
    t.Item(dialogs::kButton, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 250, 24 + below,
         44, 14)
        .Item(dialogs::kButton, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 250, 42 + below, 44,
            14);
    INT_PTR r = DialogBoxIndirectParamA(nullptr, t.Get(), st->pd->hwndOwner, PrintProc, (LPARAM)st);
    // -1 means that the dialog could not be created. A cancel sets no error, so the two can be
    // told apart through the extended error.
    if (r == -1)
        dialogs::SetError(CDERR_INITIALIZATION);
    return r == IDOK;
}

// The test script's next print or set-up answer, if one is waiting.
std::optional<user::Scripts::Print> Scripted()
{
    auto& s = user::Script();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.prints.empty())
        return std::nullopt;
    // Copied before the pop, which destroys the queue's element. Print and page set-up share this
    // queue, so answers must be queued in the order in which the dialogs will be asked for.
    auto a = s.prints.front();
    s.prints.pop_front();
    return a;
}

// Asking for the defaults while the caller holds settings already would lose them: that is
// refused with PDERR_RETDEFFAILURE.
bool HoldsSettings(HGLOBAL devMode, HGLOBAL devNames)
{
    // True means refused, with the error already set; the caller has just to return FALSE.
    if (!devMode && !devNames)
        return false;
    dialogs::SetError(PDERR_RETDEFFAILURE);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Page set-up: orientation and margins.

enum : int {
    kLeft = 1155,
    kTop = 1156,
    kRight = 1157,
    kBottom = 1158
};

// margins and paper use the unit that mm selects, and paper is kept turned to match landscape:
// whoever changes one must swap the other.
struct SetupState {
    LPPAGESETUPDLGA psd;
    bool landscape;
    bool mm; // hundredths of millimetres, else thousandths of inches
    RECT margins;
    POINT paper;
};

// Margins are edited in inches or millimetres.
std::string Shown(int value, bool mm)
{
    char buf[32];
    // 2540 hundredths of a millimetre show as "25.4" and 1250 thousandths of an inch as "1.25".
    // Read does the reverse.
    snprintf(buf, sizeof buf, mm ? "%.1f" : "%.2f", value / (mm ? 100.0 : 1000.0));
    return buf;
}

bool Read(HWND dlg, int id, bool mm, LONG* out)
{
    char buf[32] = "";
    GetDlgItemTextA(dlg, id, buf, sizeof buf);
    char* end = nullptr;
    double v = strtod(buf, &end);
    while (end && *end == ' ')
        end++;
    // Refuses an empty field, a number followed by anything but spaces, and values outside 0 to
    // 1000. Adding 0.5 below rounds instead of truncating, since 25.4 * 100 may fall just short of
    // 2540.
    if (!end || end == buf || *end || v < 0 || v > 1000)
        return false;
    *out = (LONG)(v * (mm ? 100.0 : 1000.0) + 0.5);
    return true;
}

// Margins must leave some of the page and respect the caller's minimum.
bool MarginsFit(const SetupState* st, const RECT& m)
{
    const RECT& min = st->psd->rtMinMargin;
    bool useMin = (st->psd->Flags & PSD_MINMARGINS) != 0;
    if (useMin
        && (m.left < min.left || m.top < min.top || m.right < min.right || m.bottom < min.bottom))
        return false;
    // The sums must be strictly smaller than the paper: on a width of 8500, margins of 4250 and
    // 4250 are refused because nothing is left to print on.
    return m.left >= 0 && m.top >= 0 && m.right >= 0 && m.bottom >= 0
        && m.left + m.right < st->paper.x && m.top + m.bottom < st->paper.y;
}

INT_PTR CALLBACK SetupProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* st = (SetupState*)GetWindowLongA(dlg, DWL_USER);
    if (msg == WM_INITDIALOG) {
        st = (SetupState*)lParam;
        SetWindowLongA(dlg, DWL_USER, (LONG_PTR)st);
        CheckRadioButton(dlg, kPortrait, kLandscape, st->landscape ? kLandscape : kPortrait);
        // Walks the RECT as four LONGs in its declared order left, top, right, bottom; ids must
        // list the edit controls in that same order.
        const LONG* m = &st->margins.left;
        const int ids[4] = {kLeft, kTop, kRight, kBottom};
        for (int i = 0; i < 4; i++)
            SetDlgItemTextA(dlg, ids[i], Shown((int)m[i], st->mm).c_str());
        DWORD f = st->psd->Flags;
        if (f & PSD_DISABLEORIENTATION)
            for (int id : {kPortrait, kLandscape})
                EnableWindow(GetDlgItem(dlg, id), FALSE);
        // Disabled fields keep their text, so OK still reads the original margins back from them.
        if (f & PSD_DISABLEMARGINS)
            for (int id : ids)
                EnableWindow(GetDlgItem(dlg, id), FALSE);
        return TRUE;
    }
    if (!st || msg != WM_COMMAND)
        return FALSE;
    int id = LOWORD(wParam);
    if (id == IDOK) {
        RECT m;
        LONG* v = &m.left;
        const int ids[4] = {kLeft, kTop, kRight, kBottom};
        // After the first unreadable field the rest of m is not filled in. The test below looks at
        // ok first, so MarginsFit does not see those values.
        bool ok = true;
        for (int i = 0; i < 4; i++)
            ok = ok && Read(dlg, ids[i], st->mm, &v[i]);
        bool landscape = IsDlgButtonChecked(dlg, kLandscape) == BST_CHECKED;
        POINT paper = st->paper;
        if (landscape != st->landscape)
            std::swap(paper.x, paper.y);
        // Checks a copy, so a refusal leaves *st unchanged with the dialog open. Side margins of
        // 5000 and 4000 fail on paper 8500 wide but fit once landscape makes it 11000.
        SetupState probe = *st;
        probe.paper = paper;
        if (!ok || !MarginsFit(&probe, m)) {
            MessageBoxA(dlg, "The margins overlap or fall outside the paper.", "Page Setup",
                MB_OK | MB_ICONEXCLAMATION);
            return TRUE;
        }
        st->margins = m;
        st->landscape = landscape;
        st->paper = paper;
        EndDialog(dlg, IDOK);
        return TRUE;
    }
    if (id == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

bool ShowSetupDialog(SetupState* st)
{
    const char* unit = st->mm ? "Margins (millimetres)" : "Margins (inches)";
    dialogs::Template t(
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 200, 110, "Page Setup");
    // The template order is the Tab order, left, right, top, bottom. It may differ from the RECT
    // order because SetupProc finds the fields by id.
    t.Item(dialogs::kStatic, "Orientation:", -1, SS_LEFT, 6, 6, 120, 8)
        .Item(dialogs::kButton, "P&ortrait", kPortrait, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP,
            14, 16, 100, 10)
        .Item(dialogs::kButton, "L&andscape", kLandscape, BS_AUTORADIOBUTTON, 14, 28, 100, 10)
        .Item(dialogs::kStatic, unit, -1, SS_LEFT, 6, 46, 130, 8)
        .Item(dialogs::kStatic, "&Left:", -1, SS_LEFT, 14, 60, 24, 8)
        .Item(dialogs::kEdit, "", kLeft, WS_BORDER | WS_TABSTOP | WS_GROUP, 40, 58, 30, 12)
        .Item(dialogs::kStatic, "&Right:", -1, SS_LEFT, 80, 60, 24, 8)
        .Item(dialogs::kEdit, "", kRight, WS_BORDER | WS_TABSTOP, 106, 58, 30, 12)
        .Item(dialogs::kStatic, "&Top:", -1, SS_LEFT, 14, 78, 24, 8)
        .Item(dialogs::kEdit, "", kTop, WS_BORDER | WS_TABSTOP, 40, 76, 30, 12)
        .Item(dialogs::kStatic, "&Bottom:", -1, SS_LEFT, 80, 78, 24, 8)
        .Item(dialogs::kEdit, "", kBottom, WS_BORDER | WS_TABSTOP, 106, 76, 30, 12)
        .Item(
            dialogs::kButton, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 150, 6, 44, 14)
        .Item(dialogs::kButton, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 150, 24, 44, 14);
    INT_PTR r
        = DialogBoxIndirectParamA(nullptr, t.Get(), st->psd->hwndOwner, SetupProc, (LPARAM)st);
    if (r == -1)
        dialogs::SetError(CDERR_INITIALIZATION);
    return r == IDOK;
}

} // namespace

BOOL PageSetupDlgA(LPPAGESETUPDLGA psd)
{
    // Clears the error of an earlier call, so that FALSE with error 0 means a cancel.
    dialogs::SetError(0);
    if (!psd || psd->lStructSize != sizeof(PAGESETUPDLGA)) {
        dialogs::SetError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    SetupState st{};
    st.psd = psd;
    st.mm = (psd->Flags & PSD_INHUNDREDTHSOFMILLIMETERS) != 0;
    st.landscape = Landscape(psd->hDevMode);
    // US Letter, and one inch all round unless the caller gives its margins.
    st.paper = st.mm ? POINT{21590, 27940} : POINT{8500, 11000};
    // The paper is turned before any margins are checked against it.
    if (st.landscape)
        std::swap(st.paper.x, st.paper.y);
    LONG inch = st.mm ? 2540 : 1000;
    st.margins = (psd->Flags & PSD_MARGINS) ? psd->rtMargin : RECT{inch, inch, inch, inch};
    int copies = 1;
    if (psd->Flags & PSD_RETURNDEFAULT) {
        if (HoldsSettings(psd->hDevMode, psd->hDevNames))
            return FALSE;
    } else if (auto answer = Scripted()) {
        if (!answer->ok)
            return FALSE;
        // Swaps only on a change of orientation, and before MarginsFit, which must see the paper
        // as it will be printed.
        if (answer->landscape != st.landscape)
            std::swap(st.paper.x, st.paper.y);
        st.landscape = answer->landscape;
        if (answer->hasMargins) {
            if (!MarginsFit(&st, answer->margins)) {
                dialogs::SetError(CDERR_INITIALIZATION);
                return FALSE;
            }
            st.margins = answer->margins;
        }
    } else if (!dialogs::Interactive() || !ShowSetupDialog(&st)) {
        return FALSE;
    }
    // The copy count lives in the old block, so it is read before the block is freed and carried
    // into the new one, with 1 as the least. Up to here the caller's structure is unchanged.
    if (psd->hDevMode) {
        if (auto* dm = (DEVMODEA*)GlobalLock(psd->hDevMode);
            dm && GlobalSize(psd->hDevMode) >= sizeof(DEVMODEA))
            copies = std::max<int>(dm->dmCopies, 1);
        GlobalUnlock(psd->hDevMode);
        GlobalFree(psd->hDevMode);
    }
    psd->hDevMode = MakeDevMode(st.landscape, copies);
    if (!psd->hDevNames)
        psd->hDevNames = MakeDevNames();
    psd->ptPaperSize = st.paper;
    psd->rtMargin = st.margins;
    psd->Flags |= st.mm ? PSD_INHUNDREDTHSOFMILLIMETERS : PSD_INTHOUSANDTHSOFINCHES;
    return TRUE;
}

BOOL PrintDlgA(LPPRINTDLGA pd)
{
    dialogs::SetError(0);
    if (!pd || pd->lStructSize != sizeof(PRINTDLGA)) {
        dialogs::SetError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    // Orientation comes from the caller's DEVMODE, read before that block is freed below, and a
    // copy count of 0 starts as 1.
    PrintState st{pd, Landscape(pd->hDevMode), pd->nCopies ? pd->nCopies : 1};
    if (pd->Flags & PD_RETURNDEFAULT) {
        if (HoldsSettings(pd->hDevMode, pd->hDevNames))
            return FALSE;
    } else if (auto answer = Scripted()) {
        if (!answer->ok)
            return FALSE;
        // A scripted answer does not pass through PrintProc, so its limits of 1 to 999 are applied
        // here.
        st.copies = std::clamp(answer->copies, 1, 999);
        st.landscape = answer->landscape;
    } else if (!dialogs::Interactive() || !ShowPrintDialog(&st)) {
        return FALSE;
    }
    if (pd->hDevMode)
        GlobalFree(pd->hDevMode);
    pd->hDevMode = MakeDevMode(st.landscape, st.copies);
    if (!pd->hDevNames)
        pd->hDevNames = MakeDevNames();
    pd->nCopies = (WORD)st.copies;
    pd->hDC = nullptr;
    // A request for an information context gets the same full printer context as one for a device
    // context.
    if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) {
        pd->hDC = MakePrinterDC(st.landscape);
        if (!pd->hDC) {
            dialogs::SetError(PDERR_CREATEICFAILURE);
            return FALSE;
        }
    }
    return TRUE;
}

HDC CreateDCA(LPCSTR, LPCSTR device, LPCSTR, const DEVMODEA* mode)
{
    // Only the printer is a device here; the display has its own contexts.
    if (!device || !*device)
        return nullptr;
    // Without a mode the page is portrait. Any non-empty device name leads to the one printer.
    return MakePrinterDC(mode && mode->dmOrientation == DMORIENT_LANDSCAPE);
}

int StartDocA(HDC dc, const DOCINFOA* info)
{
    std::lock_guard<std::mutex> g(P().lock);
    auto it = P().pages.find(dc);
    // Refuses a context that is not a printer's, a second job on a context whose job is still
    // open, and a missing description.
    if (it == P().pages.end() || it->second.inDoc || !info)
        return SP_ERROR;
    it->second.inDoc = true;
    it->second.doc = info->lpszDocName ? info->lpszDocName : "";
    it->second.pages = 0;
    // Each job starts looking at number 1 again, and WritePage skips what earlier jobs with the
    // same name have left.
    it->second.number = 0;
    // The counter is shared by all printers and is guarded by the lock held here.
    static int jobs = 0;
    return ++jobs;
}

int StartPage(HDC dc)
{
    std::lock_guard<std::mutex> g(P().lock);
    auto it = P().pages.find(dc);
    if (it == P().pages.end() || !it->second.inDoc || it->second.inPage)
        return SP_ERROR;
    it->second.inPage = true;
    RECT all{0, 0, it->second.width, it->second.height};
    // The next page reuses the same pixels, so the previous page's drawing has to be wiped first.
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    return 1;
}

int EndPage(HDC dc)
{
    Page page;
    {
        std::lock_guard<std::mutex> g(P().lock);
        auto it = P().pages.find(dc);
        if (it == P().pages.end() || !it->second.inPage)
            return SP_ERROR;
        it->second.inPage = false;
        it->second.pages++;
        // The copy shares ownership of the pixels, so they stay valid after the lock is released
        // even if another thread sweeps the entry away.
        page = it->second;
    }
    std::string folder = PrintFolder();
    // The result is ignored because the folder usually exists already. If it cannot be made,
    // creating the temporary file fails and WritePage answers 0.
    mkdir(folder.c_str(), 0755);
    const int taken = WritePage(page, folder + "/" + SafeName(page.doc), page.number + 1);
    if (!taken)
        return SP_ERROR;
    std::lock_guard<std::mutex> g(P().lock);
    // Looked up again, since the entry may have gone while the file was written without the lock.
    // Storing the number taken lets the next page start just after it.
    auto it = P().pages.find(dc);
    if (it != P().pages.end())
        it->second.number = taken;
    return 1;
}

int EndDoc(HDC dc)
{
    std::lock_guard<std::mutex> g(P().lock);
    auto it = P().pages.find(dc);
    if (it == P().pages.end() || !it->second.inDoc)
        return SP_ERROR;
    it->second.inDoc = false;
    // A page still open is dropped without being written, as only EndPage writes files.
    it->second.inPage = false;
    return 1;
}

// Pages already finished stay in the folder; an abort ends the job just as EndDoc does.
int AbortDoc(HDC dc) { return EndDoc(dc); }
