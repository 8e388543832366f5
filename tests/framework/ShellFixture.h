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
struct TestDocument : Document {
    TestDocServices* owner;
    int dirty = 0;
    std::string path;
    explicit TestDocument(TestDocServices* o) : owner(o) {}
    int Open(int mode, File* file) override;
    int Save(int kind) override;
    int IsDirty() const override { return dirty; }
    void GetTitle(char* buffer, int size) const override
    {
        snprintf(buffer, (size_t)size, "%s", path.empty() ? "Untitled" : path.c_str());
    }
    int IsShowingFile(const File*) const override { return 0; }
};
struct TestDocServices : DocumentServices {
    std::vector<RecordedOpen> opens;
    std::vector<int> saves;
    int saveResult = 0;
    TestDocument* last = nullptr;
    Document* NewDocument() override { return last = new TestDocument(this); }
};
inline int TestDocument::Open(int mode, File* file)
{
    char full[1024] = {};
    if (file)
        file->GetFullPath(full);
    path = full;
    owner->opens.push_back({mode, path});
    return 1;
}
inline int TestDocument::Save(int kind)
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
