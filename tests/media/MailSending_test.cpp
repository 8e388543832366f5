// File > Send by Mail... on the real editor, through the desktop's mail program: a recording
// xdg-email first on PATH receives the saved document as an attachment under the document's
// name, an argument vector that names can never turn into more arguments or other folders.
#include "tests/framework/DesignShellFixture.h"

#include "media/MailSend.h"
#include "tests/support/WaitUntil.h"
#include "win32/mapi.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string MailFileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::vector<std::string> MailLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class MailSendingTest : public DesignShellTest {
protected:
    void SetUp() override
    {
        DesignShellTest::SetUp();
        const char* path = std::getenv("PATH");
        oldPath_ = path ? path : "";
        bin_ = dir / "bin";
        std::filesystem::create_directories(bin_);
        record_ = dir / "mail-record";
        InstallMailSending();
    }
    void TearDown() override
    {
        setenv("PATH", oldPath_.c_str(), 1);
        SendDocumentByMailHook = nullptr;
        DesignShellTest::TearDown();
    }
    // A mail program that writes its arguments, one a line, and the first attachment's bytes.
    void InstallRecordingMailer()
    {
        const std::filesystem::path script = bin_ / "xdg-email";
        std::ofstream out(script);
        out << "#!/bin/sh\n"
            << "rec='" << record_.string() << "'\n"
            << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$rec.args\"\n"
            << "[ \"$1\" = --attach ] && cat \"$2\" > \"$rec.bytes\"\n"
            << "mv \"$rec.args\" \"$rec\"\n";
        out.close();
        chmod(script.c_str(), 0755);
        setenv("PATH", (bin_.string() + ":" + oldPath_).c_str(), 1);
    }
    std::vector<std::string> WaitForMail()
    {
        EXPECT_TRUE(testwait::WaitUntil([&] { return std::filesystem::exists(record_); }));
        const std::vector<std::string> args = MailLines(MailFileText(record_));
        std::filesystem::remove(record_);
        return args;
    }
    std::string oldPath_;
    std::filesystem::path bin_, record_;
};

TEST_F(MailSendingTest, TheSavedDocumentGoesToTheMailProgramUnderItsName)
{
    InstallRecordingMailer();
    ASSERT_EQ(Start(""), 0);
    AddTetrahedron(0, 8);
    const std::filesystem::path path = dir / "mailed.GWX";
    TestScriptFileName(path.string().c_str());
    Chord(VK_CONTROL, 'S');
    ASSERT_TRUE(std::filesystem::exists(path));
    ClearBoxLog();
    FileMenuItem('M');
    const std::vector<std::string> args = WaitForMail();
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0], "--attach");
    EXPECT_EQ(std::filesystem::path(args[1]).filename(), "mailed.GWX");
    // The attachment outlives the call (the mail program reads it later) and holds the document.
    const std::string sent = MailFileText(args[1]);
    EXPECT_EQ(sent, MailFileText(path));
    EXPECT_EQ(sent.substr(0, 4), "ZLM ");
    EXPECT_TRUE(BoxLog().empty());
    EXPECT_EQ(Frame()->IsDirty(), 0);
}

TEST_F(MailSendingTest, WithoutAMailProgramTheLibraryIsMissing)
{
    setenv("PATH", bin_.string().c_str(), 1); // an empty folder: no xdg-email anywhere
    ASSERT_EQ(Start(""), 0);
    AddTetrahedron(0, 8);
    ClearBoxLog();
    FileMenuItem('M');
    const std::vector<BoxEntry> boxes = BoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Failed to load the MAPI DLL");
    EXPECT_EQ(LoadLibraryA("mapi32.dll"), nullptr);
}

// Without a mail program to hand the message to, xdg-email says so on its error output and
// ends with a failure: the person is told the document was not sent, and the attachment's
// copy is not kept.
TEST_F(MailSendingTest, AMessageNoMailProgramTookIsSaid)
{
    const struct {
        const char* what;
        int status;
    } cases[] = {{"no method available", 3}, {"the mail program failed", 4}};
    ASSERT_EQ(Start(""), 0);
    AddTetrahedron(0, 8);
    const std::filesystem::path path = dir / "unsent.GWX";
    TestScriptFileName(path.string().c_str());
    Chord(VK_CONTROL, 'S');
    ASSERT_TRUE(std::filesystem::exists(path));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path script = bin_ / "xdg-email";
        std::ofstream out(script);
        out << "#!/bin/sh\n"
            << "printf '%s\\n' \"$2\" > '" << record_.string() << "'\n"
            << "echo \"xdg-email: " << c.what << "\" >&2\n"
            << "exit " << c.status << "\n";
        out.close();
        chmod(script.c_str(), 0755);
        setenv("PATH", (bin_.string() + ":" + oldPath_).c_str(), 1);
        ClearBoxLog();
        FileMenuItem('M');
        const std::vector<std::string> args = WaitForMail();
        ASSERT_EQ(args.size(), 1u);
        EXPECT_EQ(Alerts(),
            (std::vector<std::string>{
                "No mail program could take the message, so \"unsent.GWX\" was not sent."}));
        EXPECT_FALSE(std::filesystem::exists(args[0])) << "the attachment's copy";
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(args[0]).parent_path()));
        EXPECT_EQ(Frame()->IsDirty(), 0);
    }
}

