// Starts the real application object on the headless desktop and takes it down again.
#pragma once
#include "framework/DocumentServices.h"
#include "framework/Framework.h"

#include "platform/File.h"
#include "win32/testing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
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
    int Write(const char* file, int kind) override;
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
inline int TestDocument::Write(const char*, int kind)
{
    owner->saves.push_back(kind);
    if (owner->saveResult == 0)
        dirty = 0;
    return owner->saveResult;
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestResetDesktop(1024, 768);
        TestClearScripts();
        TestClearMessageBoxLog();
        SetDocumentServices(&services);
        dir = std::filesystem::temp_directory_path()
            / ("gw-shell-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        Stop();
        SetDocumentServices(nullptr);
        TestClearScripts();
        TestReleaseClock();
        std::filesystem::remove_all(dir);
    }
    int Start(const char* commandLine)
    {
        SetShowCommand(SW_SHOWNORMAL);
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
        std::vector<FrameWindow*> frames = FrameList();
        for (FrameWindow* f : frames) {
            f->Destroy();
            delete f;
        }
        if (FrameWindow* s = GetStartupFrame()) {
            SetStartupFrame(nullptr);
            s->Destroy();
            delete s;
        }
        ShutdownSubsystems();
        ExitApplication();
        for (const char* c : {"Kelbor:DocProc", "Kelbor:WindowProc", "Kelbor:WindoidProc",
                 "Kelbor:PaneProc", "KelborCustomControl"})
            UnregisterClassA(c, GetModuleHandleA(nullptr));
        TestResetDesktop(1024, 768);
    }
    int Pump(int limit = 400, int* quit = nullptr) { return PumpShellMessages(limit, quit); }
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
