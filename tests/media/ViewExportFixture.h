// The running editor with the export options panels and the view's picture export installed,
// for tests that export what a view shows.
#pragma once

#include "tests/editors/dialogs/PropertyDialogsFixture.h"
#include "media/ViewPictureExport.h"
#include "media/panels/OptionsPanel.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"

class ViewExportTest : public PropertyDialogsTest {
protected:
    void SetUp() override
    {
        PropertyDialogsTest::SetUp();
        InstallOptionPanels();
        InstallViewPictureExport();
    }
    void TearDown() override
    {
        RemoveViewPictureExport();
        RemoveOptionPanels();
        PropertyDialogsTest::TearDown();
    }
    ExportPreferences* Settings() { return Model()->GetPreferences()->Export(); }
};
