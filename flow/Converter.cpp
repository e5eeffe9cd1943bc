/*
 * Writes dates, durations and level numbers as zero-padded text and reads the dates back. The
 * reader moves one index through the string, taking digit groups of exact width, then checks that
 * nothing is left over and that the date exists. Its output is written only on success, and
 * StringToDate turns a failure into the smallest date.
 */
#include "flow/Converter.h"

#include <cctype>
#include <cstdio>

#include "engine/Log.h"

namespace {
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Reads `count` digits at `i` into v.
bool Digits(const std::string& s, size_t& i, int count, int& v) {
    v = 0;
    for (int k = 0; k < count; ++k, ++i) {
        if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
        v = v * 10 + (s[i] - '0');
    }
    return true;
}

std::string TwoDigits(int64_t v) {
    char buf[24];
    // Pads to at least two digits but never cuts: 7 becomes "07" and 100 stays "100".
    std::snprintf(buf, sizeof buf, v < 10 ? "0%lld" : "%lld", static_cast<long long>(v));
    return buf;
}
}  // namespace

std::string Converter::DateToString(const DateTime& t) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d%02d%04d %02d%02d%02d", t.day, t.month, t.year, t.hour, t.minute, t.second);
    return buf;
}

bool Converter::TryStringToDate(const std::string& s, DateTime& out) {
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) ++i;
    DateTime t;
    if (!Digits(s, i, 2, t.day) || !Digits(s, i, 2, t.month) || !Digits(s, i, 4, t.year)) return false;
    size_t blanks = i;
    while (i < s.size() && IsSpace(s[i])) ++i;
    // At least one blank must part date and time. The day comes first: "05032024 101500" is 5
    // March 2024, 10:15:00.
    if (i == blanks) return false;
    if (!Digits(s, i, 2, t.hour) || !Digits(s, i, 2, t.minute) || !Digits(s, i, 2, t.second)) return false;
    while (i < s.size() && IsSpace(s[i])) ++i;
    if (i != s.size() || !t.IsValid()) return false;
    out = t;
    return true;
}

DateTime Converter::StringToDate(const std::string& s) {
    DateTime t;
    if (!TryStringToDate(s, t)) return DateTime::MinValue();
    engine::Log("String to date success");
    return t;
}

// Splits whole seconds into days, hours and minutes and drops the rest: 93784 is 26 whole hours,
// so 1 day and 2 hours, and the remaining 184 seconds give "01d:02h:03m".
std::string Converter::SecondToTimeString(double sec) {
    const int64_t total = static_cast<int64_t>(sec);
    const int64_t wholeHours = total / 3600;
    const int64_t days = wholeHours / 24;
    const int64_t hours = wholeHours % 24;
    const int64_t minutes = (total - hours * 3600 - days * 86400) / 60;
    return TwoDigits(days) + "d:" + TwoDigits(hours) + "h:" + TwoDigits(minutes) + "m";
}

std::string Converter::ToLevelStringLog(int t) {
    if (t < 10) return "00" + std::to_string(t);
    if (t < 100) return "0" + std::to_string(t);
    return std::to_string(t);
}
