// The class library's data source for the clipboard, as far as the programs use it: blocks of
// global memory offered in clipboard formats. It renders at once into the system's clipboard;
// from SetClipboard on, the clipboard owns the object and deletes it when the next data source
// takes the clipboard (or at FlushClipboard).
#pragma once
#include <win32/windows.h>

#include <utility>
#include <vector>

typedef WORD CLIPFORMAT;
struct FORMATETC;
typedef FORMATETC* LPFORMATETC;

class COleDataSource {
public:
    COleDataSource() = default;
    virtual ~COleDataSource();
    COleDataSource(const COleDataSource&) = delete;
    COleDataSource& operator=(const COleDataSource&) = delete;

    // The source owns the block from here on and frees it when emptied or destroyed.
    void CacheGlobalData(CLIPFORMAT format, HGLOBAL data, LPFORMATETC etc = nullptr);
    void Empty();
    // Puts copies of the cached blocks on the clipboard and hands this object to it. The object
    // must have been made with new.
    void SetClipboard();
    static void FlushClipboard();
    static COleDataSource* GetClipboardOwner();

private:
    std::vector<std::pair<CLIPFORMAT, HGLOBAL>> m_cache;
};

// OLE needs no start-up here; both answer as the library does when all is well.
BOOL AfxOleInit();
void AfxEnableControlContainer();
