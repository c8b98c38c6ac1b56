// dates.h: the dates qxconf writes, the same on every machine: taken from each file's own time in
// UTC, and no later than SOURCE_DATE_EPOCH when it is set (the reproducible-builds rule).
#pragma once
#include <cstdint>
#include <ctime>

// SOURCE_DATE_EPOCH when set (refused unless a whole number of seconds), else false.
bool SourceDateEpoch(time_t& epoch);
// `when`, or SOURCE_DATE_EPOCH when that is set and earlier.
time_t ClampedDate(time_t when);
// A DOS directory entry's time and date of `when` in UTC, held to the years 1980 to 2107 DOS counts.
void DosStamp(time_t when, uint16_t& time, uint16_t& date);
// Makes the programs qxconf runs (mtools) convert dates in UTC as well.
void DatesInUtc();
