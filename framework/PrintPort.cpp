/*
 * Takes a print job from the printer dialog to the finished document. ChoosePrinter runs the
 * dialog on one PRINTDLGA shared by every port, and ChooseForJob moves the device context it
 * yields out of that record into the port. Open then goes through BeginDrawing, StartDocument and
 * StartPage, and Close undoes them in reverse before it deletes the context. Failures on the way
 * collect in status_, which decides between EndDoc and AbortDoc at the end.
 */
#include "framework/PrintPort.h"

#include <cstdio>
#include <cstring>

#include "framework/Framework.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"

namespace {

// The base setting: the printer's own copies and collation, a device context back, no page
// numbers, no selection.
constexpr DWORD kPrintBaseFlags = 0x4010C;
// Values that GetDeviceCaps gives for TECHNOLOGY: DT_PLOTTER and DT_CHARSTREAM. A raster printer
// reports another value and is accepted.
constexpr int kTechnologyPlotter = 0;
constexpr int kTechnologyCharStream = 4;

// A zero lStructSize marks the record as not yet filled; Init tests for it.
PRINTDLGA g_printRecord{};

HWND PrintOwnerWindow()
{
    FrameWindow* front = FrontDocumentWindow();
    return front ? front->GetHWND() : nullptr;
}

// The focused pane steps aside while a print dialog runs: no pane is the drawing port then.
class PrintPaneAside {
public:
    // Shown within an inner block, so that the focus comes back as soon as the dialog returns,
    // before the caller goes on with the record.
    PrintPaneAside() : pane_(GetFocusedPane())
    {
        if (pane_)
            pane_->Unfocus();
        SetFocusedPane(nullptr);
    }
    ~PrintPaneAside()
    {
        if (pane_)
            pane_->Focus();
    }

private:
    Pane* pane_;
};

} // namespace

PRINTDLGA* SharedPrintRecord() { return &g_printRecord; }

int IsPrinterInstalled()
{
    char device[128] = {};
    // The profile's "device" entry names the default printer. Only its first character is tested,
    // so a name cut at 127 characters gives the same answer.
    GetProfileStringA("windows", "device", "", device, sizeof device);
    return device[0] != 0 ? 1 : 0;
}

int PrintJob::ChoosePrinter()
{
    PRINTDLGA& pd = g_printRecord;
    // A refused printer brings the dialog up again; the loop ends with an accepted printer, a
    // cancel or a missing device context.
    for (;;) {
        if (!PrintDlgA(&pd))
            return 1;
        // The dialog can name a printer without handing back a context. One is then created from
        // DEVNAMES, whose offsets count characters from the start of that block, so both blocks
        // stay locked until CreateDCA has read them.
        if (!pd.hDC && pd.hDevNames) {
            if (auto* names = static_cast<DEVNAMES*>(GlobalLock(pd.hDevNames))) {
                const char* base = reinterpret_cast<const char*>(names);
                auto* mode
                    = pd.hDevMode ? static_cast<const DEVMODEA*>(GlobalLock(pd.hDevMode)) : nullptr;
                pd.hDC = CreateDCA(base + names->wDriverOffset, base + names->wDeviceOffset,
                    base + names->wOutputOffset, mode);
                if (pd.hDevMode)
                    GlobalUnlock(pd.hDevMode);
                GlobalUnlock(pd.hDevNames);
            }
        }
        // A request for the defaults shows no dialog, so there is no choice to refuse and a
        // missing context is no failure.
        if (pd.Flags & PD_RETURNDEFAULT)
            return 0;
        if (!pd.hDC)
            return -1;
        const int technology = GetDeviceCaps(pd.hDC, TECHNOLOGY);
        if (technology == kTechnologyPlotter) {
            AlertBox("Gridwork does not support plotters.  Please choose a different printer.");
        } else if (technology == kTechnologyCharStream) {
            AlertBox(
                "Gridwork does not support text-only printers.  Please choose a different printer.");
        } else {
            return 0;
        }
        // The refused printer's context goes before the next round; left in place, it would leak,
        // and the test for an absent hDC would see the old one.
        DeleteDC(pd.hDC);
        pd.hDC = nullptr;
    }
}

