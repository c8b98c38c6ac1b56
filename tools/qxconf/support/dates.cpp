// dates.cpp: the dates qxconf writes: each file's own time in UTC, clamped to SOURCE_DATE_EPOCH.
#include "tools/qxconf/support/dates.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "tools/qxconf/qxconf.h"

bool SourceDateEpoch(time_t& epoch) {
    const char* text = getenv("SOURCE_DATE_EPOCH");
    if (!text) return false;
    char* end;
    errno = 0;
    long long seconds = strtoll(text, &end, 10);
    if (*text == '\0' || *end != '\0' || errno != 0 || seconds < 0)
        throw Refusal(std::string("SOURCE_DATE_EPOCH \"") + text + "\": not a whole number of seconds since 1970-01-01 00:00 UTC");
    epoch = time_t(seconds);
    return true;
}

time_t ClampedDate(time_t when) {
    time_t epoch;
    return SourceDateEpoch(epoch) ? std::min(when, epoch) : when;
}

void DosStamp(time_t when, uint16_t& time, uint16_t& date) {
    struct tm utc;
    gmtime_r(&when, &utc);
    int year = std::clamp(utc.tm_year + 1900, 1980, 2107);
    if (year != utc.tm_year + 1900) utc = tm{0, 0, 0, 1, 0, year - 1900, 0, 0, 0, 0, nullptr};
    date = uint16_t((year - 1980) << 9 | (utc.tm_mon + 1) << 5 | utc.tm_mday);
    time = uint16_t(utc.tm_hour << 11 | utc.tm_min << 5 | utc.tm_sec / 2);
}

void DatesInUtc() { setenv("TZ", "UTC0", 1); }
