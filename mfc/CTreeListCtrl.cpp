// Item texts of any length, and image list objects for the handles the controls hold.
#include "mfc/CTreeListCtrl.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

// An image list object that leaves its list alone when it goes.
struct BorrowedImageList : CImageList {
    ~BorrowedImageList() override { Detach(); }
};

// Asks with a buffer twice as large until the text fits.
template <class F>
CString ReadGrowing(F read)
{
    for (size_t size = 256;; size *= 2) {
        std::string buf(size, '\0');
        int got = read(buf.data(), (int)size);
        if (got < (int)size - 1 || size >= ((size_t)1 << 26))
            return CString(buf.c_str());
    }
}

} // namespace

CImageList* AfxImageListFromHandle(HIMAGELIST list)
{
    if (!list)
        return nullptr;
    static std::mutex lock;
    static auto* known = new std::map<HIMAGELIST, std::unique_ptr<BorrowedImageList>>();
    std::lock_guard<std::mutex> g(lock);
    auto& slot = (*known)[list];
    if (!slot) {
        slot = std::make_unique<BorrowedImageList>();
        slot->Attach(list);
    }
    return slot.get();
}

CString CListCtrl::GetItemText(int index, int subItem) const
{
    return ReadGrowing([&](char* buf, int size) { return GetItemText(index, subItem, buf, size); });
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const
{
    return ReadGrowing([&](char* buf, int size) {
        TVITEMA it{};
        it.mask = TVIF_TEXT;
        it.hItem = item;
        it.pszText = buf;
        it.cchTextMax = size;
        if (!GetItem(&it))
            return 0;
        return (int)strlen(buf);
    });
}