void PrintPort::Init()
{
    SetKind(kPortPrintJob);
    status_ = 0;
    // The record is shared: only the first port fills it, so that a chosen printer stays.
    if (g_printRecord.lStructSize == 0) {
        std::memset(&g_printRecord, 0, sizeof g_printRecord);
        g_printRecord.lStructSize = sizeof(PRINTDLGA);
        g_printRecord.Flags = kPrintBaseFlags;
        g_printRecord.nCopies = 1;
    }
    printerInstalled_ = IsPrinterInstalled();
    bounds_ = RECT{0, 0, 1, 1};
    // PrintDlg accepts PD_RETURNDEFAULT only while both handles are null. The flag is taken off
    // again afterwards, or later calls would fetch defaults instead of showing the dialog.
    if (!g_printRecord.hDevMode && !g_printRecord.hDevNames) {
        g_printRecord.Flags |= PD_RETURNDEFAULT;
        PageSetup();
        g_printRecord.Flags &= ~DWORD(PD_RETURNDEFAULT);
    }
    resolutionH_ = 72;
    resolutionV_ = 72;
}

void PrintPort::Dispose()
{
    if (printerDC_) {
        DeleteDC(printerDC_);
        printerDC_ = nullptr;
    }
    // These handles belong to the shared record, so they are nulled once freed: other ports still
    // read it, and the next Init sees two nulls and fetches the defaults again. lStructSize stays
    // set, so flags and copies are kept.
    if (g_printRecord.hDevMode)
        GlobalFree(g_printRecord.hDevMode);
    if (g_printRecord.hDevNames)
        GlobalFree(g_printRecord.hDevNames);
    g_printRecord.hDevMode = nullptr;
    g_printRecord.hDevNames = nullptr;
    delete this;
}

int PrintPort::PageSetup()
{
    PRINTDLGA& pd = g_printRecord;
    const DWORD saved = pd.Flags;
    pd.hwndOwner = PrintOwnerWindow();
    // Set-up needs no context to draw on: an information context is enough for the technology test
    // in ChoosePrinter, and it is deleted below. The saved flags go back so that the next job asks
    // for a real device context.
    pd.Flags = (pd.Flags & ~DWORD(PD_RETURNDC)) | PD_PRINTSETUP | PD_RETURNIC;
    int r;
    {
        PrintPaneAside aside;
        r = PrintJob::ChoosePrinter();
    }
    if (pd.hDC) {
        DeleteDC(pd.hDC);
        pd.hDC = nullptr;
    }
    pd.Flags = saved;
    return r;
}

int PrintPort::ChooseForJob()
{
    PRINTDLGA& pd = g_printRecord;
    pd.hwndOwner = PrintOwnerWindow();
    // Cleared first, so that a cancelled dialog leaves printerDC_ null and not an older handle.
    pd.hDC = nullptr;
    status_ = 0;
    int r;
    {
        PrintPaneAside aside;
        r = PrintJob::ChoosePrinter();
    }
    // Ownership passes to the port here: Open, Close or Dispose deletes the context, and the
    // record no longer refers to it.
    printerDC_ = pd.hDC;
    pd.hDC = nullptr;
    return r;
}

int PrintPort::SetMapping(int h, int v)
{
    resolutionH_ = h;
    resolutionV_ = v;
    return 0;
}

