// The shell with the design documents installed, and the steps the document tests take.
#pragma once
#include "DialogSteps.h"
#include "ShellFixture.h"
#include "support/WaitUntil.h"

#include "framework/DesignDocumentServices.h"
#include "model/DesignObject.h"
#include "model/Document.h"
#include "model/ModelObject.h"
#include "model/World.h"
#include "tests/model/Tetrahedron.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class DesignShellTest : public ShellTest {
protected:
    // Runs the steps inside the dialog that `open` brings up (input queued for the program);
    // the last step must end it.
    void RunDialog(std::function<void()> open, std::vector<std::function<void()>> steps)
    {
        steps.push_back([] {
            ADD_FAILURE() << "the dialog was still open after the last step";
            if (ModalDialog* d = ModalDialog::Current())
                d->EndWith(-99);
        });
        dialogsteps::Clear();
        dialogsteps::Steps() = std::move(steps);
        dialogsteps::StillShown() = [] { return ModalDialog::Current() != nullptr; };
        static bool shown;
        shown = false;
        OnNextBox([](ModalDialog*) {
            shown = true;
            dialogsteps::Begin();
        });
        open();
        // The dialog's loop runs inside the pumping; it is over once it was shown and nothing
        // is current any more.
        EXPECT_TRUE(testwait::WaitUntil([] { return shown && ModalDialog::Current() == nullptr; },
            [this] {
                Pump();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }));
        ClearBoxScripts();
    }
    void SetUp() override
    {
        ShellTest::SetUp();
        SetDocumentServices(&design);
    }
    DocumentFrame* Frame() { return dynamic_cast<DocumentFrame*>(Front()); }
    DesignDocument* Model()
    {
        DocumentFrame* f = Frame();
        auto* d = f ? dynamic_cast<DesignFrameDocument*>(f->GetDocument()) : nullptr;
        return d ? d->Model() : nullptr;
    }
    void Chord(int modifier, int vk)
    {
        TestKeyDown(modifier);
        TestKeyPress(vk);
        TestKeyUp(modifier);
        Pump();
    }
    // Alt+F, then the item's underlined letter.
    void FileMenuItem(int letter)
    {
        MenuItemByKeys('F', letter);
    }
    // File > Hexen Import of the map as a person goes through it: the map, no texture file, the
    // changed document not kept; each scripted answer is taken.
    void ImportByMenu(const std::string& map)
    {
        TestScriptFileName(map.c_str());
        TestScriptFileName(nullptr);
        ScriptBox(IDNO);
        FileMenuItem('I');
        Pump();
        EXPECT_EQ(TestScriptsLeft(), 0);
    }
    // The texts of the alerts shown so far.
    std::vector<std::string> Alerts()
    {
        std::vector<std::string> texts;
        for (const auto& e : BoxLog())
            texts.push_back(e.text);
        return texts;
    }
    // Puts a tetrahedron of `size` units on the front document's first layer, its corner
    // `offset` units along x; as an edit it also marks the document changed.
    void AddTetrahedron(int offset, int size, bool asAnEdit = true)
    {
        DesignDocument* d = Model();
        ASSERT_NE(d, nullptr);
        ModelObject* o = d->world->NewObject();
        o->Init(d->world);
        MakeTetrahedron(o, {offset << 16, 0, 0}, size << 16);
        d->world->root->AddChild(o);
        static_cast<DesignObject*>(o)->SetLayer(d->LayerAt(0), 1);
        if (asAnEdit)
            d->SetDirty(1);
    }

    DesignDocumentServices design;
};
