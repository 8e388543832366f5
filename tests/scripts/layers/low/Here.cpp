#include "./../mid/Middle.h"
#include "Quoted.h"
