/*
 * Holds global memory blocks by clipboard format and copies them to the system clipboard. The
 * static pointer names the one source handed over by SetClipboard; that source lives until another
 * replaces it, FlushClipboard runs or it is deleted directly. Deleting it does not touch the
 * copies already on the clipboard.
 */
#include "mfc/COleDataSource.h"

#include <cstring>

namespace {

COleDataSource* clipboardOwner = nullptr;

HGLOBAL Copy(HGLOBAL from)
{
    SIZE_T size = GlobalSize(from);
    HGLOBAL to = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
    if (!to)
        return nullptr;
    const void* src = GlobalLock(from);
    void* dst = GlobalLock(to);
    if (src && dst && size)
        memcpy(dst, src, size);
    GlobalUnlock(to);
    GlobalUnlock(from);
    return to;
}

} // namespace

COleDataSource::~COleDataSource()
{
    if (clipboardOwner == this)
        clipboardOwner = nullptr;
    Empty();
}

void COleDataSource::CacheGlobalData(CLIPFORMAT format, HGLOBAL data, LPFORMATETC)
{
    if (!data)
        return;
    for (auto& entry : m_cache)
        if (entry.first == format) {
            // Storing the same handle again must not free the block that is about to be kept.
            if (entry.second != data)
                GlobalFree(entry.second);
            entry.second = data;
            return;
        }
    m_cache.emplace_back(format, data);
}

void COleDataSource::Empty()
{
    for (auto& entry : m_cache)
        GlobalFree(entry.second);
    m_cache.clear();
}

void COleDataSource::SetClipboard()
{
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        // Windows owns a block once SetClipboardData accepts it, so it gets a copy, and the copy
        // is freed here only when refused.
        for (auto& entry : m_cache)
            if (HGLOBAL copy = Copy(entry.second))
                if (!SetClipboardData(entry.first, copy))
                    GlobalFree(copy);
        CloseClipboard();
    }
    if (clipboardOwner != this) {
        COleDataSource* previous = clipboardOwner;
        // Set before the delete: the old source's destructor clears the pointer if it still names
        // that source.
        clipboardOwner = this;
        delete previous;
    }
}

void COleDataSource::FlushClipboard()
{
    COleDataSource* owner = clipboardOwner;
    clipboardOwner = nullptr;
    delete owner;
}

COleDataSource* COleDataSource::GetClipboardOwner() { return clipboardOwner; }

BOOL AfxOleInit() { return TRUE; }

void AfxEnableControlContainer() {}
