// The print dialog and the one printer behind it. The printer's device context is an offscreen
// page; each finished page is written as a PNG file. PD_RETURNDEFAULT answers without a dialog;
// otherwise, where a person can answer, a small dialog asks for copies (or, for the set-up, the
// orientation); elsewhere it cancels.
#include "win32/dialogs/dialogs_internal.h"
#include "win32/internal/surface.h"
#include "win32/kernel_hooks.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char kPrinter[] = "Kelbor PNG Printer";
const char kDriver[] = "winspool";
const char kOutput[] = "PNG:";
// US Letter at 100 dots per inch.
const int kPageShort = 850, kPageLong = 1100;

enum : int {
    kCopies = 1154,
    kPortrait = 1056,
    kLandscape = 1057,
    kName = 1093
};

struct Page {
    std::shared_ptr<std::vector<uint32_t>> pixels;
    std::shared_ptr<Win32Surface> surface;
    int width = 0, height = 0;
    bool inDoc = false, inPage = false;
    std::string doc;
    int pages = 0;
};

struct Printers {
    std::mutex lock;
    std::map<HDC, Page> pages;
};

Printers& P()
{
    static Printers* p = new Printers();
    return *p;
}

// Frees what printer contexts the program has deleted left behind.
void Sweep()
{
    std::lock_guard<std::mutex> g(P().lock);
    for (auto it = P().pages.begin(); it != P().pages.end();) {
        if (GetObjectType(it->first) == 0) {
            it = P().pages.erase(it); // the page's memory goes with it
        } else {
            ++it;
        }
    }
}

HDC MakePrinterDC(bool landscape)
{
    Sweep();
    int w = landscape ? kPageLong : kPageShort, h = landscape ? kPageShort : kPageLong;
    // A surface context, so that the page's size is the device's size.
    Page page;
    page.pixels = std::make_shared<std::vector<uint32_t>>((size_t)w * h, 0xFFFFFFu);
    page.surface = std::make_shared<Win32Surface>(Win32Surface{page.pixels->data(), w, h, w});
    page.width = w;
    page.height = h;
    HDC dc = GdiCreateSurfaceDC(page.surface.get(), 0, 0, nullptr);
    if (!dc)
        return nullptr;
    RECT all{0, 0, w, h};
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    std::lock_guard<std::mutex> g(P().lock);
    P().pages[dc] = page;
    return dc;
}

std::string PrintFolder()
{
    const char* f = getenv("KELBOR_PRINT_FOLDER");
    if (f && *f)
        return f;
    return kelbor::HomeDirectory() + "/Prints";
}

// A document name as part of a file name: no folders, no hidden files.
std::string SafeName(const std::string& doc)
{
    std::string out;
    for (char c : doc)
        out += (isalnum((unsigned char)c) || c == ' ' || c == '-' || c == '_' || c == '.') ? c
                                                                                           : '_';
    while (!out.empty() && out[0] == '.')
        out.erase(0, 1);
    if (out.size() > 64)
        out.resize(64);
    return out.empty() ? "Document" : out;
}

bool EncodePng(FILE* f, const std::vector<uint32_t>& px, int width, int height)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row((size_t)width * 3);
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
bool WritePage(const Page& page, const std::string& path)
{
    GdiLockSurfaces();
    std::vector<uint32_t> px = *page.pixels;
    GdiUnlockSurfaces();
    std::string tmp = path + ".tmp";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f)
        return false;
    bool ok = EncodePng(f, px, page.width, page.height);
    ok = fflush(f) == 0 && ok;
    ok = fclose(f) == 0 && ok;
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

