#include "mid/Middle.h"
#include "low/Quoted.h"