// While the mail program has the message the frame takes no input, as under a mail dialog, but
// the program's windows are still served: a timer runs. Afterwards the frame is enabled again
// and the keyboard is where it was.
TEST_F(MailSendingTest, TheFrameWaitsDisabledWhileTheMailProgramRuns)
{
    const std::filesystem::path go = dir / "go";
    const std::filesystem::path script = bin_ / "xdg-email";
    std::ofstream out(script);
    out << "#!/bin/sh\n"
        // Told to go at once; a program that never tells it fails the test in minutes, not hangs.
        << "n=0; while [ ! -e '" << go.string() << "' ]; do sleep 0.05; n=$((n+1)); "
        << "[ $n -lt 3600 ] || exit 1; done\n"
        << "printf '%s\\n' \"$@\" > '" << record_.string() << "'\n";
    out.close();
    chmod(script.c_str(), 0755);
    setenv("PATH", (bin_.string() + ":" + oldPath_).c_str(), 1);
    ASSERT_EQ(Start(""), 0);
    AddTetrahedron(0, 8);
    static std::filesystem::path goFile;
    static int frameEnabled;
    goFile = go;
    frameEnabled = -1;
    SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        frameEnabled = IsWindowEnabled(GetFrameHWND()) ? 1 : 0;
        std::ofstream(goFile) << "go";
    });
    ClearBoxLog();
    const HWND keys = GetFocus();
    ASSERT_NE(keys, nullptr);
    FileMenuItem('M');
    EXPECT_EQ(frameEnabled, 0);
    EXPECT_TRUE(IsWindowEnabled(GetFrameHWND()));
    EXPECT_EQ(GetFocus(), keys) << "the keyboard is back where it was";
    EXPECT_TRUE(std::filesystem::exists(record_));
    // A mail program never told to go would wait on.
    std::ofstream(go) << "go";
    EXPECT_TRUE(BoxLog().empty());
}

// A mail client that xdg-email starts in the foreground ends only when the person quits it: the
// frame is not held for that. After a short wait the program has its windows back, with no
// failure reported, and the mail program runs on.
TEST_F(MailSendingTest, AMailProgramThatStaysOpenGivesTheFrameBack)
{
    const std::filesystem::path go = dir / "go";
    const std::filesystem::path script = bin_ / "xdg-email";
    std::ofstream out(script);
    out << "#!/bin/sh\n"
        << "printf '%s\\n' \"$@\" > '" << record_.string() << "'\n"
        << "n=0; while [ ! -e '" << go.string() << "' ]; do sleep 0.05; n=$((n+1)); "
        << "[ $n -lt 3600 ] || exit 1; done\n";
    out.close();
    chmod(script.c_str(), 0755);
    setenv("PATH", (bin_.string() + ":" + oldPath_).c_str(), 1);
    ASSERT_EQ(Start(""), 0);
    AddTetrahedron(0, 8);
    ClearBoxLog();
    FileMenuItem('M');
    EXPECT_TRUE(IsWindowEnabled(GetFrameHWND()));
    EXPECT_TRUE(BoxLog().empty()) << "no failure: the mail program has the message";
    EXPECT_TRUE(testwait::WaitUntil([&] { return std::filesystem::exists(record_); }));
    std::ofstream(go) << "go";
}

// Attachment names are plain file names in the outbox, whatever the caller hands over.
TEST_F(MailSendingTest, AttachmentNamesStayPlainNames)
{
    InstallRecordingMailer();
    const std::filesystem::path source = dir / "KVR1234.tmp";
    std::ofstream(source) << "level";
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"castle.GWX", "castle.GWX"},
        {"../../outside.GWX", "outside.GWX"},
        {"C:\\maps\\keep.GWX", "keep.GWX"},
        {"..", "KVR1234.tmp"},
        {"", "KVR1234.tmp"},
        {"--help", "--help"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string paths = source.string(), names = c.name, delimiter = ";";
        ASSERT_EQ(MAPISendDocuments(0, delimiter.data(), paths.data(), names.data(), 0),
            ULONG(SUCCESS_SUCCESS));
        const std::vector<std::string> args = WaitForMail();
        ASSERT_EQ(args.size(), 2u);
        EXPECT_EQ(args[0], "--attach");
        EXPECT_EQ(std::filesystem::path(args[1]).filename(), c.expected);
        EXPECT_EQ(std::filesystem::path(args[1]).parent_path().parent_path().filename(), "mail");
        EXPECT_EQ(MailFileText(args[1]), "level");
    }
    // A missing file sends nothing.
    std::string missing = (dir / "gone.GWX").string(), name = "gone.GWX", delimiter = ";";
    EXPECT_EQ(MAPISendDocuments(0, delimiter.data(), missing.data(), name.data(), 0),
        ULONG(MAPI_E_ATTACHMENT_NOT_FOUND));
}

} // namespace
