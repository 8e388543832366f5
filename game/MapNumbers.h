// Number texts of the .map file. The file's numbers round halves away from zero and never print
// a negative zero, whatever the C library's printf does with ties and signs.
#pragma once

#include <cstddef>
#include <cstdint>

// v rounded half away from zero to a whole number (the integer part of v + 0.5 or v - 0.5).
double RoundHalfAway(double v);

// v with the given number of decimals, halves away from zero, "-" only for a non-zero result.
// Writes at most size - 1 characters; answers the length.
int FormatDecimal(char* out, size_t size, double v, int decimals);
