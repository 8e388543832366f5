// The design shell with the surface editor's windows installed as the program's start-up does,
// and the wall its tests open the editor on.
#pragma once
#include "tests/framework/DesignShellFixture.h"

#include "apps/gridwork/ProgramWiring.h"
#include "editors/DesignWindow.h"
#include "editors/EditorHooks.h"
#include "editors/SurfaceWindowChild.h"
#include "framework/DocumentFrames.h"
#include "model/ChangeGroup.h"
#include "model/DesignObject.h"
#include "model/FeatureOutline.h"
#include "platform/DynArray.h"

#include <utility>

class SurfaceShellTest : public DesignShellTest {
protected:
    // Its presses stay on the real clock that the program's timers run on.
    SurfaceShellTest() { pressesApart = false; }
    void SetUp() override
    {
        DesignShellTest::SetUp();
        InstallGridworkWindows();
        // As the editor's start-up does: removed objects leave every view.
        static DesignViewEditing editing;
        InstallEditingServices(&editing);
        InstallEditorHooks();
    }
    void TearDown() override
    {
        DesignShellTest::TearDown();
        RemoveEditorHooks();
        InstallEditingServices(nullptr);
        RemoveGridworkWindows();
        SetDocumentWindowFactory(kLightingWindowKind, nullptr);
        SetDocumentWindowFactory(kSurfaceEditorKind, nullptr);
        OutlineTextureHook = nullptr;
        Undo_Clear();
    }
    // A wall 128 units along x, 16 thick, 96 high, standing on the first layer; `face` is its
    // long side that looks along -y. The document stays unchanged and nothing is to undo.
    void AddWall()
    {
        DesignDocument* d = Model();
        ASSERT_NE(d, nullptr);
        wall = static_cast<DesignObject*>(d->world->NewObject());
        wall->Init(d->world);
        wall->SetLayer(d->LayerAt(0), 0);
        DynArray* outline = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
        for (auto [u, v] : {std::pair{0, 0}, {0, 16}, {128, 16}, {128, 0}}) {
            FixedPoint2 p = {Fixed(u << 16), Fixed(v << 16)};
            outline->Append(&p);
        }
        wall->MakeExtrusion(3, 1, outline, 0, Fixed(96 << 16));
        outline->Destroy();
        wall->SetTranslation(0, 0, 0);
        // Light grey stone on both sides, opaque.
        wall->SetColor(ModelColor{0xB000, 0xB000, 0xA000}, 0xFFFF, 0);
        wall->SetColor(ModelColor{0xB000, 0xB000, 0xA000}, 0xFFFF, 2);
        d->world->root->AddChild(wall);
        face = FacingSurface(wall, 0, -1, 0);
        ASSERT_GE(face, 0);
        d->SetDirty(0);
        Undo_Clear();
    }

    DesignObject* wall = nullptr;
    int32_t face = -1;
};
