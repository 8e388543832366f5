// The running editor with its untitled document in the design window, boxes put into the level,
// one of them selected in the view, and the object dialogs opened from the view and driven by
// steps inside their own loops.
#pragma once
#include "tests/framework/DesignShellFixture.h"
#include "tests/framework/DialogSteps.h"
#include "support/WaitUntil.h"
#include "support/ComboText.h"

#include "editors/DesignCanvas.h"
#include "editors/DesignWindow.h"
#include "editors/EditorHooks.h"
#include "editors/ViewPane.h"
#include "framework/PropertyDialogs.h"
#include "apps/gridwork/MediaServices.h"
#include "apps/gridwork/ProgramWiring.h"
#include "editors/dialogs/EntityPropertiesDialog.h"
#include "editors/dialogs/ObjectPropertiesDialog.h"
#include "model/ChangeGroup.h"
#include "model/EntityRecord.h"
#include "model/Layer.h"
#include "model/AttributeList.h"
#include "platform/DynArray.h"
#include "walkview/WalkWindowChild.h"
#include "win32/golden_util.h"

#include <functional>
#include <string>
#include <vector>

class PropertyDialogsTest : public DesignShellTest {
protected:
    // Window > Walk by its keys, the view's client sized w x h (plus the thumb row); its
    // controller, or null (with a failure recorded) when the window did not open.
    WalkWindow* OpenWalkSized(DesignDocument* d, int w, int h)
    {
        MenuItemByKeys('W', 'W');
        auto* child = dynamic_cast<WalkWindowChild*>(d->FindChildWindow(kWalkWindowKind));
        EXPECT_NE(child, nullptr);
        WalkWindow* walk = child ? child->Controller() : nullptr;
        EXPECT_TRUE(walk && walk->view);
        if (!walk || !walk->view)
            return nullptr;
        HWND hwnd = child->GetWalkWindow()->GetHWND();
        RECT outer, inner;
        GetWindowRect(hwnd, &outer);
        GetClientRect(hwnd, &inner);
        SetWindowPos(hwnd, nullptr, 0, 0, w + (outer.right - outer.left) - inner.right,
            h + GetSystemMetrics(SM_CYVTHUMB) + (outer.bottom - outer.top) - inner.bottom,
            SWP_NOMOVE | SWP_NOZORDER);
        Pump();
        walk->ApplyPreferences(d->GetPreferences(), 1);
        return walk;
    }
    void SetUp() override
    {
        DesignShellTest::SetUp();
        // As the program does once its drawing layer has started.
        InstallMediaServices();
        static DesignViewEditing editing;
        InstallEditingServices(&editing);
        InstallEditorHooks();
        InstallGridworkWindows();
        InstallEntityPropertiesDialog();
        InstallObjectPropertiesDialog();
    }
    void TearDown() override
    {
        dialogsteps::Clear();
        DesignShellTest::TearDown();
        RemoveGridworkWindows();
        EntityPropertiesDialogHook = nullptr;
        ObjectPropertiesDialogHook = nullptr;
        RemoveEditorHooks();
        InstallEditingServices(nullptr);
        RemoveMediaServices();
        Undo_Clear();
    }
    void Open()
    {
        ASSERT_EQ(Start(""), 0);
        Pump();
        ASSERT_NE(Model(), nullptr);
        auto* child = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
        ASSERT_NE(child, nullptr);
        ASSERT_NE(child->GetViewPane(), nullptr);
        canvas = dynamic_cast<DesignCanvas*>(child->GetViewPane()->GetCanvas());
        ASSERT_NE(canvas, nullptr);
    }
    // A 64-unit box at (x, y) on the first layer.
    DesignObject* AddBox(double x, double y)
    {
        DesignDocument* d = Model();
        auto* o = static_cast<DesignObject*>(d->world->NewObject());
        o->Init(d->world);
        DynArray* outline = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
        const int corners[4][2] = {{0, 0}, {0, 64}, {64, 64}, {64, 0}};
        for (const auto& c : corners) {
            FixedPoint2 p = {c[0] << 16, c[1] << 16};
            outline->Append(&p);
        }
        o->MakeExtrusion(3, 1, outline, 0, 64 << 16);
        outline->Destroy();
        o->SetTranslation(Fixed(x * 65536.0), Fixed(y * 65536.0), 0);
        d->world->root->AddChild(o);
        o->SetLayer(d->LayerAt(0), 1);
        o->Update();
        Pump();
        return o;
    }
    // The view's selection: this object alone (or nothing).
    void Select(DesignObject* object)
    {
        while (canvas->editList->GetCount() > 0)
            canvas->editList->RemoveAt(0);
        if (object)
            canvas->editList->Append(&object);
    }
    static void StoreRecord(DesignObject* object, const EntityRecord& record)
    {
        if (!object->attributes)
            object->attributes = new AttributeList();
        ASSERT_EQ(record.StoreIn(object->attributes), 1);
    }
    static bool RecordOf(DesignObject* object, EntityRecord* record)
    {
        return record->LoadFrom(object->attributes) == 1;
    }

