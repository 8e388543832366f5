// Test values in 16.16 fixed point, shared so that test files batched into one unity object do
// not each bring their own.
#pragma once

#include "platform/Fixed.h"

constexpr Fixed F(double v) { return Fixed(v * 65536.0); }
