// The list-opened editors' fixture with what the picture editors' tests add: the game folder's
// files by name, and a person at the desktop answering the open and save dialogs.
#pragma once
#include "../win32/dialog_person.h"
#include "ListEditorFixture.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

class ProgramEditorTest : public ListEditorTest {
protected:
    void TearDown() override
    {
        TestInteractiveCommonDialogs(FALSE);
        ::unsetenv("KELBOR_EDIT_HELPER_MODE");
        ListEditorTest::TearDown();
    }

    std::string Game(const std::string& name) const { return Id1(name); }
    void WriteGame(const std::string& name, const Bytes& bytes) const { WriteFile(name, bytes); }
    Bytes GameBytes(const std::string& name) const { return FileData(name); }
    bool GameHas(const std::string& name) const { return std::filesystem::exists(Id1(name)); }

    // A person answers the next open or save dialog (titled "Open" or "Save As"): notes the name
    // it offers, types `path` over it and presses Enter (Escape when `path` is empty). Clicking
    // the editor's button runs the dialog; `offered` holds the name once the click has come back.
    struct FileAnswer {
        std::string offered;
        std::unique_ptr<person::Person> who;
        void Done()
        {
            if (who) {
                who->Join();
                EXPECT_EQ(who->failure, "");
            }
        }
    };
    static void Answer(FileAnswer& answer, const char* title, const std::string& path)
    {
        TestInteractiveCommonDialogs(TRUE);
        answer.who = std::make_unique<person::Person>(
            title, [&answer, path, title = std::string(title)](HWND dlg, person::Person& p) {
                HWND name = GetDlgItem(dlg, kNameEdit);
                answer.offered = person::Text(dlg, kNameEdit);
                SendMessageA(name, EM_SETSEL, 0, -1);
                if (path.empty()) {
                    TestKeyPress(VK_ESCAPE);
                    if (!person::WaitFor(
                            [title] { return FindWindowA("#32770", title.c_str()) == nullptr; }))
                        p.Fail("the file dialog stayed");
                    return;
                }
                p.Enter(
                    path.c_str(),
                    [title] { return FindWindowA("#32770", title.c_str()) == nullptr; },
                    "the file dialog stayed");
            });
    }
    // Clicks the editor's button that opens a file dialog, which the person answers.
    void ClickAnswered(HWND dialog, int button, const char* title, const std::string& path,
        std::string* offered = nullptr)
    {
        FileAnswer answer;
        Answer(answer, title, path);
        editortest::ClickItem(dialog, button);
        answer.Done();
        TestInteractiveCommonDialogs(FALSE);
        if (offered)
            *offered = answer.offered;
    }

    static constexpr int kNameEdit = 1152;
};
