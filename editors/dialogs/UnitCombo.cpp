/*
 * Fills a combo list with unit names and translates between its menu positions, counted from 1 and
 * held as the control's value, and preference unit numbers.
 */
#include "editors/dialogs/UnitCombo.h"

#include "platform/Unit.h"

void UnitCombo::FillItems()
{
    for (int32_t position = 1; position <= kUnitChoiceCount; position++) {
        char name[32];
        char abbreviation[8];
        GetUnitName(position, name, sizeof name, abbreviation, sizeof abbreviation);
        AddString(name);
    }
}

void UnitCombo::SelectUnitNumber(int32_t number) { SetValue(UnitMenuPosition(number)); }

int32_t UnitCombo::SelectedUnitNumber() { return UnitNumberAtMenuPosition(GetValue()); }
