// The Pack Archive editor opened from the file list on a real pack: its tree of folders and
// files, and Extract and Unpack driven by input, checked on disk against the pack reader.
#include "EditorFixture.h"
#include "ListInput.h"
#include "formats/Pak.h"
#include "workstation/filedialogs/PakDlg.h"
#include "workstation/formats/PakFile.h"

#define KELBOR_WIN32_TEST_DIR KELBOR_WORKSTATION_TEST_DIR
#include "support/PersonInput.h"
#include "win32/golden_util.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <strings.h>
#include <map>
#include <utility>

using namespace editortest;
using ::testing::ElementsAre;
namespace fs = std::filesystem;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// A pack of the entries in this order, each holding its own text.
std::string MakePack(const Entries& entries)
{
    // Positions count from the start of the pack, so the header size is added to the data gathered
    // so far. With kEntries, "root file" (9 bytes) lies at 12 and "zed" at 21.
    Bytes data, dir;
    for (const auto& [name, contents] : entries) {
        PutPakEntry(dir, name, uint32_t(kPakHeaderSize + data.size()), uint32_t(contents.size()));
        data.insert(data.end(), contents.begin(), contents.end());
    }
    Bytes pack = {'P', 'A', 'C', 'K'};
    // The header goes on with the directory's position and then its length in bytes, each as four
    // bytes with the lowest first.
    for (uint32_t v : {uint32_t(kPakHeaderSize + data.size()), uint32_t(dir.size())})
        for (int i = 0; i < 4; ++i)
            pack.push_back(uint8_t(v >> (8 * i)));
    pack.insert(pack.end(), data.begin(), data.end());
    pack.insert(pack.end(), dir.begin(), dir.end());
    return std::string(pack.begin(), pack.end());
}

// Out of order on purpose: a root file before the folders, z.wav before b.wav, a folder b beside
// b.wav, and Maps and maps apart only by case. The replace test also relies on b.txt coming before
// a/z.wav.
const Entries kEntries = {
    {"b.txt", "root file"},
    {"a/z.wav", "zed"},
    {"a/b.wav", "bee"},
    {"d/e.wav", "ee"},
    {"a/b/c.txt", "deep c"},
    {"a/b/d/f.txt", "deeper f"},
    {"Maps/x.bsp", "x map"},
    {"maps/y.bsp", "y map"},
};

// `code` is the TVGN_ relation to follow. For TVGN_ROOT and TVGN_CARET the item may be null, since
// those do not start from an item.
HTREEITEM Next(HWND tree, HTREEITEM item, UINT code)
{
    return (HTREEITEM)::SendMessageA(tree, TVM_GETNEXTITEM, code, (LPARAM)item);
}

// Asks the control for the label through a fixed buffer, so a name of 260 characters or more would
// come back cut.
std::string Text(HWND tree, HTREEITEM item)
{
    char text[260] = "";
    TVITEMA it{};
    it.mask = TVIF_TEXT;
    it.hItem = item;
    it.pszText = text;
    it.cchTextMax = sizeof text;
    ::SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&it);
    return text;
}

// The tree as text: "name" for a file, "name(children...)" for a folder.
std::string Outline(HWND tree, HTREEITEM parent)
{
    std::string out;
    // The control has no item for the root itself, so a null parent starts at TVGN_ROOT, while a
    // real one starts at its first child.
    for (HTREEITEM c = Next(tree, parent, parent ? TVGN_CHILD : TVGN_ROOT); c;
         c = Next(tree, c, TVGN_NEXT)) {
        if (!out.empty())
            out += " ";
        out += Text(tree, c);
        // Brackets appear only when there are children, so a folder without entries would read
        // like a file. Folder d with e.wav in it gives "d(e.wav)".
        if (Next(tree, c, TVGN_CHILD))
            out += "(" + Outline(tree, c) + ")";
    }
    return out;
}

// Looks at one level only, the children of `parent` or the top items when it is null, and gives
// null when no label matches. The comparison minds letter case, so "Maps" and "maps" are different
// items.
HTREEITEM Find(HWND tree, HTREEITEM parent, const std::string& text)
{
    for (HTREEITEM c = Next(tree, parent, parent ? TVGN_CHILD : TVGN_ROOT); c;
         c = Next(tree, c, TVGN_NEXT))
        if (Text(tree, c) == text)
            return c;
    return nullptr;
}

