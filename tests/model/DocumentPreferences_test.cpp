// A new document starts from the user's preferences file; a damaged file gives the defaults and
// is left on disk as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "model/Document.h"
#include "platform/File.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "win32/windows.h"

namespace {

std::filesystem::path UserPreferencesPath()
{
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    return std::filesystem::path(windows) / "KELBOR" / "GridWork.DAT";
}

std::string UserPreferencesBytes()
{
    std::ifstream in(UserPreferencesPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int NewDocumentCount()
{
    auto* d = new DesignDocument;
    EXPECT_EQ(d->Init(), 0);
    const int count = d->GetPreferences()->Navigation()->count;
    delete d;
    return count;
}

TEST(DocumentPreferencesTest, NewDocumentsStartFromTheUserPreferencesFile)
{
    std::filesystem::remove_all(UserPreferencesPath().parent_path());
    const int defaultCount = Preferences().Navigation()->count;
    EXPECT_EQ(NewDocumentCount(), defaultCount) << "without a file, the defaults";

    Preferences saved;
    saved.Navigation()->count = defaultCount + 3;
    ASSERT_EQ(saved.TransferFile(kFileSave), 0);
    EXPECT_EQ(NewDocumentCount(), defaultCount + 3);

    // Cut short: the defaults, and the file stays as it was for the user to mend or replace.
    const std::string whole = UserPreferencesBytes();
    ASSERT_GT(whole.size(), 40u);
    const std::string damaged = whole.substr(0, whole.size() - 4);
    std::ofstream(UserPreferencesPath(), std::ios::binary | std::ios::trunc) << damaged;
    EXPECT_EQ(NewDocumentCount(), defaultCount);
    EXPECT_EQ(UserPreferencesBytes(), damaged);
    std::filesystem::remove_all(UserPreferencesPath().parent_path());
}

} // namespace