HGLOBAL MakeDevNames()
{
    size_t size = sizeof(DEVNAMES) + sizeof kDriver + sizeof kPrinter + sizeof kOutput;
    HGLOBAL h = GlobalAlloc(GHND, size);
    auto* dn = (DEVNAMES*)GlobalLock(h);
    if (!dn)
        return h;
    char* base = (char*)dn;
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
    HGLOBAL h = GlobalAlloc(GHND, sizeof(DEVMODEA));
    if (auto* dm = (DEVMODEA*)GlobalLock(h)) {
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
    if (!mode || GlobalSize(mode) < sizeof(DEVMODEA))
        return false;
    auto* dm = (DEVMODEA*)GlobalLock(mode);
    bool l = dm && dm->dmOrientation == DMORIENT_LANDSCAPE;
    GlobalUnlock(mode);
    return l;
}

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
        SetDlgItemTextA(dlg, kName, kPrinter);
        if (GetDlgItem(dlg, kCopies))
            SetDlgItemInt(dlg, kCopies, (UINT)st->copies, FALSE);
        if (GetDlgItem(dlg, kPortrait))
            CheckRadioButton(dlg, kPortrait, kLandscape, st->landscape ? kLandscape : kPortrait);
        return TRUE;
    }
    if (!st || msg != WM_COMMAND)
        return FALSE;
    int id = LOWORD(wParam);
    if (id == IDOK) {
        if (GetDlgItem(dlg, kCopies)) {
            BOOL ok = FALSE;
            UINT n = GetDlgItemInt(dlg, kCopies, &ok, FALSE);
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
    dialogs::Template t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 200, 86,
        setup ? "Print Setup" : "Print");
    t.Item(dialogs::kStatic, "Printer:", -1, SS_LEFT, 6, 8, 40, 8)
        .Item(dialogs::kStatic, "", kName, SS_LEFT | SS_NOPREFIX, 48, 8, 146, 8);
    if (setup)
        t.Item(dialogs::kStatic, "Orientation:", -1, SS_LEFT, 6, 24, 120, 8)
            .Item(dialogs::kButton, "P&ortrait", kPortrait,
                BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 14, 34, 100, 10)
            .Item(dialogs::kButton, "L&andscape", kLandscape, BS_AUTORADIOBUTTON, 14, 48, 100, 10);
    else
        t.Item(dialogs::kStatic, "Number of &copies:", -1, SS_LEFT, 6, 28, 70, 8)
            .Item(dialogs::kEdit, "", kCopies, ES_NUMBER | WS_BORDER | WS_TABSTOP, 80, 26, 30, 12);
    t.Item(dialogs::kButton, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 150, 24, 44, 14)
        .Item(dialogs::kButton, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 150, 42, 44, 14);
    INT_PTR r = DialogBoxIndirectParamA(nullptr, t.Get(), st->pd->hwndOwner, PrintProc, (LPARAM)st);
    if (r == -1)
        dialogs::SetError(CDERR_INITIALIZATION);
    return r == IDOK;
}

} // namespace

BOOL PrintDlgA(LPPRINTDLGA pd)
{
    dialogs::SetError(0);
    if (!pd || pd->lStructSize != sizeof(PRINTDLGA)) {
        dialogs::SetError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    PrintState st{pd, Landscape(pd->hDevMode), pd->nCopies ? pd->nCopies : 1};
    if (pd->Flags & PD_RETURNDEFAULT) {
        // The caller must not hold settings already: they would be lost.
        if (pd->hDevMode || pd->hDevNames) {
            dialogs::SetError(PDERR_RETDEFFAILURE);
            return FALSE;
        }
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
    return MakePrinterDC(mode && mode->dmOrientation == DMORIENT_LANDSCAPE);
}

int StartDocA(HDC dc, const DOCINFOA* info)
{
    std::lock_guard<std::mutex> g(P().lock);
    auto it = P().pages.find(dc);
    if (it == P().pages.end() || it->second.inDoc || !info)
        return SP_ERROR;
    it->second.inDoc = true;
    it->second.doc = info->lpszDocName ? info->lpszDocName : "";
    it->second.pages = 0;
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
        page = it->second;
    }
    std::string folder = PrintFolder();
    mkdir(folder.c_str(), 0755);
    char number[16];
    snprintf(number, sizeof number, " %03d.png", page.pages);
    if (!WritePage(page, folder + "/" + SafeName(page.doc) + number))
        return SP_ERROR;
    return 1;
}

int EndDoc(HDC dc)
{
    std::lock_guard<std::mutex> g(P().lock);
    auto it = P().pages.find(dc);
    if (it == P().pages.end() || !it->second.inDoc)
        return SP_ERROR;
    it->second.inDoc = false;
    it->second.inPage = false;
    return 1;
}

int AbortDoc(HDC dc) { return EndDoc(dc); }