void PrintPort::BeginDrawing()
{
    jobName_[0] = 0;
    if (FrameWindow* front = FrontDocumentWindow()) {
        char title[600] = {};
        front->GetTitle(title);
        // strncpy adds no terminator when the title fills the buffer, so the last byte is set by
        // hand; a longer title is cut to 255 bytes. StartDocument passes this name on, so
        // BeginDrawing has to come first.
        std::strncpy(jobName_, title, sizeof jobName_ - 1);
        jobName_[sizeof jobName_ - 1] = 0;
    }
    if (!printerDC_) {
        status_ = -1;
        EndDrawing();
        return;
    }
    dc_ = printerDC_;
    SelectDrawingObjects();
    SetCurrentDC(dc_);
    drawing_ = true;
}

void PrintPort::EndDrawing()
{
    // drawing_ is true only after SelectDrawingObjects has run, which lets BeginDrawing call this
    // on its failure path with nothing to restore.
    if (drawing_)
        RestoreDrawingObjects();
    drawing_ = false;
    dc_ = nullptr;
}

void PrintPort::StartDocument()
{
    documentStarted_ = false;
    if (!printerDC_) {
        status_ = -1;
        return;
    }
    DOCINFOA info{};
    info.cbSize = 20;
    info.lpszDocName = jobName_;
    if (StartDocA(printerDC_, &info) <= 0) {
        status_ = -1;
        return;
    }
    documentStarted_ = true;
}

void PrintPort::StartPage()
{
    if (::StartPage(printerDC_) <= 0)
        status_ = -1;
}

void PrintPort::EndPage()
{
    // Only a negative result replaces the status, so a good page end does not wipe out an earlier
    // error.
    const int r = ::EndPage(printerDC_);
    if (r < 0)
        status_ = r;
}

void PrintPort::FinishDocument()
{
    if (!documentStarted_)
        return;
    documentStarted_ = false;
    // Any non-zero status discards the document, but only a negative one brings up the alert.
    // Clearing documentStarted_ first makes a second call do nothing.
    if (status_ != 0) {
        AbortDoc(printerDC_);
        if (status_ < 0)
            AlertBox("An error occurred while printing");
    } else {
        EndDoc(printerDC_);
    }
}

int PrintPort::Open()
{
    if (int r = ChooseForJob())
        return r;
    if (int r = SetMapping(72, 72))
        return r;
    BeginDrawing();
    if (status_ != 0)
        return -1;
    // Suspended only once drawing has begun; each later way out, here or in Close, hands the saved
    // value back.
    savedFlash_ = SuspendFlashGraphics(1);
    StartDocument();
    if (status_ == 0) {
        RECT page;
        GetBounds(&page);
        if (status_ == 0)
            StartPage();
        if (status_ == 0)
            return 0;
        if (documentStarted_)
            EndPage();
    }
    FinishDocument();
    // The drawing objects leave the context before it is deleted.
    EndDrawing();
    SuspendFlashGraphics(savedFlash_);
    DeleteDC(printerDC_);
    printerDC_ = nullptr;
    return 1;
}

int PrintPort::Close()
{
    EndPage();
    FinishDocument();
    const int result = status_;
    EndDrawing();
    SuspendFlashGraphics(savedFlash_);
    if (printerDC_)
        DeleteDC(printerDC_);
    printerDC_ = nullptr;
    return result;
}

void PrintPort::GetBounds(RECT* out) const
{
    const int w = printerDC_ ? GetDeviceCaps(printerDC_, HORZRES) : 0;
    const int h = printerDC_ ? GetDeviceCaps(printerDC_, VERTRES) : 0;
    *out = RECT{0, 0, w, h};
    // An empty page counts as an error even though the method is const, so a call without a
    // printer context also sets the status to 1. ChooseForJob resets it for the next job.
    if (w <= 0 || h <= 0)
        const_cast<PrintPort*>(this)->status_ = 1;
}

HDC PrintPort::AcquireDC(RECT* bounds)
{
    if (bounds)
        GetBounds(bounds);
    return printerDC_;
}

// ---- The windows' page-setup records --------------------------------------------------------

PrintPort* Window::GetPrintSettings() { return owner_ ? owner_->GetPrintSettings() : nullptr; }
