// The running editor on the two-room level with its walk window open, for the walk window's
// benchmarks, and the walk they take through the level.
#pragma once
#include <algorithm>
#include <memory>
#include <vector>

#include "bench/walkview/WalkLevel.h"
#include "editors/DesignWindow.h"
#include "framework/DesignDocumentServices.h"
#include "framework/Framework.h"
#include "apps/gridwork/MediaServices.h"
#include "apps/gridwork/WalkViewTables.h"
#include "apps/gridwork/ProgramWiring.h"
#include "model/Document.h"
#include "platform/K_Offscreen.h"
#include "platform/Port.h"
#include "platform/Preferences.h"
#include "platform/PreferenceGroups.h"
#include "walkview/Observer.h"
#include "walkview/PathObserver.h"
#include "walkview/WalkView.h"
#include "walkview/WalkWindowChild.h"
#include "win32/testing.h"
#include "win32/windows.h"
#include "tests/framework/ShellTeardown.h"

// The running editor with its walk windows, started on a desktop of the given size, and the
// model of its untitled document; stopped again at the end.
struct WalkEditorShell {
    WalkEditorShell(int desktopWidth, int desktopHeight)
    {
        TestResetDesktop(desktopWidth, desktopHeight);
        // In place before the editor starts, as the program has them.
        InstallMediaServices();
        SetDocumentServices(&documents);
        InstallGridworkWindows();
        InstallWalkViewTables();
        InstallWalkWindows();
        SetShowCommand(SW_SHOWNORMAL);
        const int init = InitApplication(GetModuleHandleA(nullptr), nullptr, "", SW_SHOWNORMAL);
        started = init == 0;
        SetShowCommand(SW_SHOW);
        PumpShellMessages(400);
        FrameWindow* front = FrontDocumentWindow();
        auto* frame = front ? dynamic_cast<DocumentFrame*>(front) : nullptr;
        document = frame ? dynamic_cast<DesignFrameDocument*>(frame->GetDocument()) : nullptr;
        model = started && document ? document->Model() : nullptr;
    }
    ~WalkEditorShell()
    {
        if (started) {
            StopEditorShell();
        }
        RemoveMediaServices();
        RemoveGridworkWindows();
        RemoveWalkWindows();
        NewObserverHook = nullptr;
        SetWalkViewTables(WalkViewTables{});
        SetDocumentServices(nullptr);
    }
    WalkEditorShell(const WalkEditorShell&) = delete;
    WalkEditorShell& operator=(const WalkEditorShell&) = delete;

    DesignDocumentServices documents;
    bool started = false;
    DesignFrameDocument* document = nullptr;
    DesignDocument* model = nullptr;
};

// The editor started on a desktop large enough for the view, the level in its document.
struct WalkWindowEditor {
    WalkWindowEditor()
    {
        if (!shell.model)
            return;
        level = std::make_unique<walklevel::Level>(
            static_cast<DesignWorld*>(model->world), model->LayerAt(0));
        walklevel::DrawAsReviewed(model->GetPreferences()->Rendering());
        model->GetPreferences()->Navigation()->flags = 0;
        shell.document->OpenChildWindow('P');
        PumpShellMessages(400);
        child = dynamic_cast<WalkWindowChild*>(model->FindChildWindow('P'));
    }

    // The window sized so its view is width x height, and the frame round it grown so that its
    // document area holds the whole window: a window larger than that area shows only part of
    // its view on the screen.
    bool SizeView(int width, int height)
    {
        if (!child || !child->Controller())
            return false;
        HWND hwnd = child->GetWalkWindow()->GetHWND();
        RECT outer, inner;
        GetWindowRect(hwnd, &outer);
        GetClientRect(hwnd, &inner);
        const int windowWidth = width + (outer.right - outer.left) - inner.right;
        const int windowHeight
            = height + GetSystemMetrics(SM_CYVTHUMB) + (outer.bottom - outer.top) - inner.bottom;
        FrameWindow* frame = FrontDocumentWindow();
        HWND area = GetParent(hwnd);
        if (!frame || !frame->GetHWND() || !area)
            return false;
        RECT frameRect, areaRect;
        GetWindowRect(frame->GetHWND(), &frameRect);
        GetClientRect(area, &areaRect);
        const int growX = std::max<int>(0, windowWidth - areaRect.right);
        const int growY = std::max<int>(0, windowHeight - areaRect.bottom);
        SetWindowPos(frame->GetHWND(), nullptr, 0, 0, frameRect.right - frameRect.left + growX,
            frameRect.bottom - frameRect.top + growY, SWP_NOZORDER);
        PumpShellMessages(400);
        SetWindowPos(hwnd, nullptr, 0, 0, windowWidth, windowHeight, SWP_NOZORDER);
        PumpShellMessages(400);
        child->Controller()->ApplyPreferences(model->GetPreferences(), 1);
        PumpShellMessages(400);
        RECT view, shown;
        GetClientRect(child->Controller()->view->GetHWND(), &view);
        GetClientRect(hwnd, &inner);
        GetClientRect(area, &shown);
        return view.right == width && view.bottom == height && shown.right >= windowWidth
            && shown.bottom >= windowHeight;
    }
    // The share of the view's pixels its windows and the screen show: a view cut by its window
    // copies less to the screen on each frame.
    double ShownFraction() const
    {
        HWND viewHwnd = child->Controller()->view->GetHWND();
        RECT view;
        GetClientRect(viewHwnd, &view);
        POINT at{0, 0};
        ClientToScreen(viewHwnd, &at);
        RECT shown{at.x, at.y, at.x + view.right, at.y + view.bottom};
        const double whole = double(view.right) * view.bottom;
        for (HWND w = GetParent(viewHwnd); w; w = GetParent(w)) {
            RECT c;
            GetClientRect(w, &c);
            POINT o{0, 0};
            ClientToScreen(w, &o);
            const RECT inside{o.x, o.y, o.x + c.right, o.y + c.bottom};
            IntersectRect(&shown, &shown, &inside);
        }
        const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        IntersectRect(&shown, &shown, &screen);
        const double seen = double(shown.right - shown.left) * (shown.bottom - shown.top);
        return whole > 0 ? seen / whole : 0;
    }

    // The level goes after the shell, which stops with the document that uses it.
    std::unique_ptr<walklevel::Level> level;
    // Room for a 3840 x 2160 view and the window round it.
    WalkEditorShell shell{4200, 2600};
    DesignDocument* model = shell.model;
    WalkWindowChild* child = nullptr;
};
