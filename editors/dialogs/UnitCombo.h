// The unit list of the Preferences dialog: the 13 unit names in menu order (Point before Pica),
// selected by preference unit number.
#pragma once

#include <cstdint>

#include "framework/Controls.h"

class UnitCombo : public ComboControl {
public:
    void FillItems() override;
    // Custom and unknown numbers select the last position, "Custom".
    void SelectUnitNumber(int32_t number);
    // The preference unit number of the selected position; -1 when none is selected.
    int32_t SelectedUnitNumber();
};
