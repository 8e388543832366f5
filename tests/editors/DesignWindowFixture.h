// The running editor with the design windows and the editors' hooks installed, and the front
// document's design window, view pane and canvas at hand.
#pragma once
#include "tests/framework/DesignShellFixture.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/win32/golden_util.h"

#include "apps/gridwork/ProgramWiring.h"
#include "editors/DesignCanvas.h"
#include "editors/DesignWindow.h"
#include "editors/EditorHooks.h"
#include "editors/ViewPane.h"
#include "framework/DesignDocumentServices.h"
#include "framework/EditMenus.h"
#include "model/ChangeGroup.h"

#include <gtest/gtest.h>

#include <string>

class DesignWindowShellTest : public DesignShellTest {
protected:
    void SetUp() override
    {
        DesignShellTest::SetUp();
        static DesignViewEditing editing;
        InstallEditingServices(&editing);
        InstallEditorHooks();
        InstallGridworkWindows();
    }
    void TearDown() override
    {
        DesignShellTest::TearDown();
        RemoveGridworkWindows();
        RemoveEditorHooks();
        InstallEditingServices(nullptr);
        Undo_Clear();
    }
    // A box w by d, `height` tall, its lower corner at (x, y, z), in the front document's layer
    // `layer` (the first by default).
    DesignObject* AddBox(
        double x, double y, double w, double d, double height, double z = 0, int layer = 0)
    {
        DesignDocument* doc = Model();
        auto* o = static_cast<DesignObject*>(doc->world->NewObject());
        o->Init(doc->world);
        DynArray* outline = OutlineList({{0, 0}, {0, d}, {w, d}, {w, 0}});
        o->MakeExtrusion(3, 1, outline, 0, F(height));
        outline->Destroy();
        o->SetTranslation(F(x), F(y), F(z));
        doc->world->root->AddChild(o);
        o->SetLayer(doc->LayerAt(layer), 1);
        o->Update();
        return o;
    }
    // While a button is held the pane repeats the pointer's place without end: a few rounds
    // show every step of a drag.
    void HeldPump() override { Pump(24); }
    // The design window as the desktop shows it.
    TestImage WindowPicture() { return golden::WindowPicture(child->GetDesignWindow()->GetHWND()); }
    // The Edit menu's Undo item as a person would read it now.
    std::string UndoText()
    {
        for (Menu* m : MenuBar::Menus())
            if (auto* edit = dynamic_cast<DocumentEditMenu*>(m)) {
                edit->UpdateItems();
                return edit->Item(EditMenu::kUndo)->text;
            }
        return "";
    }
    // The front document's design window, view and canvas.
    void Attach()
    {
        ASSERT_NE(Model(), nullptr);
        child = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
        ASSERT_NE(child, nullptr);
        view = child->GetViewPane();
        ASSERT_NE(view, nullptr);
        canvas = dynamic_cast<DesignCanvas*>(view->GetCanvas());
        ASSERT_NE(canvas, nullptr);
        ASSERT_NE(canvas->GetHWND(), nullptr);
    }
    // The editor with its untitled document in the design window.
    void StartUntitled()
    {
        ASSERT_EQ(Start(""), 0);
        Pump();
        Attach();
    }

    // StartUntitled, the first layer drawn in its own brown.
    void StartWithABrownLayer()
    {
        StartUntitled();
        if (HasFatalFailure())
            return;
        Model()->LayerAt(0)->color = {0x9000, 0x5000, 0x2000};
        Model()->LayerAt(0)->SetFlag(kLayerColored, 1);
    }

    DesignWindowChild* child = nullptr;
    ViewPane* view = nullptr;
    DesignCanvas* canvas = nullptr;
};