// Puts the kEntries pack at out/pak0.pak before each test and offers two views to compare:
// Written() for what the editor left on disk and FromReader() for what PakDirectory finds in the
// pack. Tests that need another pack write it over the same path before opening the dialog.
class PakEditorTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        fs::create_directories(Path("out"));
        WriteBytes("out/pak0.pak", MakePack(kEntries));
        // Kept so that a test can show at its end that the editor did not alter the pack.
        pack = ReadBytes("out/pak0.pak");
        Editors().checkForDirectory = [this](const std::string& path) { folders.push_back(path); };
    }
    bool InPack(std::vector<Step> steps)
    {
        return InEditorSteps("out/pak0.pak", "Pack Archive", steps);
    }
    // Every file below out/ but the pack, with its bytes.
    std::map<std::string, std::string> Written() const
    {
        // Keys are paths relative to out/ with forward slashes, the form pack entries have, so the
        // map can be compared with FromReader() directly. Empty folders leave no trace here.
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(Path("out")))
            if (e.is_regular_file() && e.path().filename() != "pak0.pak")
                files[fs::relative(e.path(), Path("out")).generic_string()]
                    = ReadBytes("out/" + fs::relative(e.path(), Path("out")).generic_string());
        return files;
    }
    // What the pack reader gives for these entries.
    std::map<std::string, std::string> FromReader(const std::vector<std::string>& names) const
    {
        // Reads the pack as it is on disk at the time of the call, so the pack must still be
        // there. If a name occurs twice in the pack, the later entry's bytes are the ones
        // returned.
        PakDirectory dir;
        EXPECT_EQ(dir.Load(Path("out/pak0.pak")), kPakOk);
        std::map<std::string, std::string> files;
        for (size_t i = 0; i < dir.Entries().size(); ++i)
            for (const std::string& n : names)
                if (dir.Entries()[i].name == n) {
                    Bytes b;
                    EXPECT_EQ(dir.ReadEntry(Path("out/pak0.pak"), i, b), kPakOk);
                    files[n] = std::string(b.begin(), b.end());
                }
        // A name the pack lacks would leave the map short. Without this check, an entry missing
        // from both the pack and the disk would still compare equal.
        EXPECT_EQ(files.size(), names.size());
        return files;
    }

    std::string pack;
    // Folders reported through checkForDirectory, in the order of the calls.
    std::vector<std::string> folders;
};

TEST_F(PakEditorTest, ShowsFoldersFirstAndExtractWaitsForASelection)
{
    ASSERT_TRUE(InPack({[&](HWND d) {
        EXPECT_EQ(ItemText(d, 1053), "out/pak0.pak");
        HWND tree = ::GetDlgItem(d, 1093);
        // b.txt is first in the pack yet last here, because folders lead at each level. Maps and
        // maps are equal but for case, so they keep pack order and remain two folders.
        EXPECT_EQ(Outline(tree, nullptr),
            "a(b(d(f.txt) c.txt) b.wav z.wav) d(e.wav) Maps(x.bsp) maps(y.bsp) b.txt");
        // 1089 is Extract, which needs a selection, and 1095 is Unpack, which does not. Clicking
        // folder d is enough to enable Extract.
        EXPECT_FALSE(ItemEnabled(d, 1089));
        EXPECT_TRUE(ItemEnabled(d, 1095));
        treeview::ClickItem(tree, Find(tree, nullptr, "d"));
        EXPECT_TRUE(ItemEnabled(d, 1089));
    }}));
    EXPECT_THAT(MessageTexts(), ElementsAre());
    // Opening the pack and selecting an item must not write anything.
    EXPECT_TRUE(Written().empty());
    EXPECT_EQ(ReadBytes("out/pak0.pak"), pack);
}

