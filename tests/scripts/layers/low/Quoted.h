#include "high/Top.h"
#include <vector>
