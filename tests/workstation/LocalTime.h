#pragma once

#include "mfc/CTime.h"

#include <ctime>

namespace testtime {
// The moment a wall clock here shows at that date and time (month and day from 1, the year in
// full), with daylight saving as the zone has it then.
inline time_t LocalTime(int year, int month, int day, int hour, int minute)
{
    return CTime(year, month, day, hour, minute, 0).GetTime();
}
// The time the reviewed pictures show on every file: 14 March 1997, 9:05 in the evening.
inline time_t ReviewedTime()
{
    return LocalTime(1997, 3, 14, 21, 5);
}
} // namespace testtime
