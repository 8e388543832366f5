// BSP Map (dialog 138): the textures of a compiled map by name with the focused one's picture;
// textures extracted, replaced, renamed, edited in the Multum In Parvo Texture dialog and copied
// into WAD2 archives; the entity text extracted, replaced and edited outside. Every change is
// written to the map at once.
#pragma once
#include "workstation/filedialogs/EntryListDlg.h"
#include "workstation/views/FileOpener.h"

#include <vector>

class CBspDlg : public CEntryListDlg {
public:
    CBspDlg(const EditorInputs& inputs, CWnd* parent = nullptr)
        : CEntryListDlg({138, 1021, 1105, {95, 25, 310, 155}}, inputs, parent)
    {}

protected:
    bool LoadList(bool sayDamage) override;
    void OnListChange() override;
    void OnExtractEntry() override;
    std::string PickReplacement(const std::string& entry) override;
    bool ReplaceEntry(const std::string& entry, const std::string& path, FileMessage* msg) override;
    bool RenameEntry(const std::string& old, const std::string& name, FileMessage* msg) override;
    void OnEditEntry() override;
    void OnAddToWad();
    void OnExtractEntities();
    void OnReplaceEntities();
    void OnEditEntities();
    LRESULT OnEditDone(WPARAM, LPARAM) override;
    DECLARE_MESSAGE_MAP()

    std::string TextureFileName(const std::string& name) const;
};

int ShowBspEditor(const EditorInputs& inputs);
