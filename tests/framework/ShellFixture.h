// Starts the real application object on the headless desktop and takes it down again.
#pragma once
#include "editors/dialogs/GameSettingsDialog.h"
#include "framework/Dialogs.h"
#include "framework/DocumentServices.h"
#include "framework/Framework.h"
#include "framework/WindowMenu.h"
#include "tests/framework/ShellTeardown.h"
#include "tests/support/PersonInput.h"

#include "platform/File.h"
#include "win32/testing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>
#include <deque>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

// Documents that record what the shell asks of them.
struct RecordedOpen {
    int mode;
    std::string path;
};
struct TestDocServices;
struct TestDocument : FrameDocument {
    TestDocServices* owner;
    int dirty = 0;
    std::string path;
    explicit TestDocument(TestDocServices* o) : owner(o) {}
    int InitNew(int mode) override;
    int Read(const char* file) override;
    int Write(File* file, int kind) override;
    int IsDirty() const override { return dirty; }
    void SetDirty(int d) override { dirty = d; }
    int IsEmpty() const override { return 1; }
};
struct TestDocServices : DocumentServices {
    std::vector<RecordedOpen> opens;
    std::vector<int> saves;
    int saveResult = 0;
    TestDocument* last = nullptr;
    int made = 0; // documents made: unlike their addresses, a count survives their frames
    FrameDocument* NewDocument() override
    {
        ++made;
        return last = new TestDocument(this);
    }
};
// A new document records the open kind; a read then names its file.
inline int TestDocument::InitNew(int mode)
{
    owner->opens.push_back({mode, ""});
    return 0;
}
inline int TestDocument::Read(const char* file)
{
    path = file;
    owner->opens.back().path = path;
    return 0;
}
inline int TestDocument::Write(File*, int kind)
{
    owner->saves.push_back(kind);
    if (owner->saveResult == 0)
        dirty = 0;
    return owner->saveResult;
}

// The program's boxes as a test sees them: its own dialogs, answered by input from inside their
// loops, and the system's message boxes of the time before the first frame.
struct BoxEntry {
    std::string text;
    std::string caption;
    int answer;
};
namespace shelltest {
struct Boxes {
    std::deque<int> answers; // IDYES, IDNO, IDCANCEL, IDOK, in order
    std::vector<BoxEntry> log;
    // A test's own look at the next dialog, instead of a scripted answer.
    std::function<void(ModalDialog*)> next;
};
inline Boxes& TheBoxes()
{
    static Boxes boxes;
    return boxes;
}
// The texts of the dialog's labels, one after the other: its own text controls, then the
// static windows of a template.
inline std::string DialogText(ModalDialog* dialog)
{
    std::string text;
    auto add = [&text](const std::string& label) {
        if (!label.empty())
            text += (text.empty() ? "" : "\n") + label;
    };
    if (ControlList* list = dialog->GetControls())
        for (int i = 0; i < list->GetCount(); ++i) {
            Control* c = list->At(i);
            if (auto* label = dynamic_cast<TextControl*>(c); label && !dynamic_cast<EditControl*>(c))
                add(label->StoredText());
        }
    for (HWND h : dialog->Controls()) {
        char cls[32] = {};
        GetClassNameA(h, cls, sizeof cls);
        if (std::string(cls) != "Static" && std::string(cls) != "STATIC")
            continue;
        char buffer[2048] = {};
        GetWindowTextA(h, buffer, sizeof buffer);
        add(buffer);
    }
    return text;
}
inline void AltKey(int letter)
{
    TestKeyDown(VK_MENU);
    TestKeyPress(letter);
    TestKeyUp(VK_MENU);
}
// Answers as a person would: Alt+Y, Alt+N, Esc, or Enter for the default button.
inline void AnswerByInput(int answer)
{
    switch (answer) {
    case IDYES:
        AltKey('Y');
        break;
    case IDNO:
        AltKey('N');
        break;
    case IDCANCEL:
        TestKeyPress(VK_ESCAPE);
        break;
    default:
        TestKeyPress(VK_RETURN);
        break;
    }
}
inline void ObserveBox(ModalDialog* dialog)
{
    Boxes& boxes = TheBoxes();
    if (boxes.next) {
        auto look = std::move(boxes.next);
        boxes.next = nullptr;
        look(dialog);
        return;
    }
    // The slab of the splash and the about box goes at a key.
    if (dialog->Controls().empty()) {
        TestKeyPress(VK_ESCAPE);
        return;
    }
    int answer;
    if (!boxes.answers.empty()) {
        answer = boxes.answers.front();
        boxes.answers.pop_front();
    } else {
        // Unanswered boxes cancel where they can, else take their default button.
        answer = GetDlgItem(dialog->GetHWND(), IDCANCEL) || dialog->HasEscape() ? IDCANCEL : IDOK;
    }
    boxes.log.push_back({DialogText(dialog), dialog->GetTitle(), answer});
    AnswerByInput(answer);
}
} // namespace shelltest

// Types `text` over all that the focused field holds: Home, Shift+End, Delete, then the text.
inline void TypeOverField(const char* text)
{
    TestKeyPress(VK_HOME);
    TestKeyDown(VK_SHIFT);
    TestKeyPress(VK_END);
    TestKeyUp(VK_SHIFT);
    TestKeyPress(VK_DELETE);
    TestTypeText(text);
}
// Runs the paints the queue holds now, so that a picture taken next shows them.
inline void PaintNow()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
        DispatchMessageA(&m);
}
// The texts of the alerts a test keeps (its alert hook) instead of showing them.
inline std::vector<std::string>& KeptAlerts()
{
    static std::vector<std::string> alerts;
    return alerts;
}
inline void KeepAlert(const char* text) { KeptAlerts().push_back(text ? text : ""); }

