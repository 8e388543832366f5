/*
 * Shows and edits the level settings held in the entity record of the model root. Build creates
 * the controls and has to run before Load and Store, which use them without a check. Load fills
 * them from the record or with defaults; Store reads the record again, replaces just the fields
 * shown here and writes it back, marking the document dirty on success. The world type travels as
 * an index from 0 to 3 between the radio buttons and the flag bits.
 */
#include "media/panels/WorldInfoPanel.h"

#include <cstring>
#include <new>
#include <string>

#include "model/Attribute.h"
#include "model/AttributeList.h"
#include "model/Document.h"
#include "model/EntityRecord.h"
#include "model/ModelObject.h"
#include "model/World.h"

namespace {

// Indexed like kWorldTypeNames and types_, and by the numbers Load assigns, so a reordering has to
// be made in all four places.
const uint32_t kWorldTypeBits[4] = {
    kEntityWorldMedieval, kEntityWorldMesoAmerican, kEntityWorldEgyptian, kEntityWorldGrecoRoman};
const char* const kWorldTypeNames[4] = {"Medieval", "Meso-American", "Egyptian", "Roman"};
// The name the record's attribute carries once this panel wrote it.
constexpr char kWorldInfoName[] = "HEXNE 2";

std::string FieldText(EditControl* field)
{
    char text[256] = {};
    field->GetText(text, int(sizeof text));
    return text;
}

} // namespace

WorldInfoPanel::~WorldInfoPanel() = default;

// Null when the document, its world or the root is absent; Load then leaves the controls as they
// are and Store writes nothing.
AttributeList* WorldInfoPanel::RootAttributes() const
{
    ModelObject* root = document_ && document_->world ? document_->world->root : nullptr;
    return root ? root->GetAttributes() : nullptr;
}

void WorldInfoPanel::Build(OptionsDialog* dialog)
{
    BuildShell(dialog);
    dialog->AddText(RECT{5, 5, 160, 20}, "World Type");
    group_ = new RadioButtonGroup();
    for (int i = 0; i < 4; ++i) {
        auto* radio = new RadioButton();
        radio->SetCaption(kWorldTypeNames[i]);
        radio->SetRange(0, 1);
        radio->SetGroup(group_);
        // The four rows start at 25, 45, 65 and 85, each 15 high, so the last ends at 100, above
        // the title row at 110.
        const int top = 25 + 20 * i;
        types_[i] = dialog->Place(radio, RECT{25, top, 160, top + 15}, i == 0);
    }
    dialog->AddText(RECT{5, 110, 80, 128}, "Level Title");
    title_ = dialog->Place(new EditControl(), RECT{85, 110, 200, 128}, true);
    // One byte of the record's text is kept for the terminator.
    title_->SetMaxLength(int(EntityRecord::kTextSize) - 1);
    dialog->AddText(RECT{5, 133, 80, 151}, "CD Track");
    cdTrack_ = dialog->Place(new IntegerField(), RECT{85, 133, 150, 151}, true);
    cdTrack_->SetLimits(kCdTrackFirst, kCdTrackLast, "CD Track");
    dialog->AddText(RECT{5, 156, 80, 171}, "World Light Level");
    // As tall as the other fields: at 15 pixels the number's lower part was cut off.
    light_ = dialog->Place(new IntegerField(), RECT{85, 156, 150, 174}, true);
    light_->SetLimits(0, 1000, "World Light Level");
}

void WorldInfoPanel::Load(ExportPreferences*)
{
    AttributeList* list = RootAttributes();
    if (!list)
        return;
    int type = 0;
    EntityRecord record;
    Attribute* attribute = nullptr;
    if (list->FindByType(kAttributeHexen, &attribute) && record.LoadFrom(list) == 1) {
        const uint32_t f = record.object_flags;
        // Should several bits be set, the first match wins in this order; Medieval is the answer
        // when none of the other three is set, even without its own bit.
        type = (f & kEntityWorldMesoAmerican) ? 1
            : (f & kEntityWorldEgyptian)      ? 2
            : (f & kEntityWorldGrecoRoman)    ? 3
                                              : 0;
        title_->SetText(record.message);
        cdTrack_->SetNumber(record.soundtype);
        light_->SetNumber(int32_t(record.abslight));
    } else {
        title_->SetText("Untitled");
        cdTrack_->SetNumber(1);
        light_->SetNumber(100);
    }
    for (int i = 0; i < 4; ++i)
        types_[i]->SetValue(i == type ? 1 : 0);
}

int WorldInfoPanel::GetWorldType() const
{
    for (int i = 0; i < 4; ++i)
        if (types_[i] && types_[i]->GetValue())
            return i;
    return -1;
}

void WorldInfoPanel::Store(ExportPreferences*)
{
    AttributeList* list = RootAttributes();
    if (!list)
        return;
    // Every other field of an existing record is carried over; a new one starts from zero.
    EntityRecord record;
    Attribute* attribute = nullptr;
    const bool exists = list->FindByType(kAttributeHexen, &attribute) != 0;
    if (exists)
        record.LoadFrom(list);
    const int type = GetWorldType();
    // All four bits go before one is set, so the record never keeps two types: a change from
    // Egyptian to Roman drops the Egyptian bit. No choice, -1, is stored as Medieval.
    record.object_flags &= ~(kEntityWorldMedieval | kEntityWorldMesoAmerican | kEntityWorldEgyptian
        | kEntityWorldGrecoRoman);
    record.object_flags |= kWorldTypeBits[type < 0 ? 0 : type];
    const std::string title = FieldText(title_);
    // Clearing first keeps the tail of a longer old title out of the bytes written, and the last
    // byte stays zero as the terminator.
    std::memset(record.message, 0, sizeof record.message);
    std::strncpy(record.message, title.c_str(), sizeof record.message - 1);
    // The fields refused anything out of range before OK let the dialog end.
    record.soundtype = cdTrack_->GetNumber();
    record.abslight = float(light_->GetNumber());
    uint8_t bytes[EntityRecord::kSize];
    record.ToBytes(bytes);
    int stored;
    if (exists) {
        // Data first: a refused name then leaves a whole record in place.
        stored = list->SetData(attribute, bytes, uint32_t(EntityRecord::kSize))
            && list->SetName(attribute, kWorldInfoName, uint32_t(sizeof kWorldInfoName - 1));
    } else {
        stored = list->Add(kAttributeHexen, kWorldInfoName, uint32_t(sizeof kWorldInfoName - 1),
            bytes, uint32_t(EntityRecord::kSize));
    }
    if (stored)
        document_->SetDirty(1);
}

int DoWorldInfoDialog(DesignDocument* document, int32_t)
{
    // The format is not looked at; a failed allocation reaches RunPanel as a null panel.
    return OptionsDialog::RunPanel(document, new (std::nothrow) WorldInfoPanel(document));
}
