// The running editor with the design windows installed, for the editors that open in a design
// view's window (lighting, tumble): their window kinds are unregistered again after each test,
// so a test that installs one leaves the next as it found it.
#pragma once
#include "tests/framework/DesignShellFixture.h"

#include "editors/DesignWindow.h"
#include "framework/DesignDocumentServices.h"
#include "framework/DocumentFrames.h"
#include "model/ChangeGroup.h"

class EditorWindowsShellTest : public DesignShellTest {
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
        SetDocumentWindowFactory('Q', nullptr);
        SetDocumentWindowFactory('O', nullptr);
        Undo_Clear();
    }
};
