#include "model/ChangeGroup.h"

ChangeRecord* MakeValueChangeRecord(int32_t) { return nullptr; }
