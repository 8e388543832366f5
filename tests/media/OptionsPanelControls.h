// The export options panel a test drives: the one up as the current modal dialog, and its
// controls by kind or caption.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "framework/Controls.h"
#include "media/panels/OptionsPanel.h"

inline OptionsDialog* CurrentOptionsPanel()
{
    return dynamic_cast<OptionsDialog*>(ModalDialog::Current());
}

// The panel's nth control of that kind; null when there is none.
template <class T>
T* OptionsPanelControl(int nth)
{
    OptionsDialog* panel = CurrentOptionsPanel();
    ControlList* list = panel ? panel->GetControls() : nullptr;
    for (int i = 0; list && i < list->GetCount(); ++i)
        if (auto* c = dynamic_cast<T*>(list->At(i)))
            if (nth-- == 0)
                return c;
    return nullptr;
}

// The panel's button of that caption; a failure of the test when there is none.
inline ButtonControl* OptionsPanelButton(const char* caption)
{
    OptionsDialog* panel = CurrentOptionsPanel();
    ControlList* list = panel ? panel->GetControls() : nullptr;
    for (int i = 0; list && i < list->GetCount(); ++i)
        if (auto* b = dynamic_cast<ButtonControl*>(list->At(i)))
            if (std::string(b->GetCaption()) == caption)
                return b;
    ADD_FAILURE() << "no button " << caption;
    return nullptr;
}
