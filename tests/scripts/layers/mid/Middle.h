#include "low/Quoted.h"
