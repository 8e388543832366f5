// The running editor with the design windows installed. The editors that open in a design
// view's window (lighting, tumble) unregister their window kinds again after each test, so a
// test that installs one leaves the next as it found it.
#pragma once
#include "tests/framework/DesignShellFixture.h"

#include "editors/DesignWindow.h"
#include "framework/DesignDocumentServices.h"
#include "framework/DocumentFrames.h"
#include "model/ChangeGroup.h"

// The running editor with the design windows installed.
class DesignWindowsShellTest : public DesignShellTest {
protected:
    void SetUp() override
    {
        DesignShellTest::SetUp();
        InstallDesignWindows();
    }
    void TearDown() override
    {
        DesignShellTest::TearDown();
        NewDesignWindowHook = nullptr;
    }
};

class EditorWindowsShellTest : public DesignWindowsShellTest {
protected:
    void TearDown() override
    {
        DesignWindowsShellTest::TearDown();
        SetDocumentWindowFactory('Q', nullptr);
        SetDocumentWindowFactory('O', nullptr);
        Undo_Clear();
    }
};