    // The entity dialog from the view's command, as the canvas's double click opens it too.
    void RunEntityDialog(std::vector<std::function<void()>> steps)
    {
        RunDialog([] { PostFrameCommand(kCommandEntityProperties); }, std::move(steps));
    }
    void RunObjectProperties(std::vector<std::function<void()>> steps)
    {
        DesignCanvas* view = canvas;
        static DesignCanvas* opening = nullptr;
        opening = view;
        RunDialog(
            [] {
                SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR id, DWORD) {
                    KillTimer(nullptr, id);
                    opening->EditProperties();
                });
            },
            std::move(steps));
    }

    static EntityPropertiesDialog* EntityDialog()
    {
        return dynamic_cast<EntityPropertiesDialog*>(ModalDialog::Current());
    }
    static ObjectPropertiesDialog* PropertiesDialog()
    {
        return dynamic_cast<ObjectPropertiesDialog*>(ModalDialog::Current());
    }
    // A control of the entity dialog's page in front.
    static Control* PageItem(int id)
    {
        EntityPropertiesDialog* d = EntityDialog();
        return d && d->CurrentPage() ? d->CurrentPage()->ControlWithId(id) : nullptr;
    }
    static HWND PageWindow(int id)
    {
        Control* c = PageItem(id);
        return c ? c->GetWindow() : nullptr;
    }
    static void ClickWindow(HWND w)
    {
        ASSERT_NE(w, nullptr);
        RECT r{};
        GetWindowRect(w, &r);
        TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    static void ClickItem(int id) { ClickWindow(PageWindow(id)); }
    // OK or Cancel of the entity dialog.
    static void ClickEntityButton(int id)
    {
        EntityPropertiesDialog* d = EntityDialog();
        ASSERT_NE(d, nullptr);
        ClickWindow(GetDlgItem(d->GetHWND(), id));
    }
    // Replaces a field's text as typed: click, select all, type.
    static void TypeInto(HWND w, const char* text)
    {
        ClickWindow(w);
        TestKeyPress(VK_END);
        for (int n = GetWindowTextLengthA(w); n >= 0; n--)
            TestKeyPress(VK_BACK);
        TestTypeText(text);
    }
    static std::string WindowText(HWND w)
    {
        char text[512] = {};
        if (w)
            GetWindowTextA(w, text, sizeof text);
        return text;
    }
    // Shown to a person: the control is visible and, for windows, its window is.
    static bool Shown(Control* c)
    {
        if (!c || !c->IsVisible())
            return false;
        return !c->GetWindow() || IsWindowVisible(c->GetWindow());
    }
    static std::string LabelText(Control* c)
    {
        auto* t = dynamic_cast<TextControl*>(c);
        return t ? t->StoredText() : "";
    }
    // The tab of the dialog's strip with this number (from 1), clicked as a person does.
    static void ClickEntityTab(int number)
    {
        EntityPropertiesDialog* d = EntityDialog();
        ASSERT_NE(d, nullptr);
        RECT tab = d->GetStrip()->TabRect(number - 1);
        POINT p{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2};
        ClientToScreen(d->GetHWND(), &p);
        TestClick(p.x, p.y);
    }
    static TestImage DialogPicture(ModalDialog* d)
    {
        TestPump(200);
        TestImage shot;
        EXPECT_TRUE(TestCaptureDesktop(&shot));
        RECT r{};
        GetWindowRect(d->GetWindow()->GetHWND(), &r);
        return golden::Crop(shot, r);
    }

    DesignCanvas* canvas = nullptr;
};
