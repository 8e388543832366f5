// The level-wide game settings the Hexen II export writes into worldspawn: the world type, the
// level title, the CD track and the world light level, kept in the model root's entity record.
#pragma once

#include <cstdint>

#include "media/panels/OptionsPanel.h"

class AttributeList;
class IntegerField;
class RadioButton;

class WorldInfoPanel : public OptionsPanel {
public:
    explicit WorldInfoPanel(DesignDocument* document) : document_(document) {}
    ~WorldInfoPanel() override;
    RECT GetRect() const override { return RECT{0, 0, 270, 250}; }
    const char* GetTitle() const override { return "World Info"; }
    void Build(OptionsDialog* dialog) override;
    void Load(ExportPreferences* settings) override;
    void Store(ExportPreferences* settings) override;

    // The world-type choice: 0 Medieval, 1 Meso-American, 2 Egyptian, 3 Roman; -1 none.
    int GetWorldType() const;

private:
    AttributeList* RootAttributes() const;
    DesignDocument* document_;
    RadioButtonGroup* group_ = nullptr;
    RadioButton* types_[4] = {};
    EditControl* title_ = nullptr;
    IntegerField* cdTrack_ = nullptr;
    IntegerField* light_ = nullptr;
};

// The World Info panel run on the document (formats 17 and 19): 1 after OK, 0 after Cancel.
int DoWorldInfoDialog(DesignDocument* document, int32_t format);
