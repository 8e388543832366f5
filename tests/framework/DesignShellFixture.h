// The shell with the design documents installed, and the steps the document tests take.
#pragma once
#include "ShellFixture.h"

#include "framework/DesignDocumentServices.h"
#include "model/DesignObject.h"
#include "model/Document.h"
#include "model/ModelObject.h"
#include "model/World.h"
#include "tests/model/Tetrahedron.h"

#include <string>
#include <vector>

class DesignShellTest : public ShellTest {
protected:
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
        TestKeyDown(VK_MENU);
        TestKeyPress('F');
        TestKeyUp(VK_MENU);
        TestKeyPress(letter);
        Pump();
        Pump();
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
