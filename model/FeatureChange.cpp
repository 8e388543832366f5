#include "model/ChangeGroup.h"

ChangeRecord* MakeFeatureChangeRecord(int32_t) { return nullptr; }