// Each folder shows its folders and then its files, each group alphabetical without regard to
// case, equal names in pack order, whatever order the pack lists them in.
TEST_F(PakEditorTest, TheOutlineIsFoldersThenFilesEachAlphabetical)
{
    // Byte order would put B.txt before a.txt, so the third case fails if letter case counts. The
    // last case has three names equal but for case: they stay in pack order, and the repeated x is
    // shown twice rather than merged.
    struct Case {
        Entries entries;
        const char* outline;
    } cases[] = {
        {{{"b/x", ""}, {"d/x", ""}, {"a", ""}, {"c", ""}}, "b(x) d(x) a c"},
        {{{"c", ""}, {"a", ""}, {"d/x", ""}, {"b/x", ""}, {"bb", ""}}, "b(x) d(x) a bb c"},
        {{{"B.txt", ""}, {"a.txt", ""}, {"C/x", ""}, {"b/y", ""}, {"c.txt", ""}},
            "b(y) C(x) a.txt B.txt c.txt"},
        // A file's name serves as a folder's when a later entry goes through it.
        {{{"m", ""}, {"m/n", ""}, {"k/l", ""}}, "k(l) m(n)"},
        {{{"x", "1"}, {"X", "2"}, {"x", "3"}}, "x X x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outline);
        WriteBytes("out/pak0.pak", MakePack(c.entries));
        std::string shown;
        // The outline is taken inside the step because the tree control goes away with the dialog.
        // The comparison can then wait until the dialog has closed.
        ASSERT_TRUE(InPack({[&](HWND d) { shown = Outline(::GetDlgItem(d, 1093), nullptr); }}));
        EXPECT_EQ(shown, c.outline);
    }
}

// A big folder: the same rule holds for thousands of entries in scrambled order.
TEST_F(PakEditorTest, AThousandsEntryFolderKeepsTheRule)
{
    Entries entries;
    std::vector<std::string> files, folderNames;
    for (int i = 0; i < 3000; ++i) {
        // 7919 and 3000 share no factor, so each number from 0 to 2999 comes up exactly once: i =
        // 1 gives 1919, i = 2 gives 838.
        int k = (i * 7919) % 3000; // every number once, out of order
        // Mixing "File" and "file" makes an order that minds letter case differ from the wanted
        // one.
        std::string name = (k % 3 ? "File" : "file") + std::to_string(k);
        // One number in ten becomes a folder with a single file in it, which makes 300 folders and
        // 2700 files at the top level.
        if (k % 10 == 0) {
            entries.push_back({"dir" + std::to_string(k) + "/inside.txt", ""});
            folderNames.push_back("dir" + std::to_string(k));
        } else {
            entries.push_back({name, ""});
            files.push_back(name);
        }
    }
    auto caseless = [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    };
    // Builds the expected order apart from the editor. It is an order of text, not of numbers, so
    // File11 comes before File2.
    std::stable_sort(files.begin(), files.end(), caseless);
    std::stable_sort(folderNames.begin(), folderNames.end(), caseless);
    std::string want;
    // The first folder gets no space before it. Since there are always folders here, each file
    // below can simply add a leading space.
    for (const std::string& f : folderNames)
        want += (want.empty() ? "" : " ") + f + "(inside.txt)";
    for (const std::string& f : files)
        want += " " + f;
    WriteBytes("out/pak0.pak", MakePack(entries));
    std::string shown;
    ASSERT_TRUE(InPack({[&](HWND d) { shown = Outline(::GetDlgItem(d, 1093), nullptr); }}));
    EXPECT_EQ(shown, want);
}

TEST_F(PakEditorTest, ExtractWritesTheSelectedFolderOrFileBesideThePack)
{
    // Declared outside the steps because all three work on the same tree; the first step fills it
    // in.
    HWND tree = nullptr;
    ASSERT_TRUE(InPack({
        [&](HWND d) {
            // The folder b inside a, reached by the keyboard: a, expand, down to its first child.
            tree = ::GetDlgItem(d, 1093);
            treeview::ClickItem(tree, Find(tree, nullptr, "a"));
            // Right expands the selected folder a, and Down then moves to the next visible row,
            // its first child.
            TestKeyPress(VK_RIGHT);
            TestKeyPress(VK_DOWN);
        },
        [&](HWND d) {
            // The caret is the selected item. The label alone does not tell where the item sits,
            // so its parent is checked as well.
            HTREEITEM selected = Next(tree, nullptr, TVGN_CARET);
            EXPECT_EQ(Text(tree, selected), "b");
            EXPECT_EQ(Text(tree, Next(tree, selected, TVGN_PARENT)), "a");
            ClickItem(d, 1089);
        },
        [&](HWND d) {
            // Looked at in the step after the click. Extracting b keeps its place in the pack: the
            // files land in out/a/b, not in out/b, and b.wav beside the folder is not taken along.
            EXPECT_EQ(Written(), FromReader({"a/b/c.txt", "a/b/d/f.txt"}));
            treeview::ClickItem(tree, Find(tree, nullptr, "b.txt"));
            ClickItem(d, 1089);
        },
    }));
    EXPECT_TRUE(leftOpen) << "Extract leaves the dialog open";
    // The second Extract adds b.txt to what the first one wrote; nothing written earlier goes
    // away.
    std::map<std::string, std::string> want = FromReader({"a/b/c.txt", "a/b/d/f.txt", "b.txt"});
    EXPECT_EQ(Written(), want);
    EXPECT_THAT(MessageTexts(), ElementsAre());
    EXPECT_EQ(ReadBytes("out/pak0.pak"), pack);
    // Files are reported in the order they were extracted, by full path.
    EXPECT_THAT(
        checked, ElementsAre(Path("out/a/b/c.txt"), Path("out/a/b/d/f.txt"), Path("out/b.txt")));
    // A folder is reported before the ones inside it, and once only although two files lie below
    // a/b. b.txt goes straight into out, so it adds none.
    EXPECT_THAT(folders, ElementsAre(Path("out/a"), Path("out/a/b"), Path("out/a/b/d")));
}

TEST_F(PakEditorTest, UnpackWritesEveryEntryAndExitCloses)
{
    ASSERT_TRUE(InPack({
        [&](HWND d) { ClickItem(d, 1095); },
        [&](HWND d) {
            std::vector<std::string> names;
            for (const auto& e : kEntries)
                names.push_back(e.first);
            // Maps/x.bsp and maps/y.bsp must land in two folders, which takes a file system that
            // tells letter case apart.
            EXPECT_EQ(Written(), FromReader(names));
            // 1004 is Exit, the one thing in this test that closes the dialog; Unpack left it open
            // for this step.
            ClickItem(d, 1004);
        },
    }));
    EXPECT_FALSE(leftOpen);
    EXPECT_THAT(MessageTexts(), ElementsAre());
    EXPECT_EQ(ReadBytes("out/pak0.pak"), pack);
}

// A large entry is copied in blocks under the Extracting window, whose Cancel stops the copy
// and leaves no part of the file behind.
TEST_F(PakEditorTest, LargeEntriesAreCopiedInBlocksUnderAProgressWindowWithCancel)
{
    // Three whole blocks and five bytes, so the copy needs a fourth, short block.
    std::string huge(size_t(3 * kPakCopyBlock + 5), '\0');
    for (size_t i = 0; i < huge.size(); ++i)
        huge[i] = char(i * 131 + i / 4099);
    WriteBytes("out/pak0.pak", MakePack({{"small.txt", "s"}, {"big/huge.bin", huge}}));
    // One call of the progress hook: its figures, with the window's caption and the text of its
    // line at that moment.
    struct Seen {
        uint64_t done, total;
        std::string caption, line;
    };
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "whole");
        // The second pass unpacks the same pack. Files left by the first would bring up the
        // replace question in the middle of the copy.
        fs::remove_all(Path("out/big"));
        fs::remove(Path("out/small.txt"));
        // The hook's lambda captures nothing, so what it shares with the test is static and has to
        // be reset on each pass.
        static std::vector<Seen> seen;
        static bool pressCancel;
        seen.clear();
        pressCancel = cancel;
        ExtractProgressHook = [](HWND progress, uint64_t done, uint64_t total) {
            char caption[64] = "", line[64] = "";
            ::GetWindowTextA(progress, caption, sizeof caption);
            ::GetDlgItemTextA(progress, 1210, line, sizeof line);
            seen.push_back({done, total, caption, line});
            EXPECT_TRUE(::IsWindowVisible(progress));
            // small.txt counts for one byte, so the first block of huge.bin brings `done` to one
            // more than a block. Cancel is therefore pressed while huge.bin is partly copied.
            if (pressCancel && done > kPakCopyBlock) {
                RECT r;
                ::GetWindowRect(::GetDlgItem(progress, IDCANCEL), &r);
                // GetWindowRect gives screen coordinates, so this is a click at the middle of the
                // Cancel button on the screen.
                TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
                // One press only; a further report must not click again.
                pressCancel = false;
            }
        };
        TestClearMessageBoxLog();
        ASSERT_TRUE(InPack({[&](HWND d) { ClickItem(d, 1095); }}));
        // The hook stays set after the dialog closes, so it is cleared before the checks.
        ExtractProgressHook = nullptr;
        EXPECT_THAT(MessageTexts(), ElementsAre());
        ASSERT_FALSE(seen.empty());
        // The bytes of both entries together: huge.bin and the single "s" of small.txt.
        const uint64_t total = huge.size() + 1;
        EXPECT_EQ(seen.front().caption, "Extracting");
        EXPECT_EQ(seen.front().total, total);
        for (size_t i = 1; i < seen.size(); ++i)
            EXPECT_GE(seen[i].done, seen[i - 1].done);
        if (!cancel) {
            // With blocks of B bytes the reports are 0, 1, B+1, 2B+1, 3B+1 and 3B+6, the last
            // being the total.
            EXPECT_EQ(seen.size(), 6u) << "the start, the small entry and four blocks";
            EXPECT_EQ(seen.back().done, total);
            EXPECT_EQ(seen.back().line, "13 of 13 MB");
            EXPECT_EQ(Written(), (std::map<std::string, std::string>{
                                     {"big/huge.bin", huge}, {"small.txt", "s"}}));
        } else {
            EXPECT_LT(seen.back().done, total);
            // Nothing of the cancelled file, not even its temporary.
            EXPECT_EQ(Written(), (std::map<std::string, std::string>{{"small.txt", "s"}}));
            // The folder made for the cancelled entry stays, but with nothing in it. small.txt was
            // finished before Cancel and is kept.
            EXPECT_TRUE(fs::is_empty(Path("out/big")));
        }
    }
}

