// Dialogs whose controls come from a dialog resource: the editor's own controls made from the
// template at the page offset, and what they held kept while the page is not shown.
#include "framework/Dialogs.h"

#include "framework/DialogTemplate.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

DialogDriver::~DialogDriver()
{
    if (template_) {
        template_->Free();
        delete template_;
    }
}

int DialogDriver::Init(ModalDialog* dialog, int templateId)
{
    dialog_ = dialog;
    dialogAlive_ = dialog ? dialog->Alive() : nullptr;
    templateId_ = templateId;
    pageTop_ = pageLeft_ = 0;
    if (!template_) {
        template_ = new (std::nothrow) DialogTemplate();
        if (!template_)
            return -1;
        // A missing resource leaves the template empty: an empty page with no caption.
        template_->Load(MAKEINTRESOURCEA(templateId), nullptr);
    }
    return 0;
}

void DialogDriver::Destroy()
{
    RemoveControls();
    delete this;
}

void DialogDriver::GetTitle(char* buffer, int size) const
{
    if (!buffer || size <= 0)
        return;
    buffer[0] = 0;
    if (template_)
        template_->GetTitle(buffer, size);
    buffer[size - 1] = 0;
}

void DialogDriver::GetRect(RECT* out) const
{
    *out = RECT{};
    if (template_)
        template_->GetRect(out);
}

Control* DialogDriver::ControlWithId(int id) const
{
    if (!template_ || !template_->hasControls)
        return nullptr;
    for (Control* c : template_->controls)
        if (c->GetId() == id)
            return c;
    return nullptr;
}

namespace {
// What a control holds, as text (fields, labels) or as a value (buttons, lists, pop-ups).
bool HoldsText(Control* c) { return dynamic_cast<TextControl*>(c) && !dynamic_cast<PopupMenuControl*>(c); }
bool HoldsValue(Control* c)
{
    return dynamic_cast<CheckBox*>(c) || dynamic_cast<RadioButton*>(c)
        || dynamic_cast<ComboControl*>(c) || dynamic_cast<PopupMenuControl*>(c);
}
std::string TextOf(Control* c)
{
    if (HWND w = c->GetWindow()) {
        const int n = GetWindowTextLengthA(w);
        std::string text((size_t)std::max(n, 0) + 1, '\0');
        GetWindowTextA(w, text.data(), (int)text.size());
        text.resize(strlen(text.c_str()));
        return text;
    }
    return static_cast<TextControl*>(c)->StoredText();
}
// Controls without an id of their own (0, or -1 as a resource script writes it) are not kept:
// several labels share it, and each would be given the text of the last.
bool KeptById(int id) { return id != 0 && id != 0xFFFF; }
} // namespace

void DialogDriver::KeepValues()
{
    if (!template_ || !template_->hasControls)
        return;
    for (Control* c : template_->controls) {
        if (!KeptById(c->GetId()))
            continue;
        if (HoldsText(c)) {
            Kept& k = kept_[c->GetId()];
            k.hasText = 1;
            k.text = TextOf(c);
        } else if (HoldsValue(c)) {
            kept_[c->GetId()].value = c->GetValue();
        }
    }
}

void DialogDriver::RestoreValues()
{
    if (!template_ || !template_->hasControls)
        return;
    for (Control* c : template_->controls) {
        auto it = kept_.find(c->GetId());
        if (!KeptById(c->GetId()) || it == kept_.end())
            continue;
        if (HoldsText(c) && it->second.hasText)
            static_cast<TextControl*>(c)->SetText(it->second.text.c_str());
        else if (HoldsValue(c))
            c->SetValue(it->second.value);
    }
}

int DialogDriver::ReadText(int id, char* buffer, int size) const
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = 0;
    std::string text;
    if (Control* c = ControlWithId(id)) {
        if (!HoldsText(c))
            return 0;
        text = TextOf(c);
    } else {
        auto it = kept_.find(id);
        if (it == kept_.end() || !it->second.hasText)
            return 0;
        text = it->second.text;
    }
    snprintf(buffer, (size_t)size, "%s", text.c_str());
    return 1;
}

int32_t DialogDriver::ReadValue(int id, int32_t fallback) const
{
    if (Control* c = ControlWithId(id))
        return HoldsValue(c) ? c->GetValue() : fallback;
    auto it = kept_.find(id);
    return it == kept_.end() || it->second.hasText ? fallback : it->second.value;
}

int DialogDriver::Run(int templateId)
{
    if (!template_)
        Init(dialog_, templateId);
    if (!dialog_ || !template_)
        return 2;
    if (template_->hasControls)
        RemoveControls();
    const int made = template_->CreateControls(dialog_, pageTop_, pageLeft_);
    RestoreValues();
    // The template's default button is the dialog's: Enter presses it.
    for (Control* c : template_->controls)
        if (auto* push = dynamic_cast<PushButton*>(c); push && push->IsDefault() && c->GetWindow())
            dialog_->SetFocusControl(c->GetWindow());
    return made && dialog_->GetHWND() ? 4 : 2;
}

int DialogDriver::RemoveControls()
{
    if (!template_ || !template_->hasControls)
        return 0;
    if (!dialogAlive_ || !*dialogAlive_) {
        // The dialog closed first and took its controls with it: forget them, and the radio
        // group that went with its buttons.
        template_->controls.clear();
        template_->hasControls = 0;
        template_->radioGroup = nullptr;
        return 1;
    }
    KeepValues();
    if (dialog_)
        for (Control* c : template_->controls)
            if (HWND w = c->GetWindow())
                dialog_->RemoveControl(w);
    return template_->RemoveControls(dialog_);
}

int DialogDriver::OpenFromTemplate(ModalDialog* dialog, int templateId)
{
    if (dialog == nullptr || DialogDriver::Init(dialog, templateId) != 0 || template_ == nullptr
        || template_->ItemCount() == 0)
        return -1;
    char caption[256] = {};
    GetTitle(caption, sizeof caption);
    RECT size;
    GetRect(&size);
    RECT r;
    ModalDialog::FitRect(&r, size.right - size.left, size.bottom - size.top, 0);
    dialog->Init(&r);
    if (!dialog->GetWindow())
        return -1;
    dialog->SetTitle(caption);
    return 0;
}
