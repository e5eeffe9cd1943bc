#pragma once
// A local calendar date and time, to the second, and the clock the game reads.
// Kept as plain fields so stored texts round-trip exactly; arithmetic goes
// through a count of seconds since the smallest date.
#include <cstdint>
#include <functional>
#include <string>

struct DateTime {
    int year = 1, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;

    static DateTime MinValue() { return {}; }
    // The local time now; tests and tools may set the clock.
    static DateTime Now();
    static void SetClock(std::function<DateTime()> clock);  // empty: the system clock

    // Seconds since 0001-01-01 00:00:00 (proleptic Gregorian calendar).
    int64_t TotalSeconds() const;
    static DateTime FromTotalSeconds(int64_t seconds);
    DateTime AddSeconds(int64_t s) const { return FromTotalSeconds(TotalSeconds() + s); }
    DateTime AddDays(int64_t d) const { return AddSeconds(d * 86400); }
    bool SameDay(const DateTime& o) const { return year == o.year && month == o.month && day == o.day; }
    bool IsValid() const;
    bool operator==(const DateTime&) const = default;
    auto operator<=>(const DateTime& o) const { return TotalSeconds() <=> o.TotalSeconds(); }

    // "yyyy-MM-ddTHH:mm:ss", the same on every platform and locale.
    std::string ToInvariantString() const;
    static bool TryParseInvariant(const std::string& text, DateTime& out);
};

int DaysInMonth(int year, int month);