// The answer the next box gets.
inline void ScriptBox(int answer) { shelltest::TheBoxes().answers.push_back(answer); }
// A test's own handling of the next box (it answers it too).
inline void OnNextBox(std::function<void(ModalDialog*)> look)
{
    shelltest::TheBoxes().next = std::move(look);
}
inline std::vector<BoxEntry> BoxLog()
{
    std::vector<BoxEntry> all;
    for (const auto& e : TestMessageBoxLog())
        all.push_back({e.text, e.caption, e.answer});
    for (const BoxEntry& e : shelltest::TheBoxes().log)
        all.push_back(e);
    return all;
}
inline void ClearBoxLog()
{
    TestClearMessageBoxLog();
    shelltest::TheBoxes().log.clear();
}
inline void ClearBoxScripts()
{
    shelltest::TheBoxes().answers.clear();
    shelltest::TheBoxes().next = nullptr;
}

// The Window menu of the menu bar, its items brought up to date for the frame; null when the
// bar has none.
inline WindowMenu* UpdatedWindowMenu(FrameWindow* frame)
{
    if (frame)
        frame->UpdateMenus();
    for (Menu* m : MenuBar::Menus())
        if (auto* w = dynamic_cast<WindowMenu*>(m))
            return w;
    return nullptr;
}

class ShellTest : public ::testing::Test, protected PersonInput {
protected:
    void InputPump() override { Pump(); }
    void SetUp() override
    {
        TestResetDesktop(1024, 768);
        TestClearScripts();
        ClearBoxLog();
        ClearBoxScripts();
        SetModalDialogObserver(shelltest::ObserveBox);
        SetDocumentServices(&services);
        dir = std::filesystem::temp_directory_path()
            / ("gw-shell-" + std::to_string(getpid()) + "-"
                + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        Stop();
        SetDocumentServices(nullptr);
        SetModalDialogObserver(nullptr);
        ClearBoxScripts();
        TestClearScripts();
        TestReleaseClock();
        std::filesystem::remove_all(dir);
    }
    int Start(const char* commandLine)
    {
        SetShowCommand(SW_SHOWNORMAL);
        // File > Game Options as the program has it.
        InstallGameSettingsDialog();
        int r = InitApplication(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
        started = true;
        SetShowCommand(SW_SHOW);
        Pump();
        return r;
    }
    void Stop()
    {
        if (!started)
            return;
        started = false;
        StopEditorShell();
        RemoveGameSettingsDialog();
        TestResetDesktop(1024, 768);
    }
    int Pump(int limit = 400, int* quit = nullptr) { return PumpShellMessages(limit, quit); }
    // A click at a desktop point, apart from any press before it; the program sees the button
    // held before the release unless `seenHeld` is false.
    void ClickApart(POINT p, bool seenHeld = true)
    {
        TestAdvanceClock(1000);
        TestMouseMove(p.x, p.y);
        TestMouseDown(p.x, p.y);
        if (seenHeld)
            Pump();
        TestMouseUp(p.x, p.y);
        Pump();
    }
    // Alt+`menu`, then the item's underlined letter; what the item posts is handled too.
    void MenuItemByKeys(int menu, int item)
    {
        shelltest::AltKey(menu);
        TestKeyPress(item);
        Pump();
        Pump();
    }
    std::string MakeFile(const std::string& name, const char marker[4])
    {
        std::string path = (dir / name).string();
        std::ofstream out(path, std::ios::binary);
        const char head[12]
            = {'F', 'O', 'R', 'M', 0, 0, 0, 4, marker[0], marker[1], marker[2], marker[3]};
        out.write(head, 12);
        return path;
    }
    FrameWindow* Front() { return FrontDocumentWindow(); }
    // A floating tool windoid in the front frame, `left`..`bottom` from its content's corner;
    // null (with a failure) when the frame is not there.
    Window* AddWindoid(int left, int top, int right, int bottom, const char* title)
    {
        FrameWindow* frame = Front();
        EXPECT_NE(frame, nullptr);
        if (!frame)
            return nullptr;
        RECT content;
        frame->GetContentRect(&content);
        auto* window = new Window();
        RECT r{content.left + left, content.top + top, content.left + right, content.top + bottom};
        window->Create(&r, title, 0, 0, 800, 800, 0, 0,
            kWindowCaption | kWindowFloating | kWindowToolCaption, 1);
        frame->AddWindow(window);
        return window;
    }

    TestDocServices services;
    std::filesystem::path dir;
    bool started = false;
};

inline std::string Caption(HWND hwnd)
{
    char buf[512] = {};
    GetWindowTextA(hwnd, buf, sizeof buf);
    return buf;
}

// The next box gets a person's click on its button captioned `caption`; Escape when it has no
// such button.
inline void PressBoxButton(const std::string& caption)
{
    OnNextBox([caption](ModalDialog* d) {
        for (HWND h : d->Controls())
            if (Caption(h) == caption) {
                const POINT p = MiddleOnDesktop(h);
                TestMouseMove(p.x, p.y);
                TestClick(p.x, p.y);
                return;
            }
        TestKeyPress(VK_ESCAPE);
    });
}
