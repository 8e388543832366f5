/*
 * Puts text on the clipboard through a data source subclass and reads it back with the plain
 * clipboard calls and a desktop helper. A counter raised in the destructor shows when the
 * clipboard lets go of a source. The sources are made with new and not deleted by the test,
 * because the clipboard holds and ends them. OLE has to be initialised before the first SetText.
 */
#include "mfc/COleDataSource.h"
#include "win32/desktop.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

int destroyed = 0;

// As the compile dialog's clipboard source uses it.
struct TextSource : COleDataSource {
    ~TextSource() override { destroyed++; }
    BOOL SetText(const char* text)
    {
        // Clears what an earlier call cached, so one object can be filled twice.
        Empty();
        HGLOBAL h = GlobalAlloc(GMEM_FIXED, strlen(text) + 1);
        if (!h)
            return FALSE;
        memcpy(GlobalLock(h), text, strlen(text) + 1);
        GlobalUnlock(h);
        // The cache takes the handle over, so no GlobalFree follows.
        CacheGlobalData(CF_TEXT, h);
        SetClipboard();
        return TRUE;
    }
};

std::string ClipboardText()
{
    if (!OpenClipboard(nullptr))
        return "<not open>";
    HANDLE h = GetClipboardData(CF_TEXT);
    std::string s = h ? static_cast<const char*>(GlobalLock(h)) : "<none>";
    if (h)
        GlobalUnlock(h);
    CloseClipboard();
    return s;
}

} // namespace

TEST(COleDataSource, TextReachesTheClipboardWhichOwnsTheSource)
{
    EXPECT_TRUE(AfxOleInit());
    destroyed = 0;
    auto* first = new TextSource;
    ASSERT_TRUE(first->SetText("line 1\r\nline 2\r\n"));
    EXPECT_EQ(ClipboardText(), "line 1\r\nline 2\r\n");
    char desktop[64];
    ASSERT_GT(KelborGetClipboardText(desktop, sizeof desktop), 0);
    EXPECT_STREQ(desktop, "line 1\nline 2\n");
    EXPECT_EQ(COleDataSource::GetClipboardOwner(), first);

    auto* second = new TextSource;
    ASSERT_TRUE(second->SetText("next"));
    EXPECT_EQ(destroyed, 1) << "the clipboard let go of the first source";
    EXPECT_EQ(ClipboardText(), "next");
    // Setting the text again on the owner keeps it.
    ASSERT_TRUE(second->SetText("again"));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(ClipboardText(), "again");
    // Flushing leaves a copy of the data behind and releases the source.
    COleDataSource::FlushClipboard();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(ClipboardText(), "again") << "the text stays after the source goes";
}
