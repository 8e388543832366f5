// The running editor with the design windows installed. The editors that open in a design
// view's window (lighting, tumble) unregister their window kinds again after each test, so a
// test that installs one leaves the next as it found it.
#pragma once
#include "tests/framework/DesignShellFixture.h"

#include "apps/gridwork/ProgramWiring.h"
#include "editors/DesignWindow.h"
#include "editors/ViewCanvas.h"
#include "editors/ViewPane.h"
#include "framework/DesignDocumentServices.h"
#include "framework/DocumentFrames.h"
#include "model/ChangeGroup.h"

// The running editor with the design windows installed.
class DesignWindowsShellTest : public DesignShellTest {
protected:
    void SetUp() override
    {
        DesignShellTest::SetUp();
        InstallGridworkWindows();
    }
    void TearDown() override
    {
        DesignShellTest::TearDown();
        RemoveGridworkWindows();
    }
};

// The running editor with its untitled document in the design window, and that window's view
// pane and canvas at hand.
class DesignViewShellTest : public DesignWindowsShellTest {
protected:
    void Open()
    {
        ASSERT_EQ(Start(""), 0);
        Pump();
        ASSERT_NE(Model(), nullptr);
        child = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
        ASSERT_NE(child, nullptr);
        view = child->GetViewPane();
        ASSERT_NE(view, nullptr);
        canvas = view->GetCanvas();
        ASSERT_NE(canvas, nullptr);
        ASSERT_NE(canvas->GetHWND(), nullptr);
    }

    DesignWindowChild* child = nullptr;
    ViewPane* view = nullptr;
    ViewCanvas* canvas = nullptr;
};

class EditorWindowsShellTest : public DesignWindowsShellTest {
protected:
    void TearDown() override
    {
        DesignWindowsShellTest::TearDown();
        SetDocumentWindowFactory(kLightingWindowKind, nullptr);
        SetDocumentWindowFactory(kTumbleEditorKind, nullptr);
        Undo_Clear();
    }
};
