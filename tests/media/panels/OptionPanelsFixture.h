// The running editor with the export options panels installed.
#pragma once

#include "tests/framework/DesignShellFixture.h"

#include "media/panels/OptionsPanel.h"

class OptionPanelsShellTest : public DesignShellTest {
protected:
    void SetUp() override
    {
        DesignShellTest::SetUp();
        InstallOptionPanels();
    }
    void TearDown() override
    {
        RemoveOptionPanels();
        DesignShellTest::TearDown();
    }
};
