// The Preferences dialog shown by the running editor, driven by a person's clicks: its
// controls found by their ids.
#pragma once

#include <gtest/gtest.h>

#include "editors/dialogs/PreferencesDialog.h"
#include "editors/dialogs/PreferencesPages.h"
#include "framework/Dialogs.h"
#include "win32/testing.h"
#include "win32/windows.h"

// Finds the current modal dialog afresh on every call, keeping no pointer between steps; the
// lookup by id serves both the value reader and the click.
inline PreferencesDialog* PrefsShown()
{
    return dynamic_cast<PreferencesDialog*>(ModalDialog::Current());
}

inline Control* PrefsControl(int id)
{
    PreferencesDialog* d = PrefsShown();
    ControlList* list = d ? d->GetControls() : nullptr;
    // A null list ends the loop at once, so a missing dialog and an unknown id both give null.
    for (int i = 0; list && i < list->GetCount(); ++i)
        if (list->At(i)->GetId() == id)
            return list->At(i);
    return nullptr;
}

inline int32_t PrefsValue(int id)
{
    Control* c = PrefsControl(id);
    EXPECT_NE(c, nullptr) << "no control " << id;
    // EXPECT_NE does not return, so null still reaches here and yields -99 beside the recorded
    // failure.
    return c ? c->GetValue() : -99;
}

inline void PrefsClickWindow(HWND h)
{
    RECT r{};
    GetWindowRect(h, &r);
    // Screen coordinates: edges 100 and 180 give 140, the middle.
    TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

inline void PrefsClick(int id)
{
    Control* c = PrefsControl(id);
    // A failed ASSERT leaves only this function; the calling test runs on.
    ASSERT_NE(c, nullptr) << "no control " << id;
    ASSERT_NE(c->GetWindow(), nullptr);
    PrefsClickWindow(c->GetWindow());
}
