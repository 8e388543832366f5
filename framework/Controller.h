// The root of the editor's command-handling objects: not a window, but what owns a set of panes,
// receives tool commands and notifications, and passes what it does not handle to the next
// controller up (its supervisor, a view's document).
#pragma once
#include "model/WindowKinds.h"
#include "platform/Fixed.h"
#include "win32/windows.h"

#include <cstdint>

class ChunkStream;
class File;
class Pane;
class Preferences;
class Window;

class Controller {
public:
    Controller() = default;
    virtual ~Controller() = default;
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    virtual int Transfer(ChunkStream*) { return 0; }
    virtual void Init(void* owner);
    // Frees the attached record, then the object (made with new).
    virtual void Destroy();
    virtual void ForwardSet(int32_t value);
    virtual void SetState(int32_t value) { state = value; }
    virtual Pane* GetControl(Controller*, int32_t) { return nullptr; }
    virtual void GetControlRect(RECT*, Controller*, int32_t) {}
    virtual Window* GetWindow(int32_t) { return nullptr; }
    // An object and what happened to it, for the document to tell the views that show it.
    virtual int ForwardPair(void* object, int32_t code);
    virtual void* GetSelectedTexture() { return nullptr; }
    virtual void DoToolCommand(int32_t, int32_t, int32_t) {}
    virtual void Notify(void*, int32_t, int32_t, int32_t) {}
    virtual void HandleEvent(void*, int32_t, int32_t, int32_t) {}
    // The supervisor's preferences; null without one.
    virtual Preferences* ForwardQuery();
    virtual int ScaleBy(Fixed) { return 0; }
    virtual void ApplyPreferences(Preferences*, int32_t) {}
    virtual int Export(File*, int32_t) { return -1; }
    // Null keeps the title; the window of the controller's kind shows it.
    virtual void SetTitle(const char* text);
    virtual Controller* CreateChild(int32_t kind);
    virtual void SaveWindowLayout() {}
    virtual void EditAnchor() {}
    virtual int HasSingleSelection() { return 0; }
    virtual void EditProperties() {}
    virtual int CanEditProperties() { return 0; }
    virtual void EditEntity() {}
    virtual void ShowWindoids(int, int) {}
    virtual void BindWindoids(int, Controller*) {}
    virtual int HasSelection() { return 0; }
    // Non-zero when the stream holds data.
    virtual int CanAccept(ChunkStream* stream);
    virtual int GetSelectionState() { return 0; }

    void SetKind(int32_t value) { kind = value; }
    int32_t GetKind() const { return kind; }
    int32_t GetState() const { return state; }
    const char* GetTitle() const { return title; }
    void SetSupervisor(Controller* up) { supervisor = up; }
    Controller* GetSupervisor() const { return supervisor; }
    void* GetOwner() const { return owner; }
    // The attached record's text, from its second word on; "" without one.
    void GetRecordTitle(char* out, size_t size) const;

    void* owner = nullptr;
    Controller* supervisor = nullptr;
    // Owned: a 32-bit word then the text.
    char* attachedRecord = nullptr;
    char title[256] = {};
    int32_t kind = 0;
    int32_t state = 0;
};
