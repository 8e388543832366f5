// The program object itself on the headless desktop, its settings file in the test's folder,
// driven by injected input through the application's own message filter.
#pragma once
#include "WorkstationFixture.h"
#include "support/TempFolder.h"
#include "win32/testing.h"
#include "workstation/app/MainFrame.h"
#include "workstation/views/DirectoryTreeView.h"
#include "workstation/views/FileListView.h"

#include <cstring>
#include <gtest/gtest.h>

#include <string>

class RunningProgramTest : public ProgramSettingsTest {
protected:
    // A 1024x768 desktop.
    explicit RunningProgramTest(const char* prefix) : ProgramSettingsTest(prefix, 1024, 768) {}
    CWinApp& Program() override { return app; }

    // Starts the program: its frame with the directory tree and the file list.
    void Start()
    {
        ASSERT_TRUE(app.InitInstance());
        frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
        ASSERT_NE(frame, nullptr);
        tree = GetDirectoryTreeView();
        list = GetFileListView();
        ASSERT_NE(tree, nullptr);
        ASSERT_NE(list, nullptr);
        Pump();
    }
    // Messages go through the application's filter as in its own loop (accelerators, the
    // views' Enter and Delete keys).
    void Pump()
    {
        MSG m;
        for (int n = 0; n < 10000 && PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE); ++n) {
            if (m.message == WM_QUIT) {
                PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);
                break;
            }
            app.PumpMessage();
        }
    }
    void ClickTree(HTREEITEM item, bool twice = false)
    {
        RECT r{};
        std::memcpy(&r, &item, sizeof item); // the item goes in the rectangle, as the message wants
        ASSERT_TRUE(tree->SendMessage(TVM_GETITEMRECT, TRUE, (LPARAM)&r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(tree->m_hWnd, &p);
        TestClick(p.x, p.y);
        if (twice)
            TestClick(p.x, p.y);
        Pump();
    }
    // The file list's row of that name, or -1.
    int ListRow(const std::string& name) const
    {
        for (int i = 0; i < list->GetItemCount(); ++i)
            if (list->Item(i).name == name)
                return i;
        return -1;
    }

    CPakbenchApp app;
    CMainFrame* frame = nullptr;
    CDirectoryTreeView* tree = nullptr;
    CFileListView* list = nullptr;
};
