/*
 * Supplies the current time, checks dates, and converts between calendar fields and seconds
 * counted from the start of year 1. The two helpers for day numbers are inverses of each other and
 * count from 1970; TotalSeconds and FromTotalSeconds shift by a constant to reach year 1. A clock
 * set through SetClock replaces the system time for each caller of Now.
 */
#include "flow/DateTime.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {
std::function<DateTime()>& Clock() {
    static std::function<DateTime()> clock;
    return clock;
}

// 1900 has no leap day, 2000 has one.
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Days since 0001-01-01 of a civil date (Howard Hinnant's algorithm, shifted).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so a leap day comes last in its year; January and February
    // belong to the year before.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // March is month 0 here. The fraction 153/5 yields the uneven month lengths: April, month 1,
    // starts at (153 + 2) / 5 = 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;  // days since 1970-01-01
}
// With this added, 0001-01-01 00:00:00 is second 0.
constexpr int64_t kEpochFromYear1 = 719162;  // days from 0001-01-01 to 1970-01-01

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // The corrections take out the leap days, so the last day of a leap year does not spill over
    // into the next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // Turns the March-based month back: 0 to 9 become March to December, 10 and 11 become January
    // and February, which then need the year raised by one.
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}
}  // namespace

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Keeps the table index in range; a month that does not exist has 0 days.
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

DateTime DateTime::Now() {
    if (Clock()) return Clock()();
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // The C library counts years from 1900 and months from 0.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void DateTime::SetClock(std::function<DateTime()> clock) { Clock() = std::move(clock); }

bool DateTime::IsValid() const {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month) &&
           hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
}

int64_t DateTime::TotalSeconds() const {
    const int64_t days = DaysFromCivil(year, unsigned(month), unsigned(day)) + kEpochFromYear1;
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

DateTime DateTime::FromTotalSeconds(int64_t s) {
    // Rounds down for negative input too, so that rem stays within 0 to 86399: -1 gives day -1 and
    // rem 86399, which is 23:59:59 of the day before.
    int64_t days = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
    int64_t rem = s - days * 86400;
    int64_t y;
    unsigned m, d;
    CivilFromDays(days - kEpochFromYear1, y, m, d);
    DateTime out;
    out.year = int(y);
    out.month = int(m);
    out.day = int(d);
    out.hour = int(rem / 3600);
    out.minute = int(rem % 3600 / 60);
    out.second = int(rem % 60);
    return out;
}

std::string DateTime::ToInvariantString() const {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute, second);
    return buf;
}

bool DateTime::TryParseInvariant(const std::string& text, DateTime& out) {
    // The length is tested first, so the fixed positions read here and in num lie inside the text.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':')
        return false;
    auto num = [&](size_t at, size_t len, int& v) {
        v = 0;
        for (size_t i = at; i < at + len; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
            v = v * 10 + (text[i] - '0');
        }
        return true;
    };
    DateTime t;
    if (!num(0, 4, t.year) || !num(5, 2, t.month) || !num(8, 2, t.day) || !num(11, 2, t.hour) ||
        !num(14, 2, t.minute) || !num(17, 2, t.second) || !t.IsValid())
        return false;
    // Reached only by a date that passed IsValid; on failure out keeps its old value.
    out = t;
    return true;
}