// When listedDirectory names a folder, that is where Unpack writes, although the pack itself lies
// in out/.
TEST_F(PakEditorTest, EntriesGoIntoTheFolderTheListShows)
{
    fs::create_directories(Path("shown"));
    Editors().listedDirectory = [this] { return Path("shown/"); };
    ASSERT_TRUE(InPack({[&](HWND d) { ClickItem(d, 1095); }}));
    EXPECT_TRUE(Written().empty()) << "nothing beside the pack";
    // The same gathering as Written(), but below shown/, so the keys again match the entry names.
    std::map<std::string, std::string> wrote;
    for (const auto& e : fs::recursive_directory_iterator(Path("shown")))
        if (e.is_regular_file())
            wrote[fs::relative(e.path(), Path("shown")).generic_string()]
                = ReadBytes("shown/" + fs::relative(e.path(), Path("shown")).generic_string());
    std::vector<std::string> names;
    for (const auto& e : kEntries)
        names.push_back(e.first);
    EXPECT_EQ(wrote, FromReader(names));
    EXPECT_THAT(MessageTexts(), ElementsAre());
}

// Files that were there before are replaced only at the user's word, asked as the shell's copy
// asks: Yes, Yes to All, No (kept, the rest goes on) or Cancel (kept, nothing more written).
TEST_F(PakEditorTest, UnpackAsksBeforeReplacingAFileThatIsThere)
{
    const int kYesToAll = CReplaceDlg::kYesToAll;
    // `answers` holds the button ids to press, one for each question expected. Yes to All and
    // Cancel have a single one although two files are in the way, since either must end the
    // asking.
    struct Case {
        const char* what;
        std::vector<int> answers; // in entry order: b.txt, then a/z.wav
        const char* bText;
        const char* zText;
        bool restWritten;
    } cases[] = {
        {"yes to each", {IDYES, IDYES}, "root file", "zed", true},
        {"yes to all", {kYesToAll}, "root file", "zed", true},
        {"no to each", {IDNO, IDNO}, "mine", "mine too", true},
        {"no, then yes", {IDNO, IDYES}, "mine", "zed", true},
        {"cancel", {IDCANCEL}, "mine", "mine too", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes what the case before wrote, so that only b.txt and a/z.wav are there when Unpack
        // starts.
        fs::remove_all(Path("out/a"));
        fs::remove_all(Path("out/d"));
        fs::remove_all(Path("out/Maps"));
        fs::remove_all(Path("out/maps"));
        WriteBytes("out/b.txt", "mine");
        fs::create_directories(Path("out/a"));
        WriteBytes("out/a/z.wav", "mine too");
        TestClearMessageBoxLog();
        std::vector<std::string> asked;
        // The question comes up while Unpack is still at work, so each answer is a step of its own
        // that finds the question by its caption, notes its text and presses a button.
        std::vector<Step> steps{[](HWND d) { ClickDialogItem(d, 1095); }};
        // `answer` is captured by value because the steps run after this loop has ended.
        for (int answer : c.answers)
            steps.push_back([&asked, answer](HWND) {
                HWND ask = FindWindowA(nullptr, "Confirm File Replace");
                ASSERT_NE(ask, nullptr);
                asked.push_back(ItemText(ask, 1200));
                ClickDialogItem(ask, answer);
            });
        // Runs after the last answer. A question still up here would mean that Yes to All or
        // Cancel did not hold for the second file.
        steps.push_back([](HWND) {
            EXPECT_EQ(FindWindowA(nullptr, "Confirm File Replace"), nullptr) << "asked again";
        });
        ASSERT_TRUE(InPack(steps));
        std::vector<std::string> want{
            "This folder already contains a file named \"b.txt\".\n\nDo you want to replace "
            "the existing file?",
            "This folder already contains a file named \"z.wav\".\n\nDo you want to replace "
            "the existing file?"};
        // Keeps as many questions as there are answers: with the one answer of "cancel", only the
        // b.txt question is expected.
        want.resize(c.answers.size());
        EXPECT_EQ(asked, want);
        EXPECT_EQ(ReadBytes("out/b.txt"), c.bText);
        EXPECT_EQ(ReadBytes("out/a/z.wav"), c.zText);
        // Both entries come after a/z.wav in the pack, so they show whether the run went on past
        // the last question.
        EXPECT_EQ(fs::exists(Path("out/d/e.wav")), c.restWritten);
        EXPECT_EQ(fs::exists(Path("out/a/b.wav")), c.restWritten);
        EXPECT_THAT(MessageTexts(), ElementsAre()) << "a file kept at the user's word is no failure";
        EXPECT_EQ(ReadBytes("out/pak0.pak"), pack);
    }
}

// A pack that is gone when Extract or Unpack runs is reported and the dialog closes.
class PakGoneTest : public PakEditorTest, public ::testing::WithParamInterface<int> {};

TEST_P(PakGoneTest, IsReportedAndTheDialogCloses)
{
    ASSERT_TRUE(InPack({[&](HWND d) {
        HWND tree = ::GetDlgItem(d, 1093);
        // Extract is disabled without a selection. Unpack needs none, so the click does no harm
        // there.
        treeview::ClickItem(tree, Find(tree, nullptr, "b.txt"));
        // The tree is already filled by now, so the failure comes from opening the pack again at
        // the click.
        fs::remove(Path("out/pak0.pak"));
        ClickItem(d, GetParam());
    }}));
    EXPECT_FALSE(leftOpen);
    EXPECT_THAT(MessageTexts(), ElementsAre("Couldn't open pak file."));
    ASSERT_FALSE(TestMessageBoxLog().empty());
    EXPECT_EQ(TestMessageBoxLog()[0].caption, Path("out/pak0.pak"));
    EXPECT_TRUE(Written().empty());
}

// The parameter is the button to press, 1089 for Extract and 1095 for Unpack; both must end the
// same way.
INSTANTIATE_TEST_SUITE_P(ExtractAndUnpack, PakGoneTest, ::testing::Values(1089, 1095));

// The entries passed over are told in the Not Extracted window: how many, and each with why,
// in a list the user can copy.
TEST_F(PakEditorTest, EntriesThatCannotBeWrittenSafelyAreToldNotPassedAsDone)
{
    // What the window says, its summary and its list, and what its copy button put on the
    // clipboard.
    struct Report {
        std::string summary, list, copied;
    };
    // Unpack, then read the window that reports, copy its list and close it.
    auto unpack = [&](Report& report) {
        // Three steps: start Unpack, read and close the report while it is up, then check that it
        // has gone. `report` is filled in the second, so it is valid only after the call.
        return InPack({[](HWND d) { ClickDialogItem(d, 1095); },
            [&](HWND) {
                HWND w = FindWindowA(nullptr, "Not Extracted");
                ASSERT_NE(w, nullptr);
                report.summary = ItemText(w, 1220);
                report.list = ItemText(w, 1221);
                ClickItem(w, 1222);
                ASSERT_TRUE(OpenClipboard(nullptr));
                if (HANDLE text = GetClipboardData(CF_TEXT)) {
                    // The text belongs to the clipboard, so it is copied into the string before
                    // the handle is unlocked and the clipboard closed.
                    report.copied = static_cast<const char*>(GlobalLock(text));
                    GlobalUnlock(text);
                }
                CloseClipboard();
                ClickDialogItem(w, IDOK);
            },
            [](HWND) { EXPECT_EQ(FindWindowA(nullptr, "Not Extracted"), nullptr); }});
    };
    WriteBytes("out/pak0.pak",
        MakePack(
            {{"../escape.txt", "out of the folder"}, {"ok.txt", "fine"}, {"/abs.txt", "rooted"}}));
    Report report;
    ASSERT_TRUE(unpack(report));
    EXPECT_EQ(Written(), (std::map<std::string, std::string>{{"ok.txt", "fine"}}));
    // "../escape.txt" taken from out/ would land here, one folder up.
    EXPECT_FALSE(fs::exists(Path("escape.txt")));
    EXPECT_EQ(report.summary, "2 entries could not be extracted.");
    // One line for each entry in pack order, with a line break between lines and none after the
    // last. ok.txt stands between the two in the pack, so a refused entry does not stop the run.
    const std::string list = "../escape.txt: its name is no path that stays inside the folder\r\n"
                             "/abs.txt: its name is no path that stays inside the folder";
    EXPECT_EQ(report.list, list);
    EXPECT_EQ(report.copied, list);
    EXPECT_THAT(MessageTexts(), ElementsAre());
    // Two entries of one name: the first is written, the second told; a folder that a file
    // stands in the place of is told with the file.
    fs::remove(Path("out/ok.txt"));
    // maps/a.bsp needs a folder where this file stands. The file must be kept as it is and the
    // entry reported.
    WriteBytes("out/maps", "a file");
    WriteBytes("out/pak0.pak",
        MakePack({{"same.txt", "first"}, {"same.txt", "second"}, {"maps/a.bsp", "map"}}));
    report = {};
    ASSERT_TRUE(unpack(report));
    EXPECT_EQ(
        Written(), (std::map<std::string, std::string>{{"same.txt", "first"}, {"maps", "a file"}}));
    EXPECT_EQ(report.summary, "2 entries could not be extracted.");
    EXPECT_EQ(report.list,
        "same.txt: an entry of the same name was extracted before it\r\n"
        "maps/a.bsp: a link or a file is in the place of the folder maps");
    EXPECT_THAT(MessageTexts(), ElementsAre());
}

// Cut to 20 bytes, the pack keeps its 12-byte header and 8 bytes of data, so the directory the
// header points to is not there.
TEST_F(PakEditorTest, ADirectoryThatCannotBeReadLeavesTheTreeEmptyAndTheDialogOpen)
{
    // The opener checks the pack first; the dialog on its own meets a damaged one.
    WriteBytes("out/pak0.pak", pack.substr(0, 20));
    bool ran = false, open = false;
    // Starts with a text the tree cannot give, so the empty outline expected below shows that the
    // step really read it.
    std::string outline = "unset";
    PendingSteps().clear();
    // Queued by hand because ShowPakEditor is called directly here. It has to be in place
    // beforehand, since the call returns only once the dialog is closed.
    PendingSteps().push_back([&] {
        TestPump(300);
        HWND d = FindWindowA(nullptr, "Pack Archive");
        ran = d != nullptr;
        if (!d)
            return;
        // Noted before Exit is pressed, to show that the failed reading did not close the dialog
        // by itself.
        open = !Ended(d);
        outline = Outline(::GetDlgItem(d, 1093), nullptr);
        ClickItem(d, 1004);
    });
    // Posted, so it waits in the queue until the loop inside ShowPakEditor takes it up.
    PostMessageA(scriptWindow, WM_APP + 21, 0, 0);
    EditorInputs inputs;
    inputs.path = Path("out/pak0.pak");
    inputs.name = "pak0.pak";
    EXPECT_EQ(ShowPakEditor(inputs), IDOK);
    PendingSteps().clear();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(open);
    EXPECT_EQ(outline, "");
    EXPECT_THAT(MessageTexts(), ElementsAre("Couldn't open the file!"));
    ASSERT_FALSE(TestMessageBoxLog().empty());
    EXPECT_EQ(TestMessageBoxLog()[0].caption, Path("out/pak0.pak"));
    // The damaged pack is left as it was found, neither mended nor cut further.
    EXPECT_EQ(ReadBytes("out/pak0.pak"), pack.substr(0, 20));
}

TEST_F(PakEditorTest, LooksAsReviewed)
{
    TestImage shot;
    ASSERT_TRUE(InPack({[&](HWND d) {
        HWND tree = ::GetDlgItem(d, 1093);
        treeview::ClickItem(tree, Find(tree, nullptr, "a"));
        // Expands a, so the picture shows nested rows as well as the top level.
        TestKeyPress(VK_RIGHT);
        TestPump(300);
        EXPECT_TRUE(TestCaptureWindow(d, &shot));
    }}));
    golden::Compare(shot, "pak_dialog.png");
}

TEST_F(PakEditorTest, TheExtractingWindowLooksAsReviewed)
{
    // Two blocks, so there is a report with the copy half done to take a picture of.
    WriteBytes("out/pak0.pak", MakePack({{"big.bin", std::string(size_t(2 * kPakCopyBlock), 'b')}}));
    static TestImage shot;
    static bool taken;
    taken = false;
    ExtractProgressHook = [](HWND progress, uint64_t done, uint64_t) {
        // Takes the first report with something copied and passes over the rest, so the picture
        // shows the same state on each run.
        if (taken || done == 0)
            return;
        // The copy waits while the hook runs, which gives the window time to paint before it is
        // captured.
        TestPump(50);
        taken = TestCaptureWindow(progress, &shot);
    };
    ASSERT_TRUE(InPack({[](HWND d) { ClickItem(d, 1095); }}));
    ExtractProgressHook = nullptr;
    ASSERT_TRUE(taken);
    golden::Compare(shot, "pak_extracting.png");
}

TEST_F(PakEditorTest, TheReplaceQuestionLooksAsReviewed)
{
    // b.txt is the first entry, so the question comes up before anything has been written.
    WriteBytes("out/b.txt", "mine");
    TestImage shot;
    ASSERT_TRUE(InPack({[](HWND d) { ClickDialogItem(d, 1095); },
        [&](HWND) {
            HWND ask = FindWindowA(nullptr, "Confirm File Replace");
            ASSERT_NE(ask, nullptr);
            TestPump(300);
            EXPECT_TRUE(TestCaptureWindow(ask, &shot));
            // Ends the run without replacing the file, which the last check confirms.
            ClickDialogItem(ask, IDCANCEL);
        }}));
    golden::Compare(shot, "pak_replace_question.png");
    EXPECT_EQ(ReadBytes("out/b.txt"), "mine");
}

} // namespace
