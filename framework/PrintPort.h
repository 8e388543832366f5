// Printing: a port whose open runs the print dialog and starts a document and a page on the
// chosen printer, whose drawing goes to the printer's device context, and whose close ends the
// page and the document. Every frame has one; the printer set-up record is shared by all, so a
// printer chosen in one frame stays chosen for every job.
#pragma once

#include <cstdint>

#include "platform/Port.h"
#include "win32/commdlg.h"

class PrintPort : public Port {
public:
    // Kind -5, the shared record filled with the default printer's settings.
    void Init();
    // Frees the shared DEVMODE and DEVNAMES (the next use starts from the default printer
    // again), then the port.
    void Dispose();

    // The printer set-up dialog: 0 after a choice, non-zero when cancelled.
    int DoPageSetup() { return PageSetup(); }
    int PageSetup();

    // 0 when a page is ready to draw on; 1 when cancelled or the document or page could not be
    // started; -1 without a printer device context.
    int Open() override;
    // The status: 0 when the page and the document were finished.
    int Close() override;
    int GetDepth() override { return 1; }
    void GetBounds(RECT* out) const override;
    // The page bounds through the argument; the printer's device context.
    HDC AcquireDC(RECT* bounds) override;
    int BeginDraw() override
    {
        ++nestCount_;
        return 0;
    }
    void EndDraw() override
    {
        if (nestCount_ > 0)
            --nestCount_;
    }

    void StartPage();
    void EndPage();
    // The print dialog for a job: 0, 1 when cancelled, -1 without a device context.
    int ChooseForJob();

    int32_t GetStatus() const { return status_; }
    int GetPrinterInstalled() const { return printerInstalled_; }
    void SetPrinterInstalled(int installed) { printerInstalled_ = installed; }
    HDC GetPrinterDC() const { return printerDC_; }
    const char* GetJobName() const { return jobName_; }

private:
    int SetMapping(int h, int v);
    void BeginDrawing();
    void EndDrawing();
    void StartDocument();
    void FinishDocument();

    RECT bounds_{0, 0, 1, 1};
    int resolutionH_ = 72, resolutionV_ = 72;
    int32_t status_ = 0;
    int printerInstalled_ = 0;
    char jobName_[256] = {};
    HDC printerDC_ = nullptr;
    bool documentStarted_ = false;
    bool drawing_ = false;
    int savedFlash_ = 0;
};

// The print dialog loop on the shared record: refuses plotters and text-only printers.
struct PrintJob {
    static int ChoosePrinter();
};

// The printer set-up record every print port shares.
PRINTDLGA* SharedPrintRecord();
// Whether the Windows profile names a default printer.
int IsPrinterInstalled();
