// The settings dialogs as the running program opens them: from the Options listing, the menu
// and the file list's commands, driven by input; what they store is checked in the settings
// file at exit and, where the program reads it at start-up, after a restart.
#include "PakbenchFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>

#include <filesystem>

namespace fs = std::filesystem;
using ::testing::ElementsAre;

namespace {

std::vector<std::string> ListViewRows(HWND dialog, int id)
{
    std::vector<std::string> rows;
    HWND list = ::GetDlgItem(dialog, id);
    int n = (int)::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
        std::string row;
        for (int sub = 0; sub < 2; ++sub) {
            char text[256] = "";
            LVITEMA it{};
            it.iSubItem = sub;
            it.pszText = text;
            it.cchTextMax = sizeof text;
            ::SendMessageA(list, LVM_GETITEMTEXTA, (WPARAM)i, (LPARAM)&it);
            row += sub ? std::string(" ") + text : text;
        }
        rows.push_back(row);
    }
    return rows;
}

int ListViewRow(HWND dialog, int id, const std::string& first)
{
    HWND list = ::GetDlgItem(dialog, id);
    int n = (int)::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
        char text[256] = "";
        LVITEMA it{};
        it.pszText = text;
        it.cchTextMax = sizeof text;
        ::SendMessageA(list, LVM_GETITEMTEXTA, (WPARAM)i, (LPARAM)&it);
        if (first == text)
            return i;
    }
    return -1;
}

void ClickListViewRow(HWND dialog, int id, int row)
{
    HWND list = ::GetDlgItem(dialog, id);
    RECT r{};
    r.left = LVIR_LABEL;
    ASSERT_TRUE(::SendMessageA(list, LVM_GETITEMRECT, (WPARAM)row, (LPARAM)&r));
    ::SendMessageA(list, LVM_ENSUREVISIBLE, (WPARAM)row, FALSE);
    ::SendMessageA(list, LVM_GETITEMRECT, (WPARAM)row, (LPARAM)&r);
    POINT p{r.left + 4, (r.top + r.bottom) / 2};
    ::ClientToScreen(list, &p);
    TestClick(p.x, p.y);
    TestPump(300);
}

// A click on the button, queued only: a button that opens another dialog runs that dialog's
// loop when the click goes through, and the next step runs inside it.
void Press(HWND dialog, int id)
{
    RECT r;
    ::GetWindowRect(::GetDlgItem(dialog, id), &r);
    TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

} // namespace

class PakbenchSettingsTest : public PakbenchProgramTest {};

// Valid File Types from the Options listing: a row deleted and a type added through New File
// Type; the list is written at exit and the next start lists by it.
TEST_F(PakbenchSettingsTest, FileTypesOptionEditsTheKnownTypesOfTheProgram)
{
    WriteSettings();
    WriteBytes("quake/id1/notes.xyz", "some notes");
    Start();
    std::vector<std::string> shown;
    int bspRow = -1;
    EXPECT_TRUE(InOption("File Types", "Valid File Types",
        {[&](HWND d) {
             shown = ListViewRows(d, 1088);
             bspRow = ListViewRow(d, 1088, "bsp");
             ASSERT_NE(bspRow, -1);
             ClickListViewRow(d, 1088, bspRow);
             editortest::ClickItem(d, 1019);
         },
            [&](HWND d) { Press(d, 1090); },
            [&](HWND) {
                HWND type = FindWindowA(nullptr, "New File Type");
                ASSERT_NE(type, nullptr);
                TestTypeText("XYZ");
                TestKeyPress(VK_TAB);
                TestTypeText("Notes Of Mine");
                Press(type, 1051);
            },
            [&](HWND d) { editortest::ClickItem(d, IDOK); }}));
    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(shown.size(), 32u);
    EXPECT_EQ(list->m_settings.m_ValidFileTypes.size(), 32u);
    EXPECT_EQ(list->m_settings.m_ValidFileTypes.back().File_Extension, "xyz");
    Close();
    EXPECT_EQ(Profile("ValidFileTypeExtensions", "2"), "cfg") << "bsp, the third, is gone";
    EXPECT_EQ(Profile("ValidFileTypeExtensions", "31"), "xyz");
    EXPECT_EQ(Profile("ValidFileTypeNames", "31"), "Notes Of Mine");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{});

    Start();
    HTREEITEM id1 = SelectId1();
    ASSERT_NE(id1, nullptr);
    EXPECT_NE(ListRow("notes.xyz"), -1);
    EXPECT_EQ(list->CellText(ListRow("notes.xyz"), 2), "Notes Of Mine");
    Keys(0, VK_RETURN);
    ClickTree(tree->FindChild(id1, "maps"));
    EXPECT_EQ(list->GetItemCount(), 0) << "maps holds only .bsp files";
}

// A step that pumps a click which opens another dialog runs that dialog inside itself, where no
// later step can answer it: the script cancels it after a while and the test fails, where it
// used to wait for ever.
TEST_F(PakbenchSettingsTest, AStepWaitingInADialogItOpenedFailsInsteadOfHanging)
{
    WriteSettings();
    Start();
    programtest::TheScript().rescueAfter = 500;
    bool reached = false;
    EXPECT_NONFATAL_FAILURE(
        InOption("File Types", "Valid File Types",
            {[&](HWND d) { editortest::ClickItem(d, 1090); }, [&](HWND) { reached = true; }}),
        "a step waited in a dialog nobody answered");
    EXPECT_FALSE(reached) << "the steps after the one that waited are dropped";
    EXPECT_EQ(FindWindowA(nullptr, "Valid File Types"), nullptr);
    EXPECT_EQ(FindWindowA(nullptr, "New File Type"), nullptr);
    EXPECT_EQ(list->m_settings.m_ValidFileTypes.size(), 32u);
}
