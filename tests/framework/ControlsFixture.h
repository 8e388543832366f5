// The real editor on the headless desktop with a dialog-like windoid whose pane holds the
// program's own controls; input goes in as a person's would and runs through the nested loop
// that dialogs run.
#pragma once
#include "ShellFixture.h"

#include "framework/Controls.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"

#include <string>
#include <vector>

// A dialog body: button face behind its controls; records what its controls tell it.
struct ControlPane : Pane {
    struct Change {
        int id, key, modifiers;
        bool operator==(const Change& o) const
        {
            return id == o.id && key == o.key && modifiers == o.modifiers;
        }
    };
    std::vector<Change> changes;
    std::vector<int> valuesAtChange; // each control's GetValue when it told the pane
    std::vector<int> selected;
    std::vector<int> drawKinds;
    int result = -999;
    int focusedWhileDrawing = 0;
    std::vector<const char*> comboItems{"Brick", "Wood", "Stone"};

    explicit ControlPane(int flags = 0) : Pane(flags) {}
    void Draw(int kind, int, int) override
    {
        drawKinds.push_back(kind);
        focusedWhileDrawing = GetFocusedPane() == this;
        if (HDC dc = GetCurrentDC()) {
            RECT r = visibleRect_;
            FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        }
        DrawControls();
    }
    void GetContentRect(RECT* out) override { *out = RECT{0, 0, 400, 1000}; }
    int ControlChanged(Control* control, int id, int key, int modifiers) override
    {
        changes.push_back({id, key, modifiers});
        valuesAtChange.push_back(control->GetValue());
        return 4;
    }
    int ControlSelected(Control* control, int id) override
    {
        selected.push_back(id);
        if (auto* combo = dynamic_cast<ComboControl*>(control))
            for (const char* item : comboItems)
                combo->AddString(item);
        return 4;
    }
    void SetDialogResult(int r) override { result = r; }
};

class ControlsTest : public ShellTest {
protected:
    static std::vector<std::string>& Alerts() { return KeptAlerts(); }
    static void RecordAlert(const char* text) { KeepAlert(text); }
    static int& IdleEnded()
    {
        static int ended = 0;
        return ended;
    }
    static void CALLBACK OnIdle(HWND, UINT, UINT_PTR id, DWORD)
    {
        KillTimer(nullptr, id);
        IdleEnded() = 1;
        PostMessageA(GetFrameHWND(), kCommandMessage, 0, 13);
    }

    void SetUp() override
    {
        ShellTest::SetUp();
        Alerts().clear();
        savedAlertHook = AlertBoxHook;
        AlertBoxHook = RecordAlert;
    }
    void TearDown() override
    {
        CloseDialog();
        AlertBoxHook = savedAlertHook;
        ShellTest::TearDown();
    }

    // Starts the editor (once) and opens an empty dialog-like windoid with a fresh pane.
    ControlPane* OpenDialog(int paneFlags = 0, int width = 420, int height = 300)
    {
        if (!started) {
            EXPECT_EQ(Start(""), 0);
            // The shell installs its alert box at start-up; these tests keep the texts instead.
            AlertBoxHook = RecordAlert;
        }
        CloseDialog();
        dialog = new Window();
        RECT r{200, 120, 200 + width, 120 + height};
        dialog->Create(
            &r, "Controls", 0, 0, 2000, 2000, 0, 0, kWindowCaption | kWindowDialogLike, 2);
        pane = new ControlPane(paneFlags);
        dialog->AddPane(pane);
        return pane;
    }
    // Shows the dialog once its controls are in, and makes it the active window.
    void ShowDialog()
    {
        ShowWindow(dialog->GetHWND(), SW_SHOW);
        SetActiveWindow(dialog->GetHWND());
        Pump();
    }
    void CloseDialog()
    {
        if (!dialog)
            return;
        dialog->Destroy(); // frees the window, its pane and the controls
        dialog = nullptr;
        pane = nullptr;
        Pump();
    }
    // Runs the dialog's nested loop over the input queued so far. It ends when a dialog button
    // ends it, or once everything queued has been handled (a timer is due only when the queue
    // is otherwise empty). Answers 1 when a dialog button ended it.
    int RunDialog()
    {
        IdleEnded() = 0;
        SetActiveWindow(dialog->GetHWND());
        UINT_PTR timer = SetTimer(nullptr, 0, 0, OnIdle);
        RunMessageLoop(1);
        if (!IdleEnded())
            KillTimer(nullptr, timer);
        return !IdleEnded();
    }
    POINT CentreOf(HWND window)
    {
        RECT r;
        GetClientRect(window, &r);
        POINT p{(r.right - r.left) / 2, (r.bottom - r.top) / 2};
        ClientToScreen(window, &p);
        return p;
    }
    void ClickOn(HWND window)
    {
        POINT p = CentreOf(window);
        TestClick(p.x, p.y);
    }
    // Alt with a letter, as a person presses a mnemonic.
    void PressAlt(char letter)
    {
        TestKeyDown(VK_MENU);
        TestKeyPress(letter);
        TestKeyUp(VK_MENU);
    }
    // Replaces the whole text of an edit field by typing.
    void TypeInto(EditControl* edit, const char* text)
    {
        ClickOn(edit->GetWindow());
        TypeOverField(text);
    }
    std::string WindowText(HWND w)
    {
        char buffer[512] = {};
        GetWindowTextA(w, buffer, sizeof buffer);
        return buffer;
    }
    template <class T>
    T* Add(T* control, RECT r, int id)
    {
        control->SetRect(&r);
        control->SetId(id);
        pane->AddControl(control);
        return control;
    }
    // A dialog opened with a "Width" field (id 70) of those limits, showing 5.
    IntegerField* OpenDialogWithWidthField(int32_t min = 1, int32_t max = 10)
    {
        OpenDialog();
        auto* field = Add(new IntegerField(), RECT{20, 20, 200, 44}, 70);
        field->SetLimits(min, max, "Width");
        field->SetNumber(5);
        return field;
    }

    Window* dialog = nullptr;
    ControlPane* pane = nullptr;
    void (*savedAlertHook)(const char*) = nullptr;
};
