// The property dialogs' shell with the options panels and the walk windows installed, and the
// walk level put into the front document for the tests that export what its walk view shows.
#pragma once
#include "OptionsPanelControls.h"
#include "tests/editors/dialogs/PropertyDialogsFixture.h"

#include "apps/gridwork/WalkViewTables.h"
#include "bench/walkview/WalkLevel.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "walkview/PathObserver.h"
#include "walkview/WalkWindowChild.h"

#include <memory>

class WalkLevelDialogsTest : public PropertyDialogsTest {
protected:
    void SetUp() override
    {
        PropertyDialogsTest::SetUp();
        InstallOptionPanels();
        InstallWalkViewTables();
        InstallWalkWindows();
    }
    void TearDown() override
    {
        RemoveOptionPanels();
        PropertyDialogsTest::TearDown();
        // The documents are gone: the level's textures can go.
        walkLevel.reset();
        RemoveWalkWindows();
        NewObserverHook = nullptr;
        SetWalkViewTables(WalkViewTables{});
        ComputeSurfaceTextureCoordsHook = nullptr;
    }
    // The walk level in the front document, drawn as its reviewed frames are, with plain
    // navigation; answers the document's observer (null, and the test failed, without one).
    PathObserver* PutTheWalkLevelIn()
    {
        DesignDocument* d = Model();
        EXPECT_NE(d, nullptr);
        if (!d)
            return nullptr;
        walkLevel = std::make_unique<walklevel::Level>(
            static_cast<DesignWorld*>(d->world), d->LayerAt(0));
        walklevel::DrawAsReviewed(d->GetPreferences()->Rendering());
        d->GetPreferences()->Navigation()->flags = 0;
        auto* observer = dynamic_cast<PathObserver*>(d->observer);
        EXPECT_NE(observer, nullptr);
        return observer;
    }

    std::unique_ptr<walklevel::Level> walkLevel;
};
